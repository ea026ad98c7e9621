// Where an installed vexo looks for its sample library.

#include "shell/sample_library.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

// Each case feeds a made-up environment to the folder search and compares the whole list, order
// included. In the second, "/a:rel::/b" gives only /a/vexo and /b/vexo: the relative and the empty
// entry drop out.
TEST(SampleLibrary, FoldersFollowTheXdgDataDirectories) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> folders;
    // clang-format off
  } cases[] = {
      {{{"HOME", "/home/ann"}},
       {"/home/ann/.local/share/vexo", "/usr/local/share/vexo", "/usr/share/vexo", "/opt/vexo"}},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a:rel::/b"}},
       {"/data/vexo", "/a/vexo", "/b/vexo", "/opt/vexo"}},
      {{{"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}},
       {"/usr/local/share/vexo", "/usr/share/vexo", "/opt/vexo"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Answers as getenv does: null for a missing variable, "" for one set empty, which the third
    // case expects to count as unset.
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(SampleLibraryFolders(env, {"/opt"}), c.folders);
  }
  EXPECT_EQ(InLibrary("/usr/share/vexo", "GUIDE.DOC"), "/usr/share/vexo/GUIDE.DOC");
  // An absolute name is not joined to the folder.
  EXPECT_EQ(InLibrary("/usr/share/vexo", "/abs/X.DOC"), "/abs/X.DOC");
}

}  // namespace
}  // namespace vexo::test
