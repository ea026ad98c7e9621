#!/bin/bash
# Terminals without an alternate screen (TERM=linux, vt100): vexo draws on
# the one screen there is, and clears it when it ends, so that nothing of it
# stays behind the shell's prompt; on F10 and on SIGTERM alike.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
for term in linux vt100; do
  e2e_have_terminfo "$term" || e2e_skip "no terminfo entry for $term"
done

e2e_start xterm-256color
cd "$E2E_DIR" || exit 1
printf '%s\r\n' "The plain terminal test." ".END: MAIN" > PLAIN.DOC

# expect_cleared WHAT: nothing of vexo's screen is left, and the prompt that
# follows stands at the top, where the cleared screen put the cursor.
expect_cleared() {
  e2e_wait_text 'e2e$' || e2e_fail "$1: no prompt after vexo"
  e2e_screen | grep -qF -e "The plain terminal test." -e "HyperText Applications" -e "═" &&
    e2e_fail "$1: vexo's screen was left behind"
  [[ "$(e2e_row 1)" == 'e2e$'* ]] || e2e_fail "$1: the screen was not cleared: '$(e2e_row 1)'"
}

for term in linux vt100; do
  e2e_run "TERM=$term \"$VEXO\" --no-animation PLAIN.DOC"
  e2e_wait_text "The plain terminal test." || e2e_fail "$term: the document did not open"
  [ "$(e2e_pane alternate_on)" = 0 ] || e2e_fail "$term: an alternate screen was used"
  e2e_keys F10
  e2e_wait_exit || e2e_fail "$term: vexo did not end on F10"
  [ "$E2E_EXIT" = 0 ] || e2e_fail "$term: exit code $E2E_EXIT"
  expect_cleared "$term, F10"
  [[ "$(e2e_screen)" == *'$<'* ]] && e2e_fail "$term: a padding delay was written as text"
done

# Ended by a signal: the same.
e2e_run "TERM=linux \"$VEXO\" --no-animation PLAIN.DOC & echo \$! > vexo.pid; wait"
e2e_wait_text "The plain terminal test." || e2e_fail "SIGTERM: the document did not open"
kill -TERM "$(cat vexo.pid)"
e2e_wait_exit || e2e_fail "vexo did not end on SIGTERM"
expect_cleared "linux, SIGTERM"
echo "PASS"
