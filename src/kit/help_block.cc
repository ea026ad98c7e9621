#include "kit/help_block.h"

#include <algorithm>
#include <cstring>

namespace vexo::platform::help {
namespace {

constexpr int kEscape = 15;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

std::uint16_t Get16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> d, std::size_t at) {
  return Get16(d, at) | (static_cast<std::uint32_t>(Get16(d, at + 2)) << 16);
}

// Checks the markup of a decoded text: cross-references well formed and
// naming topics 1..topicCount.
bool MarkupValid(std::string_view text, int topicCount) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kRefEnd) return false;
    if (text[i] != kRefStart) continue;
    if (i + 1 >= text.size()) return false;
    int target = static_cast<std::uint8_t>(text[i + 1]);
    if (target < 1 || target > topicCount) return false;
    std::size_t j = i + 2;
    for (; j < text.size() && text[j] != kRefEnd; ++j) {
      char c = text[j];
      if ((c >= 1 && c <= kRefStart) || c == kLineEnd) return false;
    }
    if (j >= text.size()) return false;
    i = j;
  }
  return true;
}

}  // namespace

CodeTable ChooseCodeTable(const std::vector<std::string>& texts) {
  std::array<std::size_t, 256> counts{};
  for (const std::string& t : texts) {
    for (char c : t) ++counts[static_cast<std::uint8_t>(c)];
  }
  std::array<int, 256> bytes{};
  for (int i = 0; i < 256; ++i) bytes[i] = i;
  std::stable_sort(bytes.begin(), bytes.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  CodeTable table{};
  for (int k = 0; k < 15; ++k) table[k] = static_cast<char>(bytes[k]);
  table[15] = 0;
  return table;
}

std::string Compress(std::string_view text, const CodeTable& table) {
  std::vector<std::uint8_t> codes;
  for (char c : text) {
    const char* at = std::find(table.begin(), table.begin() + 15, c);
    if (at != table.begin() + 15) {
      codes.push_back(static_cast<std::uint8_t>(at - table.begin()));
    } else {
      auto byte = static_cast<std::uint8_t>(c);
      codes.push_back(kEscape);
      codes.push_back(byte >> 4);
      codes.push_back(byte & 0x0F);
    }
  }
  if (codes.size() % 2 != 0) codes.push_back(kEscape);
  std::string out;
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    out.push_back(static_cast<char>((codes[i] << 4) | codes[i + 1]));
  }
  return out;
}

std::optional<std::size_t> Decompress(std::span<const std::uint8_t> stored, const CodeTable& table,
                                      std::span<char> out) {
  const std::size_t total = stored.size() * 2;
  auto code = [&](std::size_t n) {
    std::uint8_t b = stored[n / 2];
    return n % 2 == 0 ? b >> 4 : b & 0x0F;
  };
  std::size_t length = 0;
  for (std::size_t n = 0; n < total; ++n) {
    int c = code(n);
    char decoded = 0;
    if (c != kEscape) {
      decoded = table[static_cast<std::size_t>(c)];
    } else if (n + 2 >= total) {
      // Padding: only a last lone escape code is allowed.
      if (n + 1 != total) return std::nullopt;
      break;
    } else {
      decoded = static_cast<char>((code(n + 1) << 4) | code(n + 2));
      n += 2;
    }
    if (length == out.size()) return std::nullopt;
    out[length++] = decoded;
  }
  return length;
}

