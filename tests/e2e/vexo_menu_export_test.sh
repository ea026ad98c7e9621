#!/bin/bash
# The command menu, the disk export and the status window in a real terminal:
# Alt-F1 opens the menu, its letters lead to "Disk Export", the file written
# is checked byte for byte; F4 shows the status window's frame and rows.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
VERSION=$("$VEXO" --version) VERSION=${VERSION#vexo }  # the one the screens show

e2e_start xterm-256color
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "Export me" "ab	c" "~BUTTON:Other TEXT:First~ and ~@VEXOMENU TEXT:Menu~" ".WINDOW: 1,2,3,4,5,6" \
       ".END: MAIN" ".TOPIC: Other" "Other text" ".END: Other"
} > "$E2E_DIR/DOC.DOC"

e2e_run "'$VEXO' DOC.DOC"
e2e_wait_text "Export me" || e2e_fail "the document did not open"

e2e_keys M-F1
e2e_wait_text " Vexo Menu " || e2e_fail "Alt-F1 did not open the menu"
e2e_row 2 | grep -qF "╔═══════════ Vexo Menu ═══════════╗" || e2e_fail "the main box's top line"
e2e_row 25 | grep -qF "Invoke Vexo's Help Subsystem." || e2e_fail "no help row"
e2e_keys w
e2e_wait_text "Keep Current Window" || e2e_fail "W did not open Window Commands"
e2e_keys e
e2e_wait_text "Printer Export" || e2e_fail "E did not open Export Window"
e2e_row 25 | grep -qF "Export current text window to disk file." || e2e_fail "D's help row"
e2e_keys d
e2e_wait_text "Enter File Name:" || e2e_fail "Disk Export did not ask for a name"
e2e_wait_gone "Vexo Menu" || e2e_fail "the menu stayed on the screen"
e2e_keys -l "out.txt"
e2e_keys Enter
e2e_wait_gone "Enter File Name:" || e2e_fail "the prompt stayed"
printf '\r\n%s\r\n%s\r\n%s\r\n' "Export me" "ab  c" "First and Menu" > "$E2E_DIR/expected.txt"
for _ in $(seq 1 $((E2E_TIMEOUT * 10))); do [ -s "$E2E_DIR/out.txt" ] && break; sleep 0.1; done
cmp "$E2E_DIR/out.txt" "$E2E_DIR/expected.txt" ||
  { od -c "$E2E_DIR/out.txt"; e2e_fail "the exported bytes differ"; }

# The menu button opens the menu too; Esc leaves it with the screen as it was.
e2e_screen > "$E2E_DIR/before.txt"
e2e_keys Right Enter
e2e_wait_text " Vexo Menu " || e2e_fail "the @VEXOMENU button did not open the menu"
e2e_keys Escape
e2e_wait_screen "$E2E_DIR/before.txt" || e2e_fail "the screen was not restored after the menu"

e2e_keys F4
e2e_wait_text " Vexo Status " || e2e_fail "F4 did not open the status window"
e2e_row 2 | grep -qF "╔════════════ Vexo Status ════════════╗" || e2e_fail "the status frame's top line"
e2e_row 20 | grep -qF "╚═════════════════════════════════════╝" || e2e_fail "the status frame's bottom line"
for want in "Total Memory Available...: " "Memory bytes used........: " "Memory Available.........: " \
            "% Heap Fragmented........: " "% Stack Used.............: " "% Memory Used............: " \
            "Word Match Sim Index.....: 1.50000" "Number Of Windows Open...: 1" \
            "Program Version..........: $VERSION" "Date: " "Press any key to continue"; do
  e2e_screen | grep -qF -- "$want" || e2e_fail "no status row '$want'"
done
e2e_row 4 | grep -qF "║ Total Memory Available...: " || e2e_fail "row 2 of the window is not at screen row 4"
e2e_row 11 | grep -qF "║ ───────────────────────────────────" || e2e_fail "the first rule"
e2e_keys Escape
e2e_wait_gone " Vexo Status " || e2e_fail "the status window stayed"

e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_expect_restored
echo "PASS"
