/*
 * Turns the argument list and three environment strings into one CommandLine. ParseCommandLine
 * walks the arguments with an index that its helpers share: a helper that takes a separate value
 * moves the index past it. Failures travel as text in line.error, and the first one met in the
 * loop ends the parse. Once the loop is done, the window is settled first, then the options are
 * checked against each other, and the heap size from the environment comes last. UsageText holds
 * the help text for the same options.
 */
#include "shell/command_line.h"

#include <string>
#include <string_view>

#include "platform/memory/heap.h"
#include "support/str255.h"

namespace vexo {

namespace {

constexpr std::size_t kMaxDocumentName = Str255::kMax;

// Takes 0 from ParseHeapSize as a failure, so a stored size is never 0 and ParseCommandLine can
// read heapSize 0 as "not given". `origin` only completes the message, as in "for --heap".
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

// The value after option args[i], taken; false (and the error set) when none.
bool TakeValue(CommandLine& line, const std::vector<std::string>& args, std::size_t& i,
               std::string& value) {
  // Only the end of the list counts as a missing value. The next argument is taken whatever it
  // looks like: "--png --text" makes "--text" the file name.
  if (i + 1 == args.size()) {
    line.error = args[i] + " needs a value";
    return false;
  }
  // Moving the caller's index keeps the main loop from reading the value again as an option or a
  // document.
  value = args[++i];
  return true;
}

// Whether args[i] is the option `name`, given as "NAME VALUE" or "NAME=VALUE";
// `value` is then its value, or the error is `missing` when there is none.
bool OptionWithValue(CommandLine& line, const std::vector<std::string>& args, std::size_t& i,
                     std::string_view name, std::string_view missing, std::string& value) {
  // True means the option was recognised, not that it has a value. When the value is missing,
  // `value` keeps its old content, so callers must test line.error before they use it.
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 == args.size()) {
      line.error = missing;
    } else {
      value = args[++i];
    }
    return true;
  }
  // The "=" must stand right after the name: "--html=out" gives "out", while "--htmlx" is no match
  // and leaves the index alone. "--html=" gives an empty value without an error here, so the
  // caller has to judge it.
  if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

// The options of the author tools; false when args[i] is none of them.
bool ParseToolOption(CommandLine& line, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& a = args[i];
  std::string value;
  if (a == "--check") {
    line.check = true;
  } else if (a == "--render") {
    line.render = true;
  } else if (OptionWithValue(line, args, i, "--html", "--html needs a directory", value)) {
    // An empty directory from "--html=" is stored too, which still marks the tool as chosen;
    // CheckToolOptions refuses it later.
    if (line.error.empty()) line.html = value;
  } else if (a == "--restricted") {
    line.restricted = true;
  } else if (a == "--text") {
    line.text = true;
  } else if (a == "--plain") {
    line.plain = true;
  } else if (a == "--keys") {
    // Repeated --keys add up, joined by a blank: "--keys F2 --keys Enter" gives "F2 Enter". For
    // the other options with a value, the last one wins.
    if (TakeValue(line, args, i, value)) line.keys += (line.keys.empty() ? "" : " ") + value;
  } else if (a == "--png") {
    if (TakeValue(line, args, i, value)) line.png = value;
  } else if (a == "-k" || a == "--apropos") {
    if (TakeValue(line, args, i, value)) line.apropos = value;
  } else if (a.rfind("--apropos=", 0) == 0) {
    // The "=" form exists for the long name only. An empty TEXT still sets apropos, so the search
    // counts as asked for.
    line.apropos = a.substr(std::string_view("--apropos=").size());
  } else if (a == "--scale") {
    // The option was recognised even though its value is missing, so the answer is true; the main
    // loop then finds the error and stops.
    if (!TakeValue(line, args, i, value)) return true;
    // Exactly one digit is accepted, so "10" and "02" fail on their length. As 0 is refused, scale
    // 0 can stand for "not given" in CheckToolOptions.
    if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
      line.error = "invalid scale '" + value + "' (use 1 to 8)";
    } else {
      line.scale = value[0] - '0';
    }
  } else {
    // The index has not moved at this point, so the main loop can try its remaining options on the
    // same argument.
    return false;
  }
  return true;
}

