// A file read in blocks of whole lines gives the lines TextFile gives, however
// the reads fall, and decides the encoding before it matters.

#include "platform/dos/text_chunks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/line_scan.h"
#include "platform/dos/text_file.h"

namespace vexo::platform {
namespace {

// The lines of a block, each cut to the 255 bytes a code page 437 reader keeps.
void AppendLines(std::string_view block, std::vector<std::string>& lines) {
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t end = at + FindLineEnd(block.data() + at, block.size() - at);
    lines.emplace_back(block.substr(at, std::min<std::size_t>(end - at, Str255::kMax)));
    at = end;
    if (at < block.size() && block[at] == kCarriageReturn && at + 1 < block.size() &&
        block[at + 1] == kLineFeed) {
      ++at;
    }
    ++at;
  }
}

class TextChunksTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }
  // The file on disk, and the same bytes in memory for TextFile to read.
  void WriteFile(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    memory_.Put("reference", bytes);
  }
  // The lines TextFile gives, and the encoding it settles on.
  std::vector<std::string> TextFileLines(TextEncoding* encoding = nullptr) {
    TextFile file(TextFileOptions{EncodingChoice::kDetect, &memory_});
    EXPECT_EQ(file.Open("reference"), DosError::kNone);
    std::vector<std::string> lines;
    for (Str255 line; file.ReadLine(line);) lines.emplace_back(line.view());
    if (encoding != nullptr) *encoding = file.encoding();
    return lines;
  }
  MemoryFiles memory_;
  // The lines of every block, with the invariants of a block checked on the way.
  static std::vector<std::string> ChunkLines(TextChunks& chunks) {
    std::vector<std::string> lines;
    std::string_view block;
    bool last = false;
    while (chunks.Next(block)) {
      EXPECT_FALSE(last) << "only the last block may end inside a line";
      EXPECT_FALSE(block.empty());
      EXPECT_EQ(block.find('\x1A'), std::string_view::npos);
      last = block.back() != kCarriageReturn && block.back() != kLineFeed;
      AppendLines(block, lines);
    }
    return lines;
  }
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("vexo-chunks-" + std::to_string(::getpid()));
};

TEST_F(TextChunksTest, LinesAsTextFileReadsThem) {
  const std::string longLine(5000, 'x');
  const std::string cases[] = {
      "",
      "one line without an end",
      "a\r\nb\r\nc\r\n",
      "a\nb\rc\r\n\r\nd",
      "\r\r\n\n\r",
      "before\x1A"
      "after\r\n",
      "line\r\n\x1A",
      longLine + "\r\nshort\r\n" + longLine + "\r" + longLine,
      "a\r" + std::string(300, '\n') + "\r\n",
      std::string(2000, 'y') + "\x1A" + std::string(10, 'z'),
      "tab\tline\r\n" + std::string(1021, 'w') + "\r\n" + std::string(1020, 'v') + "\n",
      std::string(600000, 'q') + "\r\nafter a line longer than the buffer\r\n",
  };
  for (const std::string& bytes : cases) {
    WriteFile(bytes);
    const std::vector<std::string> expected = TextFileLines();
    TextChunks file;
    ASSERT_EQ(file.Open(path_.string()), DosError::kNone);
    EXPECT_EQ(ChunkLines(file), expected) << "the file itself";
    for (std::size_t readSize : {1, 2, 3, 7, 64, 1021, 4096}) {
      TextChunks chunks;
      chunks.OpenBytes("memory", bytes, readSize);
      EXPECT_EQ(ChunkLines(chunks), expected) << "reads of " << readSize << " bytes";
    }
  }
}

TEST_F(TextChunksTest, EncodingDecidedAsTextFileDecidesIt) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string ascii(600000, 'a');
  const Case cases[] = {
      {"ASCII only", "plain\r\ntext\r\n"},
      {"UTF-8", "caf\xC3\xA9\r\n"},
      {"UTF-8 first seen after a long ASCII start", ascii + "\r\n\xC3\xBC\r\n"},
      {"CP437", "caf\x82\r\n"},
      {"UTF-8 that turns out CP437 near the end", "\xC3\xBC\r\n" + ascii + "\x82\r\n"},
      {"a sequence cut off at the end", "ok\r\n\xC3"},
  };
  for (const Case& c : cases) {
    WriteFile(c.bytes);
    TextEncoding expected;
    TextFileLines(&expected);
    TextChunks file;
    ASSERT_EQ(file.Open(path_.string()), DosError::kNone);
    // The encoding given with each block holds for the whole file once a
    // block holds a byte above 127; ASCII blocks read the same either way.
    std::string_view block;
    bool high = false;
    while (file.Next(block)) {
      for (char ch : block) high |= static_cast<unsigned char>(ch) > 127;
      if (high) { EXPECT_EQ(file.encoding(), expected) << c.what; }
    }
  }
}

TEST_F(TextChunksTest, RefusesWhatIsNoPlainFile) {
  TextChunks chunks;
  EXPECT_EQ(chunks.Open("/nonexistent/vexo/file"), DosError::kPathNotFound);
  EXPECT_EQ(chunks.Open(path_.string()), DosError::kFileNotFound);
  EXPECT_EQ(chunks.Open(std::filesystem::temp_directory_path().string()), DosError::kAccessDenied);
  std::string_view block;
  EXPECT_FALSE(chunks.Next(block));
  // A FIFO is refused at once, without waiting for a writer.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  EXPECT_EQ(chunks.Open(path_.string()), DosError::kAccessDenied);
}

TEST_F(TextChunksTest, NamesFoundByTheDosRules) {
  WriteFile("x\r\n");
  std::string name = path_.filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TextChunks chunks;
  ASSERT_EQ(chunks.Open((path_.parent_path() / name).string()), DosError::kNone);
  EXPECT_EQ(chunks.path(), path_.string()) << "the path it was opened by";
}

TEST(CountLineEnds, EveryEndOnceAndCrLfOnce) {
  struct Case {
    std::string bytes;
    std::size_t ends;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\r\nb\r\n", 2},
      {"\r\r\n\n\r", 4},
      {std::string(15, 'x') + "\r\n" + std::string(20, 'y') + "\n\r", 3},  // CR LF across 16 bytes
      {std::string(15, 'x') + "\r\n", 1},
      {std::string(100, '\n'), 100},
      {std::string(50, '\r'), 50},
  };
  for (const Case& c : cases) EXPECT_EQ(CountLineEnds(c.bytes.data(), c.bytes.size()), c.ends);
  // Every length and place of the line ends, against counting them one by one.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 9000, 'x');  // past 255 steps of 32 bytes
    for (char& c : bytes) c = "\r\nxx"[rng() % 4];
    std::size_t ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      ends +=
          bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
    }
    ASSERT_EQ(CountLineEndsSse2(bytes.data(), bytes.size()), ends) << round;
    if (HasAvx2()) { ASSERT_EQ(CountLineEndsAvx2(bytes.data(), bytes.size()), ends) << round; }
  }
}

TEST(FindByteAbove127, FirstNonAsciiByteWhereverItStands) {
  for (std::size_t at : {0, 1, 15, 16, 63, 64, 65, 127, 200}) {
    std::string bytes(201, 'a');
    bytes[at] = '\x80';
    if (at + 1 < bytes.size()) bytes[at + 1] = '\xFF';
    EXPECT_EQ(FindByteAbove127(bytes.data(), bytes.size()), at);
  }
  const std::string ascii(300, '\x7F');
  EXPECT_EQ(FindByteAbove127(ascii.data(), ascii.size()), ascii.size());
}

}  // namespace
}  // namespace vexo::platform
