#!/bin/bash
# A program on the terminal back end killed by SIGTERM, SIGINT or SIGHUP
# gives the terminal back before it dies of the signal.
. "$(dirname "$0")/lib.sh"

DEMO="$VEXO_BUILD_DIR/tests/kit_demo"
[ -x "$DEMO" ] || e2e_fail "kit_demo is not built"

e2e_start xterm-256color
for sig in TERM INT HUP; do
  rm -f "$E2E_DIR/pid"
  e2e_run "sh -c 'echo \$\$ > pid; exec \"$DEMO\" --wait'"
  e2e_wait_text "Second Window" || e2e_fail "the windows did not open"
  [ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "not on the alternate screen"
  kill -"$sig" "$(cat "$E2E_DIR/pid")"
  e2e_wait_exit || e2e_fail "kit_demo did not die of SIG$sig"
  want=$((128 + $(kill -l "$sig")))
  [ "$E2E_EXIT" = "$want" ] || e2e_fail "SIG$sig: exit status $E2E_EXIT, not $want"
  e2e_expect_restored
  e2e_keys -l "clear" ; e2e_keys Enter
  e2e_wait_gone ":modes" || true
done

# A stop from outside gives the terminal back while stopped, and the screen
# comes back when the program continues.
rm -f "$E2E_DIR/pid"
e2e_run "sh -c 'echo \$\$ > pid; exec \"$DEMO\" --wait'"
e2e_wait_text "Second Window" || e2e_fail "the windows did not open (stop run)"
kill -TSTP "$(cat "$E2E_DIR/pid")"
stopped=0
for _ in $(seq 50); do
  [ "$(e2e_pane alternate_on)" = 0 ] && { stopped=1; break; }
  sleep 0.1
done
[ "$stopped" = 1 ] || e2e_fail "SIGTSTP: still on the alternate screen"
[ "$(e2e_pane mouse_any_flag)" = 0 ] || e2e_fail "SIGTSTP: mouse reporting left on"
stty -a -F "$(e2e_pane pane_tty)" | tr ' ' '\n' | grep -qx icanon ||
  e2e_fail "SIGTSTP: the terminal was left in raw mode"
kill -CONT "$(cat "$E2E_DIR/pid")"
e2e_wait_text "Second Window" || e2e_fail "SIGCONT: the screen did not come back"
[ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "SIGCONT: not on the alternate screen"
kill -TERM "$(cat "$E2E_DIR/pid")"
e2e_wait_exit || e2e_fail "kit_demo did not end after the stop"
e2e_expect_restored
e2e_keys -l "clear" ; e2e_keys Enter

# A crash is caught too, unless AddressSanitizer is in the program (it
# reports crashes itself).
if ldd "$DEMO" 2> /dev/null | grep -q asan ||
  nm "$DEMO" 2> /dev/null | grep -q ' [TtU] __asan_init$'; then
  echo "crash check skipped under AddressSanitizer"
else
  e2e_run "\"$DEMO\" --abort 2> /dev/null"
  e2e_wait_text "Second Window" || e2e_fail "the windows did not open (abort run)"
  e2e_keys Space
  e2e_wait_exit || e2e_fail "kit_demo --abort did not end"
  [ "$E2E_EXIT" = 134 ] || e2e_fail "abort: exit status $E2E_EXIT, not 134"
  e2e_expect_restored
fi
echo "PASS"
