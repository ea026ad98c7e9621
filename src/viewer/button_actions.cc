// What a button does: open a topic, run a program, play a sound, offer a
// list of topics, or queue one of the viewer's own commands.

#include "viewer/button_actions.h"

#include <new>
#include <string>

#include "document/section_loader.h"
#include "kit/pick_list.h"
#include "platform/child_process.h"
#include "support/strings.h"
#include "viewer/viewer.h"
#include "viewer/viewer_text.h"

namespace vexo {

namespace text = viewer_text;
namespace place = viewer_layout;

namespace {

constexpr char kMenuBar = '|';

// The KeyCode each @-button hands to the command loop.
struct QueuedButton {
  bool Button::*flag;
  KeyCode code;
};
constexpr QueuedButton kQueuedButtons[] = {
    {&Button::isHelp, command_code::kHelp},
    {&Button::isExit, command_code::kExit},
    {&Button::isVexoMenu, command_code::kMenu},
    {&Button::isSearch, command_code::kSearch},
    {&Button::isSearchAgain, command_code::kSearchAgain},
    {&Button::isMainWindow, command_code::kMainWindow},
};

}  // namespace

int MenuItemCount(std::string_view menuSpec) { return CountChar(false, kMenuBar, menuSpec); }

// Counts runs, while MenuItemCount counts bars, so an index can lie beyond the last run. For
// "A||B|" the count is 3: items 1 and 2 are A and B, and item 3 falls out of the loop as an empty
// string.
Str255 MenuItem(std::string_view menuSpec, int index) {
  int run = 0;
  std::size_t i = 0;
  while (i < menuSpec.size()) {
    if (menuSpec[i] == kMenuBar) {
      ++i;
      continue;
    }
    std::size_t end = menuSpec.find(kMenuBar, i);
    if (end == std::string_view::npos) end = menuSpec.size();
    if (++run == index) return Str255(menuSpec.substr(i, std::min(end - i, place::kMenuItemMax)));
    // Moves past the whole run, not just the part that fits kMenuItemMax, so the tail of a long
    // name is not counted as another item.
    i = end;
  }
  return Str255();
}

Str255 ProgramStatusLine(const platform::CommandOutcome& outcome) {
  Str255 line(outcome.signalled ? text::kProgramSignalLead : text::kProgramStatusLead);
  line.Append(IntToText(outcome.code).view());
  line.Append(text::kProgramStatusTail);
  return line;
}

ProgramResult RunProgram(platform::Console& console, std::string_view commandLine) {
  console.SuspendForChild();
  platform::CommandOutcome outcome = platform::RunShellCommand(commandLine);
  // A command that failed leaves what it said on the normal screen until the
  // user has read it.
  if (outcome.Failed()) console.WaitAfterChild(ProgramStatusLine(outcome).view());
  console.ResumeAfterChild();
  return ProgramResult{outcome.spawnError};
}

// The whole text screen, the cursor included, while a program owns the terminal.
struct Viewer::ScreenSave {
  platform::TextScreen screen;
  int cursorCol = 1, cursorRow = 1;  // window-relative
};

// Copies the screen into a block from the program's heap, kept in screenSave_ until RestoreScreen
// gives it back. When there is no room screenSave_ stays null, the button's program still runs,
// and RestoreScreen then does nothing.
void Viewer::SaveScreen() {
  if (screenSave_ == nullptr) {
    if (void* p = heap_.TryAllocate(sizeof(ScreenSave))) screenSave_ = new (p) ScreenSave;
  }
  if (screenSave_ == nullptr) return;
  screenSave_->screen = machine().screen();
  screenSave_->cursorCol = kit_.WhereX();
  screenSave_->cursorRow = kit_.WhereY();
}

void Viewer::RestoreScreen() {
  if (screenSave_ == nullptr) return;
  machine().screen() = screenSave_->screen;
  kit_.GotoXY(screenSave_->cursorCol, screenSave_->cursorRow);
  // The object was built with placement new in a heap_ block, so it is destroyed and freed in two
  // steps; the null pointer makes the next SaveScreen allocate again.
  screenSave_->~ScreenSave();
  heap_.Free(screenSave_);
  screenSave_ = nullptr;
}

bool Viewer::FindTopicNamed(std::string_view name) {
  if (session_.file == nullptr) return false;
  return FindTopic(index_, *session_.file, name, boxes_);
}

void Viewer::ShowTopicNotFound(std::string_view shownText) {
  Str255 line1(text::kTopicLead);
  line1.Append(shownText);
  line1.Append(text::kTopicNotFound);
  boxes_.ShowMessage(false, line1.view(), text::kCorrectDocument);
}

// Needs an open file, and is called after FindTopicNamed has succeeded or, for MAIN, after the
// file has been rewound. The loaded line list is this method's to free until RunWindow is given
// it, so both early returns free it. With a jump, ChosenTopLine picks the line passed on as the
// top one.
void Viewer::OpenAndRunTopic(std::string_view title, const TopicJump* jump) {
  LoadedSection section =
      LoadSection(*session_.file, title, session_.settings, boxes_, heap_, session_.includes);
  if (section.includeFailed) {
    FreeLineList(section.first, heap_);  // the loader has told the user why
    return;
  }
  FitWindowSettings(session_.settings);
  if (OpenTextWindow(session_.settings, title) == nullptr) {
    FreeLineList(section.first, heap_);
    return;
  }
  // A section without lines still runs its loop on the empty window, so that
  // the window can be closed like any other.
  RunWindow(section.first, jump != nullptr ? ChosenTopLine(*jump, section.first) : nullptr);
}

// An unknown name opens nothing and adds no message here, unlike a button's topic, for which
// ActivateButton calls ShowTopicNotFound.
void Viewer::OpenTopicWindow(std::string_view name) {
  if (FindTopicNamed(name)) OpenAndRunTopic(name);
}

void Viewer::OpenTopicWindowAt(const TopicJump& jump) {
  if (session_.file == nullptr) return;
  if (IsMainTopic(jump.topic.view())) {
    // MAIN is in no index: its section starts at the top of the file.
    if (session_.file->Rewind()) OpenAndRunTopic(jump.topic.view(), &jump);
    return;
  }
  if (FindTopicNamed(jump.topic.view())) OpenAndRunTopic(jump.topic.view(), &jump);
}

void Viewer::ShowFullButtonList() {
  platform::Machine& m = machine();
  m.HideMouse();
  Str255 name = PickAnyTopic();
  m.ShowMouse();
  if (!name.empty()) OpenTopicWindow(name.view());
}

// Both lists share one layout and differ only in where item i comes from: the menu text or the
// topic index. An empty result means that nothing was chosen, or that the chosen item was itself
// empty, as the last ones of a menu with doubled bars are; ActivateButton and ShowFullButtonList
// treat both alike.
Str255 Viewer::RunTopicPickList(int count, bool menu) {
  platform::PickLayout layout;
  layout.left = place::kPickLeft;
  layout.top = place::kPickTop;
  layout.right = place::kPickRight;
  layout.bottom = place::kPickBottom;
  layout.colours =
      platform::PickColours{place::kPickItem,      place::kPickFrame,  place::kPickHeaderAttr,
                            place::kPickHighlight, place::kPickMarker, place::kPickUnused};
  layout.header = place::kPickHeader;
  layout.count = count;
  if (menu) {
    layout.item = [this](int i) { return MenuItem(menuSpec.view(), i); };
  } else {
    layout.item = [this](int i) { return Str255(index_.Name(i)); };
  }
  layout.initial = 1;
  layout.firstLetter = true;
  layout.mouse = true;
  platform::PickResult result = platform::RunPickList(kit_, layout);
  if (!result.chosen) return Str255();
  return layout.item(result.index);
}

Str255 Viewer::PickAnyTopic() {
  platform::Machine& m = machine();
  m.HideMouse();
  Str255 name = RunTopicPickList(index_.count(), false);
  m.ShowMouse();
  return name;
}

// Reads menuSpec, so ActivateButton assigns the button's argument to it first.
Str255 Viewer::PickMenuTopic() {
  platform::Machine& m = machine();
  m.HideMouse();
  Str255 name = RunTopicPickList(MenuItemCount(menuSpec.view()), true);
  m.ShowMouse();
  return name;
}

void Viewer::RunProgramButton(const Button& button) {
  if (restricted_) {
    std::string_view command = button.target();
    std::size_t at = 0;
    // One message box for each slice of kMessageLineWidth characters: a command of two and a half
    // widths takes three boxes. The test comes last so that an empty command still gets one box,
    // and it keeps the start of each later slice inside the text.
    do {
      boxes_.ShowMessage(false, at == 0 ? text::kProgramNotRun : text::kProgramNotRunMore,
                         command.substr(at, text::kMessageLineWidth));
      at += text::kMessageLineWidth;
    } while (at < command.size());
    return;
  }
  if (heap_.LargestFree() < limits_.programMemory) {
    boxes_.ShowMessage(false, text::kNoMemoryForButton, text::kBackOut);
    return;
  }
  SaveScreen();
  ProgramResult result = RunProgram(machine().console(), button.target());
  RestoreScreen();
  // A command that ran but failed is not reported here, since RunProgram has already waited on its
  // status line. This box is for a command processor that could not be started, and it comes after
  // RestoreScreen so that the restored screen does not overwrite it.
  if (result.errorCode != 0) {
    Str255 line2(text::kErrorCodeReturned);
    line2.Append(IntToText(result.errorCode).view());
    boxes_.ShowMessage(false, text::kNoMemoryForButton, line2.view());
  }
}

void Viewer::ActivateButton(DocWindow& window) {
  if (heap_.TotalFree() < limits_.minFreeMemory) {
    boxes_.ShowMessage(false, text::kNoMemoryForButton, text::kBackOut);
    return;
  }
  const Button* b = window.currentButton;
  if (b == nullptr) return;
  if (b->isProgram) {
    RunProgramButton(*b);
    return;
  }
  if (b->isPrint) {
    commands_->ExportWindow(*this, ExportTarget::kPrinter, currentTopicName, window.firstLine);
    return;
  }
  // These buttons carry nothing out here: the code only joins the command queue, and the first set
  // flag in table order decides.
  for (const QueuedButton& q : kQueuedButtons) {
    if (b->*(q.flag)) {
      commandQueue.Append(q.code);
      return;
    }
  }
  if (b->isIndex || b->isMenu) {
    platform::Machine& m = machine();
    m.HideMouse();
    Str255 name;
    if (b->isIndex) {
      name = PickAnyTopic();
    } else {
      menuSpec.Assign(b->target());
      name = PickMenuTopic();
    }
    m.ShowMouse();
    if (name.empty()) return;
    // The message names the topic that was chosen, not the button.
    if (!FindTopicNamed(name.view())) {
      ShowTopicNotFound(name.view());
      return;
    }
    OpenAndRunTopic(name.view());
    return;
  }
  // Plain, "BUTTON:" and "SOUND:" buttons. A sound-only button opens nothing.
  if (!b->hasTarget() && b->sound != sound::kNone) {
    commands_->PlayButtonSound(*this, *b);
    return;
  }
  const std::string_view name = b->isTopicRef ? b->target() : b->text();
  if (!FindTopicNamed(UpperCase(name).view())) {
    ShowTopicNotFound(b->text());
    return;
  }
  // Played only once the topic has been found, so a button with a missing topic gives the message
  // without the sound.
  if (b->sound != sound::kNone) commands_->PlayButtonSound(*this, *b);
  // The title keeps the letter case written in the document.
  OpenAndRunTopic(name);
}

}  // namespace vexo
