# Helpers for the end-to-end tests of vexo --window: a private Xvfb (and
# processes stopped by their ids, also on failure), the reference screens of
# `vexo --render`, and the window's pixels compared with them.
#
#   . "$(dirname "$0")/window_lib.sh"   # skips (77) without the tools; $X is the display
#   window_document                     # WIN.DOC in $T/work
#   render "Right Enter" second         # $T/second.rgb: the screen after those keys
#   start_vexo [OPTIONS...]             # vexo --window OPTIONS $DOC (WIN.DOC); $WIN is its window
#   expect_screen second "what it is"   # waits until the window shows it, or fails
#   vexo_ended "why not"; echo $VEXO_RC # waits for vexo to end
set -u

B=${VEXO_BUILD_DIR:?}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwininfo xwd python3; do
  command -v "$tool" > /dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f /usr/share/consolefonts/default8x16.psf.gz ] || { echo "SKIP: console-data is not installed"; exit 77; }

T=$(mktemp -d "${TMPDIR:-/tmp}/vexo-window.XXXXXX")
XVFB_PID="" WM_PID="" VEXO_PID="" DAEMON_PID=""
alive() { [ -e "/proc/$1" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat" 2> /dev/null; }
ended() { ! alive "$1"; }
cleanup() {
  for pid in $VEXO_PID $DAEMON_PID $WM_PID $XVFB_PID; do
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

window_document() {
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
}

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
# geometry_is "X Y W H" (or "W H"): the window is there, of that size.
geometry_is() {
  local g
  g=$(geometry)
  [ "$g" = "$1" ] || [ "${g#* * }" = "$1" ]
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

# Starts a window manager of its own (openbox) on the display; skips without one.
start_window_manager() {
  command -v openbox > /dev/null 2>&1 || { echo "SKIP: openbox is not installed"; exit 77; }
  DISPLAY=$X openbox --sm-disable > "$T/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for xprop_wm || fail "openbox did not start"
}
xprop_wm() { DISPLAY=$X xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }

# vexo's leak check is left out under the sanitizers: the X11 libraries SDL's
# video loads keep allocations past exit (see snapshot_window_test.sh). A
# subshell waits for vexo and keeps its exit status in vexo.rc.
# vexo's standard input is $VEXO_STDIN (/dev/null unless set).
DOC=WIN.DOC
start_vexo() {
  rm -f "$T/vexo.pid" "$T/vexo.rc"
  (
    cd "$T/work" || exit
    DISPLAY=$X SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      "$B/vexo" --window "$@" --no-animation "$DOC" < "${VEXO_STDIN:-/dev/null}" > "$T/vexo.log" 2>&1 &
    echo $! > "$T/vexo.pid"
    wait $!
    echo $? > "$T/vexo.rc"
  ) 2> /dev/null &
  wait_for test -s "$T/vexo.pid" || fail "vexo did not start"
  VEXO_PID=$(cat "$T/vexo.pid")
  WIN=""
  for _ in $(seq 200); do
    WIN=$(xdotool search --name "^${DOC//./\\.}\$" 2> /dev/null | head -n1)
    [ -n "$WIN" ] && break
    alive "$VEXO_PID" || fail "vexo ended before its window showed"
    sleep 0.1
  done
  [ -n "$WIN" ] || fail "no window titled $DOC"
}

# vexo_ended WHY: waits for vexo to end (or fails with WHY); $VEXO_RC is its
# exit status (128 + the signal that ended it).
vexo_ended() {
  wait_for test -s "$T/vexo.rc" || fail "$1"
  VEXO_RC=$(cat "$T/vexo.rc")
  VEXO_PID=""
}
