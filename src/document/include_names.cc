#include "document/include_names.h"

#include <limits.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <algorithm>

namespace vexo {

namespace {

using platform::DosError;

// DOS writes directories with backslashes; here they are slashes.
std::string WithSlashes(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

// True when the relative `path`, read by its names alone, leads out of the
// directory it starts in: some ".." climbs above it ("sub/../x" does not).
bool LeadsOut(std::string_view path) {
  int depth = 0;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(pos, slash - pos);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    pos = slash + 1;
  }
  return false;
}

// For an empty or "." directory the name comes back unchanged, which lets ResolveIncludeName see
// that a fallback would be the same path.
std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() || dir == ".") return std::string(name);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// The canonical form of an existing path; empty when it does not exist.
std::string RealPathOf(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

// True when `path` (after links) lies inside the directory `dir`. A path that
// does not exist yet lies where its name says, which was checked already.
bool StaysInside(const std::string& dir, const std::string& path) {
  // The DOS name rules are applied first because TextFile::Open applies them too: the test has to
  // look at the file that would be opened.
  std::string real = RealPathOf(platform::ResolveDosName(path));
  if (real.empty()) return true;
  std::string base = RealPathOf(dir.empty() ? std::string(".") : dir);
  if (base.empty()) return false;
  // The closing slash makes the prefix end at a whole directory name; without it "/docs" would
  // also accept "/docs-old/x".
  if (base.back() != '/') base += '/';
  return real.compare(0, base.size(), base) == 0;
}

bool IsMissing(DosError error) {
  return error == DosError::kFileNotFound || error == DosError::kPathNotFound;
}

}  // namespace

IncludeRules IncludeRulesFor(std::string_view documentName, IncludePolicy policy) {
  std::string path = platform::ResolveDosName(WithSlashes(documentName));
  std::size_t slash = path.find_last_of('/');
  IncludeRules rules;
  rules.policy = policy;
  if (slash == std::string::npos) {
    rules.documentDir = ".";
  } else {
    // A slash at index 0 means the document lies in the root; the plain substring would be empty,
    // which JoinPath takes for the current directory.
    rules.documentDir = slash == 0 ? "/" : path.substr(0, slash);
  }
  return rules;
}

IncludeTarget ResolveIncludeName(std::string_view documentDir, std::string_view name,
                                 IncludePolicy policy) {
  std::string path = WithSlashes(name);
  IncludeTarget target;
  if (policy == IncludePolicy::kInsideDocumentDir) {
    if (path.empty() || IsAbsolute(path) || LeadsOut(path)) {
      target.error = DosError::kAccessDenied;
      target.refusal = IncludeRefusal::kOutsideDirectory;
      return target;
    }
    target.primary = JoinPath(documentDir, path);
    // Inside by its names: only a link (the file's, or a directory's that a
    // ".." then climbs out of) can lead elsewhere.
    if (!StaysInside(std::string(documentDir), target.primary)) {
      target.primary.clear();
      target.error = DosError::kAccessDenied;
      target.refusal = IncludeRefusal::kLinkLeadsOut;
    }
    return target;
  }
  if (IsAbsolute(path)) {
    target.primary = path;
    return target;
  }
  target.primary = JoinPath(documentDir, path);
  if (target.primary != path) target.fallback = path;
  return target;
}

std::string_view RefusalReason(IncludeRefusal refusal) {
  switch (refusal) {
    case IncludeRefusal::kOutsideDirectory:
      return "Restricted mode: it lies outside the document's directory.";
    case IncludeRefusal::kLinkLeadsOut:
      return "Restricted mode: it is a link that leads out of the directory.";
    case IncludeRefusal::kNone: break;
  }
  return {};
}

namespace {

// The first candidate that exists, opened by `file`'s Open.
template <typename File>
IncludeOpened OpenFirstCandidate(File& file, const IncludeRules& rules, std::string_view name) {
  IncludeTarget target = ResolveIncludeName(rules.documentDir, name, rules.policy);
  IncludeOpened opened{target.error, target.refusal, target.primary};
  if (target.error != DosError::kNone) return opened;
  opened.error = file.Open(target.primary);
  if (IsMissing(opened.error) && !target.fallback.empty()) {
    DosError second = file.Open(target.fallback);
    if (second == DosError::kNone || !IsMissing(second)) {
      opened.error = second;
      opened.path = target.fallback;
    }
  }
  return opened;
}

}  // namespace

IncludeOpened OpenInclude(platform::TextFile& file, const IncludeRules& rules,
                          std::string_view name) {
  return OpenFirstCandidate(file, rules, name);
}

IncludeOpened OpenInclude(platform::TextChunks& file, const IncludeRules& rules,
                          std::string_view name) {
  return OpenFirstCandidate(file, rules, name);
}

bool SizeNotReported(std::string_view path) {
  // The file systems of the kernel's own tables, whose files have no size.
  constexpr long kSizeless[] = {PROC_SUPER_MAGIC,    SYSFS_MAGIC,      DEBUGFS_MAGIC,
                                TRACEFS_MAGIC,       SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
                                CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC};
  struct statfs fs {};
  if (::statfs(platform::ResolveDosName(path).c_str(), &fs) != 0) return false;
  return std::find(std::begin(kSizeless), std::end(kSizeless), static_cast<long>(fs.f_type)) !=
         std::end(kSizeless);
}

}  // namespace vexo
