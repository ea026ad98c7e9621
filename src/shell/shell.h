#pragma once
// Shell: the entry of vexo. It brings the program's units up, checks memory,
// and then opens the document named on the command line or shows the opening
// screen with the list of "Topics.Doc" until the user leaves it or quits.
//
// Call order: construct with the machine's parts, then Run once. Paths that
// end the program early (low memory, the 37th list entry, a fatal box) end it
// through EndProgram with their exit codes, which unwinds out of Run; Run
// returns the normal exit code.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/help_commands.h"
#include "commands/output_commands.h"
#include "document/include_names.h"
#include "document/topic_index.h"
#include "kit/window_kit.h"
#include "platform/dos/clock.h"
#include "platform/dos/text_file.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "search/search_commands.h"
#include "shell/message_boxes.h"
#include "shell/program_commands.h"
#include "shell/shell_text.h"
#include "support/str255.h"
#include "viewer/viewer.h"

namespace vexo {

class Shell {
 public:
  Shell(platform::Machine& machine, platform::Heap& heap, platform::StackMeter& stack,
        const platform::CalendarClock& clock, platform::Speaker& speaker);
  ~Shell();

  // Start-up from the memory check on; `document` is the command line's first
  // argument. Gives the exit code of a normal end.
  int Run(std::optional<std::string_view> document);
  // Restricted mode, for documents from strangers: PROGRAM: buttons run
  // nothing, and include files must lie inside the document's directory.
  // Set before Run.
  void SetRestricted(bool on);
  // How documents and "Topics.Doc" are read: their encoding, or each file's
  // own (text_encoding.h). Set before Run.
  void SetEncoding(platform::EncodingChoice choice) { files_.encoding = choice; }
  // Where to look for the installed sample library when the current directory
  // has no "Topics.Doc" (shell/sample_library.h); none by default.
  void SetSampleLibraryFolders(std::vector<std::string> folders) {
    libraryFolders_ = std::move(folders);
  }
  // Whether the last OpenDocument could not open its file.
  bool documentOpenFailed() const { return documentOpenError_ != platform::DosError::kNone; }

  // The steps of a run, public so that tests can drive them one by one.
  void ShowOpeningScreen();
  Str255 ChooseDocument();
  void OpenDocument(std::string_view title, std::string_view name);
  void OpenMainScreen();
  void ShowMainTopic(platform::TextFile& file);
  void ResetScreen();
  // Where the documents opened from now on may take their include files from.
  void SetIncludePolicy(IncludePolicy policy) { includePolicy_ = policy; }

  platform::WindowKit& kit() { return kit_; }
  MessageBoxes& boxes() { return boxes_; }
  HelpCommands& help() { return help_; }
  OutputCommands& output() { return output_; }
  Viewer& viewer() { return *viewer_; }
  const TopicIndex& index() const { return index_; }
  // The searches; their similarity() is the index the status window shows.
  SearchCommands& search() { return search_; }
  std::size_t startHeapFree() const { return startHeapFree_; }
  platform::KitWindow* mainWindow() const { return mainWindow_; }

 private:
  void ClearScreen(std::uint8_t attr);
  [[noreturn]] void EndWithPlainLine(std::string_view line, int exitCode);
  Str255 AskForDocumentName(std::string_view line1, std::string_view line2);
  void EnsureMessageWindow();
  void GiveHeapBack();
  // The library for the library search, read afresh each time.
  LibraryDocuments LibraryForSearch() const;

  platform::Machine& machine_;
  platform::Heap& heap_;
  platform::StackMeter& stack_;
  platform::SpeakerUnit speaker_;
  platform::WindowKit kit_;
  MessageBoxes boxes_;
  TopicIndex index_;
  std::unique_ptr<Viewer> viewer_;
  SearchCommands search_;
  // The searches, output and help subsystems, routed to the viewer.
  ProgramCommands commands_;
  HelpCommands help_;
  // The status window, export and the command menu.
  OutputCommands output_;
  std::size_t startHeapFree_ = 0;
  platform::KitWindow* mainWindow_ = nullptr;
  std::uint8_t textAttr_ = 0x07;             // the colour plain screen clearing uses
  Str255 title_{shell_text::kProgramTitle};  // the main window's header
  IncludePolicy includePolicy_ = IncludePolicy::kAnywhere;
  IncludeRules includes_;     // of the open document
  std::string documentName_;  // the name the open document was opened by
  platform::TextFileOptions files_;
  // What the next document shows first: the hit chosen in the library search.
  std::optional<TopicJump> startJump_;
  platform::DosError documentOpenError_ = platform::DosError::kNone;  // of the last OpenDocument
  std::vector<std::string> libraryFolders_;
};

}  // namespace vexo
