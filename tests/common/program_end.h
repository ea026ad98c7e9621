#pragma once
// Endings seen in process: the exit code a call ended the program with
// (EndProgram unwinds as ProgramEnd), and what it wrote meanwhile on a
// standard stream.

#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/unique_fd.h"

namespace vexo::test {

// Runs `body`; gives the exit code it ended the program with, or nothing when
// it returned.
template <typename Body>
std::optional<int> EndingOf(Body&& body) {
  try {
    body();
  } catch (const platform::ProgramEnd& end) { return end.code(); }
  return std::nullopt;
}

// Sends the standard output or error (STDOUT_FILENO, STDERR_FILENO) to a file
// of its own for as long as it lives, or until Text() is asked.
class CapturedStream {
 public:
  explicit CapturedStream(int fd);
  ~CapturedStream() { Stop(); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  // Puts the stream back and gives what was written on it.
  std::string Text();

 private:
  void Stop();

  int fd_;
  platform::UniqueFd saved_;
  platform::UniqueFd file_;
};

}  // namespace vexo::test
