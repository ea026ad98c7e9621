#pragma once
// The command line of vexo: an optional document name (the first argument
// that is not an option) and the options --help, --version and --heap SIZE.
// The heap size may also come from the VEXO_HEAP environment variable; the
// command line wins. --printer DEST (or VEXO_PRINTER) names the printer.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

struct CommandLine {
  std::optional<std::string> document;
  std::size_t heapSize = 0;   // 0: the default
  std::string printer;        // where printed exports go; empty: the print spooler
  bool showHelp = false;
  bool showVersion = false;
  std::string error;          // not empty: the line could not be understood
};

// Exit code for a command line that cannot be understood.
inline constexpr int kUsageExitCode = 64;

// `printerEnv` is VEXO_PRINTER, which --printer overrides.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* heapEnv,
                             const char* printerEnv = nullptr);
std::string UsageText();

}  // namespace vexo
