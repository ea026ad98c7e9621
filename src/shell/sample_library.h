#pragma once
// Where an installed vexo finds its sample library when the current directory
// has no "Topics.Doc": the folder "vexo" under the XDG data directories
// ($XDG_DATA_HOME, by default ~/.local/share, then each of $XDG_DATA_DIRS, by
// default /usr/local/share:/usr/share), and last the data folders vexo was
// installed with (beside its binary, and where the build meant it to go).
// The first of them that holds a "Topics.Doc" is the library.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// The folders to look in, in order, from the environment `env` (getenv's
// form: nullptr for an unset variable) and the installed data folders.
std::vector<std::string> SampleLibraryFolders(const std::function<const char*(const char*)>& env,
                                              const std::vector<std::string>& installedDataDirs);
// The data folder beside the running program: BINDIR/../share.
std::string DataDirBesideProgram();

// The first of `folders` that holds a readable "Topics.Doc", or nothing.
std::optional<std::string> FindSampleLibrary(const std::vector<std::string>& folders);

// A document name of the library's list as it opens from elsewhere: relative
// names are taken inside `library`.
std::string InLibrary(std::string_view library, std::string_view name);

}  // namespace vexo
