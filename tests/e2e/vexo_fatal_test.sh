#!/bin/bash
# vexo ending from a fatal box deep inside a document: a 513th topic makes the
# index overflow. The box waits for a key, then the program ends with exit
# code 9, the terminal given back whole and the reason on the standard error.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
{
  printf 'Main text\r\n.END: MAIN\r\n'
  for i in $(seq 1 513); do printf '.TOPIC: T%s\r\nx\r\n.END: T%s\r\n' "$i" "$i"; done
} > "$E2E_DIR/BIG.DOC"

e2e_run "\"$VEXO\" --no-animation BIG.DOC 2> reason.txt"
e2e_wait_text "Too many topics/buttons found in program." || e2e_fail "no fatal box"
e2e_wait_text "Program is aborting." || e2e_fail "the box does not say the program ends"
e2e_keys Enter
e2e_wait_exit || e2e_fail "vexo did not end after the fatal box"
[ "$E2E_EXIT" = 9 ] || e2e_fail "exit code $E2E_EXIT, not 9"
e2e_expect_restored
grep -qF "vexo: Too many topics/buttons found in program. Program over flow." "$E2E_DIR/reason.txt" ||
  e2e_fail "the reason is not on the standard error: '$(cat "$E2E_DIR/reason.txt")'"
echo "PASS"
