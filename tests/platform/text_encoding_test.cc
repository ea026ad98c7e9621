// UTF-8 documents read as code page 437, CP437 documents unchanged, and the
// way back for writing a UTF-8 document's text.

#include "platform/dos/text_encoding.h"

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
  void TearDown() override { std::filesystem::remove(path_); }
  // The lines of a file holding `bytes`, as ReadLine gives them.
  std::vector<std::string> Lines(const std::string& bytes, TextEncoding* encoding = nullptr,
                                 EncodingChoice choice = EncodingChoice::kDetect) {
    std::ofstream(path_, std::ios::binary) << bytes;
    TextFile file(TextFileOptions{choice});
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
  // The cut comes after conversion: 600 bytes become 300 characters, of which 255 are kept.
  // Counting bytes would have stopped after 127 letters.
  EXPECT_EQ(lines[0], std::string(255, '\x82'));
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextEncodingTest, AChoiceForcesEitherEncoding) {
  EXPECT_EQ(Lines("\xC3\xBC\n", nullptr, EncodingChoice::kCp437),
            std::vector<std::string>{"\xC3\xBC"});
  EXPECT_EQ(Lines("\x81\xC3\xBC\n", nullptr, EncodingChoice::kUtf8),
            std::vector<std::string>{"?\x81"});
  // Each file has its own choice: one forced does not change the next.
  TextEncoding got = TextEncoding::kCp437;
  EXPECT_EQ(Lines("\xC3\xBC\n", &got), std::vector<std::string>{"\x81"});
  EXPECT_EQ(got, TextEncoding::kUtf8);
}

// The decision looks at the size the file had when it was opened, and no
// further: bytes written afterwards change nothing (procfs files report 0 and
// may give bytes for ever).
TEST_F(TextEncodingTest, TheDecisionLooksOnlyAtTheSizeWhenOpened) {
  std::ofstream(path_, std::ios::binary) << "abc\xC3\xA9\n";
  TextFile file;
  ASSERT_EQ(file.Open(path_.string()), DosError::kNone);
  std::ofstream(path_, std::ios::binary | std::ios::app) << "\xE9\xE9\n";
  Str255 line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line.str(), "abc\x82");
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_EQ(file.encoding(), TextEncoding::kUtf8);
}

// The whole-file rule written as plainly as possible: valid UTF-8 to the end,
// with at least one multi-byte sequence.
TextEncoding ReferenceEncoding(const std::string& bytes) {
  bool multiByte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t n = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > bytes.size()) return TextEncoding::kCp437;
    char32_t u = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return TextEncoding::kCp437;
      u = u << 6 | (c & 0x3F);
    }
    const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < least[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return TextEncoding::kCp437;
    multiByte = multiByte || n > 1;
    i += n;
  }
  return multiByte ? TextEncoding::kUtf8 : TextEncoding::kCp437;
}

// The lines a reader must get: every line before Ctrl-Z, decoded when the
// file is UTF-8 (its byte order mark dropped), else its first 255 bytes.
std::vector<std::string> ReferenceLines(const std::string& bytes) {
  const bool utf8 = ReferenceEncoding(bytes) == TextEncoding::kUtf8;
  Utf8ToCp437 decoder;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A';) {
    std::size_t j = i;
    while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n' && bytes[j] != '\x1A') ++j;
    std::string raw = bytes.substr(i, j - i);
    if (utf8) {
      if (i == 0 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
      Str255 decoded;
      decoder.Decode(raw.substr(0, kMaxUtf8LineBytes), decoded);
      lines.push_back(decoded.str());
    } else {
      lines.push_back(raw.substr(0, Str255::kMax));
    }
    if (j < bytes.size() && bytes[j] == '\r') {
      ++j;
      if (j < bytes.size() && bytes[j] == '\n') ++j;
    } else if (j < bytes.size() && bytes[j] == '\n') {
      ++j;
    }
    i = j;
  }
  return lines;
}

