#include "kit/help_viewer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "kit/key_table.h"
#include "kit/pick_list.h"

namespace vexo::platform {
namespace {

constexpr std::string_view kIndexHeader = " Topics ";
constexpr std::uint8_t kMoreAbove = 24;  // ↑
constexpr std::uint8_t kMoreBelow = 25;  // ↓
constexpr std::size_t kHistoryDepth = 16;

enum class TopicKey {
  kUp,
  kDown,
  kPgUp,
  kPgDn,
  kHome,
  kEnd,
  kNextRef,
  kPrevRef,
  kFollow,
  kBack,
  kLeave
};

// clang-format off
constexpr KeyBinding<TopicKey> kTopicKeys[] = {
    {true, scan::kUp, TopicKey::kUp},         {true, scan::kDown, TopicKey::kDown},
    {true, scan::kPgUp, TopicKey::kPgUp},     {true, scan::kPgDn, TopicKey::kPgDn},
    {true, scan::kHome, TopicKey::kHome},     {true, scan::kEnd, TopicKey::kEnd},
    {true, scan::kRight, TopicKey::kNextRef}, {false, 9, TopicKey::kNextRef},
    {true, scan::kLeft, TopicKey::kPrevRef},  {true, scan::kTab, TopicKey::kPrevRef},
    {false, 13, TopicKey::kFollow},           {false, 8, TopicKey::kBack},
    {false, 27, TopicKey::kLeave},
};
// clang-format on

// Uses the handle's frame characters while it lives.
class FrameScope {
 public:
  FrameScope(WindowKit& kit, const FrameChars& f) : kit_(kit), saved_(kit.frameChars()) {
    kit.SetFrameChars(f);
  }
  ~FrameScope() { kit_.SetFrameChars(saved_); }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  WindowKit& kit_;
  FrameChars saved_;
};

struct Line {
  std::size_t start = 0;
  std::size_t length = 0;
};

struct Reference {
  int line = 0;    // 0-based line of the topic
  int column = 0;  // 0-based column of its first character
  int length = 0;
  int target = 0;
};

// One topic on show in the window, with its lines and cross-references.
class TopicView {
 public:
  TopicView(WindowKit& kit, HelpHandle& h, KitWindow& w) : kit_(kit), h_(h), w_(w) {}

  void Load(int topic) {
    topic_ = topic;
    std::span<char> out(h_.buffer, h_.bufferSize);
    length_ = help::Decompress(help::StoredText(h_.data, h_.block, topic), h_.block.table, out)
                  .value_or(0);
    lines_.clear();
    refs_.clear();
    std::size_t start = 0;
    int column = 0;
    for (std::size_t i = 0; i <= length_; ++i) {
      if (i == length_ || h_.buffer[i] == help::kLineEnd) {
        lines_.push_back(Line{start, i - start});
        start = i + 1;
        column = 0;
        continue;
      }
      char c = h_.buffer[i];
      if (c == help::kRefStart) {
        Reference r{static_cast<int>(lines_.size()), column, 0,
                    static_cast<std::uint8_t>(h_.buffer[i + 1])};
        i += 2;
        for (; h_.buffer[i] != help::kRefEnd; ++i) ++r.length;
        column += r.length;
        refs_.push_back(r);
      } else if (c < 1 || c > 3) {
        ++column;
      }
    }
    top_ = 0;
    selected_ = refs_.empty() ? -1 : 0;
    if (selected_ >= 0 && !Visible(selected_)) selected_ = -1;
  }

  int topic() const { return topic_; }

