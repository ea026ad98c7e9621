#pragma once
// The kit's help block: a byte block holding the titles and the compressed
// texts of numbered help topics, and the order of the titles in the help index.
// The help compiler writes it (tools/helpc), the help viewer reads it.
//
// Layout (integers little-endian; N = the highest topic number, M = the
// number of titles in the index):
//   0   4      "VXH2"
//   4   2      N
//   6   2      size of the largest topic text, decoded, in bytes
//   8   2      M
//   10  1      size of one title record (38)
//   11  1      width of a help window in columns, frame included
//   12  16     code table of the text compression
//   28  N*38   title records, topic 1 first: a length byte, up to 37
//              characters, zero bytes after them
//   ..  N*6    topic index, topic 1 first: offset of the topic's text from the
//              block's start (32 bits), its stored length in bytes (16 bits)
//   ..  M*2    the index order: topic numbers (16 bits)
//   ..         the topic texts, one after the other, compressed
//
// Compression: a text is a string of 4-bit codes, two to a byte, high half
// first. Codes 0 to 14 stand for the characters at those places of the code
// table (the fifteen commonest of the help texts); code 15 is followed by two
// codes that give any byte, high half first. A 15 with fewer than two codes
// after it is padding and ends the text. The table's place 15 holds 0.
//
// Decoded topic text: lines separated by '\n'. Bytes 1, 2 and 3 switch the
// colours of control codes 1, 2 and 3 on and off. A cross-reference is
// the byte 4, the target topic's number (one byte), the text shown, and the
// byte 5; its text holds none of the bytes 1 to 5 and no line end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::platform::help {

inline constexpr std::string_view kMagic = "VXH2";
inline constexpr std::size_t kTitleRecordSize = 38;
inline constexpr std::size_t kMaxTitleLength = kTitleRecordSize - 1;
inline constexpr std::size_t kHeaderSize = 28;
inline constexpr std::size_t kIndexEntrySize = 6;
inline constexpr int kMaxTopics = 250;

inline constexpr char kRefStart = 4;
inline constexpr char kRefEnd = 5;
inline constexpr char kLineEnd = '\n';

using CodeTable = std::array<char, 16>;

// The fifteen bytes used most often in `texts`, the commonest first (ties go
// to the smaller byte), and 0 in the sixteenth place.
CodeTable ChooseCodeTable(const std::vector<std::string>& texts);
std::string Compress(std::string_view text, const CodeTable& table);
// Decodes `stored` into `out`: the decoded length, or nothing when `stored` is
// not a well-formed compressed text or does not fit `out`.
std::optional<std::size_t> Decompress(std::span<const std::uint8_t> stored, const CodeTable& table,
                                      std::span<char> out);

struct Topic {
  std::string title;  // up to 37 characters
  std::string text;   // decoded form
};

// Builds a block from topics 1..N (topics[0] is topic 1) and the index order.
std::vector<std::uint8_t> BuildBlock(const std::vector<Topic>& topics,
                                     const std::vector<std::uint16_t>& order, int windowWidth);

// A block read back and checked: every offset and length inside the block,
// every text decodable within the largest size, every cross-reference and
// index entry naming a topic.
struct Block {
  int topicCount = 0;
  int largestTopic = 0;
  int windowWidth = 0;
  CodeTable table{};
  std::vector<std::string> titles;     // titles[k] is topic k + 1
  std::vector<std::uint32_t> offsets;  // of the stored texts
  std::vector<std::uint16_t> lengths;  // stored lengths
  std::vector<std::uint16_t> order;    // index order, topic numbers
};

enum class ReadError { kNone, kNotHelpData, kDamaged };

// Reads the block's header, titles, index and order and checks the texts.
ReadError ReadBlock(std::span<const std::uint8_t> data, Block& out);
// The stored text of topic `topic` (1-based) of a block ReadBlock accepted.
std::span<const std::uint8_t> StoredText(std::span<const std::uint8_t> data, const Block& block,
                                         int topic);

}  // namespace vexo::platform::help
