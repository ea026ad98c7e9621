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

# Without colours: the highlighted cross-reference in reverse, the others
# underlined, and nothing else of the topic in reverse.
colour_row() { e2e_screen_colours | sed -n "${1}p"; }
wait_colour_row() {
  local row=$1 pattern=${2//\\e/$'\e'} i=0
  while [ "$i" -lt $((E2E_TIMEOUT * 10)) ]; do
    colour_row "$row" | grep -qE -- "$pattern" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
e2e_run "clear; NO_COLOR=1 $VEXO --no-animation HELP.DOC"
e2e_wait_text "A document with help." || e2e_fail "the document did not open without colours"
e2e_keys F1
e2e_wait_text "═ Topics ═" || e2e_fail "F1 did not show the help index without colours"
e2e_keys Enter
e2e_wait_text "═Special Function Keys═" || e2e_fail "Enter did not show the first topic"
wait_colour_row 7 '\e\[([0-9]+;)*7mWord Similarity Index' ||
  e2e_fail "the highlighted reference is not in reverse: $(colour_row 7 | cat -v)"
wait_colour_row 8 '\e\[([0-9]+;)*4mTopic Selection Menu' ||
  e2e_fail "another reference is not underlined: $(colour_row 8 | cat -v)"
colour_row 6 | grep -qE $'\e\\[([0-9]+;)*7mF1' && e2e_fail "a key stands out like the highlight"
e2e_keys Tab
wait_colour_row 8 '\e\[([0-9]+;)*7mTopic Selection Menu' ||
  e2e_fail "Tab did not move the reverse highlight: $(colour_row 8 | cat -v)"
e2e_keys Escape
e2e_wait_text "═ Topics ═" || e2e_fail "Esc did not go back to the index without colours"
e2e_keys Escape F10
e2e_wait_exit || e2e_fail "vexo did not end without colours"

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
