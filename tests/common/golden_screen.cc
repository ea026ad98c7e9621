/*
 * Compares a dumped screen with a stored text file and words the differences for a failing test.
 * MatchesGolden dumps the screen, then either writes the file, when the environment asks for it,
 * or reads it and hands both texts to GoldenDiff. That splits them into lines and sends each
 * unequal pair to the text or the attribute reporter, chosen by line position. Both reporters
 * append to one string, and an empty string means a match.
 */
#include "common/golden_screen.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/screen_text.h"
#include "platform/video/text_screen.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = platform::kScreenRows;

// Unset, empty and "0" all mean no; any other value turns on writing.
bool UpdateRequested() {
  const char* v = std::getenv("VEXO_UPDATE_GOLDEN");
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\nb\n" and "a\nb" both give two.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(0, end));
    // The last line may lack a newline; end + 1 would then pass the end, which remove_prefix does
    // not allow.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The cells of a text row: one UTF-8 sequence each.
std::vector<std::string_view> Cells(std::string_view row) {
  std::vector<std::string_view> cells;
  for (std::size_t i = 0; i < row.size();) {
    // Bytes of the form 10xxxxxx continue a sequence, so a three-byte box character counts as one
    // column.
    std::size_t n = 1;
    while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
    cells.push_back(row.substr(i, n));
    i += n;
  }
  return cells;
}

void ReportTextRow(std::string& out, int row, std::string_view want, std::string_view got) {
  const std::vector<std::string_view> a = Cells(want), b = Cells(got);
  std::size_t first = 0;
  while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
  // Both row prefixes are 10 characters wide, so with `first` 3 the caret stands after 13 spaces,
  // under column 4.
  out += "text of row " + std::to_string(row) + ", from column " + std::to_string(first + 1) +
         ":\n  file   |" + std::string(want) + "|\n  screen |" + std::string(got) + "|\n" +
         std::string(10 + first, ' ') + "^\n";
}

void ReportAttrRow(std::string& out, int row, std::string_view want, std::string_view got) {
  // Two hex digits a cell: the span of cells that differ, in both.
  const std::size_t cells = std::max(want.size(), got.size()) / 2;
  // `first` starts past the last cell, so it keeps that value if no cell differs.
  std::size_t first = cells, last = 0;
  for (std::size_t c = 0; c < cells; ++c) {
    // "070F07" against "070E07" differs in cell 1 alone, reported as columns 2-2.
    if (want.substr(2 * c, 2) == got.substr(2 * c, 2)) continue;
    first = std::min(first, c);
    last = c;
  }
  if (first == cells) return;
  auto span = [&](std::string_view attrs) {
    std::string s;
    for (std::size_t c = first; c <= last; ++c) {
      s += c * 2 < attrs.size() ? std::string(attrs.substr(2 * c, 2)) : "--";
      s += ' ';
    }
    return s;
  };
  out += "attributes of row " + std::to_string(row) + ", columns " + std::to_string(first + 1) +
         "-" + std::to_string(last + 1) + ":\n  file   " + span(want) + "\n  screen " + span(got) +
         "\n";
}

}  // namespace

std::string GoldenDiff(std::string_view want, std::string_view got) {
  const std::vector<std::string_view> a = Lines(want), b = Lines(got);
  std::string out;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view x = i < a.size() ? a[i] : std::string_view();
    std::string_view y = i < b.size() ? b[i] : std::string_view();
    if (x == y) continue;
    // Text and attribute lines both count from row 1: index kRows is row 1 of the attributes.
    const int row = static_cast<int>(i % kRows) + 1;
    if (i < static_cast<std::size_t>(kRows)) {
      ReportTextRow(out, row, x, y);
    } else {
      ReportAttrRow(out, row, x, y);
    }
  }
  // A missing line compares equal to an empty one, so extra empty lines show up only in the count.
  if (out.empty() && a.size() != b.size())
    out = "the file has " + std::to_string(a.size()) + " lines, the screen " +
          std::to_string(b.size());
  return out;
}

::testing::AssertionResult MatchesGolden(const platform::TextScreen& screen, std::string_view name,
                                         const char* testFile) {
  const fs::path file = fs::path(testFile).parent_path() / "golden" / (std::string(name) + ".txt");
  const std::string got = Dump(screen);
  // Writing mode succeeds without comparing anything.
  if (UpdateRequested()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary) << got;
    return ::testing::AssertionSuccess() << "wrote " << file.string();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << "no golden screen " << file.string()
                                         << " (VEXO_UPDATE_GOLDEN=1 writes it); the screen is:\n"
                                         << got;
  }
  const std::string want(std::istreambuf_iterator<char>(in), {});
  const std::string diff = GoldenDiff(want, got);
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen differs from " << file.string() << " (VEXO_UPDATE_GOLDEN=1 rewrites it):\n"
         << diff;
}

}  // namespace vexo::test
