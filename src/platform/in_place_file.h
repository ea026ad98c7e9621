#pragma once
// Writing a file under a name the user gave (a picture of the screen, say),
// whole or not at all, and without waiting on whatever stands under the name.
//
// The name is opened without waiting: a FIFO that nobody reads is refused at
// once, never waited on. A regular file is emptied and written; what stands
// there otherwise (a FIFO with a reader, a device, /dev/stdout) is written as
// it is. A regular file whose writing fails (a full disk, a file size limit)
// is removed again, through a link the file it leads to, so that no part of
// it stays as if it were all. A file size limit counts as such a failure only
// where the program ignores SIGXFSZ (IgnoreFileSizeSignal); by default the
// kernel ends the program instead.

#include <cstdio>
#include <functional>
#include <string>

namespace vexo::platform {

// Writes the file `path` with `write`, which writes everything to the stream
// it is given and says whether that succeeded. False, with the reason in
// `error` ("PATH: reason"), when the file could not be written whole.
bool WriteFileInPlace(const std::string& path, const std::function<bool(std::FILE*)>& write,
                      std::string* error);

// A write beyond the file size limit then fails with EFBIG, which the
// writer reports, instead of ending the program with a part of the file
// left. Commands the program starts get the signal's default back.
void IgnoreFileSizeSignal();

}  // namespace vexo::platform
