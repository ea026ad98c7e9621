// helpc: the help compiler. Reads a help source and writes the help block
// (kit/help_block.h) as a C++ source to compile into the program,
// and optionally as a plain block file (for vexo --help-file).
//
//   helpc SOURCE OUT.cc [OUT.vxh]
//
// The source, line by line:
//   # ...                    a comment
//   .WIDTH n                 width of a help window, frame included
//   .ORDER t1 t2 ...         the topic numbers in the order of the index
//   .TOPIC n Title           starts topic n; the lines up to the next .TOPIC
//                            are its text (blank lines around it are dropped)
// In a text line:
//   {Title} or {shown|Title} a cross-reference to the topic of that title
//   ^1 ^2 ^3                 switches text colour 1, 2 or 3 on or off
//   ^^  {{                   a literal ^ or {
// Errors are reported as FILE:LINE: reason, and nothing is written.
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/help_block.h"

namespace help = vexo::platform::help;

namespace {

struct SourceTopic {
  int number = 0;
  std::string title;
  int line = 0;                    // of its .TOPIC line
  std::vector<std::string> lines;  // raw text lines
  std::vector<int> lineNumbers;
};

class Compiler {
 public:
  explicit Compiler(std::string file) : file_(std::move(file)) {}

  bool Run(std::istream& in, std::vector<std::uint8_t>& block) {
    if (!Parse(in)) return false;
    if (width_ == 0) return Fail(lastLine_, "no .WIDTH line");
    if (order_.empty()) return Fail(lastLine_, "no .ORDER line");
    int highest = 0;
    for (const auto& [n, t] : topics_) highest = std::max(highest, n);
    for (int n = 1; n <= highest; ++n) {
      if (!topics_.count(n)) return Fail(lastLine_, "topic " + std::to_string(n) + " is missing");
    }
    for (std::uint16_t n : order_) {
      if (!topics_.count(n)) {
        return Fail(orderLine_, ".ORDER names topic " + std::to_string(n) + ", which is missing");
      }
    }
    std::vector<help::Topic> out;
    for (int n = 1; n <= highest; ++n) {
      help::Topic t;
      t.title = topics_[n].title;
      if (!Translate(topics_[n], t.text)) return false;
      if (t.text.size() > 0xFFFF) return Fail(topics_[n].line, "the topic's text is too long");
      out.push_back(std::move(t));
    }
    block = help::BuildBlock(out, order_, width_);
    return true;
  }

 private:
  bool Fail(int line, const std::string& reason) {
    std::fprintf(stderr, "%s:%d: %s\n", file_.c_str(), line, reason.c_str());
    return false;
  }

  bool Parse(std::istream& in) {
    std::string raw;
    int lineNo = 0;
    SourceTopic* current = nullptr;
    while (std::getline(in, raw)) {
      ++lineNo;
      lastLine_ = lineNo;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      for (unsigned char c : raw) {
        if (c >= 0x80 || (c < 0x20 && c != '\t')) {
          return Fail(lineNo, "only printable ASCII characters may be used");
        }
      }
      if (!raw.empty() && raw[0] == '#') continue;
      if (raw.rfind(".WIDTH", 0) == 0) {
        std::istringstream args(raw.substr(6));
        if (!(args >> width_) || width_ < 20 || width_ > 80) {
          return Fail(lineNo, ".WIDTH needs a width from 20 to 80");
        }
        continue;
      }
      if (raw.rfind(".ORDER", 0) == 0) {
        std::istringstream args(raw.substr(6));
        int n = 0;
        orderLine_ = lineNo;
        order_.clear();
        while (args >> n) {
          if (n < 1 || n > help::kMaxTopics)
            return Fail(lineNo, ".ORDER: no topic " + std::to_string(n));
          order_.push_back(static_cast<std::uint16_t>(n));
        }
        if (order_.empty()) return Fail(lineNo, ".ORDER needs topic numbers");
        continue;
      }
      if (raw.rfind(".TOPIC", 0) == 0) {
        std::istringstream args(raw.substr(6));
        int n = 0;
        if (!(args >> n) || n < 1 || n > help::kMaxTopics) {
          return Fail(lineNo,
                      ".TOPIC needs a number from 1 to " + std::to_string(help::kMaxTopics));
        }
        std::string title;
        std::getline(args >> std::ws, title);
        while (!title.empty() && title.back() == ' ') title.pop_back();
        if (title.empty()) return Fail(lineNo, "topic " + std::to_string(n) + " has no title");
        if (title.size() > help::kMaxTitleLength) {
          return Fail(lineNo, "the title is " + std::to_string(title.size()) +
                                  " characters long; at most 37 fit");
        }
        if (topics_.count(n)) return Fail(lineNo, "topic " + std::to_string(n) + " comes twice");
        if (byTitle_.count(title)) return Fail(lineNo, "a second topic titled \"" + title + "\"");
        current = &topics_[n];
        current->number = n;
        current->title = title;
        current->line = lineNo;
        byTitle_[title] = n;
        continue;
      }
      if (!raw.empty() && raw[0] == '.') return Fail(lineNo, "unknown directive " + raw);
      if (current == nullptr) {
        if (raw.find_first_not_of(" \t") == std::string::npos) continue;
        return Fail(lineNo, "text before the first .TOPIC");
      }
      current->lines.push_back(raw);
      current->lineNumbers.push_back(lineNo);
    }
    return true;
  }

