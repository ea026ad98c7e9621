#pragma once
// The command line of vexo: an optional document name (the first argument
// that is not an option) and the options --help, --version, --heap SIZE,
// --help-file FILE and --window [--scale N]; --apropos TEXT (-k TEXT) searches
// instead of reading.
// The heap size may also come from the VEXO_HEAP environment variable; the
// command line wins. --printer DEST (or VEXO_PRINTER) names the printer.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/text_encoding.h"

namespace vexo {

struct CommandLine {
  std::optional<std::string> document;
  std::size_t heapSize = 0;             // 0: the default
  std::optional<std::string> helpFile;  // a compiled help block to use instead of the built-in one
  std::string printer;                  // where printed exports go; empty: the print spooler
  bool showHelp = false;
  bool showVersion = false;
  bool noAnimation = false;  // --no-animation (VEXO_NO_ANIMATION does the same)
  bool window = false;       // --window, or VEXO_WINDOW: a window of its own, not the terminal
  // --encoding=cp437|utf-8 forces how documents are read; kDetect: each file decides.
  platform::EncodingChoice encoding = platform::EncodingChoice::kDetect;
  std::string error;  // not empty: the line could not be understood

  // The tools for document authors.
  std::vector<std::string> documents;  // every document name, for --check
  bool check = false;                  // --check DOC...
  bool render = false;                 // --render DOC
  std::optional<std::string> html;     // --html DIR DOC: the directory of the web site
  std::string keys;                    // --keys KEYS: key names played by --render
  std::optional<std::string> png;      // --png FILE; otherwise --render writes text
  bool text = false;                   // --text was given
  bool plain = false;                  // --plain: text without colours
  int scale = 0;            // --scale N: pixels per font pixel (PNG, window); 0: not given
  bool restricted = false;  // --restricted (or VEXO_RESTRICTED=1)

  // --apropos TEXT (or -k TEXT): search the library, or the documents named.
  std::optional<std::string> apropos;
};

// Exit code for a command line that cannot be understood.
inline constexpr int kUsageExitCode = 64;
// Exit code when the document named on the command line cannot be opened.
inline constexpr int kNoDocumentExitCode = 66;

// `printerEnv` is VEXO_PRINTER, which --printer overrides; `windowEnv` is
// VEXO_WINDOW, which asks for the window when set to anything but empty or "0".
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* heapEnv,
                             const char* printerEnv = nullptr, const char* windowEnv = nullptr);
std::string UsageText();

}  // namespace vexo
