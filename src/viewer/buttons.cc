// Button markup, the button list of a window and the current button.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "document/document_format.h"
#include "kit/window_kit.h"
#include "support/strings.h"
#include "viewer/viewer.h"

namespace vexo {

namespace {

constexpr char kButtonMark = 3;    // around a button's shown text
constexpr char kSelectedMark = 2;  // around the current button's shown text

struct SoundName {
  std::string_view name;
  std::uint8_t number;
};
// clang-format off
constexpr SoundName kSoundNames[] = {
    {"UPSOUND", sound::kUpSound},   {"DOWNSOUND", sound::kDownSound},
    {"ARCADESOUND", sound::kArcadeSound}, {"TAPSSOUND", sound::kTapsSound},
    {"ALARM", sound::kAlarm},       {"PIP", sound::kPip},
    {"PHONE", sound::kPhone},       {"ALERT", sound::kAlert},
    {"COMPUTER", sound::kComputer}, {"SIREN", sound::kSiren},
    {"BEEP", sound::kBeep},
};
// clang-format on

// The keywords that take an argument followed by "TEXT:", and the flag each
// sets. The @-keywords end with a space, which belongs to the keyword.
struct Keyword {
  std::string_view word;
  bool Button::*flag;
};
// clang-format off
constexpr Keyword kKeywords[] = {
    {"BUTTON:", &Button::isTopicRef},      {"PROGRAM:", &Button::isProgram},
    {"MENU:", &Button::isMenu},            {"@INDEX ", &Button::isIndex},
    {"@SEARCH ", &Button::isSearch},       {"@SEARCHAGAIN ", &Button::isSearchAgain},
    {"@MAINWINDOW ", &Button::isMainWindow}, {"@VEXOMENU ", &Button::isVexoMenu},
    {"@EXIT ", &Button::isExit},           {"@PRINT ", &Button::isPrint},
    {"@HELP ", &Button::isHelp},
};
// clang-format on
constexpr std::string_view kSoundKeyword = "SOUND:";
constexpr std::string_view kTopicRefKeyword = "BUTTON:";
constexpr std::string_view kTextKeyword = "TEXT:";
// A keyword body without "TEXT:" loses this many characters after the keyword.
constexpr std::size_t kMissingTextSkip = 4;

// What one button body says: views into the body, nothing allocated.
struct ParsedBody {
  std::string_view shown;  // the shown text: always the end of the body
  std::string_view target;
  bool hasTarget = false;
  bool Button::*flag = nullptr;
  std::uint8_t sound = sound::kNone;
};

// Position of "TEXT:" (any case) in `body` from `from` on, or npos.
std::size_t FindTextKeyword(std::string_view body, std::size_t from) {
  for (std::size_t i = from; i + kTextKeyword.size() <= body.size(); ++i) {
    if (UpCase(body[i]) == kTextKeyword[0] && StartsWithUpper(body.substr(i), kTextKeyword)) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The keyword of an argument-taking button at the start of `body`, or none.
const Keyword* KeywordAt(std::string_view body) {
  if (body.empty()) return nullptr;
  const char first = UpCase(body[0]);
  for (const Keyword& k : kKeywords) {
    if (k.word[0] == first && StartsWithUpper(body, k.word)) return &k;
  }
  return nullptr;
}

// A button body cut into its parts, each a view into the body.
struct BodyParts {
  bool hasSound = false;
  std::string_view soundName;
  const Keyword* keyword = nullptr;
  std::string_view argument;  // the keyword's argument, without surrounding blanks
  std::string_view shown;     // the shown text
};

// Cuts a body: "SOUND:name " (the name runs to the first space and that one
// space goes with it; without a space the name is empty and "SOUND:" goes with
// the one character after it), then "KEYWORD argument TEXT:" (without "TEXT:"
// the argument is empty and the four characters after the keyword go with
// it); what is left is shown. Only "BUTTON:" may follow a sound part.
BodyParts SplitBody(std::string_view body) {
  BodyParts parts;
  if (!body.empty() && UpCase(body[0]) == kSoundKeyword[0] &&
      StartsWithUpper(body, kSoundKeyword)) {
    parts.hasSound = true;
    std::string_view rest = body.substr(kSoundKeyword.size());
    std::size_t space = rest.find(' ');
    if (space != std::string_view::npos) parts.soundName = rest.substr(0, space);
    std::size_t drop = space == std::string_view::npos ? 1 : space + 1;
    body = rest.substr(std::min(drop, rest.size()));
    if (StartsWithUpper(body, kTopicRefKeyword)) parts.keyword = &kKeywords[0];
  } else {
    parts.keyword = KeywordAt(body);
  }
  if (parts.keyword != nullptr) {
    const std::size_t word = parts.keyword->word.size();
    std::size_t text = FindTextKeyword(body, word);
    if (text == std::string_view::npos) {
      body = body.substr(std::min(word + kMissingTextSkip, body.size()));
    } else {
      parts.argument = TrimmedView(body.substr(word, text - word));
      body = body.substr(text + kTextKeyword.size());
    }
  }
  parts.shown = body;
  return parts;
}

ParsedBody ParseBody(std::string_view body) {
  const BodyParts parts = SplitBody(body);
  ParsedBody b;
  if (parts.hasSound) b.sound = SoundNumberOf(TrimmedView(parts.soundName));
  if (parts.keyword != nullptr) {
    b.flag = parts.keyword->flag;
    b.target = parts.argument;
    b.hasTarget = true;
  }
  b.shown = parts.shown;
  return b;
}

// A heap copy of `text` of exactly its length (at most 255 bytes).
char* CopyToHeap(std::string_view text, platform::Heap& heap) {
  auto* p = static_cast<char*>(heap.TryAllocate(text.size()));
  if (p != nullptr && !text.empty()) std::memcpy(p, text.data(), text.size());
  return p;
}

// A heap record of `found` with heap copies of its texts, or nullptr when the
// heap has no room.
Button* MakeButton(const Button& found, platform::Heap& heap) {
  void* p = heap.TryAllocate(sizeof(Button));
  if (p == nullptr) return nullptr;
  auto* button = new (p) Button(found);
  button->textBytes = CopyToHeap(found.text(), heap);
  if (found.hasTarget()) button->targetBytes = CopyToHeap(found.target(), heap);
  if (button->textBytes == nullptr || (found.hasTarget() && button->targetBytes == nullptr)) {
    heap.Free(button->textBytes);
    heap.Free(button->targetBytes);
    heap.Free(button);
    return nullptr;
  }
  return button;
}

void AppendButton(DocWindow& window, Button* button) {
  button->prev = window.lastButton;
  if (window.lastButton != nullptr) {
    window.lastButton->next = button;
  } else {
    window.firstButton = button;
  }
  window.lastButton = button;
}

}  // namespace

std::uint8_t SoundNumberOf(std::string_view name) {
  for (const SoundName& s : kSoundNames) {
    if (EqualUpper(name, s.name)) return s.number;
  }
  return sound::kUnknown;
}

namespace {

// Rewrites `line` in place, left to right, putting in place of each "~body~"
// its shown text, between two code-3 marks when `marks` is set; each body is
// parsed once. `found` is given each button before its body is overwritten,
// as a record whose texts point into the line. A "~" without a partner
// becomes a blank when `loneAsBlank` is set, else it stays. Nothing is
// allocated: what is written never passes what is still to be read.
std::size_t RewriteMarkup(char* const s, const std::size_t n, std::uint8_t row, bool marks,
                          bool loneAsBlank, ButtonSink* found) {
  std::size_t in = 0;     // the next byte to read
  std::size_t out = 0;    // where the next byte goes; never past `in`
  std::size_t cells = 0;  // cells taken by s[0, out): the attribute codes take none
  // In a line without codes of its own only the marks written take no cell.
  const bool codes = found != nullptr && platform::FirstFlexCode(std::string_view(s, n)) != n;
  auto put = [&](const char* from, std::size_t count) {
    std::memmove(s + out, from, count);
    cells += codes ? platform::FlexCells(std::string_view(s + out, count)) : count;
    out += count;
  };
  for (;;) {
    const void* open = std::memchr(s + in, '~', n - in);
    const std::size_t p1 =
        open == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(open) - s);
    const void* close = p1 + 1 < n ? std::memchr(s + p1 + 1, '~', n - p1 - 1) : nullptr;
    if (close == nullptr) {
      if (p1 < n && loneAsBlank) s[p1] = ' ';
      put(s + in, n - in);
      break;
    }
    const auto p2 = static_cast<std::size_t>(static_cast<const char*>(close) - s);
    put(s + in, p1 - in);
    const ParsedBody body = ParseBody(std::string_view(s + p1 + 1, p2 - p1 - 1));
    if (found != nullptr) {
      // The shown text starts in the cell after everything before it that
      // takes a cell: the attribute codes 1 to 3 take none, neither the
      // marks that earlier buttons left nor those written in the line itself.
      Button b;
      b.column = static_cast<std::uint8_t>(1 + cells);
      b.row = row;
      if (body.flag != nullptr) b.*(body.flag) = true;
      b.sound = body.sound;
      b.textBytes = s + (body.shown.data() - s);
      b.textLength = static_cast<std::uint8_t>(body.shown.size());
      if (body.hasTarget) {
        // An empty argument is an argument all the same: a place is given.
        b.targetBytes = body.target.empty() ? s + p1 : s + (body.target.data() - s);
        b.targetLength = static_cast<std::uint8_t>(body.target.size());
      }
      found->Found(b);
    }
    if (marks) s[out++] = kButtonMark;
    put(body.shown.data(), body.shown.size());
    if (marks) s[out++] = kButtonMark;
    in = p2 + 1;
  }
  return out;
}

// Appends heap records of the buttons to a window's list.
class WindowButtons final : public ButtonSink {
 public:
  WindowButtons(DocWindow& window, platform::Heap& heap) : window_(window), heap_(heap) {}
  void Found(const Button& b) override {
    if (Button* record = MakeButton(b, heap_)) AppendButton(window_, record);
  }

 private:
  DocWindow& window_;
  platform::Heap& heap_;
};

}  // namespace

std::size_t ReduceButtons(char* line, std::size_t size, std::uint8_t row, ButtonSink& found) {
  return RewriteMarkup(line, std::min(size, Str255::kMax), row, true, true, &found);
}

void ReduceButtons(Str255& line, std::uint8_t row, ButtonSink& found) {
  line.Resize(RewriteMarkup(line.data(), line.size(), row, true, true, &found));
}

void ParseButtons(Str255& line, DocWindow& window, std::uint8_t row, platform::Heap& heap) {
  WindowButtons buttons(window, heap);
  ReduceButtons(line, row, buttons);
}

std::size_t ReplaceButtonMarkupIn(char* line, std::size_t size) {
  return RewriteMarkup(line, size, 0, false, false, nullptr);
}

void ReplaceButtonMarkup(Str255& line) {
  line.Resize(ReplaceButtonMarkupIn(line.data(), line.size()));
}

void FreeButtons(DocWindow& window, platform::Heap& heap) {
  Button* b = window.firstButton;
  while (b != nullptr) {
    Button* next = b->next;
    heap.Free(b->textBytes);
    heap.Free(b->targetBytes);
    b->~Button();
    heap.Free(b);
    b = next;
  }
  window.firstButton = window.lastButton = window.currentButton = nullptr;
}

void Viewer::SelectButton(DocWindow& window, Button* target) {
  platform::Machine& m = machine();
  m.HideMouse();
  if (target == nullptr) {
    kit_.HideCursor();
    m.ShowMouse();
    return;
  }
  kit_.NormalCursor();
  const auto attrs = AttrArray();
  auto drawAs = [&](const Button& b, char mark) {
    std::string s;
    s += mark;
    s.append(b.text());
    s += mark;
    kit_.FlexWrite(s, b.row, b.column, attrs);
  };
  if (window.currentButton != nullptr) drawAs(*window.currentButton, kButtonMark);
  for (Button* b = window.firstButton; b != nullptr; b = b->next) {
    if (b != target) continue;
    window.currentButton = b;
    drawAs(*b, kSelectedMark);
    // The cursor waits on the button's first character (the mouse hit test
    // relies on it). A button beyond the interior's right edge is not shown:
    // the cursor is hidden rather than left somewhere else.
    const platform::KitWindow* w = kit_.CurrentWindow();
    if (w != nullptr && b->column >= 1 && b->column <= w->interiorWidth()) {
      kit_.GotoXY(b->column, b->row);
    } else {
      kit_.HideCursor();
    }
    break;
  }
  m.ShowMouse();
}

Button* FirstSelectableButton(const DocWindow& window) {
  for (Button* b = window.firstButton; b != nullptr; b = b->next) {
    if (!b->text().empty()) return b;
  }
  return nullptr;
}

namespace {

// The next button from `current` (none: from the list's end) that shows any
// text, going round the list once; nullptr when none does. An empty button
// shows nothing and cannot be clicked, so the selection steps over it.
Button* StepToSelectable(const DocWindow& window, Button* current, bool forward) {
  Button* const wrap = forward ? window.firstButton : window.lastButton;
  if (wrap == nullptr) return nullptr;
  auto step = [&](Button* b) {
    Button* n = forward ? b->next : b->prev;
    return n != nullptr ? n : wrap;
  };
  Button* const start = current != nullptr ? step(current) : wrap;
  Button* b = start;
  do {
    if (!b->text().empty()) return b;
    b = step(b);
  } while (b != start);
  return nullptr;
}

}  // namespace

void Viewer::NextButton(DocWindow& window) {
  if (Button* b = StepToSelectable(window, window.currentButton, true)) SelectButton(window, b);
}

void Viewer::PrevButton(DocWindow& window) {
  if (Button* b = StepToSelectable(window, window.currentButton, false)) SelectButton(window, b);
}

}  // namespace vexo
