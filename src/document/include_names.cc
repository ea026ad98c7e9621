/*
 * Turns the name on an include line into one or two candidate paths and opens the first that
 * exists. The document's directory is worked out once from its resolved name and then travels with
 * the policy in the rules. Under the restricted policy a name is judged twice, first by its
 * spelling and then by where its links really lead, and it never gets a second candidate.
 */
#include "document/include_names.h"

#include <limits.h>
#include <stdlib.h>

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

// Compares whole path parts, so "a/../b" climbs but "a..b" does not. It also refuses "sub/../x",
// which would end up inside again.
bool ClimbsUp(std::string_view path) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    if (path.substr(pos, slash - pos) == "..") return true;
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
    if (path.empty() || IsAbsolute(path) || ClimbsUp(path)) {
      target.error = DosError::kAccessDenied;
      return target;
    }
    target.primary = JoinPath(documentDir, path);
    if (!StaysInside(std::string(documentDir), target.primary)) {
      target.primary.clear();
      target.error = DosError::kAccessDenied;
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

DosError OpenInclude(platform::TextFile& file, const IncludeRules& rules, std::string_view name) {
  IncludeTarget target = ResolveIncludeName(rules.documentDir, name, rules.policy);
  if (target.error != DosError::kNone) return target.error;
  DosError error = file.Open(target.primary);
  // Only a missing file leads to the fallback; a different failure of the first candidate is
  // returned as it is. If both are missing, the first error is kept, so path-not-found followed by
  // file-not-found reports path-not-found.
  if (IsMissing(error) && !target.fallback.empty()) {
    DosError second = file.Open(target.fallback);
    if (second == DosError::kNone || !IsMissing(second)) return second;
  }
  return error;
}

}  // namespace vexo
