#!/bin/bash
# vexo and signals: killed by SIGTERM, SIGINT, SIGHUP or SIGQUIT it gives the
# terminal back before it dies; stopped from outside it gives it back until it
# continues; and a PROGRAM: command neither hangs it when stopped with Ctrl-Z,
# nor lives on when vexo is ended, nor leaves keys typed meanwhile to be
# carried out afterwards. A failing command's status waits for Enter.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
cat > "$E2E_DIR/SIG.DOC" <<'DOC'
Signals test main
~PROGRAM:echo $$ > sleep.pid; sleep 4 TEXT:Sleep~
~PROGRAM:echo $$ > child.pid; exec sleep 30 TEXT:Long~
~PROGRAM:no-such-command-here TEXT:Fail~
~PROGRAM:sleep 3; echo ran >> runs.txt TEXT:Count~
.END: MAIN
.TOPIC: Other
.END: Other
DOC

start_vexo() {
  rm -f "$E2E_DIR/pid"
  e2e_run "sh -c 'echo \$\$ > pid; exec \"$VEXO\" SIG.DOC'"
  e2e_wait_text "Signals test main" || e2e_fail "vexo did not open the document"
  [ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "not on the alternate screen"
}

for sig in TERM INT HUP QUIT; do
  start_vexo
  kill -"$sig" "$(cat "$E2E_DIR/pid")"
  e2e_wait_exit || e2e_fail "vexo did not die of SIG$sig"
  want=$((128 + $(kill -l "$sig")))
  [ "$E2E_EXIT" = "$want" ] || e2e_fail "SIG$sig: exit status $E2E_EXIT, not $want"
  e2e_expect_restored
  rm -f "$E2E_DIR"/core*
  e2e_keys -l "clear"; e2e_keys Enter
  e2e_wait_gone ":modes" || true
done

# A stop from outside: the terminal comes back while stopped, and vexo's
# screen when it continues.
start_vexo
kill -TSTP "$(cat "$E2E_DIR/pid")"
stopped=0
for _ in $(seq 50); do
  [ "$(e2e_pane alternate_on)" = 0 ] && { stopped=1; break; }
  sleep 0.1
done
[ "$stopped" = 1 ] || e2e_fail "SIGTSTP: still on the alternate screen"
[ "$(e2e_pane mouse_any_flag)" = 0 ] || e2e_fail "SIGTSTP: mouse reporting left on"
[ "$(e2e_pane cursor_flag)" = 1 ] || e2e_fail "SIGTSTP: the cursor is left hidden"
stty -a -F "$(e2e_pane pane_tty)" | tr ' ' '\n' | grep -qx icanon ||
  e2e_fail "SIGTSTP: the terminal was left in raw mode"
kill -CONT "$(cat "$E2E_DIR/pid")"
e2e_wait_text "Signals test main" || e2e_fail "SIGCONT: the screen did not come back"
[ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "SIGCONT: not on the alternate screen"

# A failing command: its status waits for Enter on the normal screen.
e2e_keys Right Right
e2e_keys Enter
e2e_wait_text "[exit status 127] Press Enter to return" ||
  e2e_fail "the failing command's status did not show"
[ "$(e2e_pane alternate_on)" = 0 ] || e2e_fail "the status is not on the normal screen"
e2e_keys Enter
e2e_wait_text "Signals test main" || e2e_fail "Enter did not bring the screen back"

# Keys typed while a command runs are not carried out afterwards. They are
# typed once the command has the terminal, well within its three seconds.
rm -f "$E2E_DIR/runs.txt"
e2e_keys Right
e2e_keys Enter
e2e_wait_gone "Signals test main" || e2e_fail "the counting command did not start"
e2e_keys Enter Enter
e2e_wait_text "Signals test main" || e2e_fail "the counting command did not return"
# F4 typed now is read after any key kept from before: once its window is
# up, a second run of the command (which would also drop F4) is over.
e2e_keys F4
e2e_wait_text "Vexo Status" || e2e_fail "the reader did not take F4 after the command"
e2e_keys Escape
e2e_wait_gone "Vexo Status" || e2e_fail "the status window stayed"
[ "$(wc -l < "$E2E_DIR/runs.txt")" = 1 ] ||
  e2e_fail "the command ran $(wc -l < "$E2E_DIR/runs.txt") times, not once"

# SIGTERM while a command runs ends the command too.
rm -f "$E2E_DIR/child.pid"
e2e_keys Home
e2e_keys Right
e2e_keys Enter
for _ in $(seq $((E2E_TIMEOUT * 10))); do [ -s "$E2E_DIR/child.pid" ] && break; sleep 0.1; done
[ -s "$E2E_DIR/child.pid" ] || e2e_fail "the long command did not start"
kill -TERM "$(cat "$E2E_DIR/pid")"
e2e_wait_exit || e2e_fail "vexo did not end on SIGTERM during a command"
[ "$E2E_EXIT" = 143 ] || e2e_fail "SIGTERM during a command: exit status $E2E_EXIT"
e2e_ended "$(cat "$E2E_DIR/child.pid")" ||
  { kill -KILL "$(cat "$E2E_DIR/child.pid")"; e2e_fail "the command lives on"; }
e2e_expect_restored
e2e_keys -l "clear"; e2e_keys Enter
e2e_wait_gone ":modes" || true

# Ctrl-Z while a command runs stops the whole job: the shell gets the
# terminal, and fg brings both back. vexo is the shell's own job here (a
# stopped job gives the shell no exit status of its own to record).
e2e_keys -l "\"$VEXO\" SIG.DOC"
e2e_keys Enter
e2e_wait_text "Signals test main" || e2e_fail "vexo did not open the document (job run)"
rm -f "$E2E_DIR/sleep.pid"
e2e_keys Enter
for _ in $(seq $((E2E_TIMEOUT * 10))); do [ -s "$E2E_DIR/sleep.pid" ] && break; sleep 0.1; done
[ -s "$E2E_DIR/sleep.pid" ] || e2e_fail "the sleeping command did not start"
e2e_keys C-z
e2e_wait_text "Stopped" || e2e_fail "Ctrl-Z during a command did not stop the job"
e2e_keys -l "fg"; e2e_keys Enter
e2e_wait_text "Signals test main" || e2e_fail "fg did not bring vexo back"
[ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "after fg: not on the alternate screen"
e2e_keys Escape
ended=0
for _ in $(seq 50); do
  [ "$(e2e_pane alternate_on)" = 0 ] && { ended=1; break; }
  sleep 0.1
done
[ "$ended" = 1 ] || e2e_fail "vexo did not end after fg"
e2e_expect_restored
echo "PASS"