// The tools' options, and the window's, that only make sense together.
void CheckToolOptions(CommandLine& line, bool windowAsked) {
  // The name is "--html" even when no tool was chosen, but it is used only in branches that
  // require one. The check for several tools comes before them, so it then names the single tool
  // in use.
  const char* tool = line.check ? "--check" : line.render ? "--render" : "--html";
  // The chain reports only the first conflict it meets, and later branches rely on earlier ones
  // having ruled out their cases.
  if (line.apropos && (line.check || line.render || line.html)) {
    line.error = "--apropos cannot be used with --check, --render or --html";
  } else if (static_cast<int>(line.check) + static_cast<int>(line.render) +
                 static_cast<int>(line.html.has_value()) >
             1) {
    // The flags are added as numbers: --check with --html gives 1 + 0 + 1 = 2, which is refused,
    // while one tool or none passes.
    line.error = "--check, --render and --html cannot be used together";
  } else if ((line.check || line.render || line.html) && line.documents.empty()) {
    line.error = std::string(tool) + " needs a document";
  } else if ((line.render || line.html) && line.documents.size() > 1) {
    // --check is left out of this test because it accepts several documents.
    line.error = std::string(tool) + " takes one document";
  } else if (line.html && line.html->empty()) {
    line.error = "--html needs a directory";
  } else if (!line.render && (!line.keys.empty() || line.text || line.png || line.plain)) {
    line.error = "--keys, --text, --plain and --png go with --render";
  } else if (line.text && line.png) {
    line.error = "--text and --png cannot be used together";
  } else if (windowAsked && (line.check || line.render || line.html)) {
    // `windowAsked` covers only the command line, so a window wanted by the environment never
    // conflicts with a tool.
    line.error = "--window cannot be used with --check, --render or --html";
  } else if (windowAsked && line.apropos) {
    line.error = "--window cannot be used with --apropos";
  } else if (line.scale != 0 && !line.render && !line.window) {
    // This reads line.window, not `windowAsked`, so --scale is also accepted when VEXO_WINDOW
    // asked for the window.
    line.error = "--scale goes with --render or --window";
  }
}

// VEXO_WINDOW set to anything but empty or "0" asks for the window.
bool WindowByEnvironment(const char* windowEnv) {
  // The null test must come first, as the later ones read the string. Only the exact text "0"
  // declines: "00" or "no" still ask for the window.
  return windowEnv != nullptr && *windowEnv != '\0' && std::string_view(windowEnv) != "0";
}

}  // namespace

// `args` must not include the program name: reading starts at element 0, and a plain word there
// would become a document. The environment strings may be null when unset. After an error in the
// loop the result is only partly filled, so look at line.error before the other fields.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* heapEnv,
                             const char* printerEnv, const char* windowEnv) {
  CommandLine line;
  // Set before the loop so that a --printer read later replaces it.
  if (printerEnv != nullptr) line.printer = printerEnv;
  bool windowAsked = false;  // on the command line
  bool options = true;
  // Shared by all options with a value; it may still hold an earlier option's text, which is why
  // each branch tests the error first.
  std::string value;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      // From here on each argument is a document name, even "--check" or a second "--".
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      // Parsing continues, so a bad option after --help still sets the error.
      line.showHelp = true;
    } else if (options && a == "--version") {
      line.showVersion = true;
    } else if (options && OptionWithValue(line, args, i, "--heap", "--heap needs a size", value)) {
      // The error test stands first so that SetHeap never parses a leftover value when the size is
      // missing.
      if (!line.error.empty() || !SetHeap(line, value, "for --heap")) return line;
    } else if (options && ParseToolOption(line, args, i)) {
      if (!line.error.empty()) return line;
    } else if (options && a == "--no-animation") {
      line.noAnimation = true;
    } else if (options && a == "--window") {
      windowAsked = true;
    } else if (options && OptionWithValue(line, args, i, "--encoding",
                                          "--encoding needs cp437 or utf-8", value)) {
      if (!line.error.empty()) return line;
      if (value == "cp437" || value == "CP437" || value == "437") {
        line.encoding = platform::EncodingChoice::kCp437;
      } else if (value == "utf-8" || value == "UTF-8" || value == "utf8" || value == "UTF8") {
        line.encoding = platform::EncodingChoice::kUtf8;
      } else {
        line.error = "unknown encoding '" + value + "' (use cp437 or utf-8)";
        return line;
      }
    } else if (options && OptionWithValue(line, args, i, "--help-file",
                                          "--help-file needs a file name", value)) {
      if (!line.error.empty()) return line;
      line.helpFile = value;
    } else if (options && OptionWithValue(line, args, i, "--printer",
                                          "--printer needs a destination", value)) {
      if (!line.error.empty()) return line;
      line.printer = value;
    } else if (options && a.size() > 1 && a[0] == '-') {
      line.error = "unknown option '" + a + "'";
      return line;
    } else {
      // A name is at most 255 characters: a longer one is refused rather
      // than cut into the name of some other file.
      if (a.size() > kMaxDocumentName) {
        line.error =
            "document name longer than " + std::to_string(kMaxDocumentName) + " characters";
        return line;
      }
      // The whole list serves the tools, such as --check, that take several documents.
      line.documents.push_back(a);
      if (!line.document) line.document = a;  // only the first document name counts
    }
  }
  // The environment's window is for reading; the tools ignore it.
  const bool tool = line.check || line.render || line.html || line.apropos;
  // An explicit --window stays set even beside a tool, so that CheckToolOptions can report the
  // clash.
  line.window = windowAsked || (WindowByEnvironment(windowEnv) && !tool);
  // Has to run after line.window is settled, because the --scale check depends on it.
  if (line.error.empty()) CheckToolOptions(line, windowAsked);
  // The command line wins: VEXO_HEAP is not even read when it gave a size,
  // nor when only the help or the version is asked for.
  if (line.showHelp || line.showVersion) return line;
  // An empty VEXO_HEAP counts as unset. Since help and version have already returned, a malformed
  // one cannot spoil them.
  if (line.heapSize == 0 && heapEnv != nullptr && *heapEnv != '\0') {
    // The result can be ignored because a failure leaves its message in line.error, which the
    // caller receives.
    SetHeap(line, heapEnv, "in VEXO_HEAP");
  }
  return line;
}

