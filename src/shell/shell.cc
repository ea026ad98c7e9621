#include "shell/shell.h"

#include <array>
#include <cstring>
#include <utility>

#include "document/section_loader.h"
#include "kit/pick_list.h"
#include "platform/process.h"
#include "shell/command_line.h"
#include "shell/document_list.h"
#include "shell/library_list.h"
#include "shell/sample_library.h"
#include "shell/shell_text.h"
#include "support/strings.h"

namespace vexo {

namespace text = shell_text;
namespace place = shell_layout;
using platform::KitWindow;
using platform::WindowLayout;

Shell::Shell(platform::Machine& machine, platform::Heap& heap, platform::StackMeter& stack,
             const platform::CalendarClock& clock, platform::Speaker& speaker)
    : machine_(machine),
      heap_(heap),
      stack_(stack),
      speaker_(speaker, machine.console()),
      kit_(machine, heap),
      boxes_(kit_),
      help_(kit_, speaker_),
      output_(OutputCommands::Services{stack, clock, [this] { return startHeapFree_; }}) {
  // Every window gets a shadow and opens with the growing animation.
  kit_.SetShadow(true);
  kit_.SetExplode(true, 9);
  viewer_ =
      std::make_unique<Viewer>(Viewer::Services{kit_, boxes_, heap_, stack_, index_, speaker_});
  boxes_.SetCommandReader([this] { return viewer_->ReadCommand(nullptr); });
  commands_.SetSearch(&search_);
  commands_.SetHelp(&help_);
  commands_.SetOutput(&output_);
  // The status window shows the index the word search uses.
  output_.SetSimilarityIndex([this] { return search_.similarity().index(); });
  search_.SetLibrary([this] { return LibraryForSearch(); });
  viewer_->SetCommands(&commands_);
}

Shell::~Shell() = default;

void Shell::SetRestricted(bool on) {
  viewer_->SetRestricted(on);
  SetIncludePolicy(on ? IncludePolicy::kInsideDocumentDir : IncludePolicy::kAnywhere);
}

int Shell::Run(std::optional<std::string_view> document) {
  speaker_.CalibrateDelay();
  startHeapFree_ = heap_.TotalFree();
  if (heap_.TotalFree() < place::kStartMemory) {
    platform::WritePlainLine(text::kNoMemoryToRun);
    platform::WritePlainLine(Str255(text::kMemoryAvailable) +
                             IntToText(static_cast<std::int32_t>(heap_.LargestFree())).view());
    platform::WriteErrorLineIfApart(ReasonLine(text::kNoMemoryToRun, ""));
    platform::EndProgram(1);
  }
  if (document.has_value()) {
    GiveHeapBack();
    OpenDocument(text::kProgramTitle, *document);
    GiveHeapBack();
    if (documentOpenFailed()) {
      // A script must not take a document it named and never saw for success.
      OpenFailureText reason = OpenFailureReason(documentOpenError_);
      std::string line = "cannot open \"" + std::string(*document) + "\": ";
      line += reason.line1.empty() ? reason.line2
                                   : std::string(reason.line1) + " " + std::string(reason.line2);
      platform::WriteErrorLine(ReasonLine(line, ""));
      return kNoDocumentExitCode;
    }
    // The program ends with the document it was given, unless the library
    // search chose a hit in another one: that one opens in its place.
    while (std::optional<DocumentJump> jump = viewer_->TakeDocumentJump()) {
      startJump_ = std::move(jump->topic);
      OpenDocument(text::kProgramTitle, jump->document);
      GiveHeapBack();
    }
    return 0;
  }
  for (;;) {
    // A hit chosen in the library search opens its document without the list.
    std::string name;
    if (std::optional<DocumentJump> jump = viewer_->TakeDocumentJump()) {
      name = std::move(jump->document);
      startJump_ = std::move(jump->topic);
    } else {
      ShowOpeningScreen();
      name = ChooseDocument().str();
      if (name.empty()) {
        ResetScreen();
        return 0;
      }
    }
    boxes_.CloseAllWindows();
    GiveHeapBack();
    machine_.HideMouse();
    OpenDocument(text::kProgramTitle, name);
    if (viewer_->quitRequested) {
      ResetScreen();
      textAttr_ = 0x0E;
      return 0;
    }
  }
}

// Everything the opening screen or a document allocated goes at once. The
// windows made on it are gone with it, so the shell forgets them too.
void Shell::GiveHeapBack() {
  boxes_.SetMessageWindow(nullptr);
  mainWindow_ = nullptr;
  // The first reset of a run comes before any OpenHelp, so CloseHelp has to cope with help that is
  // not open.
  help_.CloseHelp();
  heap_.Reset();
}

void Shell::ClearScreen(std::uint8_t attr) {
  machine_.screen().Fill(platform::Cell{' ', attr});
  kit_.GotoXYAbs(1, 1);
}

void Shell::ResetScreen() {
  machine_.HideMouse();
  while (KitWindow* top = kit_.CurrentWindow()) {
    kit_.EraseTopWindow();
    // The message window is erased but not disposed of, because boxes_ still holds a pointer to
    // it.
    if (top != boxes_.messageWindow()) kit_.DisposeWindow(top);
  }
  textAttr_ = 0x07;
  ClearScreen(textAttr_ & 0x0F);
}

void Shell::EndWithPlainLine(std::string_view line, int exitCode) {
  ClearScreen(textAttr_);
  platform::WritePlainLine(line);
  platform::WriteErrorLineIfApart(ReasonLine(line, ""));
  platform::EndProgram(exitCode);
}

void Shell::ShowOpeningScreen() {
  // The document list takes mouse clicks: let the user see the pointer.
  machine_.ShowMouse();
  machine_.screen().Fill(platform::Cell{place::kDesktopChar, place::kDesktopAttr});
  const WindowLayout layout = WindowLayout::Framed(
      place::kBannerLeft, place::kBannerTop, place::kBannerRight, place::kBannerBottom,
      place::kBannerWindow, place::kBannerFrame, place::kBannerHeaderAttr, text::kBannerHeader,
      /*keepContents=*/true);
  KitWindow* banner = kit_.MakeWindow(layout);
  // Without room for the banner the opening screen is just the shaded desktop; Run goes on to the
  // list all the same.
  if (banner == nullptr || !kit_.DisplayWindow(banner)) return;
  Str255 maker = Str255(text::kMaker) + text::kVersionLead;
  maker.Append(text::kVersion);
  kit_.WriteCentered(1, text::kBannerTitle, place::kBannerText);
  kit_.WriteCentered(2, maker.view(), place::kBannerText);
  kit_.WriteCentered(4, text::kBannerHint, place::kBannerHintAttr);
}

// Messages on the opening screen need a message box of their own: the one of
// a document is made only when the document opens.
void Shell::EnsureMessageWindow() {
  if (boxes_.messageWindow() == nullptr) {
    boxes_.SetMessageWindow(kit_.MakeWindow(MessageBoxes::MessageWindowLayout()));
  }
}

// Without a usable list the user can still type the name of a document.
Str255 Shell::AskForDocumentName(std::string_view line1, std::string_view line2) {
  EnsureMessageWindow();
  boxes_.ShowMessage(false, line1, line2);
  Str255 name;
  if (!boxes_.PromptForText(text::kEnterDocument, 14, 60, name)) return Str255();
  return name;
}

LibraryDocuments Shell::LibraryForSearch() const {
  LibraryList list = ReadLibraryList(libraryFolders_, files_);
  LibraryDocuments library;
  library.documents = std::move(list.documents);
  if (list.error != platform::DosError::kNone) {
    library.problem = Str255(text::kProblemOpen) + list.listFile;
    library.problem.Append("\": ");
    library.problem.Append(OpenFailureReason(list.error).line2);
  }
  return library;
}

Str255 Shell::ChooseDocument() {
  platform::TextFile file(files_);
  std::optional<std::string> library;
  const platform::DosError error = OpenTopicsList(file, libraryFolders_, library);
  if (error != platform::DosError::kNone) {
    OpenFailureText reason = OpenFailureReason(error);
    Str255 line1 = Str255(text::kProblemOpen) + text::kTopicsFile;
    line1.Append("\": ");
    line1.Append(reason.line2);
    return AskForDocumentName(line1.view(), text::kNoListLine2Missing);
  }
  // The list is small: settling its encoding first reads it no more often.
  file.SettleEncoding();

  // The entries live on the heap, each an exact copy of its line.
  std::array<const char*, text::kMaxTopicsEntries> lines{};
  std::array<std::uint8_t, text::kMaxTopicsEntries> lengths{};
  int count = 0;
  Str255 line;
  while (file.ReadLine(line)) {
    if (count == text::kMaxTopicsEntries) {
      file.Close();
      ResetScreen();
      Str255 first = Str255(text::kTooManyEntries1) + "\"";
      first.Append(text::kTopicsFile);
      first.Append("\" exceeds");
      platform::WritePlainLine(first.view());
      platform::WritePlainLine(Str255(text::kTooManyEntries2) +
                               IntToText(text::kMaxTopicsEntries).view() + ".");
      platform::EndProgram(0);
    }
    char* copy = static_cast<char*>(heap_.TryAllocate(line.size()));
    if (copy == nullptr) break;  // what fits is offered
    std::memcpy(copy, line.data(), line.size());
    lines[count] = copy;
    lengths[count] = static_cast<std::uint8_t>(line.size());
    ++count;
  }
  file.Close();
  if (count == 0) return AskForDocumentName(text::kListEmpty, text::kNoListLine2Missing);

  auto entryLine = [&](int i) { return std::string_view(lines[i - 1], lengths[i - 1]); };
  platform::PickLayout layout;
  layout.left = place::kListLeft;
  layout.top = place::kListTop;
  layout.right = place::kListRight;
  layout.bottom = place::kListBottom;
  layout.colours = platform::PickColours{0x30, 0x3F, 0x3E, 0x1F, 0x34, 0x32};
  layout.header = text::kListHeader;
  layout.count = count;
  layout.item = [&](int i) { return SplitTopicsEntry(entryLine(i)).shown; };
  layout.initial = 1;
  layout.firstLetter = true;
  layout.mouse = true;
  layout.f10Leaves = true;  // the quit key of the windows leaves the list too
  platform::PickResult result = platform::RunPickList(kit_, layout);
  if (!result.shown) {
    return AskForDocumentName("The document list cannot be shown.", text::kNoListLine2Missing);
  }
  if (!result.chosen) return Str255();
  Str255 name = SplitTopicsEntry(entryLine(result.index)).name;
  if (library) return Str255(InLibrary(*library, name.view()));
  return name;
}

void Shell::OpenDocument(std::string_view title, std::string_view name) {
  machine_.SetTextPointer(0x0000, 0x0704);
  machine_.ShowMouse();
  viewer_->ResetForDocument();
  if (startJump_) viewer_->SetStartJump(std::move(*std::exchange(startJump_, std::nullopt)));
  search_.ResetForDocument();
  title_ = title;
  machine_.console().SetTitle(name);  // where the device has a title (a window)
  help_.OpenHelp();
  OpenMainScreen();
  platform::TextFile file(files_);
  documentOpenError_ = boxes_.OpenTextFile(file, name);
  if (documentOpenError_ == platform::DosError::kNone) {
    BuildTopicIndex(index_, file, boxes_, heap_);
    includes_ = IncludeRulesFor(name, includePolicy_);
    documentName_ = name;
    ShowMainTopic(file);
    file.Close();
  } else {
    Str255 problem = Str255(text::kProblemOpen) + name;
    problem.Append("\".");
    boxes_.ShowMessage(false, problem.view(), text::kSolutionName);
  }
  boxes_.CloseAllWindows();
  machine_.console().SetTitle({});
}

void Shell::OpenMainScreen() {
  ClearScreen(textAttr_);
  if (heap_.TotalFree() < place::kMinFreeMemory) EndWithPlainLine(text::kNoMemoryToRun, 1);
  boxes_.SetMessageWindow(kit_.MakeWindow(MessageBoxes::MessageWindowLayout()));
  if (heap_.TotalFree() < place::kMinFreeMemory) EndWithPlainLine(text::kNoMemoryToRun, 2);
  const WindowLayout layout =
      WindowLayout::Framed(1, 1, platform::kScreenColumns, platform::kScreenRows, place::kMainText,
                           place::kMainFrame, place::kMainHeader, title_);
  mainWindow_ = kit_.MakeWindow(layout);
  // The kit takes the main window's save area only when it shows the window:
  // a main window that cannot be shown is one that could not be made.
  if (mainWindow_ == nullptr || !kit_.DisplayWindow(mainWindow_)) {
    EndWithPlainLine(text::kNoMemoryForWindow, 3);
  }
  viewer_->SetMainWindow(mainWindow_);
  viewer_->PushDisplayAttrs();
}

void Shell::ShowMainTopic(platform::TextFile& file) {
  viewer_->SetDisplayAttrs(DisplayAttrs{place::kMainText, place::kMainAlternate,
                                        place::kMainSelected, place::kMainButton});
  viewer_->StartSession(file, includes_, documentName_);
  file.Rewind();
  SectionList main =
      LoadSection(file, "MAIN", viewer_->session().settings, boxes_, heap_, includes_);
  viewer_->RunWindow(main.first);
  viewer_->EndSession();
}

}  // namespace vexo
