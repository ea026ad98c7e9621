#pragma once
// A directory that a program writes a set of files into (a static web site).
//
// Every file is named relative to the directory's own descriptor, so that a
// directory renamed or replaced after it was opened cannot send a write
// elsewhere. A symbolic link found in the directory is never followed: a file
// is written under a new temporary name (created exclusively) and renamed over
// its own name once all of it has been written, which replaces a link of that
// name instead of writing through it. So the directory holds the old file or
// the new one, never a part of either; a file that fails is withdrawn.
//
// Call order: OutputDirectory::Open, then for each file WholeFile::Begin,
// Write any number of times, Commit. A WholeFile dropped before Commit, or
// whose Commit fails, leaves nothing behind. One WholeFile at a time per
// program: a signal that ends the program while one is open removes its
// temporary file first.

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vexo::platform {

class OutputDirectory {
 public:
  // Opens the directory `path`, making it and its missing parents first.
  // Gives 0, or the errno value of the step that failed.
  int Open(const std::string& path);
  bool IsOpen() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
};

class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile() { Withdraw(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Starts the file `name` (a plain name: no "/", not "." or "..") in `dir`.
  // Gives 0, or the errno value when no temporary file could be made.
  int Begin(const OutputDirectory& dir, std::string_view name);
  // Writes all of `bytes`. Gives 0, or the errno value of the failed write;
  // after a failure every later Write and the Commit fail the same way.
  int Write(std::string_view bytes);
  // Puts the whole file in place under its name. Gives 0, or the errno value
  // of the step that failed (the file is then withdrawn).
  int Commit();

 private:
  void Withdraw();

  int dirFd_ = -1;
  UniqueFd fd_;
  std::string name_;
  std::string temporary_;
  int error_ = 0;
};

}  // namespace vexo::platform