  void Draw() {
    const int rows = w_.interiorHeight();
    const std::string_view title = h_.block.titles[static_cast<std::size_t>(topic_ - 1)];
    kit_.DrawFrame(w_.interiorLeft() - 1, w_.interiorTop() - 1, w_.interiorRight() + 1,
                   w_.interiorBottom() + 1, h_.colours[kHelpFrame], h_.colours[kHelpTitle], title);
    for (int r = 0; r < rows; ++r) DrawRow(r);
    const int bottom = w_.interiorBottom() + 1;
    const int right = w_.interiorRight();
    const std::uint8_t frame = h_.colours[kHelpFrame];
    if (top_ > 0)
      kit_.FastWrite(std::string(1, static_cast<char>(kMoreAbove)), bottom, right - 1, frame);
    if (top_ + rows < static_cast<int>(lines_.size())) {
      kit_.FastWrite(std::string(1, static_cast<char>(kMoreBelow)), bottom, right, frame);
    }
  }

  // The keys and clicks of the window; false once the user leaves it.
  bool Handle(std::uint16_t word) {
    Machine& m = kit_.machine();
    if (word == kMouseRightCode) return Leave();
    if (word == kMouseLeftCode) {
      Click(m.MouseCol(), m.MouseRow());
      return true;
    }
    if (word == kMouseBothCode) return true;
    std::optional<TopicKey> key = LookUpKey<TopicKey>(kTopicKeys, word);
    if (!key) return true;
    const int rows = w_.interiorHeight();
    switch (*key) {
      case TopicKey::kUp: ScrollTo(top_ - 1); break;
      case TopicKey::kDown: ScrollTo(top_ + 1); break;
      case TopicKey::kPgUp: ScrollTo(top_ - rows); break;
      case TopicKey::kPgDn: ScrollTo(top_ + rows); break;
      case TopicKey::kHome: ScrollTo(0); break;
      case TopicKey::kEnd: ScrollTo(static_cast<int>(lines_.size()) - rows); break;
      case TopicKey::kNextRef: StepReference(+1); break;
      case TopicKey::kPrevRef: StepReference(-1); break;
      case TopicKey::kFollow:
        if (selected_ >= 0) Follow(refs_[static_cast<std::size_t>(selected_)].target);
        break;
      case TopicKey::kBack: Back(); break;
      case TopicKey::kLeave: return Leave();
    }
    return true;
  }

 private:
  bool Visible(int ref) const {
    int line = refs_[static_cast<std::size_t>(ref)].line;
    return line >= top_ && line < top_ + w_.interiorHeight();
  }

  void DrawRow(int r) {
    const int row = w_.interiorTop() + r;
    const int width = w_.interiorWidth();
    std::string cells(static_cast<std::size_t>(width), ' ');
    std::vector<std::uint8_t> attrs(static_cast<std::size_t>(width), h_.colours[kHelpText]);
    const int index = top_ + r;
    if (index < static_cast<int>(lines_.size())) {
      const Line& line = lines_[static_cast<std::size_t>(index)];
      std::uint8_t attr = h_.colours[kHelpText];
      std::uint8_t before = attr;
      int active = 0;  // the control code whose colour is on, 0 for none
      int column = 0;
      int ref = FirstReferenceOn(index);
      for (std::size_t i = line.start; i < line.start + line.length && column < width; ++i) {
        char c = h_.buffer[i];
        if (c >= 1 && c <= 3) {
          if (active == c) {
            attr = before;
            active = 0;
          } else {
            before = attr;
            attr = h_.colours[kHelpCode1 + static_cast<std::size_t>(c - 1)];
            active = static_cast<unsigned char>(c);
          }
          continue;
        }
        if (c == help::kRefStart) {
          const std::uint8_t refAttr =
              ref == selected_ ? h_.colours[kHelpCurrentRef] : h_.colours[kHelpOtherRef];
          for (i += 2; h_.buffer[i] != help::kRefEnd; ++i) {
            if (column < width) {
              cells[static_cast<std::size_t>(column)] = h_.buffer[i];
              attrs[static_cast<std::size_t>(column)] = refAttr;
            }
            ++column;
          }
          ++ref;
          continue;
        }
        cells[static_cast<std::size_t>(column)] = c;
        attrs[static_cast<std::size_t>(column)] = attr;
        ++column;
      }
    }
    for (int col = 0; col < width; ++col) {
      kit_.FastWrite(std::string_view(&cells[static_cast<std::size_t>(col)], 1), row,
                     w_.interiorLeft() + col, attrs[static_cast<std::size_t>(col)]);
    }
  }

