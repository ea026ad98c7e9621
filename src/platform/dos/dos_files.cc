// DOS error numbers and DOS file-name rules on a POSIX file system.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos/text_file.h"
#include "platform/unique_fd.h"

namespace vexo::platform {

namespace {

struct ErrnoMapping {
  int err;
  DosError dos;
};

// clang-format off
constexpr ErrnoMapping kErrnoMap[] = {
    {ENOENT, DosError::kFileNotFound},      {ENOTDIR, DosError::kPathNotFound},
    {ENAMETOOLONG, DosError::kPathNotFound}, {ELOOP, DosError::kPathNotFound},
    {EMFILE, DosError::kTooManyOpenFiles},  {ENFILE, DosError::kTooManyOpenFiles},
    {EACCES, DosError::kAccessDenied},      {EPERM, DosError::kAccessDenied},
    {EISDIR, DosError::kAccessDenied},      {EROFS, DosError::kAccessDenied},
    {EBADF, DosError::kInvalidHandle},
};
// clang-format on

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The entry of directory `dir` whose name equals `component` without regard to
// ASCII case: the exact spelling when present, else the first in byte order,
// so that the choice does not depend on the order readdir happens to give.
std::string FindEntryIgnoringCase(const std::string& dir, std::string_view component) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (EqualIgnoringAsciiCase(entry, component)) matches.emplace_back(entry);
  }
  ::closedir(d);
  if (matches.empty()) return {};
  auto exact = std::find(matches.begin(), matches.end(), component);
  if (exact != matches.end()) return *exact;
  return *std::min_element(matches.begin(), matches.end());
}

// The directory part of `path` ("." for a bare name, "/" for a name in the root).
std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

DosError DosErrorFromErrno(int err) {
  if (err == 0) return DosError::kNone;
  for (const ErrnoMapping& m : kErrnoMap) {
    if (m.err == err) return m.dos;
  }
  return DosError::kOther;
}

DosError DosErrorForName(std::string_view name, int err) {
  DosError dos = DosErrorFromErrno(err);
  if (dos == DosError::kFileNotFound && !IsDirectory(ParentOf(std::string(name)))) {
    return DosError::kPathNotFound;
  }
  return dos;
}

std::string ResolveDosName(std::string_view name) {
  std::string written(name);
  if (written.empty() || Exists(written)) return written;

  // DOS writes directories with backslashes; here they are slashes.
  std::string path = written;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (Exists(path)) return path;

  std::string resolved;
  std::size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string_view component = std::string_view(path).substr(pos, slash - pos);
    bool last = slash == path.size();
    if (!component.empty()) {
      std::string candidate = resolved + std::string(component);
      if (component != "." && component != ".." && !Exists(candidate)) {
        std::string found = FindEntryIgnoringCase(resolved, component);
        // The rest does not exist: keep what was resolved so far, so that
        // opening it tells a missing file from a missing directory.
        if (found.empty()) return resolved + path.substr(pos);
        candidate = resolved + found;
      }
      resolved = candidate;
    }
    if (!last) resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

std::uint32_t FileSizeOf(std::string_view name) {
  std::string path = ResolveDosName(name);
  // Non-blocking, so that a named pipe does not stall the caller.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return 0;
  struct stat st;
  std::uint32_t size = 0;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
    // A DOS file size is 32 bits; larger files read as the largest size.
    constexpr auto kMaxSize = std::numeric_limits<std::uint32_t>::max();
    size = st.st_size > static_cast<off_t>(kMaxSize) ? kMaxSize
                                                     : static_cast<std::uint32_t>(st.st_size);
  }
  return size;
}

}  // namespace vexo::platform