// The encoding is decided in the pass that reads the file, and gives the
// whole-file rule's answer however the file is read: line by line, skipping
// to directives, or a few lines and then asked. Lines read before the answer
// came are read again only when they were wrong, and only such files are read
// a second time. The files are larger than the reader's buffer, so that the
// late bytes arrive after lines have been given.
TEST(OnePassEncoding, AgreesWithTheWholeFileRule) {
  const std::string ascii = std::string(120000, 'a') + "\n" + std::string(200000, 'b') + "\n";
  const std::string line = "caf\xC3\xA9 \xE2\x95\x90\n";  // UTF-8: é and ═
  struct Case {
    const char* what;
    std::string bytes;
    bool readTwice;  // reading it line by line needs a second pass
  };
  const Case cases[] = {
      {"ASCII throughout", ascii, false},
      {"ASCII, then one UTF-8 line at the end", ascii + line, false},
      // The check reaches the end of the file while the last line is read.
      {"ASCII, then a UTF-8 line without a line end", ascii + "caf\xC3\xA9", false},
      {"one short UTF-8 line without a line end", "caf\xC3\xA9 \xE2\x95\x90", false},
      {"UTF-8, then a CP437 byte at the end", line + ascii + "caf\xE9\n", true},
      {"UTF-8 cut off in its last sequence", line + ascii + "\xC3", true},
      {"UTF-8 up to Ctrl-Z, CP437 after it", line + ascii + "\x1A\xE9", true},
      {"CP437 box lines first", "\xC9\xCD\xBB\n" + ascii + line, false},
      {"a byte order mark, then a CP437 byte at the end", "\xEF\xBB\xBF.x\n" + ascii + "\xE9",
       true},
      {"a long UTF-8 line broken in its middle",
       ascii + "\xC3\xA9" + std::string(300000, 'c') + "\xFF" + std::string(100, 'd') + "\n",
       false},
  };
  enum class Way { kEveryLine, kDirectivesThenAll, kTwoLinesThenAsk };
  for (const Case& c : cases) {
    for (Way way : {Way::kEveryLine, Way::kDirectivesThenAll, Way::kTwoLinesThenAsk}) {
      MemoryFiles memory;
      memory.Put("t.txt", c.bytes);
      TextFile file(TextFileOptions{EncodingChoice::kDetect, &memory});
      ASSERT_EQ(file.Open("t.txt"), DosError::kNone);
      Str255 l;
      auto readAll = [&] {
        std::vector<std::string> lines;
        while (file.ReadLine(l)) lines.push_back(l.str());
        return lines;
      };
      std::vector<std::string> lines;
      if (way == Way::kDirectivesThenAll) {
        while (file.SkipToLineStartingWith('.') && file.ReadLine(l)) {}
        file.Rewind();
      }
      if (way == Way::kTwoLinesThenAsk) {
        file.ReadLine(l);
        file.ReadLine(l);
        file.SettleEncoding();
        file.Rewind();
      }
      lines = readAll();
      if (file.LinesNeedRereading()) {
        file.Rewind();
        lines = readAll();
      }
      EXPECT_FALSE(file.LinesNeedRereading()) << c.what;
      EXPECT_EQ(file.encoding(), ReferenceEncoding(c.bytes)) << c.what;
      EXPECT_EQ(lines, ReferenceLines(c.bytes)) << c.what;
      if (way == Way::kEveryLine) {
        const auto size = static_cast<std::int64_t>(c.bytes.size());
        if (c.readTwice) {
          EXPECT_LE(memory.bytesRead(), 2 * size) << c.what;
        } else {
          EXPECT_EQ(memory.bytesRead(), size) << c.what;
        }
      }
    }
  }
}

TEST(Cp437LineToUtf8, WritesEachGlyphAndKeepsTabs) {
  EXPECT_EQ(Cp437LineToUtf8("\x81\t\x01\x7F"
                            "a"),
            "\xC3\xBC\t\xE2\x98\xBA\xE2\x8C\x82"
            "a");
}

}  // namespace
}  // namespace vexo::platform