  int FirstReferenceOn(int line) const {
    int k = 0;
    while (k < static_cast<int>(refs_.size()) && refs_[static_cast<std::size_t>(k)].line < line)
      ++k;
    return k;
  }

  void ScrollTo(int top) {
    const int rows = w_.interiorHeight();
    const int last = std::max(0, static_cast<int>(lines_.size()) - rows);
    top_ = std::clamp(top, 0, last);
    if (selected_ >= 0 && Visible(selected_)) return;
    // The highlight stays with what the user sees: the first reference shown.
    int first = FirstReferenceOn(top_);
    selected_ = first < static_cast<int>(refs_.size()) && Visible(first) ? first : -1;
  }

  void StepReference(int step) {
    if (refs_.empty()) return;
    const int count = static_cast<int>(refs_.size());
    int next = selected_ < 0 ? (step > 0 ? FirstReferenceOn(top_) : FirstReferenceOn(top_) - 1)
                             : selected_ + step;
    next = (next % count + count) % count;
    selected_ = next;
    const int rows = w_.interiorHeight();
    const int line = refs_[static_cast<std::size_t>(next)].line;
    if (line < top_) top_ = line;
    if (line >= top_ + rows) top_ = line - rows + 1;
  }

  void Click(int col, int row) {
    const int bottom = w_.interiorBottom() + 1;
    if (row == bottom && col == w_.interiorRight()) {
      ScrollTo(top_ + w_.interiorHeight());
      return;
    }
    if (row == bottom && col == w_.interiorRight() - 1) {
      ScrollTo(top_ - w_.interiorHeight());
      return;
    }
    const int line = top_ + row - w_.interiorTop();
    const int column = col - w_.interiorLeft();
    for (std::size_t k = 0; k < refs_.size(); ++k) {
      const Reference& r = refs_[k];
      if (Visible(static_cast<int>(k)) && r.line == line && column >= r.column &&
          column < r.column + r.length) {
        Follow(r.target);
        return;
      }
    }
  }

  void Follow(int target) {
    if (history_.size() == kHistoryDepth) history_.erase(history_.begin());
    history_.push_back(Place{topic_, top_, selected_});
    Load(target);
  }

  // Back to the topic a reference was followed from, where it was left.
  void Back() {
    if (history_.empty()) return;
    const Place place = history_.back();
    history_.pop_back();
    Load(place.topic);
    top_ = place.top;
    selected_ = place.selected;
  }

  // Esc and the right button step back through the references followed,
  // and leave the window (false) from the first topic.
  bool Leave() {
    if (history_.empty()) return false;
    Back();
    return true;
  }

