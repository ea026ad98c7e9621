#!/bin/bash
# A PROGRAM: command runs in a process group of its own that has the
# terminal: it reads what the user types, Ctrl-C ends it and not the reader,
# and when vexo is ended by a signal, everything the command started ends
# with it, not only its shell.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
cat > "$E2E_DIR/KIDS.DOC" <<'DOC'
Child group main
~PROGRAM:echo $$ > read.pid; read line; echo "$line" > got.txt TEXT:Read~
~PROGRAM:echo $$ > sh.pid; sleep 60 TEXT:Interrupt~
~PROGRAM:(sleep 60; echo late > late.txt) & echo $! > sub.pid; sleep 61 TEXT:Nest~
.END: MAIN
.TOPIC: Other
.END: Other
DOC

# ended PIDFILE: true once the process named in PIDFILE has ended; one that
# lives on is killed. wait_file FILE: until FILE has been written.
ended() {
  local pid
  pid=$(cat "$E2E_DIR/$1")
  e2e_ended "$pid" && return 0
  kill -KILL "$pid" 2> /dev/null
  return 1
}
wait_file() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do [ -s "$E2E_DIR/$1" ] && return 0; sleep 0.1; done
  return 1
}

e2e_run "sh -c 'echo \$\$ > pid; exec \"$VEXO\" KIDS.DOC'"
e2e_wait_text "Child group main" || e2e_fail "vexo did not open the document"

# The command reads the terminal.
e2e_keys Enter
wait_file read.pid || e2e_fail "the reading command did not start"
e2e_keys -l "typed for the command"
e2e_keys Enter
wait_file got.txt || e2e_fail "the command could not read the terminal"
[ "$(cat "$E2E_DIR/got.txt")" = "typed for the command" ] ||
  e2e_fail "the command read '$(cat "$E2E_DIR/got.txt")'"
e2e_wait_text "Child group main" || e2e_fail "the screen did not come back after the command"

# Ctrl-C ends the command, and vexo goes on.
e2e_keys Right
e2e_keys Enter
wait_file sh.pid || e2e_fail "the interrupted command did not start"
e2e_keys C-c
ended sh.pid || e2e_fail "Ctrl-C did not end the command"
e2e_wait_text "Press Enter to return" || e2e_fail "no status after the interrupted command"
e2e_keys Enter
e2e_wait_text "Child group main" || e2e_fail "vexo did not go on after Ctrl-C in the command"

# SIGTERM ends the command's own children too.
e2e_keys Right
e2e_keys Enter
wait_file sub.pid || e2e_fail "the nesting command did not start"
kill -TERM "$(cat "$E2E_DIR/pid")"
e2e_wait_exit || e2e_fail "vexo did not end on SIGTERM"
[ "$E2E_EXIT" = 143 ] || e2e_fail "SIGTERM: exit status $E2E_EXIT"
ended sub.pid || e2e_fail "the command's own child lives on after vexo was ended"
sleep 0.2
[ -e "$E2E_DIR/late.txt" ] && e2e_fail "the command's child went on to the end"
e2e_expect_restored
echo "PASS"
