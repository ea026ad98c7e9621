#!/bin/bash
# vexo's export to a file in a real terminal: a signal (SIGTERM, SIGHUP,
# SIGINT) in the middle of an export leaves the old file as it was and no
# temporary file behind, and gives the terminal back; an export that is let
# finish replaces the old file whole; one beyond the file size limit fails
# with its box and leaves the old file. A file name typed with an escape
# sequence in it is echoed without it, and nothing of it reaches the terminal.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
# A section large enough that its export takes a while: about 100 MB.
yes $'Some text of the document ~BUTTON:Other TEXT:with a button~ and\ta tab.' |
  head -n 1500000 > "$E2E_DIR/BIG.DOC"
printf '.END: MAIN\r\n.TOPIC: Other\r\nOther text.\r\n.END: Other\r\n' >> "$E2E_DIR/BIG.DOC"
printf 'Small document main\r\n.END: MAIN\r\n' > "$E2E_DIR/SMALL.DOC"

# start_vexo ARGS TEXT [SHELL-COMMANDS run before vexo]
start_vexo() {
  rm -f "$E2E_DIR/pid"
  e2e_run "sh -c 'echo \$\$ > pid; ${3:-:}; exec \"$VEXO\" $1'"
  e2e_wait_text "$2" 60 || e2e_fail "vexo did not open $1"
}

temporaries() {
  compgen -G "$E2E_DIR/.OUT.TXT.vexo-*" || true
}

# Starts the export to OUT.TXT and sends `sig` as soon as the export is seen
# to write: its temporary exists, or OUT.TXT itself changes (it was given an
# old time). Gives 0 when the signal came while the export was being written.
interrupt_export() {
  local sig=$1 deadline
  e2e_keys S-F4
  e2e_wait_text "Enter File Name" || e2e_fail "no file name prompt"
  e2e_keys -l "OUT.TXT"
  e2e_keys Enter
  deadline=$((SECONDS + 10))
  while ! compgen -G "$E2E_DIR/.OUT.TXT.vexo-*" > /dev/null &&
    ! [[ "$E2E_DIR/OUT.TXT" -nt "$E2E_DIR/OLD.TXT" ]]; do
    [ "$SECONDS" -gt "$deadline" ] && return 1
  done
  kill -"$sig" "$(cat "$E2E_DIR/pid")"
  return 0
}

printf 'old contents\r\n' > "$E2E_DIR/OLD.TXT"
for sig in TERM HUP INT; do
  caught=0
  for attempt in 1 2 3; do
    cp "$E2E_DIR/OLD.TXT" "$E2E_DIR/OUT.TXT"
    touch -d '1 hour ago' "$E2E_DIR/OUT.TXT"
    start_vexo BIG.DOC "Some text of the document"
    if interrupt_export "$sig"; then
      caught=1
    else
      # Done before its temporary was seen: end vexo and try again.
      kill -TERM "$(cat "$E2E_DIR/pid")"
    fi
    e2e_wait_exit 60 || e2e_fail "SIG$sig: vexo did not end"
    [ "$caught" = 1 ] && break
  done
  [ "$caught" = 1 ] || e2e_fail "SIG$sig: the export ended before it could be interrupted"
  want=$((128 + $(kill -l "$sig")))
  [ "$E2E_EXIT" = "$want" ] || e2e_fail "SIG$sig: exit status $E2E_EXIT, not $want"
  cmp -s "$E2E_DIR/OLD.TXT" "$E2E_DIR/OUT.TXT" || e2e_fail "SIG$sig: the old file was changed"
  [ -z "$(temporaries)" ] || e2e_fail "SIG$sig: a temporary stays: $(temporaries)"
  e2e_expect_restored
  e2e_keys -l "clear"; e2e_keys Enter
  e2e_wait_gone ":modes" || true
done

# Let finish, the export replaces the old file whole.
cp "$E2E_DIR/OLD.TXT" "$E2E_DIR/OUT.TXT"
start_vexo BIG.DOC "Some text of the document"
e2e_keys S-F4
e2e_wait_text "Enter File Name" || e2e_fail "no file name prompt"
e2e_keys -l "OUT.TXT"
e2e_keys Enter
e2e_wait_gone "Enter File Name" || e2e_fail "the prompt stayed"
# Done when OUT.TXT is no longer the old file and no temporary is left (a
# build with sanitizers takes its time over 100 MB).
for _ in $(seq 600); do
  ! cmp -s "$E2E_DIR/OLD.TXT" "$E2E_DIR/OUT.TXT" && [ -z "$(temporaries)" ] && break
  sleep 0.1
done
[ -z "$(temporaries)" ] || e2e_fail "the export did not finish"
# The title's line, then every line of the section, the last one as the first.
[ "$(wc -l < "$E2E_DIR/OUT.TXT")" = 1500001 ] || e2e_fail "OUT.TXT does not hold every line"
[ "$(sed -n 2p "$E2E_DIR/OUT.TXT")" = "$(tail -n 1 "$E2E_DIR/OUT.TXT")" ] ||
  e2e_fail "OUT.TXT does not end with the section's last line"
case $(sed -n 2p "$E2E_DIR/OUT.TXT") in
  "Some text of the document with a button and"*"a tab."$'\r') ;;
  *) e2e_fail "the lines are not in their export form" ;;
esac
# Ended from outside: closing a window of 1.5 million lines takes long in a
# build with AddressSanitizer.
kill -TERM "$(cat "$E2E_DIR/pid")"
e2e_wait_exit 60 || e2e_fail "vexo did not end on SIGTERM"

# Beyond the file size limit the export fails with its box, vexo goes on, and
# the old file stays as it was.
cp "$E2E_DIR/OLD.TXT" "$E2E_DIR/OUT.TXT"
start_vexo BIG.DOC "Some text of the document" "ulimit -f 64"
e2e_keys S-F4
e2e_wait_text "Enter File Name" || e2e_fail "no file name prompt"
e2e_keys -l "OUT.TXT"
e2e_keys Enter
e2e_wait_text "Export failed: File too large" 60 || e2e_fail "no box for the file size limit"
cmp -s "$E2E_DIR/OLD.TXT" "$E2E_DIR/OUT.TXT" || e2e_fail "the file size limit changed the old file"
[ -z "$(temporaries)" ] || e2e_fail "the file size limit left a temporary: $(temporaries)"
e2e_keys Enter
kill -TERM "$(cat "$E2E_DIR/pid")"
e2e_wait_exit 60 || e2e_fail "vexo did not end after the file size box"
[ "$E2E_EXIT" = 143 ] || e2e_fail "vexo ended with $E2E_EXIT after the file size box, not by SIGTERM"
e2e_expect_restored

# A name typed with an escape sequence in it: the terminal's sequence is read
# as a key, never as part of the name, and the box echoes only what was typed.
start_vexo SMALL.DOC "Small document main"
e2e_keys S-F4
e2e_wait_text "Enter File Name" || e2e_fail "no file name prompt"
e2e_keys -l "no/such/ab"
e2e_keys -H 1b 5b 33 31 6d
e2e_keys -l "cd.txt"
e2e_keys Enter
e2e_wait_text "Export failed: No such file or directory" || e2e_fail "no failure box"
box=$(e2e_screen_colours | grep -F "no/such/abcd.txt") || e2e_fail "the box does not echo the name"
case $box in
  *$'\e[31m'* | *'[31m'*) e2e_fail "the typed sequence reached the terminal" ;;
esac
e2e_keys Enter
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end after the box"
e2e_expect_restored
echo "PASS"
