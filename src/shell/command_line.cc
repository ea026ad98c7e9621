#include "shell/command_line.h"

#include "platform/memory/heap.h"

namespace vexo {

namespace {

bool SetHeap(CommandLine& line, const std::string& value, const char* origin) {
  std::size_t size = platform::ParseHeapSize(value.c_str());
  if (size == 0) {
    line.error = std::string("invalid heap size '") + value + "' " + origin +
                 " (use bytes, or a number with K, M or G)";
    return false;
  }
  line.heapSize = size;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* heapEnv) {
  CommandLine line;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      line.showHelp = true;
    } else if (options && a == "--version") {
      line.showVersion = true;
    } else if (options && a == "--heap") {
      if (i + 1 == args.size()) {
        line.error = "--heap needs a size";
        return line;
      }
      if (!SetHeap(line, args[++i], "for --heap")) return line;
    } else if (options && a.rfind("--heap=", 0) == 0) {
      if (!SetHeap(line, a.substr(7), "for --heap")) return line;
    } else if (options && a == "--help-file") {
      if (i + 1 == args.size()) {
        line.error = "--help-file needs a file name";
        return line;
      }
      line.helpFile = args[++i];
    } else if (options && a.rfind("--help-file=", 0) == 0) {
      line.helpFile = a.substr(12);
    } else if (options && a.size() > 1 && a[0] == '-') {
      line.error = "unknown option '" + a + "'";
      return line;
    } else if (!line.document) {
      line.document = a;  // only the first document name counts
    }
  }
  // The command line wins: VEXO_HEAP is not even read when it gave a size.
  if (line.heapSize == 0 && heapEnv != nullptr && *heapEnv != '\0') {
    SetHeap(line, heapEnv, "in VEXO_HEAP");
  }
  return line;
}

std::string UsageText() {
  return "Usage: vexo [--heap SIZE] [DOCUMENT]\n"
         "Reads hypertext documentation in an 80x25 text screen.\n"
         "\n"
         "With DOCUMENT, opens it and ends when its main window closes.\n"
         "Without it, offers the documents listed in Topics.Doc in the current directory.\n"
         "\n"
         "  --heap SIZE  memory for documents, e.g. 640K or 64M (default 64M);\n"
         "               the VEXO_HEAP environment variable sets it too\n"
         "  --help-file FILE  use the compiled help block FILE in place of the\n"
         "               built-in help (VEXO_HELP_FILE sets it too)\n"
         "  --help       show this text\n"
         "  --version    show the version\n"
         "\n"
         "Exit codes: 0 normal end; 1 not enough memory to start; 2, 3 not enough\n"
         "memory for the message or main window; 4 the help cannot be opened;\n"
         "9 a fatal error; 64 a command line that cannot be understood.\n";
}

}  // namespace vexo
