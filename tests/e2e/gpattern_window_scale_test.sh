#!/usr/bin/env bash
# gpattern's window on a 1024x768 display under Xvfb: it opens at the
# largest whole scale of 640x480 that fits (scale 1, not cut off), and when
# resized shows the whole pattern at the largest whole scale that fits,
# centred on black. Xvfb and gpattern are stopped by their ids, also on failure.
. "$(dirname "$0")/xvfb_lib.sh"
E2E_PIDS="GP_PID $E2E_PIDS"
GP_PID=""
start_xvfb 1024x768

mkdir "$T/ref"
(cd "$T/ref" && "$B/tests/pattern_reference") || fail "no reference snapshot"
mkfifo "$T/stdin"
exec 4<> "$T/stdin"
(cd "$T" && DISPLAY=$X VEXO_GRAPHICS=window ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$B/gpattern" < "$T/stdin" > "$T/gpattern.log" 2>&1) &
GP_PID=$!
find_window '^gpattern$' "$GP_PID" || fail "no gpattern window"
geometry_is "640 480" || fail "a window of $(geometry) on a 1024x768 display, not 640x480"

# pattern_at SCALE: the window shows the pattern at SCALE, centred, black around.
pattern_at() {
  read -r WX WY WW WH <<< "$(geometry)"
  DISPLAY=$X xwd -root -silent > "$T/root.xwd" || return 1
  python3 "$HERE/window_pixels.py" $((WX + (WW - 640 * $1) / 2)) $((WY + (WH - 480 * $1) / 2)) \
    "$T/root.xwd" "$T/ref/CGAIMAGE.REF" "$1" "$WX" "$WY" "$WW" "$WH" > "$T/last.txt"
}
wait_for pattern_at 1 || fail "the window does not show the pattern at scale 1"
xdotool windowsize "$WIN" 1000 700
wait_for geometry_is "1000 700" || fail "the window was not resized"
wait_for pattern_at 1 || fail "the resized window does not show the pattern centred"

xdotool key 36  # Enter
wait_for ended "$GP_PID" || fail "Enter did not end gpattern"
wait "$GP_PID"
rc=$?
GP_PID=""
[ $rc = 0 ] || fail "gpattern ended with $rc"
echo "PASS"
