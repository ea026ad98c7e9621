#!/usr/bin/env bash
# vexo --window under Xvfb, keys typed through XTEST with X keycodes: the
# window holds exactly the pixels `vexo --render --png --scale 2` writes after
# the same keys (the text cursor's underline aside) at the start, after Right
# and Enter, after Alt-F1 and after a left click on the current button; a
# resize keeps the picture whole and centred on black; the snapshot hot key
# reaches a running resident (a text screen: the arcade run, no file, and the
# key, which would be Ctrl-C, never reaches vexo); F10 ends vexo with exit
# code 0, and closing the window ends it as a hang-up does, a print job's
# command with it.
# Xvfb, the daemon and vexo are stopped by their ids, also on failure.
. "$(dirname "$0")/window_lib.sh"
window_document

render "" start
render "Right Enter" second
render "Right Enter Alt-F1" menu
render "Right Enter Alt-F1 Esc" back
render "Right Enter Alt-F1 Esc Enter" first

start_vexo --scale 2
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
wait_for geometry_is "1400 900" || fail "the window was not resized"
expect_screen first "the picture at scale 2 centred in 1400x900"
xdotool windowsize "$WIN" 1000 700
wait_for geometry_is "1000 700" || fail "the window was not made smaller"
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
vexo_ended "F10 did not end vexo"
[ "$VEXO_RC" = 0 ] || fail "vexo ended with $VEXO_RC after F10"

# Closing the window is a hang-up: vexo ends by SIGHUP.
start_vexo --scale 2
expect_screen start "the first screen of the second run"
DISPLAY=$X python3 "$HERE/close_window.py" "$WIN" || fail "cannot ask the window to close"
vexo_ended "closing the window did not end vexo"
[ "$VEXO_RC" = $((128 + 1)) ] || fail "vexo ended with $VEXO_RC after its window was closed, not by SIGHUP"

# Closed while a print job's command runs, vexo takes the command's whole
# group with it, as a hang-up of its terminal does.
start_vexo --scale 2 --printer "|echo \$\$ > '$T/job.pid'; exec sleep 300"
expect_screen start "the first screen of the printing run"
xdotool key shift+F5
wait_for test -s "$T/job.pid" || fail "the print command did not start"
JOB_PID=$(cat "$T/job.pid")
E2E_PIDS="JOB_PID $E2E_PIDS"
alive "$JOB_PID" || fail "the print command ended by itself"
DISPLAY=$X python3 "$HERE/close_window.py" "$WIN" || fail "cannot ask the window to close"
vexo_ended "closing the window while printing did not end vexo"
[ "$VEXO_RC" = $((128 + 1)) ] || fail "vexo ended with $VEXO_RC after its window was closed while printing"
wait_for ended "$JOB_PID" || fail "the print command outlived the closed window"
JOB_PID=""

# A PROGRAM: button's command has vexo's own standard input and output. When
# it fails, the window shows its status on a black screen (the text in row 1
# alone) until any key; then the document's screen is back.
cat > "$T/work/PROG.DOC" << 'DOC'
~PROGRAM:read line; echo "the command read: $line"; exit 3 TEXT:Run~ a failing command
.END: MAIN
.TOPIC: Other
.END: Other
DOC
(cd "$T/work" && "$B/vexo" --render PROG.DOC --png "$T/prog.png" --scale 2) || fail "no render"
python3 "$HERE/window_screen.py" raw "$T/prog.png" "$T/prog.rgb" || fail "cannot read prog.png"
echo "typed before" > "$T/stdin.txt"
DOC=PROG.DOC VEXO_STDIN="$T/stdin.txt" start_vexo --scale 2
expect_screen prog "the PROGRAM: document"
xdotool key Return
status_shown() {
  read -r WX WY WW WH <<< "$(geometry)"
  DISPLAY=$X xwd -root -silent > "$T/shot.xwd" || return 1
  python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import window_screen as w
width, height, rows = w.read_xwd(sys.argv[2])
x, y, ww, wh = map(int, sys.argv[3:7])
lit = [r for r in range(wh) if rows[y + r][x * 3:(x + ww) * 3].strip(b"\0")]
# Text on the first row of cells (32 scan lines at scale 2) and nowhere else.
sys.exit(0 if lit and max(lit) < 32 else 1)
' "$HERE" "$T/shot.xwd" "$WX" "$WY" "$WW" "$WH"
}
wait_for status_shown || fail "the failed command's status is not shown alone on a black screen"
grep -q "the command read: typed before" "$T/vexo.log" || fail "the command did not have vexo's streams"
xdotool key space
expect_screen prog "the document again after a key"
xdotool key F10
vexo_ended "F10 did not end vexo after the command"
[ "$VEXO_RC" = 0 ] || fail "vexo ended with $VEXO_RC"

# Without a display the reason is given and the exit code is 64.
(cd "$T/work" && "$B/vexo" --window WIN.DOC > "$T/nodisplay.out" 2>&1)
rc=$?
[ $rc = 64 ] || fail "without a display vexo --window ended with $rc, not 64"
grep -q "^vexo: no display" "$T/nodisplay.out" || fail "no reason given: $(cat "$T/nodisplay.out")"
# SDL's reason can quote the environment: its control characters are shown,
# never sent to the terminal. (No leak check: see start_vexo.)
(cd "$T/work" && DISPLAY=$X SDL_VIDEODRIVER=$'x11\e[2J' \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$B/vexo" --window WIN.DOC > "$T/nodriver.out" 2>&1)
rc=$?
[ $rc = 64 ] || fail "with an unknown video driver vexo --window ended with $rc, not 64"
grep -q $'\e' "$T/nodriver.out" && fail "a raw ESC in the reason: $(od -c "$T/nodriver.out")"
grep -qF '^[[2J' "$T/nodriver.out" || fail "the reason does not show the driver's name: $(cat "$T/nodriver.out")"

"$B/cgasnap" --stop || fail "--stop failed"
wait_for ended "$DAEMON_PID" || fail "the daemon still runs after --stop"
DAEMON_PID=""
echo "PASS"
