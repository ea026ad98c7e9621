#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vexo::platform {
namespace {

// The standard output is one per process, and so is this queue in front of it.
struct PlainLines {
  bool held = false;
  std::vector<std::string> lines;
};

PlainLines& Queue() {
  // Never destroyed: the exit hooks that release the lines run during
  // std::exit, possibly after the destructors of statics made later than them.
  static PlainLines* queue = new PlainLines;
  return *queue;
}

void WriteNow(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

void WritePlainLine(std::string_view line) {
  PlainLines& q = Queue();
  if (q.held) {
    q.lines.emplace_back(line);
    return;
  }
  WriteNow(line);
  std::fflush(stdout);
}

[[noreturn]] void EndProgram(int exitCode) { std::exit(exitCode); }

void HoldPlainLines() { Queue().held = true; }

void ReleasePlainLines() {
  PlainLines& q = Queue();
  q.held = false;
  for (const std::string& line : q.lines) WriteNow(line);
  q.lines.clear();
  std::fflush(stdout);
}

}  // namespace vexo::platform
