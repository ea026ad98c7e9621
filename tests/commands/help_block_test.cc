// The help block compiled into vexo, read back with the viewer's own reader;
// the compression; the help compiler's refusals.
#include "kit/help_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/help/help_data.h"

namespace vexo::platform::help {
namespace {

// Views the linked-in array without copying it, so tests that need to change bytes make their own
// copy first.
std::span<const std::uint8_t> BuiltIn() { return {HelpData, HelpDataSize}; }

// Assembles a little-endian number from the highest byte down: the bytes 0E 00 give 0, then 14. It
// does no bounds check, so the caller must keep `at + bytes` within the block, and `bytes` at most
// 4.
std::uint32_t Le(std::span<const std::uint8_t> d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | d[at + static_cast<std::size_t>(k)];
  return v;
}

TEST(HelpBlock, BuiltInLayout) {
  auto d = BuiltIn();
  // An assertion, because the reads below index the block unchecked. 672 is where the tables end:
  // 28 bytes of header, 14 titles of 38, 14 text entries of 6 and 14 order entries of 2.
  ASSERT_GT(d.size(), 672u);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "VXH2");
  EXPECT_EQ(Le(d, 4, 2), 14u);
  EXPECT_EQ(Le(d, 8, 2), 14u);
  EXPECT_EQ(d[10], 38);
  EXPECT_EQ(d[11], 67);

  const char* titles[14] = {"What is HyperText?",
                            "Help about Help",
                            "Special Function Keys",
                            "What is a Button?",
                            "Moving Around in a HyperText Document",
                            "Pattern Searches",
                            "Status Window",
                            "Searching Buttons",
                            "Searching the Current Text Window",
                            "Topic Selection Menu",
                            "Word Search",
                            "Close all windows but current",
                            "Word Similarity Index",
                            "Using the mouse"};
  for (std::size_t k = 0; k < 14; ++k) {
    const std::size_t at = 28 + 38 * k;
    const std::string title = titles[k];
    EXPECT_EQ(d[at], title.size()) << title;
    EXPECT_EQ(std::string(d.begin() + static_cast<long>(at) + 1,
                          d.begin() + static_cast<long>(at + 1 + title.size())),
              title);
    // The rest of a title record must be zero. "Status Window" takes a length byte and 13
    // characters, leaving 24 zero bytes.
    for (std::size_t z = at + 1 + title.size(); z < at + 38; ++z) EXPECT_EQ(d[z], 0) << title;
  }
  // The texts follow each other from 672 to the end of the block.
  std::uint32_t next = 672;
  for (std::size_t k = 0; k < 14; ++k) {
    // Each 6-byte entry holds a 4-byte offset and a 2-byte stored length. Comparing the offset
    // with the running sum rules out both gaps and overlaps.
    EXPECT_EQ(Le(d, 560 + 6 * k, 4), next) << "topic " << k + 1;
    next += Le(d, 560 + 6 * k + 4, 2);
  }
  EXPECT_EQ(next, d.size());
  // Topic numbers count from 1, in the order the index lists them. The ninth entry is 7, so eight
  // presses of Down in the index reach `titles[6]`, "Status Window".
  const std::uint32_t order[14] = {3, 1, 2, 12, 5, 6, 8, 9, 7, 10, 14, 4, 11, 13};
  for (std::size_t k = 0; k < 14; ++k) EXPECT_EQ(Le(d, 644 + 2 * k, 2), order[k]);

  // The reader agrees, and the largest-topic figure is the largest decoded text.
  Block block;
  ASSERT_EQ(ReadBlock(d, block), ReadError::kNone);
  EXPECT_EQ(block.titles[6], "Status Window");
  std::size_t largest = 0;
  // The largest-topic figure is a 2-byte field, so a text of any size it can state fits here.
  std::string buffer(65536, '\0');
  for (int t = 1; t <= 14; ++t) {
    auto n = Decompress(StoredText(d, block, t), block.table, buffer);
    ASSERT_TRUE(n.has_value());
    largest = std::max(largest, *n);
  }
  EXPECT_EQ(Le(d, 6, 2), largest);
  // Compression pays: the texts take well under their decoded size.
  EXPECT_LT(d.size() - 672, largest * 14 * 3 / 4);
}

TEST(HelpBlock, CompressionRoundTrip) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  const std::vector<std::string> texts = {"",        "e",
                                          "eeee",    "Help about Help\nline two",
                                          everyByte, std::string(3000, 'x') + "\x04\x07ref\x05"};
  // One table serves all the texts, so they also contain bytes the sample lacks, such as 'x' and
  // the control codes. 'e' occurs five times against three for 't', which puts it in slot 0.
  const CodeTable table = ChooseCodeTable({"eeeeetttaaooiinnsshhrrddllu"});
  for (const std::string& text : texts) {
    std::string stored = Compress(text, table);
    // The spare byte lets a decoder that yields one character too many succeed, so that the
    // comparison below exposes it.
    std::string out(text.size() + 1, '\0');
    auto n = Decompress({reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()},
                        table, out);
    ASSERT_TRUE(n.has_value()) << text.size();
    EXPECT_EQ(out.substr(0, *n), text);
    // A buffer one byte short is refused rather than overrun.
    if (!text.empty()) {
      // For "e" this is an empty buffer. The empty text is skipped because its size minus one
      // would wrap around.
      std::string small(text.size() - 1, '\0');
      EXPECT_FALSE(Decompress({reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()},
                              table, small)
                       .has_value());
    }
  }
  // The code table holds the fifteen commonest bytes, commonest first.
  EXPECT_EQ(table[0], 'e');
  EXPECT_EQ(table[15], 0);
  // An escape cut short is not padding.
  const std::uint8_t cut[] = {0xFF};
  // Four bytes leave room for output, so the refusal must come from the input.
  std::string out(4, '\0');
  EXPECT_FALSE(Decompress(cut, table, out).has_value());
}

