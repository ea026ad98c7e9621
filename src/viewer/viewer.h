#pragma once
// Viewer: the framed topic windows of the open document, stacked one over the
// other, each with its own command loop nested inside the button activation of
// the window below it. It owns the per-document state that the windows share:
// the window count, the name of the topic on top, the request flags that
// unwind several windows, the queue of pending commands, the saved display
// attributes, the DocSession and the main window's handle.
//
// Call order, per document (the shell):
//   ResetForDocument();                 // flags false, queue empty, count 1, no saved attributes
//   SetMainWindow(mainWindow);          // after the kit has displayed it
//   PushDisplayAttrs();                 // the bottom entry, never popped
//   SetDisplayAttrs({0x1E, 0x1B, 0x6F, 0x0E});
//   StartSession(documentFile);         // settings to the defaults, no bookmark
//   LoadSection(file, "MAIN", session().settings, ...);
//   RunWindow(main.first);              // returns when the main window has closed
//   EndSession();
//   ... then act on quitRequested / openAnotherRequested.
// ReadCommand may be used wherever the program waits for any key (the message
// boxes' "Press any key"), also outside a document.
//
// Everything a document allocates (line lists, buttons, attribute entries,
// window records) comes from the one Heap and is given back with it as a whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "boxes/boxes.h"
#include "document/text_line.h"
#include "document/topic_index.h"
#include "document/window_settings.h"
#include "kit/window_kit.h"
#include "platform/dos/text_file.h"
#include "platform/input/keys.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker_unit.h"
#include "support/str255.h"
#include "viewer/buttons.h"
#include "viewer/command_loop.h"
#include "viewer/text_window.h"
#include "viewer/viewer_commands.h"

namespace vexo {

// A topic to open with a chosen line on top, for the hits of the searches
// through whole documents: MAIN names the main topic.
struct TopicJump {
  Str255 topic;
  // The line of the loaded section to show on the top row; nullptr (or no
  // chooser): the first line.
  std::function<TextLine*(TextLine* first)> topLine;
};

// Whether `name` names the main topic (MAIN, in any case).
bool IsMainTopic(std::string_view name);
// The line `jump` chooses from the section that starts at `first`; the first
// when it chooses none.
TextLine* ChosenTopLine(const TopicJump& jump, TextLine* first);

// A document to open in place of the open one, and the topic to show in it.
struct DocumentJump {
  std::string document;
  TopicJump topic;
};

// The limits that bound the window stack and what a button may start.
struct ViewerLimits {
  std::size_t minFreeMemory = 6656;    // free heap before a window opens or a button runs
  std::size_t programMemory = 63488;   // largest free block before a program runs
  std::size_t stackThreshold = 58000;  // stack bytes in use above which a command is refused
};

class Viewer {
 public:
  struct Services {
    platform::WindowKit& kit;
    Boxes& boxes;
    platform::Heap& heap;
    const platform::StackMeter& stack;
    const TopicIndex& index;
    platform::SpeakerUnit& speaker;
  };

  explicit Viewer(Services services, ViewerLimits limits = {});
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // The subsystem that carries out the searches, status, export, menu, help and
  // button sounds; nullptr: those commands do nothing. Not owned.
  void SetCommands(ViewerCommands* commands);
  const ViewerLimits& limits() const { return limits_; }
  // Restricted: PROGRAM: buttons run nothing; activating one shows the
  // command it would have run. For documents from people the user does not
  // know. Off unless asked for.
  void SetRestricted(bool on) { restricted_ = on; }
  bool restricted() const { return restricted_; }

  // --- per document ---
  void ResetForDocument();
  void SetMainWindow(platform::KitWindow* window) { mainWindow_ = window; }
  platform::KitWindow* mainWindow() const { return mainWindow_; }
  // Saves the current attributes on the attribute stack; false when the heap
  // has no room (nothing is saved then).
  bool PushDisplayAttrs();
  // Restores the attributes saved last, unless only the bottom entry is left.
  void PopDisplayAttrs();
  void SetDisplayAttrs(const DisplayAttrs& attrs) { attrs_ = attrs; }
  const DisplayAttrs& displayAttrs() const { return attrs_; }
  void StartSession(platform::TextFile& file, IncludeRules includes = IncludeRules{},
                    std::string_view documentName = {});
  void EndSession();
  DocSession& session() { return session_; }

  // --- the command loop ---
  // Runs the loop of the window on top of the kit's stack, showing the list
  // from `first` (none for an empty section) with `top` (a line of it;
  // nullptr: the first) on the top row; returns once it has closed. The main
  // window first carries out the start jump, when one is set.
  void RunWindow(TextLine* first, TextLine* top = nullptr);
  // One turn of the loop.
  void DispatchCommand(DocWindow& window);
  // The next command: from the queue, else from the keyboard or mouse. The help
  // key is answered here (the help index), and the command after it is read
  // from the keyboard or mouse.
  KeyCode ReadCommand(const Button* current);
  // Waits for one key or mouse button. A left click on the current button is
  // Enter; on the bottom frame's down or up marker PgDn or PgUp; elsewhere the
  // next button. The right button is Esc, both buttons the menu key.
  KeyCode ReadKeyOrMouse(const Button* current);

