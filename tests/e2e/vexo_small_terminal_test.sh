#!/bin/bash
# vexo in an 80x24 terminal: the main window's title row is on top; the
# command menu's help line on row 25 brings that row into view while the
# menu is open, and once the menu has closed the title row is back, also
# after a command chosen from the menu.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
cd "$E2E_DIR" || exit 1
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24

for i in $(seq 1 40); do printf 'line %s\r\n' "$i"; done > LONG.DOC
e2e_run "\"$VEXO\" --no-animation LONG.DOC"
e2e_wait_text "line 1" || e2e_fail "the document did not open at 80x24"

title_on_top() {
  local i=0
  while [ "$i" -lt $((E2E_TIMEOUT * 10)) ]; do
    [[ "$(e2e_row 1)" == *'"Vexo" for HyperText Applications'* ]] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

title_on_top || e2e_fail "the title row is not on top: '$(e2e_row 1)'"
for round in Escape Enter; do
  e2e_keys M-F1
  e2e_wait_text "Vexo Menu" || e2e_fail "Alt-F1 did not open the menu"
  # The help line stands on the terminal's last row.
  e2e_wait_gone '"Vexo" for HyperText Applications' ||
    e2e_fail "the viewport did not follow the menu's help line"
  # Esc closes the menu; Enter carries out its first entry (the help).
  e2e_keys "$round"
  if [ "$round" = Enter ]; then
    e2e_wait_text " Topics " || e2e_fail "the menu's first entry did not open the help"
    e2e_keys Escape
  fi
  e2e_wait_gone "Vexo Menu" || e2e_fail "the menu did not close ($round)"
  title_on_top || e2e_fail "after the menu ($round) the title row stays hidden: '$(e2e_row 1)'"
done
e2e_keys PgDn
e2e_wait_text "line 24" || e2e_fail "PgDn did not page after the menu"
title_on_top || e2e_fail "the title row went after PgDn: '$(e2e_row 1)'"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end on F10"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
echo "PASS"
