#pragma once
// Golden screens: a whole 80x25 screen compared with a file kept beside the
// test, <the test's folder>/golden/<name>.txt, which holds the screen as Dump
// writes it: 25 rows of text, then 25 rows of attributes (two hex digits a
// cell).
//
//   EXPECT_TRUE(MatchesGolden(screen, "opening_screen"));
//
// With VEXO_UPDATE_GOLDEN=1 in the environment the files are written from
// the screens the tests make instead of compared (look at them with git diff
// before committing). A mismatch names each row that differs, the file's row
// above the screen's, with a caret under the first cell that differs.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/video/text_screen.h"

namespace vexo::test {

// `testFile` is the calling test's source file (its default says so; clang
// 14 with libstdc++ 12 has no std::source_location).
::testing::AssertionResult MatchesGolden(const platform::TextScreen& screen, std::string_view name,
                                         const char* testFile = __builtin_FILE());

// The report of the rows where `want` and `got` (both Dump texts) differ;
// empty when they are the same.
std::string GoldenDiff(std::string_view want, std::string_view got);

}  // namespace vexo::test
