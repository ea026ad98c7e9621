// kit_demo: a small program on the real terminal back end for the end-to-end
// tests. It fills the screen with a shade pattern, opens two overlapping
// framed windows with headers and shadows, and waits for a key; each further
// key erases the top window, and the key after the last one ends the program.
//
//   kit_demo            ends with exit code 0 and the line "kit_demo: done"
//   kit_demo --exit N   after the first key writes "kit_demo: ending with N"
//                       and ends with exit code N through EndProgram
//   kit_demo --wait     shows the windows and waits for keys without end
//                       (for the signal tests)
//   kit_demo --abort    after the first key crashes through std::abort
//   kit_demo --help-row after the first key draws a help line across row 25
//                       and waits for another key, as a menu does
//   kit_demo --child    after the first key lends the terminal to a shell
//                       command that shows the terminal's modes, then takes
//                       it back and goes on as without options

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kit/window_kit.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/process.h"
#include "platform/terminal/terminal_console.h"

namespace {

using namespace vexo::platform;

constexpr std::uint8_t kShadeAttr = 0x1B;  // light cyan on blue

KitWindow* OpenWindow(WindowKit& kit, const WindowLayout& layout, const char* line,
                      std::uint8_t attr) {
  KitWindow* w = kit.MakeWindow(layout);
  if (w == nullptr || !kit.DisplayWindow(w)) {
    WritePlainLine("kit_demo: cannot open a window");
    EndProgram(2);
  }
  kit.WriteCentered(2, line, attr);
  return w;
}

int RunDemo(int argc, char** argv) {
  int exitCode = -1;
  bool waitForever = false, runChild = false, crash = false, helpRow = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit") == 0 && i + 1 < argc) {
      exitCode = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--wait") == 0) {
      waitForever = true;
    } else if (std::strcmp(argv[i], "--abort") == 0) {
      crash = true;
    } else if (std::strcmp(argv[i], "--help-row") == 0) {
      helpRow = true;
    } else if (std::strcmp(argv[i], "--child") == 0) {
      runChild = true;
    }
  }

  std::string error;
  std::unique_ptr<TerminalConsole> console = TerminalConsole::Open({}, &error);
  if (!console) {
    std::fprintf(stderr, "kit_demo: %s\n", error.c_str());
    return 1;
  }
  Machine machine(*console);
  Heap heap(1 << 20);
  WindowKit kit(machine, heap);
  kit.SetShadow(true);

  machine.screen().Fill(Cell{176, kShadeAttr});
  WindowLayout first;
  first.left = 5, first.top = 3, first.right = 44, first.bottom = 13;
  first.windowAttr = 0x1E, first.frameAttr = 0x1F, first.headerAttr = 0x1E;
  first.header = " First Window ";
  KitWindow* a = OpenWindow(kit, first, "Yellow on blue", 0x1E);

  kit.SetFrameChars(kDoubleFrameChars);
  WindowLayout second;
  second.left = 30, second.top = 8, second.right = 70, second.bottom = 19;
  second.windowAttr = 0x6F, second.frameAttr = 0x6E, second.headerAttr = 0x6E;
  second.header = " Second Window ";
  KitWindow* b = OpenWindow(kit, second, "White on brown", 0x6F);
  kit.WriteCentered(4, "Press a key", 0x6E);
  kit.HideCursor();

  machine.ReadKey();
  if (helpRow) {
    SavedRect* under = kit.SaveRect(1, kScreenRows, kScreenColumns, kScreenRows);
    for (int col = 1; col <= kScreenColumns; ++col) {
      machine.screen().at(col, kScreenRows) = Cell{' ', 0x70};
    }
    kit.FastWrite("Help line on row 25", kScreenRows, 1, 0x70);
    machine.ReadKey();
    kit.RestoreRect(under);
  }
  if (exitCode >= 0) {
    WritePlainLine("kit_demo: ending with " + std::to_string(exitCode));
    EndProgram(exitCode);
  }
  while (waitForever) machine.ReadKey();
  if (crash) std::abort();
  if (runChild) {
    console->SuspendForChild();
    int status = std::system(
        "echo \"CHILD: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo | tr '\\n' ' ')\"; "
        "sleep 1");
    console->ResumeAfterChild();
    if (status != 0) {
      WritePlainLine("kit_demo: the child failed");
      EndProgram(3);
    }
    machine.Flush();
    machine.ReadKey();
  }
  kit.EraseTopWindow();
  kit.DisposeWindow(b);
  machine.ReadKey();
  kit.EraseTopWindow();
  kit.DisposeWindow(a);
  machine.ReadKey();
  WritePlainLine("kit_demo: done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunDemo(argc, argv);
  } catch (const ProgramEnd& end) { return end.code(); }
}
