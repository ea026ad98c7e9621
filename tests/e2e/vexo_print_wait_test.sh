#!/bin/bash
# A print command that hangs: "Printing..." shows while it runs and the reader
# does not freeze; Esc withdraws the job, which ends the command with what it
# started, and the reader goes on. A command that finishes meanwhile prints
# the whole job, keys typed ahead waiting for the reader.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
printf '%s\r\n' "Print wait main" "second line" ".END: MAIN" > "$E2E_DIR/DOC.DOC"

# The command writes its shell's number, starts a sleep of its own and waits.
e2e_run "'$VEXO' --printer '|echo \$\$ > cmd.pid; sleep 60 & echo \$! > sleep.pid; wait; cat > got.prn' DOC.DOC"
e2e_wait_text "Print wait main" || e2e_fail "the document did not open"
e2e_keys S-F5
e2e_wait_text "Printing..." || e2e_fail "no Printing... box while the command runs"
e2e_wait_text "Esc withdraws the job" || e2e_fail "the box does not say how to withdraw"
for f in cmd.pid sleep.pid; do
  for _ in $(seq $((E2E_TIMEOUT * 10))); do [ -s "$E2E_DIR/$f" ] && break; sleep 0.1; done
  [ -s "$E2E_DIR/$f" ] || e2e_fail "the command did not write $f"
done
e2e_keys Escape
e2e_wait_gone "Printing..." || e2e_fail "Esc did not withdraw the job"
for f in cmd.pid sleep.pid; do
  pid=$(cat "$E2E_DIR/$f")
  e2e_ended "$pid" || { kill -KILL "$pid"; e2e_fail "the withdrawn command's $f process lives on"; }
done
[ -e "$E2E_DIR/got.prn" ] && e2e_fail "the withdrawn job was printed"
e2e_screen | grep -qF "Message" && e2e_fail "a withdrawn job shows a message"
# The reader goes on: the status window opens and closes.
e2e_keys F4
e2e_wait_text "Vexo Status" || e2e_fail "the reader does not answer after the withdrawal"
e2e_keys Escape
e2e_wait_gone "Vexo Status" || e2e_fail "the status window stayed"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"

# A command that takes a few seconds, long enough for its box to be seen and
# F4 typed while it shows on a busy machine: the whole job arrives, and F4
# opens the status window afterwards.
rm -f "$E2E_DIR/got.prn"
e2e_run "'$VEXO' --printer '|sleep 4; cat > got.prn' DOC.DOC"
e2e_wait_text "Print wait main" || e2e_fail "the document did not open (second run)"
e2e_keys S-F5
e2e_wait_text "Printing..." || e2e_fail "no Printing... box (second run)"
e2e_keys F4
e2e_wait_text "Vexo Status" || e2e_fail "the key typed while printing was lost"
[ "$(printf '\r\nPrint wait main\r\nsecond line\r\n\f\r\n')" = "$(cat "$E2E_DIR/got.prn")" ] ||
  { od -c "$E2E_DIR/got.prn" | head; e2e_fail "the job did not arrive whole"; }
e2e_keys Escape
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end (second run)"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT (second run)"
echo "PASS"