  // The decoded text of a topic, its markup checked against the window width.
  bool Translate(const SourceTopic& t, std::string& text) {
    std::size_t first = 0, last = t.lines.size();
    auto blank = [&](std::size_t k) {
      return t.lines[k].find_first_not_of(" \t") == std::string::npos;
    };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    const int columns = width_ - 2;
    for (std::size_t k = first; k < last; ++k) {
      const std::string& s = t.lines[k];
      const int lineNo = t.lineNumbers[k];
      std::string out;
      int shown = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\t') {
          do {
            out.push_back(' ');
            ++shown;
          } while (shown % 4 != 0);
        } else if (c == '^') {
          char next = i + 1 < s.size() ? s[i + 1] : '\0';
          if (next == '^') {
            out.push_back('^');
            ++shown;
          } else if (next >= '1' && next <= '3') {
            out.push_back(static_cast<char>(next - '0'));
          } else {
            return Fail(lineNo, "^ must be followed by 1, 2, 3 or ^");
          }
          ++i;
        } else if (c == '{' && i + 1 < s.size() && s[i + 1] == '{') {
          out.push_back('{');
          ++shown;
          ++i;
        } else if (c == '{') {
          std::size_t close = s.find('}', i);
          if (close == std::string::npos) return Fail(lineNo, "a cross-reference without its }");
          std::string inner = s.substr(i + 1, close - i - 1);
          std::size_t bar = inner.find('|');
          std::string label = bar == std::string::npos ? inner : inner.substr(0, bar);
          std::string target = bar == std::string::npos ? inner : inner.substr(bar + 1);
          auto found = byTitle_.find(target);
          if (found == byTitle_.end()) {
            return Fail(lineNo, "cross-reference to a missing topic \"" + target + "\"");
          }
          if (label.empty() || label.find_first_of("^{\t") != std::string::npos) {
            return Fail(lineNo, "a cross-reference's text must be plain text");
          }
          out.push_back(help::kRefStart);
          out.push_back(static_cast<char>(found->second));
          out += label;
          out.push_back(help::kRefEnd);
          shown += static_cast<int>(label.size());
          i = close;
        } else {
          out.push_back(c);
          ++shown;
        }
      }
      if (shown > columns) {
        return Fail(lineNo, "the line is " + std::to_string(shown) +
                                " columns wide; a help window shows " + std::to_string(columns));
      }
      text += out;
      if (k + 1 < last) text.push_back(help::kLineEnd);
    }
    return true;
  }

  std::string file_;
  int width_ = 0;
  std::vector<std::uint16_t> order_;
  int orderLine_ = 0;
  int lastLine_ = 0;
  std::map<int, SourceTopic> topics_;
  std::map<std::string, int> byTitle_;
};

bool WriteSource(const std::string& path, const std::vector<std::uint8_t>& block) {
  std::ofstream out(path, std::ios::trunc);
  out << "// Written by helpc from the help source: do not edit.\n"
         "#include \"commands/help/help_data.h\"\n\n"
         "namespace vexo {\n\n"
         "const std::uint8_t HelpData[] = {";
  for (std::size_t i = 0; i < block.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(block[i]) << ',';
  }
  out << "\n};\nconst std::size_t HelpDataSize = " << block.size() << ";\n\n}  // namespace vexo\n";
  return static_cast<bool>(out);
}

bool WriteBlock(const std::string& path, const std::vector<std::uint8_t>& block) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(block.data()),
            static_cast<std::streamsize>(block.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: helpc SOURCE OUT.cc [OUT.vxh]\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "helpc: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> block;
  if (!Compiler(argv[1]).Run(in, block)) return 1;
  if (!WriteSource(argv[2], block)) {
    std::fprintf(stderr, "helpc: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4 && !WriteBlock(argv[3], block)) {
    std::fprintf(stderr, "helpc: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
