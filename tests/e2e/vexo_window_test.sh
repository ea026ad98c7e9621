#!/usr/bin/env bash
# vexo --window under Xvfb, keys typed through XTEST with X keycodes: the
# window holds exactly the pixels `vexo --render --png --scale 2` writes after
# the same keys (the text cursor's underline aside) at the start, after Right
# and Enter, after Alt-F1 and after a left click on the current button; a
# resize keeps the picture whole and centred on black; the snapshot hot key
# reaches a running resident (a text screen: the arcade run, no file, and the
# key, which would be Ctrl-C, never reaches vexo); F10 ends vexo with exit
# code 0, and closing the window ends it as a hang-up does.
# Xvfb, the daemon and vexo are stopped by their ids, also on failure.
set -u

B=${VEXO_BUILD_DIR:?}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwininfo xwd python3; do
  command -v "$tool" > /dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f /usr/share/consolefonts/default8x16.psf.gz ] || { echo "SKIP: console-data is not installed"; exit 77; }

T=$(mktemp -d "${TMPDIR:-/tmp}/vexo-window.XXXXXX")
XVFB_PID="" VEXO_PID="" DAEMON_PID=""
alive() { [ -e "/proc/$1" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat" 2> /dev/null; }
ended() { ! alive "$1"; }
cleanup() {
  for pid in $VEXO_PID $DAEMON_PID $XVFB_PID; do
    kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  done
  for _ in $(seq 50); do
    [ -n "$DAEMON_PID" ] && alive "$DAEMON_PID" || break
    sleep 0.1
  done
  rm -rf "$T"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$T"/*.log "$T"/work/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  [ -f "$T/last.txt" ] && { echo "--- last comparison"; cat "$T/last.txt"; }
  exit 1
}
# wait_for CONDITION...: polls for up to 20 seconds.
wait_for() {
  for _ in $(seq 400); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

mkdir -m 700 "$T/run"
mkdir "$T/work"
export XDG_RUNTIME_DIR="$T/run"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3> "$T/display" 2> "$T/xvfb.log" &
XVFB_PID=$!
wait_for test -s "$T/display" || fail "Xvfb did not start"
X=":$(head -n1 "$T/display")"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER VEXO_WINDOW VEXO_NO_MOUSE
xdotool() { DISPLAY=$X command xdotool "$@"; }
# The pointer starts outside where the window will be (-noreset: the server
# keeps it there while no client is connected).
xdotool mousemove 0 0

cat > "$T/work/WIN.DOC" << 'DOC'
Window test: the main topic
  Buttons: ~First~ and ~Second~
  Box drawing and CP437: ╔═╗ ░▒▓ é ß ±
.END: MAIN
.TOPIC: First
The first topic.
.END: First
.TOPIC: Second
The second topic, with a button to ~First~.
.END: Second
DOC

# The reference screen after KEYS, drawn at scale 2.
render() {
  (cd "$T/work" && "$B/vexo" --render WIN.DOC --keys "$1" --png "$T/$2.png" --scale 2) ||
    fail "--render for '$1' failed"
  python3 "$HERE/window_screen.py" raw "$T/$2.png" "$T/$2.rgb" || fail "cannot read $2.png"
}
# Where the window is and how large.
geometry() {
  DISPLAY=$X xwininfo -id "$WIN" 2> /dev/null |
    awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
         /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
shows() {
  read -r WX WY WW WH <<< "$(geometry)"
  DISPLAY=$X xwd -root -silent > "$T/shot.xwd" || return 1
  python3 "$HERE/window_screen.py" compare "$T/shot.xwd" "$WX" "$WY" "$WW" "$WH" "$T/$1.rgb" 2 \
    > "$T/last.txt"
}
# expect_screen REF WHAT: the window comes to show REF within 30 seconds
# (keys are taken in turn; a busy machine is slow, never wrong).
expect_screen() {
  local until=$((SECONDS + 30))
  while ! shows "$1"; do
    [ $SECONDS -lt $until ] || fail "the window does not show $2"
    sleep 0.1
  done
}

# vexo's leak check is left out under the sanitizers: the X11 libraries SDL's
# video loads keep allocations past exit (see snapshot_window_test.sh).
start_vexo() {
  (cd "$T/work" && DISPLAY=$X SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    exec "$B/vexo" --window --scale 2 --no-animation WIN.DOC > "$T/vexo.log" 2>&1) &
  VEXO_PID=$!
  WIN=""
  for _ in $(seq 200); do
    WIN=$(xdotool search --name '^WIN\.DOC$' 2> /dev/null | head -n1)
    [ -n "$WIN" ] && break
    alive "$VEXO_PID" || fail "vexo ended before its window showed"
    sleep 0.1
  done
  [ -n "$WIN" ] || fail "no window titled WIN.DOC"
}

render "" start
render "Right Enter" second
render "Right Enter Alt-F1" menu
render "Right Enter Alt-F1 Esc" back
render "Right Enter Alt-F1 Esc Enter" first

start_vexo
read -r _ _ WW WH <<< "$(geometry)"
[ "$WW x $WH" = "1280 x 800" ] || fail "a window of ${WW}x$WH at --scale 2, not 1280x800"
expect_screen start "the first screen"
xdotool key Right Return
expect_screen second "the Second topic after Right and Enter"
xdotool keydown 64 key 67 keyup 64  # Left Alt + F1
expect_screen menu "the menu after Alt-F1"
xdotool key Escape
expect_screen back "the Second topic again after Esc"

# A left click on the current button (the window's only one, yellow on
# black) follows it; then the pointer leaves the window, and the PC pointer
# with it.
CELL=$(python3 "$HERE/window_screen.py" cell "$T/back.png" 2 0E) || fail "$CELL"
read -r COL ROW <<< "$CELL"
read -r WX WY _ _ <<< "$(geometry)"
xdotool mousemove $((WX + (COL - 1) * 16 + 4)) $((WY + (ROW - 1) * 32 + 16))
sleep 0.2
xdotool click 1
sleep 0.2
xdotool mousemove 0 0
expect_screen first "the First topic after a click on its button"

# Resized, the picture stays whole, at the largest whole scale that fits,
# centred on black.
xdotool windowsize "$WIN" 1400 900
wait_for test "$(geometry | cut -d' ' -f3-)" = "1400 900" || fail "the window was not resized"
expect_screen first "the picture at scale 2 centred in 1400x900"
xdotool windowsize "$WIN" 1000 700
wait_for test "$(geometry | cut -d' ' -f3-)" = "1000 700" || fail "the window was not made smaller"
expect_screen first "the picture at scale 1 centred in 1000x700"

# The hot key over the window goes to the resident: over a text screen the
# daemon plays its arcade run (its samples land in audio.raw) and writes
# nothing. Had it reached vexo, it would be Ctrl-C and end it.
(cd "$T/work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$T/audio.raw" "$B/cgasnap" \
  > "$T/install.log" 2> "$T/daemon.log") || fail "cgasnap did not go resident"
DAEMON_PID=$(head -n1 "$T/run/vexo-CGAPel.lock")
alive "$DAEMON_PID" || fail "no daemon"
sounded() { [ -s "$T/audio.raw" ] && tr -d '\0' < "$T/audio.raw" | head -c 1 | grep -q .; }
xdotool keydown 37 keydown 62 key 54 keyup 62 keyup 37
wait_for sounded || fail "the hot key did not reach the resident"
sleep 0.5
alive "$VEXO_PID" || fail "the hot key reached vexo (and ended it)"
ls "$T/work"/CGAIMAGE.* > /dev/null 2>&1 && fail "a text screen was saved"
expect_screen first "the same screen after the hot key"

xdotool key F10
wait_for ended "$VEXO_PID" || fail "F10 did not end vexo"
wait "$VEXO_PID" 2> /dev/null
rc=$?
VEXO_PID=""
[ $rc = 0 ] || fail "vexo ended with $rc after F10"

# Closing the window is a hang-up: vexo ends by SIGHUP.
start_vexo
expect_screen start "the first screen of the second run"
DISPLAY=$X python3 "$HERE/close_window.py" "$WIN" || fail "cannot ask the window to close"
wait_for ended "$VEXO_PID" || fail "closing the window did not end vexo"
wait "$VEXO_PID" 2> /dev/null
rc=$?
VEXO_PID=""
[ $rc = $((128 + 1)) ] || fail "vexo ended with $rc after its window was closed, not by SIGHUP"

# Without a display the reason is given and the exit code is 64.
(cd "$T/work" && "$B/vexo" --window WIN.DOC > "$T/nodisplay.out" 2>&1)
rc=$?
[ $rc = 64 ] || fail "without a display vexo --window ended with $rc, not 64"
grep -q "^vexo: no display" "$T/nodisplay.out" || fail "no reason given: $(cat "$T/nodisplay.out")"

"$B/cgasnap" --stop || fail "--stop failed"
wait_for ended "$DAEMON_PID" || fail "the daemon still runs after --stop"
DAEMON_PID=""
echo "PASS"
