#!/usr/bin/env bash
# gpattern's window on a 1024x768 display under Xvfb: it opens at the
# largest whole scale of 640x480 that fits (scale 1, not cut off), and when
# resized shows the whole pattern at the largest whole scale that fits,
# centred on black. Xvfb and gpattern are stopped by their ids, also on failure.
set -u

B=${VEXO_BUILD_DIR:?}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwininfo xwd python3; do
  command -v "$tool" > /dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

T=$(mktemp -d "${TMPDIR:-/tmp}/vexo-gpscale.XXXXXX")
XVFB_PID="" GP_PID=""
cleanup() {
  for pid in $GP_PID $XVFB_PID; do
    kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  done
  rm -rf "$T"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$T"/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}
alive() { [ -e "/proc/$1" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat" 2> /dev/null; }
ended() { ! alive "$1"; }
wait_for() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$T/display" 2> "$T/xvfb.log" &
XVFB_PID=$!
wait_for test -s "$T/display" || fail "Xvfb did not start"
X=":$(head -n1 "$T/display")"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER VEXO_GRAPHICS
xdotool() { DISPLAY=$X command xdotool "$@"; }
geometry() {
  DISPLAY=$X xwininfo -id "$WIN" 2> /dev/null |
    awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
         /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

mkdir "$T/ref"
(cd "$T/ref" && "$B/tests/pattern_reference") || fail "no reference snapshot"
mkfifo "$T/stdin"
exec 4<> "$T/stdin"
(cd "$T" && DISPLAY=$X VEXO_GRAPHICS=window ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$B/gpattern" < "$T/stdin" > "$T/gpattern.log" 2>&1) &
GP_PID=$!
WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --name '^gpattern$' 2> /dev/null | head -n1)
  [ -n "$WIN" ] && break
  sleep 0.1
done
[ -n "$WIN" ] || fail "no gpattern window"
read -r WX WY WW WH <<< "$(geometry)"
[ "$WW x $WH" = "640 x 480" ] || fail "a window of ${WW}x$WH on a 1024x768 display, not 640x480"

size_is() { [ "$(geometry | cut -d' ' -f3-)" = "$1 $2" ]; }
# pattern_at SCALE: the window shows the pattern at SCALE, centred, black around.
pattern_at() {
  read -r WX WY WW WH <<< "$(geometry)"
  DISPLAY=$X xwd -root -silent > "$T/root.xwd" || return 1
  python3 "$HERE/window_pixels.py" $((WX + (WW - 640 * $1) / 2)) $((WY + (WH - 480 * $1) / 2)) \
    "$T/root.xwd" "$T/ref/CGAIMAGE.REF" "$1" "$WX" "$WY" "$WW" "$WH" > "$T/last.log"
}
wait_for pattern_at 1 || fail "the window does not show the pattern at scale 1"
xdotool windowsize "$WIN" 1000 700
wait_for size_is 1000 700 || fail "the window was not resized"
wait_for pattern_at 1 || fail "the resized window does not show the pattern centred"
xdotool key 36  # Enter
wait_for ended "$GP_PID" || fail "Enter did not end gpattern"
wait "$GP_PID"
rc=$?
GP_PID=""
[ $rc = 0 ] || fail "gpattern ended with $rc"
echo "PASS"
