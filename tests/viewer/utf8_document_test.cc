// A document written in a UTF-8 editor shows in CP437 cells; a CP437
// document shows as it always did.

#include <gtest/gtest.h>

#include "viewer_rig.h"

namespace vexo {
namespace {

using test::ViewerRig;

struct Snapshot final : ViewerCommands {
  void ShowStatusWindow(Viewer& v) override { screen = v.machine().screen(); }
  platform::TextScreen screen;
};

TEST(Utf8Document, ShowsAsCp437Cells) {
  struct Case {
    const char* what;
    std::string line;   // the document's first line as stored
    std::string cells;  // the CP437 bytes on row 2 from column 2
  } cases[] = {
      {"UTF-8",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x94\x80\xE2\x82\xAC",
       "Gr\x81\xE1"
       "e \xC4?"},
      {"CP437",
       "Gr\x81\xE1"
       "e \xC4",
       "Gr\x81\xE1"
       "e \xC4"},
  };
  for (const Case& c : cases) {
    ViewerRig rig;
    Snapshot snap;
    rig.viewer.SetCommands(&snap);
    rig.console.PushKey(platform::FunctionKey(4, {}));
    rig.console.PushKey(platform::keys::kEsc);
    rig.RunDocument(c.line + "\n.END: MAIN\n");
    EXPECT_EQ(test::RowBytes(snap.screen, 2, 2, 1 + static_cast<int>(c.cells.size())), c.cells)
        << c.what;
  }
}

}  // namespace
}  // namespace vexo
