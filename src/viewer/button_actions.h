#pragma once
// Button actions: the helpers behind what a button does. ActivateButton,
// OpenTopicWindow and the topic pick lists are part of Viewer (viewer.h),
// defined in button_actions.cc.

#include <cstddef>
#include <string_view>

#include "platform/child_process.h"
#include "platform/console.h"
#include "support/str255.h"

namespace vexo {

// The items of a MENU: button's argument: each topic name is written followed
// by one "|". The count is the number of bars; item i (1-based) is the i-th
// run of characters other than "|" (several bars in a row separate like one),
// cut to 80 characters, so text after the last bar is not offered and a list
// with doubled bars ends with empty items.
int MenuItemCount(std::string_view menuSpec);
Str255 MenuItem(std::string_view menuSpec, int index);

// The outcome of running a PROGRAM: button's command line.
struct ProgramResult {
  // 0 when the command was run (whatever its exit status); otherwise the
  // system's error number for why the command processor could not be started.
  int errorCode = 0;
};

// Runs `commandLine` with the system's command processor (/bin/sh -c), on the
// terminal handed over by `console` for the time it runs, and waits for it to
// end (platform/child_process.h). The line is the document author's command,
// run as written: running it is what the button is for. When it ends with a
// non-zero status or by a signal, the normal screen stays, with the status
// line below, until the user presses Enter.
ProgramResult RunProgram(platform::Console& console, std::string_view commandLine);

// "[exit status N] Press Enter to return", or the signal that ended it.
Str255 ProgramStatusLine(const platform::CommandOutcome& outcome);

}  // namespace vexo
