#!/bin/bash
# Buttons beside attribute codes in a real terminal: the codes 1 to 3 take no
# cell, so the cursor waits on the button the user sees, Right and Left move
# it between the shown buttons, and a click on the shown button activates it,
# in the main window and in a topic window.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
line=$'\x01frame-coloured\x01 ~One~ ~Two~'
printf '%s\n' "$line" ".END: MAIN" ".TOPIC: One" ".WINDOW: 0,0,0,0,0,0,3,3,40,6" "$line" \
  ".END: One" ".TOPIC: Two" "Two text" ".END: Two" > "$E2E_DIR/CODES.DOC"

e2e_run "\"$VEXO\" CODES.DOC"
e2e_wait_text "frame-coloured One Two" || e2e_fail "the document did not open"
# Main window: the interior starts in column 2; One at 17, Two at 21.
e2e_wait_cursor 17,2 || e2e_fail "main: the cursor is at $(e2e_cursor), not on One"
e2e_keys Right
e2e_wait_cursor 21,2 || e2e_fail "main: Right left the cursor at $(e2e_cursor), not on Two"
e2e_keys Left
e2e_wait_cursor 17,2 || e2e_fail "main: Left left the cursor at $(e2e_cursor)"
e2e_click 19 2  # the last cell of the shown One, which is current: opens One
e2e_wait_text "═ One ═" || e2e_fail "a click on One did not open it"
# Topic window One: frame at (3,3), interior from column 4; One at 19, Two at 23.
e2e_wait_cursor 19,4 || e2e_fail "topic: the cursor is at $(e2e_cursor), not on One"
e2e_keys Right
e2e_wait_cursor 23,4 || e2e_fail "topic: Right left the cursor at $(e2e_cursor), not on Two"
e2e_click 23 4  # the shown Two, now current: opens Two
e2e_wait_text "Two text" || e2e_fail "a click on Two did not open it"
e2e_keys Escape Escape Escape
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit status $E2E_EXIT"
e2e_expect_restored
echo "PASS"
