#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vexo::platform {
namespace {

// The standard output is one per process, and so is this queue in front of it.
struct PlainLines {
  struct Line {
    std::FILE* stream;
    std::string text;
  };
  bool held = false;
  std::vector<Line> lines;
};

PlainLines& Queue() {
  // Never destroyed: lines may still be released by a back end destroyed
  // after main, among the destructors of statics made later than this one.
  static PlainLines* queue = new PlainLines;
  return *queue;
}

void WriteNow(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
}

void WriteLine(std::FILE* stream, std::string_view line) {
  PlainLines& q = Queue();
  if (q.held) {
    q.lines.push_back({stream, std::string(line)});
    return;
  }
  WriteNow(stream, line);
  std::fflush(stream);
}

}  // namespace

void WritePlainLine(std::string_view line) { WriteLine(stdout, line); }

void WriteErrorLine(std::string_view line) { WriteLine(stderr, line); }

void WriteErrorLineIfApart(std::string_view line) {
  struct stat out {
  }, err{};
  const bool same = ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
                    out.st_dev == err.st_dev && out.st_ino == err.st_ino;
  if (!same) WriteErrorLine(line);
}

[[noreturn]] void EndProgram(int exitCode) { throw ProgramEnd(exitCode); }

void HoldPlainLines() { Queue().held = true; }

void ReleasePlainLines() {
  PlainLines& q = Queue();
  q.held = false;
  for (const PlainLines::Line& line : q.lines) WriteNow(line.stream, line.text);
  q.lines.clear();
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace vexo::platform