  WindowKit& kit_;
  HelpHandle& h_;
  KitWindow& w_;
  int topic_ = 0;
  std::size_t length_ = 0;
  std::vector<Line> lines_;
  std::vector<Reference> refs_;
  // Where each topic a reference was followed from was left.
  struct Place {
    int topic = 0, top = 0, selected = -1;
  };
  std::vector<Place> history_;
  int top_ = 0;        // the line on the top row
  int selected_ = -1;  // the highlighted reference, -1 for none
};

}  // namespace

int OpenHelp(WindowKit& kit, std::span<const std::uint8_t> data, int left, int top, int bottom,
             int maxColumns, const HelpColours& colours, HelpHandle& handle) {
  CloseHelp(handle);
  help::Block block;
  if (help::ReadBlock(data, block) != help::ReadError::kNone) return kHelpNotHelpData;
  const auto size = static_cast<std::size_t>(std::max(block.largestTopic, 1));
  char* buffer = static_cast<char*>(kit.heap().TryAllocate(size));
  if (buffer == nullptr) return kHelpNoMemory;
  handle.data = data;
  handle.block = std::move(block);
  handle.left = left;
  handle.top = top;
  handle.bottom = bottom;
  handle.maxColumns = maxColumns;
  handle.colours = colours;
  handle.frame = kit.frameChars();
  handle.buffer = buffer;
  handle.bufferSize = size;
  handle.open = true;
  return kHelpOpened;
}

void CloseHelp(HelpHandle& handle) {
  handle.open = false;
  handle.buffer = nullptr;
  handle.bufferSize = 0;
}

int PickHelpTopic(WindowKit& kit, HelpHandle& handle, int left, int top, int bottom, int columns) {
  (void)columns;  // one title a row: the index never uses more than one column
  if (!handle.open) return 0;
  const std::vector<std::uint16_t>& order = handle.block.order;
  FrameScope frame(kit, handle.frame);
  PickLayout layout;
  layout.left = left;
  layout.top = top;
  layout.right = left + static_cast<int>(help::kTitleRecordSize) + 2;
  layout.bottom = bottom;
  layout.colours = PickColours{handle.colours[kHelpText],  handle.colours[kHelpFrame],
                               handle.colours[kHelpTitle], handle.colours[kHelpCurrentRef],
                               handle.colours[kHelpFrame], handle.colours[kHelpText]};
  layout.header = kIndexHeader;
  layout.count = static_cast<int>(order.size());
  layout.item = [&](int i) {
    return Str255(handle.block.titles[order[static_cast<std::size_t>(i - 1)] - 1u]);
  };
  layout.initial = 1;
  layout.mouse = true;
  PickResult result = RunPickList(kit, layout);
  if (!result.shown || !result.chosen) return 0;
  return order[static_cast<std::size_t>(result.index - 1)];
}

bool ShowHelpTopic(WindowKit& kit, HelpHandle& handle, int topic) {
  if (!handle.open || topic < 1 || topic > handle.block.topicCount) return false;
  FrameScope frame(kit, handle.frame);
  const std::string_view title = handle.block.titles[static_cast<std::size_t>(topic - 1)];
  const WindowLayout layout = WindowLayout::Framed(
      handle.left, handle.top, std::min(handle.left + handle.block.windowWidth - 1, kScreenColumns),
      handle.bottom, handle.colours[kHelpText], handle.colours[kHelpFrame],
      handle.colours[kHelpTitle], title);
  // The window leaves no trace: the cursor comes back where and as it was.
  TextScreen& screen = kit.machine().screen();
  const CursorShape cursorShape = screen.cursorShape;
  const int cursorCol = screen.cursorCol, cursorRow = screen.cursorRow;
  KitWindow* window = kit.MakeWindow(layout);
  if (window == nullptr) return false;
  if (!kit.DisplayWindow(window)) {
    kit.DisposeWindow(window);
    return false;
  }
  kit.HideCursor();
  // Without colours only the highlighted reference shows in reverse, the
  // other references underlined, everything else plain (bright text bold),
  // as the viewer shows its buttons.
  Machine& m = kit.machine();
  std::array<Emphasis, std::tuple_size_v<HelpColours>> before{};
  for (std::size_t k = 0; k < before.size(); ++k) {
    const Emphasis e = k == kHelpCurrentRef ? Emphasis::kReverse
                       : k == kHelpOtherRef ? Emphasis::kUnderline
                                            : Emphasis::kPlain;
    before[k] = m.SetEmphasis(handle.colours[k], e);
  }
  TopicView view(kit, handle, *window);
  view.Load(topic);
  do { view.Draw(); } while (view.Handle(m.ReadKeyOrButton()));
  for (std::size_t k = before.size(); k-- > 0;) m.SetEmphasis(handle.colours[k], before[k]);
  kit.EraseTopWindow();
  kit.DisposeWindow(window);
  if (cursorShape == CursorShape::kNormal) kit.NormalCursor();
  screen.cursorCol = cursorCol;
  screen.cursorRow = cursorRow;
  return true;
}

}  // namespace vexo::platform