TEST(HelpBlock, DamageIsRefused) {
  std::vector<std::uint8_t> copy(HelpData, HelpData + HelpDataSize);
  Block block;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    ReadError want;
  } cases[] = {
      {"magic", 0, 'X', ReadError::kNotHelpData},
      {"record size", 10, 40, ReadError::kDamaged},
      {"topic 1 offset", 560 + 3, 0x7F, ReadError::kDamaged},
      {"order entry", 644, 99, ReadError::kDamaged},
  };
  // Each case spoils one byte of a fresh copy, so no damage carries over. Setting the top byte of
  // topic 1's offset to 0x7F turns 672 into 0x7F0002A0, far past the end; order entry 99 names
  // none of the 14 topics.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> d = copy;
    d[c.at] = c.value;
    EXPECT_EQ(ReadBlock(d, block), c.want) << c.what;
  }
  // The cut at 600 falls inside the text entries (560 to 644) with the magic intact, hence
  // damaged. Two bytes cannot hold the four-byte magic, hence not help data.
  EXPECT_EQ(ReadBlock(std::span(copy).first(600), block), ReadError::kDamaged);
  EXPECT_EQ(ReadBlock(std::span(copy).first(2), block), ReadError::kNotHelpData);
}

// --- the help compiler ---

struct CompilerRun {
  // The raw result of `std::system`, not a plain exit code; the tests only tell zero from nonzero.
  int status = 0;
  std::string errors;
};

CompilerRun RunHelpc(const std::string& source) {
  // The process id keeps test programs running at the same time apart. Calls within one process
  // share the path, so each removes the directory before returning.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vexo-helpc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the source is fully written
  // before the compiler starts.
  std::ofstream(dir / "help.txt") << source;
  const std::string command = std::string(VEXO_BINARY_DIR) + "/helpc " +
                              (dir / "help.txt").string() + " " + (dir / "out.cc").string() +
                              " 2> " + (dir / "err.txt").string();
  CompilerRun run;
  run.status = std::system(command.c_str());
  std::ifstream in(dir / "err.txt");
  run.errors.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove_all(dir);
  return run;
}

TEST(HelpCompiler, RefusesBrokenSourceWithFileLineAndReason) {
  const std::string head = ".WIDTH 67\n.ORDER 1 2\n";
  struct Case {
    const char* what;
    std::string source;
    std::string line;
    std::string reason;
  } cases[] = {
      {"missing cross-reference target", head + ".TOPIC 1 One\nsee {Three}\n.TOPIC 2 Two\nx\n",
       ":4: ", "cross-reference to a missing topic \"Three\""},
      {"long title", head + ".TOPIC 1 " + std::string(38, 'T') + "\n", ":3: ", "at most 37 fit"},
      {"missing topic", head + ".TOPIC 2 Two\nx\n", ":4: ", "topic 1 is missing"},
      {"wide line", head + ".TOPIC 1 One\n" + std::string(66, 'w') + "\n.TOPIC 2 Two\n",
       ":4: ", "66 columns wide"},
  };
  for (const Case& c : cases) {
    CompilerRun run = RunHelpc(c.source);
    EXPECT_NE(run.status, 0) << c.what;
    // The line number must directly follow the file name; searching for the pair allows any
    // directory before it.
    EXPECT_NE(run.errors.find("help.txt" + c.line), std::string::npos)
        << c.what << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.what << ": " << run.errors;
  }
  // The counterpart that must compile: a reference forward to a later topic, with its own wording
  // before the bar, and one back. It shows that the header lines are not what the cases above fail
  // on.
  EXPECT_EQ(RunHelpc(head + ".TOPIC 1 One\nsee {the other|Two}\n.TOPIC 2 Two\n{One}\n").status, 0);
}

}  // namespace
}  // namespace vexo::platform::help