std::string UsageText() {
  // The adjacent literals join into one string, so each line needs its own "\n". Nothing ties this
  // text to the parser: a change to an option, its limits or its default must be repeated here by
  // hand.
  return "Usage: vexo [--heap SIZE] [--no-animation] [--encoding cp437|utf-8]\n"
         "            [--restricted] [--help-file FILE] [--printer DEST]\n"
         "            [--window [--scale N]] [DOCUMENT]\n"
         "       vexo --apropos TEXT [--restricted] [DOCUMENT...]\n"
         "       vexo --check [--restricted] DOCUMENT...\n"
         "       vexo --render DOCUMENT [--keys KEYS]\n"
         "                 [--text [--plain] | --png FILE [--scale N]] [--printer DEST]\n"
         "       vexo --html DIR [--restricted] DOCUMENT\n"
         "Reads hypertext documentation in an 80x25 text screen.\n"
         "\n"
         "With DOCUMENT, opens it and ends when its main window closes.\n"
         "Without it, offers the documents listed in Topics.Doc in the current directory\n"
         "(or else in the sample library installed with vexo).\n"
         "\n"
         "  --heap SIZE        memory for documents, e.g. 640K or 2G (default a quarter\n"
         "                     of the physical memory, between 64M and 953M); the\n"
         "                     VEXO_HEAP environment variable sets it too\n"
         "  --no-animation     open windows at once, without the growing animation;\n"
         "                     VEXO_NO_ANIMATION (set, not empty) does the same\n"
         "  --encoding cp437|utf-8\n"
         "                     read documents in this encoding; by default a file that\n"
         "                     is valid UTF-8 is read as UTF-8, any other as CP437\n"
         "  --restricted       PROGRAM: buttons run nothing and include files stay in\n"
         "                     the document's directory, for documents from strangers;\n"
         "                     the tools read includes as it does (also\n"
         "                     VEXO_RESTRICTED=1)\n"
         "  --help-file FILE   use the compiled help block FILE in place of the\n"
         "                     built-in help (VEXO_HELP_FILE sets it too)\n"
         "  --printer DEST     where printed exports go: |COMMAND (the job on its\n"
         "                     standard input) or the path of a device or file; default\n"
         "                     the print spooler (lp); VEXO_PRINTER sets it too\n"
         "  --window           show the screen in a window of its own, pixel for pixel\n"
         "                     the PC's (8x16 VGA font, the 16 PC colours, every PC\n"
         "                     key and the mouse), in place of the terminal; also\n"
         "                     VEXO_WINDOW=1. Alt+Enter: full screen\n"
         "  --scale N          the window's pixels per font pixel, 1 to 8 (default:\n"
         "                     the largest that fits the display); with --render,\n"
         "                     the PNG's (default 1)\n"
         "  --apropos TEXT, -k TEXT\n"
         "                     list every topic that holds TEXT (any letter case) in\n"
         "                     the documents of Topics.Doc, or in the DOCUMENTs given,\n"
         "                     as FILE:LINE: TOPIC (DOCUMENT): LINE; exit 0 found,\n"
         "                     1 none, 2 a document that cannot be read\n"
         "  --check            report broken buttons, includes and markup as\n"
         "                     file:line: severity: message; exit 0 clean, 1 errors,\n"
         "                     2 a file that cannot be read or a report not written\n"
         "  --render           play KEYS (names such as Enter Right PgDn F2 Alt-X) on a\n"
         "                     headless screen and write the final 80x25 screen as\n"
         "                     UTF-8 text with colours (--text, the default; --plain\n"
         "                     without colours) or as a PNG picture (--png FILE);\n"
         "                     print buttons print to --printer DEST\n"
         "  --html DIR         write DOCUMENT as a web site in DIR (made if needed):\n"
         "                     index.html shows MAIN, one page per topic, every button\n"
         "                     that opens a topic a link; no script; exit 0 written,\n"
         "                     1 a file cannot be written, 2 the document cannot be read\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Exit codes: 0 normal end; 1 not enough memory to start; 2, 3 not enough\n"
         "memory for the message or main window; 4 the help cannot be opened;\n"
         "9 a fatal error; 64 a command line that cannot be understood, a terminal that\n"
         "cannot show the screen, or a window that cannot be opened (no display);\n"
         "66 the DOCUMENT cannot be opened. Closing the window ends vexo as a hang-up\n"
         "of its terminal does (SIGHUP).\n";
}

}  // namespace vexo
