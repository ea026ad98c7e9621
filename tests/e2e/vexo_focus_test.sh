#!/bin/bash
# What vexo in a real terminal tells the residents: a focus note when it
# starts, when the terminal reports the focus back (CSI I, with focus
# reporting on while vexo has the terminal and off around a child program
# and at the end), and when a child program has ended; while keys come, at
# most one a second. A stand-in resident counts the connections.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
command -v python3 > /dev/null 2>&1 || e2e_skip "python3 is not installed"

RESIDENT_PID=""
focus_cleanup() {
  [ -n "$RESIDENT_PID" ] && kill "$RESIDENT_PID" 2> /dev/null
  e2e_cleanup
}
trap focus_cleanup EXIT

e2e_start xterm-256color
mkdir -m 700 "$E2E_DIR/run"
NOTES="$E2E_DIR/notes.log"
: > "$NOTES"
python3 "$(dirname "$0")/counting_resident.py" "$E2E_DIR/run/vexo-CGAPel.sock" "$NOTES" &
RESIDENT_PID=$!
for _ in $(seq 100); do [ -S "$E2E_DIR/run/vexo-CGAPel.sock" ] && break; sleep 0.05; done
[ -S "$E2E_DIR/run/vexo-CGAPel.sock" ] || e2e_fail "the counting resident did not start"

notes() { wc -l < "$NOTES"; }
# wait_notes N: until N connections have been counted.
wait_notes() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do [ "$(notes)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}

# The PROGRAM: button notes how many connections there were while it ran.
printf '%s\r\n' "Focus test." "  ~PROGRAM:wc -l < notes.log > during.txt TEXT:Count~" \
  ".END: MAIN" ".TOPIC: Other" "Another topic." ".END: Other" > "$E2E_DIR/F.DOC"
# script(1) keeps every byte vexo sends to the terminal.
e2e_run "XDG_RUNTIME_DIR=$E2E_DIR/run script -qfec '$VEXO --no-animation F.DOC' typescript"
e2e_wait_text "Focus test." || e2e_fail "vexo did not start"
wait_notes 1 || e2e_fail "no focus note when vexo started"

# 100 keys, then the status window to show that all were read.
start=$(date +%s%N)
keys=()
for _ in $(seq 50); do keys+=(Down Up); done
e2e_keys "${keys[@]}" F4
e2e_wait_text "Vexo Status" || e2e_fail "the status window did not open after 100 keys"
elapsed=$((($(date +%s%N) - start) / 1000000000))
typed=$(notes)
echo "100 keys: $typed connects to the resident in all (vexo's start included), in ${elapsed}s"
# One at the start, and at most one for each second the keys took.
[ "$typed" -le $((2 + elapsed)) ] || e2e_fail "$typed connects for 100 keys in ${elapsed}s"
e2e_keys Escape
e2e_wait_gone "Vexo Status" || e2e_fail "the status window did not close"

# The terminal reports the focus back: a note at once.
before=$(notes)
e2e_keys -H 1b 5b 49
wait_notes $((before + 1)) || e2e_fail "no focus note for CSI I"

# A child program: the note after it comes once it has ended.
e2e_keys Enter
for _ in $(seq 100); do [ -s "$E2E_DIR/during.txt" ] && break; sleep 0.1; done
during=$(tr -d ' ' < "$E2E_DIR/during.txt" 2> /dev/null)
[ -n "$during" ] || e2e_fail "the PROGRAM: button did not run"
wait_notes $((during + 1)) || e2e_fail "no focus note after the child program ($during before)"
grep -qv '^2$' "$NOTES" && e2e_fail "a request other than a focus note: $(sort "$NOTES" | uniq -c)"

e2e_keys Escape
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "vexo ended with $E2E_EXIT"
e2e_expect_restored
# Focus reporting: on at the start, off for the child, on again after it,
# off at the end.
modes=$(grep -ao $'\e\\[?1004[hl]' "$E2E_DIR/typescript" | tr -d '\033[?' | tr '\n' ' ')
[ "$modes" = "1004h 1004l 1004h 1004l " ] || e2e_fail "focus reporting modes in order: '$modes'"
echo "PASS"
