#!/bin/bash
# The window kit on the real terminal back end: two framed windows with
# headers and shadows in their exact colours, erased one key at a time, a
# notice while the terminal is too small, and the terminal given back at the end.
. "$(dirname "$0")/lib.sh"

DEMO="$VEXO_BUILD_DIR/tests/kit_demo"
[ -x "$DEMO" ] || e2e_fail "kit_demo is not built"

TERM_INSIDE=xterm-256color
e2e_have_terminfo xterm-direct && TERM_INSIDE=xterm-direct
e2e_start "$TERM_INSIDE"
e2e_run "$DEMO"
e2e_wait_text "Second Window" || e2e_fail "the windows did not open"
[ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "not on the alternate screen"
[ "$(e2e_pane mouse_sgr_flag)" = 1 ] || e2e_fail "SGR mouse reporting is not on"

# Frames and headers: the first window in the start-up frame set, the second
# in double lines, over the shade pattern; the shadows two columns right.
row3=$(e2e_row 3)
[ "${row3:4:40}" = "╒════════════ First Window ════════════╕" ] ||
  e2e_fail "first frame top: '$row3'"
row8=$(e2e_row 8)
[ "${row8:29:41}" = "╔════════════ Second Window ════════════╗" ] ||
  e2e_fail "second frame top: '$row8'"
[ "${row8:0:4}" = "░░░░" ] || e2e_fail "the shade pattern is missing: '$row8'"
row19=$(e2e_row 19)
[[ "$row19" == *"╚"*"╝"* ]] || e2e_fail "second frame bottom: '$row19'"
row20=$(e2e_row 20)
# Under the second window's bottom row, shifted two columns right: its shadow
# keeps the shade characters.
[ "${row20:31:41}" = "$(printf '░%.0s' $(seq 41))" ] || e2e_fail "shadow row: '$row20'"

colours=$(e2e_screen_colours)
if [ "$TERM_INSIDE" = xterm-direct ]; then
  # The exact PC colours: yellow on brown, white on brown, yellow on blue, and
  # the shadow in dark grey.
  for want in "38;2;255;255;85" "48;2;170;85;0" "38;2;255;255;255" "48;2;0;0;170" \
              "38;2;85;85;85"; do
    grep -qF -- "$want" <<< "$colours" || e2e_fail "colour $want not on the screen"
  done
else
  grep -qF -- "48;5;" <<< "$colours" || e2e_fail "no 256-colour backgrounds on the screen"
fi

# Too small a terminal shows a notice; the screen comes back when it grows.
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_wait_text "needs a terminal of at least 80x24; this one is 60x20" ||
  e2e_fail "no notice on a small terminal"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_text "Second Window" || e2e_fail "the screen did not come back after the resize"

e2e_keys Space
e2e_wait_gone "Second Window" || e2e_fail "the second window was not erased"
e2e_screen | grep -qF "First Window" || e2e_fail "the first window went too"
row20=$(e2e_row 20)
[ "${row20:31:41}" = "$(printf '░%.0s' $(seq 41))" ] || e2e_fail "shadow not restored: '$row20'"

e2e_keys Enter
e2e_wait_gone "First Window" || e2e_fail "the first window was not erased"
[ "$(e2e_row 12)" = "$(printf '░%.0s' $(seq 80))" ] ||
  e2e_fail "the screen under it: '$(e2e_row 12)'"

e2e_keys Escape
e2e_wait_exit || e2e_fail "kit_demo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_wait_text "kit_demo: done" || e2e_fail "the closing line is not on the normal screen"
e2e_expect_restored

# The program ends from deep inside (EndProgram) with another code: the same restoring,
# and its line is written after the terminal is back.
e2e_run "$DEMO --exit 9"
e2e_wait_text "Second Window" || e2e_fail "the windows did not open (second run)"
e2e_keys x
e2e_wait_exit || e2e_fail "kit_demo --exit 9 did not end"
[ "$E2E_EXIT" = 9 ] || e2e_fail "exit code $E2E_EXIT, not 9"
e2e_wait_text "kit_demo: ending with 9" || e2e_fail "the line written before the end is lost"
e2e_expect_restored

# NO_COLOR: no colours at all; the light backgrounds show in reverse video.
e2e_keys -l clear; e2e_keys Enter
e2e_run "NO_COLOR=1 $DEMO"
e2e_wait_text "Second Window" || e2e_fail "the windows did not open (NO_COLOR run)"
colours=$(e2e_screen_colours)
grep -qE $'\e\\[[0-9;]*(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]' <<< "$colours" &&
  e2e_fail "colours on the screen under NO_COLOR"
grep -qE $'\e\\[[0-9;]*7m' <<< "$colours" || e2e_fail "no reverse video under NO_COLOR"
e2e_keys Space; e2e_keys Space; e2e_keys Space
e2e_wait_exit || e2e_fail "kit_demo did not end (NO_COLOR run)"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT (NO_COLOR run)"

# A child program gets the normal screen in cooked mode without mouse
# reporting; afterwards the windows come back whole.
e2e_keys -l clear; e2e_keys Enter
e2e_run "$DEMO --child"
e2e_wait_text "Second Window" || e2e_fail "the windows did not open (child run)"
e2e_keys Space
e2e_wait_text "CHILD: icanon echo" || e2e_fail "the child did not get the cooked terminal"
[ "$(e2e_pane alternate_on)" = 0 ] || e2e_fail "the child is on the alternate screen"
[ "$(e2e_pane mouse_any_flag)" = 0 ] || e2e_fail "mouse reporting on while the child runs"
e2e_wait_text "Second Window" || e2e_fail "the windows did not come back after the child"
[ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "not back on the alternate screen"
[ "$(e2e_pane mouse_sgr_flag)" = 1 ] || e2e_fail "mouse reporting not back on"
e2e_screen | grep -qF "CHILD:" && e2e_fail "the child's text shows over the windows"
e2e_keys Space
e2e_wait_gone "Second Window" || e2e_fail "the second window was not erased (child run)"
e2e_keys Space
e2e_keys Space
e2e_wait_exit || e2e_fail "kit_demo --child did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT (child run)"
e2e_expect_restored
echo "PASS"
