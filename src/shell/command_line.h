#pragma once
// The command line of vexo: an optional document name (the first argument
// that is not an option) and the options --help, --version, --heap SIZE and
// --help-file FILE.
// The heap size may also come from the VEXO_HEAP environment variable; the
// command line wins.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

struct CommandLine {
  std::optional<std::string> document;
  std::size_t heapSize = 0;   // 0: the default
  std::optional<std::string> helpFile;  // a compiled help block to use instead of the built-in one
  bool showHelp = false;
  bool showVersion = false;
  std::string error;          // not empty: the line could not be understood
};

// Exit code for a command line that cannot be understood.
inline constexpr int kUsageExitCode = 64;

CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* heapEnv);
std::string UsageText();

}  // namespace vexo
