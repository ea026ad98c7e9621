/*
 * Works out where the sample library may lie and picks the first folder whose topics list can be
 * read. The search order is the order of the vector: the user's data folder, the system ones, then
 * those the caller adds. Names from the list are then resolved against the chosen folder.
 */
#include "shell/sample_library.h"

#include <unistd.h>

namespace vexo {

namespace {
constexpr std::string_view kTopicsFile = "Topics.Doc";
constexpr std::string_view kFolder = "/vexo";

bool Set(const char* v) { return v != nullptr && *v != '\0'; }
}  // namespace

std::vector<std::string> SampleLibraryFolders(const std::function<const char*(const char*)>& env,
                                              const std::vector<std::string>& installedDataDirs) {
  std::vector<std::string> folders;
  // Relative entries are invalid in the XDG lists and are skipped.
  auto add = [&](std::string_view base) {
    if (!base.empty() && base[0] == '/') {
      folders.push_back(std::string(base) + std::string(kFolder));
    }
  };
  // HOME is consulted only when XDG_DATA_HOME is unset or empty; a relative XDG_DATA_HOME is
  // dropped without falling back to it.
  if (const char* home = env("XDG_DATA_HOME"); Set(home)) {
    add(home);
  } else if (const char* h = env("HOME"); Set(h)) {
    add(std::string(h) + "/.local/share");
  }
  std::string dirs =
      Set(env("XDG_DATA_DIRS")) ? env("XDG_DATA_DIRS") : "/usr/local/share:/usr/share";
  // For "/a:/b" the pieces start at 0 and 3, then at becomes 6 and the loop ends. Empty pieces are
  // dropped by add.
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    add(std::string_view(dirs).substr(at, colon - at));
    at = colon + 1;
  }
  for (const std::string& dir : installedDataDirs) add(dir);
  return folders;
}

std::string DataDirBesideProgram() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  // readlink writes no closing zero, so the length comes from n.
  std::string exe(path, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  // "/opt/bin/vexo" gives "/opt/bin/../share".
  return exe.substr(0, slash) + "/../share";
}

std::optional<std::string> FindSampleLibrary(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string list = folder + "/" + std::string(kTopicsFile);
    if (::access(list.c_str(), R_OK) == 0) return folder;
  }
  return std::nullopt;
}

std::string InLibrary(std::string_view library, std::string_view name) {
  if (name.empty() || name[0] == '/') return std::string(name);
  return std::string(library) + "/" + std::string(name);
}

}  // namespace vexo