  // --- windows ---
  // Opens and shows a framed window for a topic and sets the attributes for
  // it; nullptr (the message shown) when memory is short.
  platform::KitWindow* OpenTextWindow(const WindowSettings& settings, std::string_view title);
  void CloseTopWindow(DocWindow& window);
  // Redraws every interior row from topLine, finds the buttons of the rows
  // shown and selects the first one.
  void Redisplay(DocWindow& window);
  // Writes one line in display form on the cursor's row of the top window,
  // padded or cut to the interior width.
  void WriteLine(std::string_view line);
  void ScrollToTop(DocWindow& window);
  void LineDown(DocWindow& window);
  void LineUp(DocWindow& window);
  void PageDown(DocWindow& window);
  void PageUp(DocWindow& window);
  // The last page: the last line on the last row (the first page when the
  // text is shorter than the window).
  void ScrollToBottom(DocWindow& window);
  void SetBookmark(DocWindow& window);
  void GoToBookmark(DocWindow& window);

  // --- buttons ---
  void SelectButton(DocWindow& window, Button* target);
  void NextButton(DocWindow& window);
  void PrevButton(DocWindow& window);

  // --- button actions ---
  void ActivateButton(DocWindow& window);
  // Opens the named topic in a new window and runs it; nothing at all when the
  // document has no such topic.
  void OpenTopicWindow(std::string_view name);
  // Opens the topic `jump` names in a new window over the current one, with
  // its chosen line on top, and runs it; MAIN is the main topic, loaded from
  // the document's first line. Nothing at all when there is no such topic.
  void OpenTopicWindowAt(const TopicJump& jump);
  // Ends the document as Shift-F10 does, for `jump`'s document to be opened
  // in its place; the shell takes the jump with TakeDocumentJump once the
  // document has ended.
  void OpenAnotherDocument(DocWindow& window, DocumentJump jump);
  std::optional<DocumentJump> TakeDocumentJump();
  // A topic for the main window to open over itself once it is shown (MAIN:
  // the main window's own chosen line goes on top). Set after ResetForDocument.
  void SetStartJump(TopicJump jump) { startJump_ = std::move(jump); }

  // The pick list of all topics, and of the topics in menuSpec: the chosen
  // name, or empty when the list was left without a choice.
  Str255 PickAnyTopic();
  Str255 PickMenuTopic();

  platform::WindowKit& kit() { return kit_; }
  Boxes& boxes() { return boxes_; }
  platform::Heap& heap() { return heap_; }
  const TopicIndex& index() const { return index_; }
  platform::Machine& machine() { return kit_.machine(); }

  // --- shared state, read by the status window, export and the menu ---
  std::uint16_t openWindowCount = 1;  // open text windows, the main window included
  Str255 currentTopicName;            // the topic on top (a header keeps its spaces)
  bool quitRequested = false;
  bool openAnotherRequested = false;
  bool returnToMainRequested = false;
  bool keepCurrentRequested = false;
  CommandQueue commandQueue;
  Str255 menuSpec;  // the argument of the MENU: button being offered
  KeyCode helpKey = command_code::kHelp;

 private:
  void CarryOut(Command command, DocWindow& window);
  void KeepCurrentWindow();
  bool IsMainWindowOnTop() const { return kit_.CurrentWindow() == mainWindow_; }
  bool HasTopics() const;
  void ShowTopicNotFound(std::string_view shownText);
  bool FindTopicNamed(std::string_view name);
  void ShowFullButtonList();
  void OpenAndRunTopic(std::string_view title, const TopicJump* jump = nullptr);
  void RunProgramButton(const Button& button);
  Str255 RunTopicPickList(int count, bool menu);
  void SaveScreen();
  void RestoreScreen();
  void PlayPip();
  void DrawScrollMarker(bool moreAbove, bool moreBelow);
  std::uint16_t InteriorRows() const;
  std::array<std::uint8_t, 4> AttrArray() const;
  // A wheel notch over the top window: the first of three line moves (the
  // other two follow as the next commands); nothing elsewhere.
  std::optional<KeyCode> WheelCommand(std::uint16_t word);
  // Without colours, the current button shows in reverse, the others underlined.
  void MarkButtonEmphasis();

  platform::WindowKit& kit_;
  Boxes& boxes_;
  platform::Heap& heap_;
  const platform::StackMeter& stack_;
  const TopicIndex& index_;
  platform::SpeakerUnit& speaker_;
  ViewerLimits limits_;
  bool restricted_ = false;
  ViewerCommands noCommands_;
  ViewerCommands* commands_ = &noCommands_;

  platform::KitWindow* mainWindow_ = nullptr;
  DisplayAttrs attrs_;
  DisplayAttrStack attrStack_;
  DocSession session_;
  // The whole screen and cursor while a program runs; none otherwise.
  struct ScreenSave;
  ScreenSave* screenSave_ = nullptr;
  std::optional<TopicJump> startJump_;
  std::optional<DocumentJump> documentJump_;
  bool wheelScrolls_ = false;  // the loop is reading: a wheel notch scrolls
  int wheelRepeat_ = 0;        // line moves of a notch still to come
  KeyCode wheelCode_ = 0;
};

}  // namespace vexo
