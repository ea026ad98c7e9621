#!/bin/bash
# The built-in help: F1 over a document shows the index, Enter a topic, Esc
# goes back to the index and to the document. A damaged help block given
# with VEXO_HELP_FILE ends vexo at the opening with exit code 4.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
BLOCK="$VEXO_BUILD_DIR/vexo_help.vxh"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
[ -s "$BLOCK" ] || e2e_fail "the help block file is not built"

e2e_start xterm-256color
printf '.TOPIC: MAIN\nA document with help.\n' > "$E2E_DIR/HELP.DOC"
e2e_run "$VEXO HELP.DOC"
e2e_wait_text "A document with help." || e2e_fail "the document did not open"
e2e_keys F1
e2e_wait_text "═ Topics ═" || e2e_fail "F1 did not show the help index"
[[ "$(e2e_row 6)" == *"│Special Function Keys "* ]] || e2e_fail "first title: '$(e2e_row 6)'"
e2e_keys Down Down Down Down Down Down Down Down Enter
e2e_wait_text "═Status Window═" || e2e_fail "Enter did not show Status Window"
e2e_keys Escape
e2e_wait_gone "═Status Window═" || e2e_fail "Esc did not close the topic"
e2e_wait_text "═ Topics ═" || e2e_fail "the index did not come back"
e2e_keys Escape
e2e_wait_gone "═ Topics ═" || e2e_fail "Esc did not leave the index"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end on F10"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"

# A block whose identification is damaged.
cp "$BLOCK" "$E2E_DIR/bad.vxh"
printf 'X' | dd of="$E2E_DIR/bad.vxh" bs=1 seek=0 conv=notrunc status=none
e2e_run "clear; VEXO_HELP_FILE=bad.vxh $VEXO HELP.DOC"
e2e_wait_exit || e2e_fail "vexo did not end with a damaged help block"
[ "$E2E_EXIT" = 4 ] || e2e_fail "damaged help: exit code $E2E_EXIT"
e2e_wait_text "Help initialization error 106" || e2e_fail "no help error line"

# A block file that cannot be read is a mistake in the command line.
e2e_run "$VEXO --help-file missing.vxh HELP.DOC"
e2e_wait_exit || e2e_fail "vexo did not end with a missing help block"
[ "$E2E_EXIT" = 64 ] || e2e_fail "missing help block: exit code $E2E_EXIT"
e2e_wait_text "cannot read the help block missing.vxh" || e2e_fail "no message for the missing block"
e2e_expect_restored
echo "PASS"
