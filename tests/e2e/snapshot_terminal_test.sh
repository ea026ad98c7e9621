#!/usr/bin/env bash
# cgasnap, vexo and gpattern in a real 80x25 terminal: the resident's
# messages, the hot key reaching the daemon from vexo's keyboard path (kitty
# protocol bytes), gpattern's PNG fallback without a display, and `cgasnap
# --snap` capturing the suite program that last had the keyboard: nothing for
# vexo's text screen (said, with exit code 1), gpattern's pattern. The
# daemon is stopped by its id, also on failure.
. "$(dirname "$0")/lib.sh"

B=$VEXO_BUILD_DIR
DAEMON_PID=""
snap_cleanup() {
  [ -n "$DAEMON_PID" ] && kill "$DAEMON_PID" 2> /dev/null
  e2e_cleanup
}
trap snap_cleanup EXIT

e2e_start xterm-256color
mkdir -m 700 "$E2E_DIR/run"
ENV="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u VEXO_GRAPHICS XDG_RUNTIME_DIR=$E2E_DIR/run"
snap() { env XDG_RUNTIME_DIR="$E2E_DIR/run" "$B/cgasnap" "$@"; }

# The daemon's speaker writes its samples to audio.raw (SDL's disk driver).
e2e_run "clear; $ENV SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$E2E_DIR/audio.raw $B/cgasnap 2> daemon.log"
e2e_wait_text "Program loaded. Press Ctrl-RightShift-C to activate." || e2e_fail "cgasnap did not load"
e2e_wait_exit || e2e_fail "cgasnap did not return to the shell"
[ "$E2E_EXIT" = 0 ] || e2e_fail "cgasnap ended with $E2E_EXIT"
DAEMON_PID=$(head -n1 "$E2E_DIR/run/vexo-CGAPel.lock")
[ "$(e2e_row 1)" = "CGA Pelkor Graphics SnapShot Utility Program V1.00" ] || e2e_fail "banner: $(e2e_row 1)"
[ "$(e2e_row 2)" = "Only use for CGA Graphics." ] || e2e_fail "second line: $(e2e_row 2)"
[ -z "$(e2e_row 3)" ] || e2e_fail "no empty line after the banner"

# vexo's text screen, in a terminal that reports the modifier keys by the
# kitty keyboard protocol (the bytes such a terminal sends; tmux itself cannot
# tell Right Shift): Ctrl + Right Shift + C reaches the daemon, which plays
# the arcade run for a text screen, and writes no file.
cp "$VEXO_SOURCE_DIR/examples/GUIDE.DOC" "$E2E_DIR/"
e2e_run "$ENV $B/vexo GUIDE.DOC"
e2e_wait_text "═" || e2e_fail "vexo did not start"
[ -e "$E2E_DIR/audio.raw" ] && e2e_fail "the daemon sounded before the hot key"
kitty() { e2e_keys -H $(printf '%s' "$1" | od -An -tx1); }
kitty $'\e[57442;5u'; kitty $'\e[57447;6u'; kitty $'\e[99;6u'
kitty $'\e[57447;5:3u'; kitty $'\e[57442;1:3u'
sounded() { [ -s "$E2E_DIR/audio.raw" ] && tr -d '\0' < "$E2E_DIR/audio.raw" | head -c 1 | grep -q .; }
for _ in $(seq 100); do sounded && break; sleep 0.1; done
sounded || e2e_fail "the hot key in the terminal did not reach the daemon"
[ -e "$E2E_DIR/CGAIMAGE.001" ] && e2e_fail "a text screen was captured"
# vexo has the keyboard: --snap of it writes nothing either, says why, and
# ends with 1.
snap --snap 2> "$E2E_DIR/snap.err" && e2e_fail "--snap over vexo's text screen ended with 0"
grep -qx "cgasnap: the program in front shows text, not CGA graphics: nothing was saved" \
  "$E2E_DIR/snap.err" || e2e_fail "--snap over vexo said: $(cat "$E2E_DIR/snap.err")"
[ -e "$E2E_DIR/CGAIMAGE.001" ] && e2e_fail "--snap captured a text screen"
e2e_keys Escape
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "vexo ended with $E2E_EXIT"
e2e_expect_restored

e2e_run "clear; $ENV $B/cgasnap"
e2e_wait_text "Program already loaded. Aborting..." || e2e_fail "a second copy was not refused"
e2e_wait_exit
[ "$E2E_EXIT" = 1 ] || e2e_fail "a second copy ended with $E2E_EXIT"

# No display and a terminal without sixel: the screen goes to gpattern.png.
e2e_run "clear; $ENV $B/gpattern"
e2e_wait_text "The graphics screen is in gpattern.png" || e2e_fail "no PNG fallback"
[ "$(head -c 8 "$E2E_DIR/gpattern.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || e2e_fail "not a PNG"
snap --snap || e2e_fail "--snap over gpattern failed"
[ "$(stat -c %s "$E2E_DIR/CGAIMAGE.001")" = 16023 ] || e2e_fail "no CGAIMAGE.001 of 16023 bytes"
mkdir "$E2E_DIR/ref"
(cd "$E2E_DIR/ref" && "$B/tests/pattern_reference") || e2e_fail "no reference"
cmp "$E2E_DIR/CGAIMAGE.001" "$E2E_DIR/ref/CGAIMAGE.REF" || e2e_fail "CGAIMAGE.001 is not the pattern"
e2e_keys Enter
e2e_wait_exit || e2e_fail "Enter did not end gpattern"
[ "$E2E_EXIT" = 0 ] || e2e_fail "gpattern ended with $E2E_EXIT"
# gpattern has ended: nothing more to capture.
snap --snap 2> "$E2E_DIR/snap.err" && e2e_fail "--snap after gpattern ended with 0"
grep -qx "cgasnap: no program of the suite has the keyboard" "$E2E_DIR/snap.err" ||
  e2e_fail "--snap after gpattern said: $(cat "$E2E_DIR/snap.err")"
[ -e "$E2E_DIR/CGAIMAGE.002" ] && e2e_fail "--snap captured gpattern's screen after it ended"

snap --stop || e2e_fail "--stop failed"
[ -e "$E2E_DIR/run/vexo-CGAPel.sock" ] && e2e_fail "the socket is left behind"
DAEMON_PID=""
echo "PASS"
