#!/usr/bin/env bash
# The whole snapshot chain under Xvfb: cgasnap goes resident, gpattern shows
# its pattern in a window, the hot key Ctrl + Right Shift + C is typed into
# that window (X keycodes: xdotool's names for right-hand modifiers are not
# reliable), and the CGAIMAGE.001 that appears in gpattern's directory must
# equal the snapshot of the pattern, as must the window's own pixels. Ctrl +
# Left Shift + C must not capture. Enter in the window ends gpattern, and so
# does closing the window.
# Xvfb, the daemon and gpattern are stopped by their ids, also on failure.
. "$(dirname "$0")/xvfb_lib.sh"
E2E_PIDS="GP_PID DAEMON_PID $E2E_PIDS"
GP_PID="" DAEMON_PID=""
size_is() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$2" ]; }

mkdir -m 700 "$T/run"
mkdir "$T/work"
export XDG_RUNTIME_DIR="$T/run"
# Only gpattern and xdotool are given the display: cgasnap needs none.
start_xvfb 1600x1200

mkdir "$T/ref"
(cd "$T/ref" && "$B/tests/pattern_reference") || fail "no reference snapshot"

"$B/cgasnap" > "$T/install.out" 2> "$T/daemon.log"
rc=$?
[ $rc = 0 ] || fail "cgasnap ended with $rc"
DAEMON_PID=$(head -n1 "$T/run/vexo-CGAPel.lock")
alive "$DAEMON_PID" || fail "no daemon"
grep -qx "Program loaded. Press Ctrl-RightShift-C to activate." "$T/install.out" || fail "no loaded line"

"$B/cgasnap" > "$T/second.out" 2>&1
rc=$?
[ $rc = 1 ] || fail "a second copy ended with $rc"
[ "$(tail -n1 "$T/second.out")" = "Program already loaded. Aborting..." ] || fail "second copy: $(cat "$T/second.out")"

# gpattern's standard input stays open (a FIFO held here), so only the
# window can end it.
mkfifo "$T/stdin"
exec 4<> "$T/stdin"
# Under the sanitizers, gpattern's leak check is left out here: the X11 and
# D-Bus libraries SDL's video loads keep allocations past exit, in libraries
# already unloaded by then, so they cannot be told from ours. The drawing
# code is leak-checked in process by the pattern tests.
(cd "$T/work" && DISPLAY=$X ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$B/gpattern" < "$T/stdin" > "$T/gpattern.log" 2>&1) &
GP_PID=$!
find_window '^gpattern$' "$GP_PID" || fail "no gpattern window"
sleep 0.3
# 640x200 drawn at 4:3, twice the pixels across.
read -r WIN_X WIN_Y WIN_W WIN_H <<< "$(geometry)"
[ "${WIN_W}x$WIN_H" = 1280x960 ] || fail "window of ${WIN_W}x$WIN_H, not 1280x960"

# Ctrl + Left Shift + C is not the hot key.
xdotool keydown 37 keydown 50 key 54 keyup 50 keyup 37
sleep 1.5
[ -e "$T/work/CGAIMAGE.001" ] && fail "Ctrl + Left Shift + C captured"

xdotool keydown 37 keydown 62 key 54 keyup 62 keyup 37
wait_for size_is "$T/work/CGAIMAGE.001" 16023 || fail "no CGAIMAGE.001 of 16023 bytes"
sleep 0.2
cmp "$T/work/CGAIMAGE.001" "$T/ref/CGAIMAGE.REF" || fail "CGAIMAGE.001 is not the pattern"

xdotool keydown 37 keydown 62 key 54 keyup 62 keyup 37
wait_for size_is "$T/work/CGAIMAGE.002" 16023 || fail "no CGAIMAGE.002"

# What the window shows, pixel by pixel, is the pattern captured.
DISPLAY=$X xwd -root -silent > "$T/root.xwd" || fail "no screenshot"
python3 "$(dirname "$0")/window_pixels.py" "$WIN_X" "$WIN_Y" "$T/root.xwd" "$T/ref/CGAIMAGE.REF" ||
  fail "the window does not show the pattern exactly"

"$B/cgasnap" --png "$T/work/CGAIMAGE.001" "$T/work/shot.png" || fail "--png failed"
[ "$(head -c 8 "$T/work/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"

kill -0 "$GP_PID" 2> /dev/null || fail "gpattern ended before Enter"
xdotool key 36
wait_for ended "$GP_PID" || fail "Enter in the window did not end gpattern"
wait "$GP_PID"
rc=$?
GP_PID=""
[ $rc = 0 ] || fail "gpattern ended with $rc"

# Closing the window works like Enter.
(cd "$T/work" && DISPLAY=$X ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$B/gpattern" < "$T/stdin" >> "$T/gpattern.log" 2>&1) &
GP_PID=$!
find_window '^gpattern$' "$GP_PID" || fail "no second gpattern window"
sleep 0.3
DISPLAY=$X python3 "$(dirname "$0")/close_window.py" "$WIN" || fail "cannot ask the window to close"
wait_for ended "$GP_PID" || fail "closing the window did not end gpattern"
wait "$GP_PID"
rc=$?
GP_PID=""
[ $rc = 0 ] || fail "gpattern ended with $rc after its window was closed"

"$B/cgasnap" --stop || fail "--stop failed"
wait_for ended "$DAEMON_PID" || fail "the daemon still runs after --stop"
[ -e "$T/run/vexo-CGAPel.sock" ] && fail "the socket is left behind"
DAEMON_PID=""
echo "PASS"
