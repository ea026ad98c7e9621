// vexo: the hypertext documentation reader.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/help_commands.h"
#include "platform/dos/clock.h"
#include "platform/in_place_file.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/printer/printer.h"
#include "platform/process.h"
#include "platform/resident/resident_client.h"
#include "platform/resident/resident_manager.h"
#include "platform/sound/sdl_speaker.h"
#include "platform/terminal/terminal_console.h"
#include "platform/window/window_console.h"
#include "shell/command_line.h"
#include "shell/sample_library.h"
#include "shell/shell.h"
#include "support/version.h"
#include "support/visible_text.h"
#include "tools/apropos/apropos.h"
#include "tools/check/document_check.h"
#include "tools/html/site_export.h"
#include "tools/render/render.h"

namespace {

// VEXO_RESTRICTED set to anything but empty or "0" asks for restricted mode.
bool RestrictedByEnvironment() {
  const char* value = std::getenv("VEXO_RESTRICTED");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// A variable such as VEXO_NO_ANIMATION: set to anything but the empty text.
bool SetInEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The device the screen is shown on: a window of its own, or the terminal.
// VEXO_NO_MOUSE turns the mouse off on either.
std::unique_ptr<vexo::platform::Console> OpenConsole(const vexo::CommandLine& line,
                                                     vexo::platform::Speaker& speaker,
                                                     std::string& error) {
  const bool mouse = !SetInEnvironment("VEXO_NO_MOUSE");
  if (!line.window) {
    vexo::platform::TerminalOptions options;
    options.mouse = mouse;
    return vexo::platform::TerminalConsole::Open(options, &error);
  }
  vexo::platform::WindowOptions options;
  options.mouse = mouse;
  options.scale = line.scale;
  options.bellSpeaker = &speaker;
  return vexo::platform::WindowConsole::Open(options, &error);
}

int RunVexo(int argc, char** argv) {
  vexo::platform::StackMeter stack;
  stack.RecordBase();
  // Every file vexo writes (an export, a site, a picture, a print job) is
  // written whole or not at all: beyond the file size limit the write fails
  // and is reported, instead of the signal ending vexo with a part written.
  vexo::platform::IgnoreFileSizeSignal();

  std::vector<std::string> args(argv + 1, argv + argc);
  vexo::CommandLine line = vexo::ParseCommandLine(
      args, std::getenv("VEXO_HEAP"), std::getenv("VEXO_PRINTER"), std::getenv("VEXO_WINDOW"));
  if (!line.error.empty()) {
    std::fprintf(stderr, "vexo: %s\n%s", vexo::VisibleText(line.error).c_str(),
                 vexo::UsageText().c_str());
    return vexo::kUsageExitCode;
  }
  if (line.showHelp) {
    std::fputs(vexo::UsageText().c_str(), stdout);
    return 0;
  }
  if (line.showVersion) {
    std::printf("vexo %s\n", vexo::kSuiteVersion);
    return 0;
  }

  line.restricted = line.restricted || RestrictedByEnvironment();
  if (line.render) {
    vexo::render::RenderOptions options;
    options.document = *line.document;
    options.keys = line.keys;
    options.png = line.png;
    options.plain = line.plain;
    options.scale = line.scale != 0 ? line.scale : 1;
    options.restricted = line.restricted;
    options.heapSize = line.heapSize;
    options.printer = line.printer;
    options.encoding = line.encoding;
    return vexo::render::RunRender(options, stack);
  }
  const std::vector<std::string> libraryFolders = vexo::SampleLibraryFolders(
      std::getenv, {vexo::DataDirBesideProgram(), VEXO_INSTALLED_DATADIR});
  const vexo::IncludePolicy includePolicy =
      line.restricted ? vexo::IncludePolicy::kInsideDocumentDir : vexo::IncludePolicy::kAnywhere;
  const vexo::platform::TextFileOptions files{line.encoding};
  if (line.apropos) {
    vexo::apropos::AproposOptions options;
    options.text = *line.apropos;
    options.documents = line.documents;
    options.policy = includePolicy;
    options.libraryFolders = libraryFolders;
    options.files = files;
    return vexo::apropos::RunApropos(options, stdout, stderr);
  }

  // A size the system cannot give is a mistake in the command line (or in
  // VEXO_HEAP): say so, rather than start.
  std::string heapError;
  std::unique_ptr<vexo::platform::Heap> heap =
      vexo::platform::Heap::CreateForProgram(line.heapSize, &heapError);
  if (!heap) {
    std::fprintf(stderr, "vexo: %s\n", heapError.c_str());
    return vexo::kUsageExitCode;
  }
  if (line.check) return vexo::check::RunCheck(line.documents, stdout, *heap, includePolicy, files);
  if (line.html) {
    return vexo::html::RunHtmlExport({*line.html, *line.document, includePolicy, files}, stderr,
                                     *heap);
  }

  // A help author tries a changed help source through a compiled block file.
  std::optional<std::vector<std::uint8_t>> helpBlock;
  const char* helpEnv = std::getenv("VEXO_HELP_FILE");
  std::optional<std::string> helpFile = line.helpFile;
  if (!helpFile && helpEnv != nullptr && *helpEnv != '\0') helpFile = helpEnv;
  if (helpFile) {
    std::string reason;
    helpBlock = vexo::ReadHelpBlockFile(*helpFile, reason);
    if (!helpBlock) {
      std::fprintf(stderr, "vexo: %s\n", vexo::VisibleText(reason).c_str());
      return vexo::kHelpExitCode;  // the help cannot be opened
    }
  }

  // The speaker goes first: the window's bell sounds on it.
  vexo::platform::SdlSpeaker speaker;
  std::string error;
  std::unique_ptr<vexo::platform::Console> console = OpenConsole(line, speaker, error);
  if (!console) {
    // The reason may quote the environment (TERM, SDL's drivers and displays).
    std::fprintf(stderr, "vexo: %s\n", vexo::VisibleText(error).c_str());
    return vexo::kUsageExitCode;
  }
  vexo::platform::Machine machine(*console);
  // The residents' hot keys: the reader's screen is the text screen. The
  // residents hear that the reader has the keyboard now.
  std::unique_ptr<vexo::platform::HotKeyRelay> hotKeys;
  if (auto dir = vexo::platform::ResidentDirectory(nullptr)) {
    hotKeys = std::make_unique<vexo::platform::HotKeyRelay>(
        *dir, [] { return vexo::platform::VideoState{}; }, *console);
    machine.SetKeyboardHook(hotKeys.get());
    hotKeys->NoteFocus();
  }
  vexo::platform::SystemCalendarClock clock;
  vexo::Shell shell(machine, *heap, stack, clock, speaker);
  shell.SetRestricted(line.restricted);
  shell.SetEncoding(line.encoding);
  // The growing windows never keep a reader waiting: a key ends them, and
  // they can be turned off.
  shell.kit().SetExplodeEndsOnInput(true);
  shell.SetSampleLibraryFolders(libraryFolders);
  if (line.noAnimation || SetInEnvironment("VEXO_NO_ANIMATION")) {
    shell.kit().SetExplode(false, 0);
    shell.kit().SetAnimationsOff(true);
  }
  if (helpBlock) shell.help().UseBlock(std::move(*helpBlock));
  shell.output().SetPrinter(vexo::platform::MakePrinter(line.printer));
  std::optional<std::string_view> document;
  if (line.document) document = *line.document;
  return shell.Run(document);
}

}  // namespace

int main(int argc, char** argv) {
  // An ending from deep inside (a fatal box, the too-small notice) unwinds to
  // here; the terminal has been given back on the way.
  try {
    return RunVexo(argc, argv);
  } catch (const vexo::platform::ProgramEnd& end) { return end.code(); }
}
