#pragma once
// ReplacementFile: a file that is written whole or not at all. The bytes go to
// a new file in the same directory (".NAME.vexo-XXXXXX"), which is moved over
// the file's name in one step when it is complete. Until then the name shows
// what it showed before: the old file, or nothing. A failure, an abandoned
// file, or a signal that ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// while the file is being written removes the temporary and leaves the old
// file as it was.
//
// - An existing file keeps its permission bits (and its owner and group where
//   the system lets them be given); a new file gets what the umask gives to
//   0666, as a file made with open() would.
// - A symbolic link is followed: the file it leads to is replaced, the link
//   stays.
// - A file that may not be written is refused, as opening it would be.
// - Written in place instead: a name that is not a regular file (a device
//   such as /dev/null, a named pipe), which has no old contents to keep (a
//   named pipe nobody reads is refused at once, never waited on); another
//   user's file, which would otherwise become ours; and an existing file in a
//   directory where no new file can be made, as the only way to write it.
//
// Call order: Open, any number of Write, then Commit; or destroy (or Abandon)
// at any point to leave things as they were. One file is written at a time.

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vexo::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile() { Abandon(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts writing the file named `path`. 0, or the errno of the failure.
  int Open(const std::string& path);
  // Writes all of `bytes`. 0, or the errno of the failure.
  int Write(std::string_view bytes);
  // Puts the written bytes under the file's name. 0, or the errno of the
  // failure, in which case the old file stays as it was.
  int Commit();
  // Removes what was written; the old file stays as it was.
  void Abandon();

  // The temporary being written, empty when none (written in place, or done).
  const std::string& temporary() const { return temporary_; }

 private:
  int OpenInPlace(const std::string& path);

  UniqueFd fd_;
  std::string target_;     // the file to replace, symbolic links followed
  std::string temporary_;  // empty: written in place
};

}  // namespace vexo::platform
