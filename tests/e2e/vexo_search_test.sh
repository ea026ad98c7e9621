#!/bin/bash
# The string search in the real vexo at 80x25: F7 asks for the string in the
# box on row 20, the line of the hit becomes the main window's top line; a
# second search for a string that no line holds shows the not-found box and
# leaves the window where it was; F10 ends with exit code 0.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
e2e_start xterm-256color

{
  printf '%s\r\n' "Search test document, first line."
  for i in $(seq -w 2 40); do
    if [ "$i" = 30 ]; then printf '%s\r\n' "Line $i holds the Needle we look for."
    else printf '%s\r\n' "Line $i of plain text."; fi
  done
  printf '%s\r\n' ".END: MAIN"
} > "$E2E_DIR/SEARCH.DOC"

e2e_run "$VEXO SEARCH.DOC"
e2e_wait_text "Search test document, first line." || e2e_fail "MAIN did not show"

# A string that stands on line 30.
e2e_keys F7
e2e_wait_text " Please enter string to search for: " || e2e_fail "no search prompt"
row=$(e2e_row 19)
[[ "${row:9:53}" == ╔*" Please enter string to search for: "*╗ ]] ||
  e2e_fail "the prompt's frame is not on row 19, columns 10-62: '$row'"
e2e_keys -l "needle"
e2e_wait_text "needle" || e2e_fail "the entry does not show"
row=$(e2e_row 20); [ "${row:10:6}" = "needle" ] || e2e_fail "the entry is not at column 11 of row 20: '$row'"
e2e_keys Enter
e2e_wait_gone " Please enter string to search for: " || e2e_fail "the prompt stayed"
e2e_wait_text "Line 30 holds the Needle we look for." || e2e_fail "the hit did not show"
row=$(e2e_row 2)
[ "${row:0:38}" = "│Line 30 holds the Needle we look for." ] ||
  e2e_fail "the line of the hit is not the top line: '$row'"
row=$(e2e_row 12); [ "${row:0:23}" = "│Line 40 of plain text." ] || e2e_fail "row 12: '$row'"
e2e_screen > "$E2E_DIR/found.txt"

# A string that no line below holds: the message box, then the same window.
e2e_keys F7
e2e_wait_text " Please enter string to search for: " || e2e_fail "no second prompt"
row=$(e2e_row 20); [ "${row:10:6}" = "NEEDLE" ] || e2e_fail "the field does not start with the last search text: '$row'"
e2e_keys C-y
e2e_keys -l "haystack"
e2e_keys Enter
e2e_wait_text 'Search string "HAYSTACK" was not found.' || e2e_fail "no not-found message"
row=$(e2e_row 2); [[ "$row" == *"-*- Message -*-"* ]] || e2e_fail "the message box is not on row 2: '$row'"
row=$(e2e_row 4)
[[ "$row" == '││'*'Search string "HAYSTACK" was not found.'*'│'* ]] ||
  e2e_fail "the message is not on row 4 inside the box: '$row'"
e2e_wait_text "Press any key to continue" || e2e_fail "no any-key line"
e2e_keys Space
e2e_wait_gone "was not found." || e2e_fail "the message stayed"
e2e_wait_screen "$E2E_DIR/found.txt" || e2e_fail "the window did not stay on the hit"

e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_expect_restored
echo "PASS"
