// UTF-8 documents read as code page 437, CP437 documents unchanged, and the
// way back for writing a UTF-8 document's text.

#include "platform/dos/text_encoding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/text_file.h"

namespace vexo::platform {
namespace {

class TextEncodingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetEncodingChoice(EncodingChoice::kDetect);
    std::filesystem::remove(path_);
  }
  // The lines of a file holding `bytes`, as ReadLine gives them.
  std::vector<std::string> Lines(const std::string& bytes, TextEncoding* encoding = nullptr) {
    std::ofstream(path_, std::ios::binary) << bytes;
    TextFile file;
    EXPECT_EQ(file.Open(path_.string()), DosError::kNone);
    if (encoding != nullptr) *encoding = file.encoding();
    std::vector<std::string> lines;
    Str255 line;
    while (file.ReadLine(line)) lines.emplace_back(line.view());
    return lines;
  }
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("vexo-enc-" + std::to_string(::getpid()));
};

TEST_F(TextEncodingTest, FilesReadAsCp437) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"UTF-8: letters, the PC's symbols, a tab, and one without a CP437 form",
       "\xC3\xBCn\xC3\xAF"
       "c\xC3\xB6"
       "d\xC3\xA9\r\n\xE2\x98\xBA\xE2\x8C\x82\t\xE2\x82\xAC\n",
       TextEncoding::kUtf8,
       {"\x81n\x8B"
        "c\x94"
        "d\x82",
        "\x01\x7F\t?"}},
      {"CP437 bytes that are not UTF-8 stay as they are",
       "\x81n\x8B"
       "c\x94\n\xC9\xCD\xBB\n",
       TextEncoding::kCp437,
       {"\x81n\x8B"
        "c\x94",
        "\xC9\xCD\xBB"}},
      {"plain ASCII", "abc\n", TextEncoding::kCp437, {"abc"}},
      {"a byte order mark first is dropped",
       "\xEF\xBB\xBF.TOPIC: MAIN\n\xC3\xA9\n",
       TextEncoding::kUtf8,
       {".TOPIC: MAIN", "\x82"}},
      {"UTF-8 everywhere but one byte near the end",
       std::string(100000, 'a') + "\n\xC3\xA9\n\xE9\n",
       TextEncoding::kCp437,
       {std::string(255, 'a'), "\xC3\xA9", "\xE9"}},
  };
  for (const Case& c : cases) {
    TextEncoding got = TextEncoding::kCp437;
    EXPECT_EQ(Lines(c.bytes, &got), c.lines) << c.what;
    EXPECT_EQ(got, c.encoding) << c.what;
  }
}

TEST_F(TextEncodingTest, TheLimitCountsCp437Characters) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += "\xC3\xA9";  // 300 e-acute, 600 bytes
  std::vector<std::string> lines = Lines(line + "\nnext\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, '\x82'));
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextEncodingTest, AChoiceForcesEitherEncoding) {
  SetEncodingChoice(EncodingChoice::kCp437);
  EXPECT_EQ(Lines("\xC3\xBC\n"), std::vector<std::string>{"\xC3\xBC"});
  SetEncodingChoice(EncodingChoice::kUtf8);
  EXPECT_EQ(Lines("\x81\xC3\xBC\n"), std::vector<std::string>{"?\x81"});
}

// The detection reads no further than the size it is given: procfs files
// report 0 and may give bytes for ever or block.
TEST_F(TextEncodingTest, DetectionLooksOnlyAtTheGivenSize) {
  std::ofstream(path_, std::ios::binary) << "abc\xC3\xA9\n";
  const int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(EncodingOfFile(fd, 6), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingOfFile(fd, 3), TextEncoding::kCp437);
  EXPECT_EQ(EncodingOfFile(fd, 0), TextEncoding::kCp437);
  ::close(fd);
}

TEST(Cp437LineToUtf8, WritesEachGlyphAndKeepsTabs) {
  EXPECT_EQ(Cp437LineToUtf8("\x81\t\x01\x7F"
                            "a"),
            "\xC3\xBC\t\xE2\x98\xBA\xE2\x8C\x82"
            "a");
}

}  // namespace
}  // namespace vexo::platform