std::vector<std::uint8_t> BuildBlock(const std::vector<Topic>& topics,
                                     const std::vector<std::uint16_t>& order, int windowWidth) {
  std::vector<std::string> texts;
  std::size_t largest = 0;
  for (const Topic& t : topics) {
    texts.push_back(t.text);
    largest = std::max(largest, t.text.size());
  }
  const CodeTable table = ChooseCodeTable(texts);
  const std::size_t n = topics.size();
  const std::size_t titlesAt = kHeaderSize;
  const std::size_t indexAt = titlesAt + n * kTitleRecordSize;
  const std::size_t orderAt = indexAt + n * kIndexEntrySize;
  const std::size_t textsAt = orderAt + order.size() * 2;

  std::vector<std::uint8_t> b(textsAt, 0);
  std::memcpy(b.data(), kMagic.data(), kMagic.size());
  Put16(b, 4, static_cast<std::uint32_t>(n));
  Put16(b, 6, static_cast<std::uint32_t>(largest));
  Put16(b, 8, static_cast<std::uint32_t>(order.size()));
  b[10] = static_cast<std::uint8_t>(kTitleRecordSize);
  b[11] = static_cast<std::uint8_t>(windowWidth);
  for (std::size_t k = 0; k < 16; ++k) b[12 + k] = static_cast<std::uint8_t>(table[k]);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& title = topics[k].title;
    std::size_t at = titlesAt + k * kTitleRecordSize;
    b[at] = static_cast<std::uint8_t>(title.size());
    std::memcpy(b.data() + at + 1, title.data(), title.size());
  }
  for (std::size_t k = 0; k < order.size(); ++k) Put16(b, orderAt + 2 * k, order[k]);
  for (std::size_t k = 0; k < n; ++k) {
    std::string stored = Compress(topics[k].text, table);
    Put32(b, indexAt + k * kIndexEntrySize, static_cast<std::uint32_t>(b.size()));
    Put16(b, indexAt + k * kIndexEntrySize + 4, static_cast<std::uint32_t>(stored.size()));
    b.insert(b.end(), stored.begin(), stored.end());
  }
  return b;
}

ReadError ReadBlock(std::span<const std::uint8_t> data, Block& out) {
  if (data.size() < kMagic.size() || std::memcmp(data.data(), kMagic.data(), kMagic.size()) != 0) {
    return ReadError::kNotHelpData;
  }
  if (data.size() < kHeaderSize) return ReadError::kDamaged;
  Block b;
  b.topicCount = Get16(data, 4);
  b.largestTopic = Get16(data, 6);
  const std::size_t listed = Get16(data, 8);
  const std::size_t recordSize = data[10];
  b.windowWidth = data[11];
  if (b.topicCount < 1 || b.topicCount > kMaxTopics || listed < 1 ||
      listed > static_cast<std::size_t>(b.topicCount) || recordSize != kTitleRecordSize ||
      b.windowWidth < 3 || b.windowWidth > 80) {
    return ReadError::kDamaged;
  }
  for (std::size_t k = 0; k < 16; ++k) b.table[k] = static_cast<char>(data[12 + k]);
  const std::size_t n = static_cast<std::size_t>(b.topicCount);
  const std::size_t indexAt = kHeaderSize + n * kTitleRecordSize;
  const std::size_t orderAt = indexAt + n * kIndexEntrySize;
  const std::size_t textsAt = orderAt + listed * 2;
  if (data.size() < textsAt) return ReadError::kDamaged;

  for (std::size_t k = 0; k < n; ++k) {
    std::size_t at = kHeaderSize + k * kTitleRecordSize;
    std::size_t length = data[at];
    if (length > kMaxTitleLength) return ReadError::kDamaged;
    b.titles.emplace_back(reinterpret_cast<const char*>(data.data() + at + 1), length);
    b.offsets.push_back(Get32(data, indexAt + k * kIndexEntrySize));
    b.lengths.push_back(Get16(data, indexAt + k * kIndexEntrySize + 4));
  }
  for (std::size_t k = 0; k < listed; ++k) {
    std::uint16_t topic = Get16(data, orderAt + 2 * k);
    if (topic < 1 || topic > n) return ReadError::kDamaged;
    b.order.push_back(topic);
  }
  std::string text(static_cast<std::size_t>(b.largestTopic), '\0');
  for (std::size_t k = 0; k < n; ++k) {
    if (b.offsets[k] < textsAt || b.offsets[k] > data.size() ||
        b.lengths[k] > data.size() - b.offsets[k]) {
      return ReadError::kDamaged;
    }
    std::optional<std::size_t> length =
        Decompress(data.subspan(b.offsets[k], b.lengths[k]), b.table, text);
    if (!length || !MarkupValid(std::string_view(text).substr(0, *length), b.topicCount)) {
      return ReadError::kDamaged;
    }
  }
  out = std::move(b);
  return ReadError::kNone;
}

std::span<const std::uint8_t> StoredText(std::span<const std::uint8_t> data, const Block& block,
                                         int topic) {
  const auto k = static_cast<std::size_t>(topic - 1);
  return data.subspan(block.offsets[k], block.lengths[k]);
}

}  // namespace vexo::platform::help
