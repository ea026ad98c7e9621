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
    } else if (options && a == "--no-animation") {
      line.noAnimation = true;
    } else if (options && (a == "--encoding" || a.rfind("--encoding=", 0) == 0)) {
      std::string value;
      if (a == "--encoding") {
        if (i + 1 == args.size()) {
          line.error = "--encoding needs cp437 or utf-8";
          return line;
        }
        value = args[++i];
      } else {
        value = a.substr(11);
      }
      if (value == "cp437" || value == "CP437" || value == "437") {
        line.encoding = "cp437";
      } else if (value == "utf-8" || value == "UTF-8" || value == "utf8" || value == "UTF8") {
        line.encoding = "utf-8";
      } else {
        line.error = "unknown encoding '" + value + "' (use cp437 or utf-8)";
        return line;
      }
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
  return "Usage: vexo [--heap SIZE] [--no-animation] [--encoding cp437|utf-8] [DOCUMENT]\n"
         "Reads hypertext documentation in an 80x25 text screen.\n"
         "\n"
         "With DOCUMENT, opens it and ends when its main window closes.\n"
         "Without it, offers the documents listed in Topics.Doc in the current directory\n"
         "(or else in the sample library installed with vexo).\n"
         "\n"
         "  --heap SIZE        memory for documents, e.g. 640K or 64M (default 64M);\n"
         "                     the VEXO_HEAP environment variable sets it too\n"
         "  --no-animation     open windows at once, without the growing animation;\n"
         "                     VEXO_NO_ANIMATION (set, not empty) does the same\n"
         "  --encoding cp437|utf-8\n"
         "                     read documents in this encoding; by default a file that\n"
         "                     is valid UTF-8 is read as UTF-8, any other as CP437\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Exit codes: 0 normal end; 1 not enough memory to start; 2, 3 not enough\n"
         "memory for the message or main window; 4 the help cannot be opened;\n"
         "9 a fatal error; 64 a command line that cannot be understood, or a terminal\n"
         "that cannot show the screen; 66 the DOCUMENT cannot be opened.\n";
}

}  // namespace vexo
