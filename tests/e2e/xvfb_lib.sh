# Helpers for the end-to-end tests of the suite's windows: a private Xvfb of
# the size given, the processes a test starts stopped by their ids (also on
# failure), and the window's place on the screen.
#
#   . "$(dirname "$0")/xvfb_lib.sh"     # skips (77) without the tools
#   start_xvfb 1600x1200                 # $X is its display; xdotool types there
#   SOME_PID=$!; E2E_PIDS+=" SOME_PID"   # stopped at the end, by its id
#   find_window '^name$' "$SOME_PID"    # $WIN is its window
#   geometry                             # "X Y W H" of the window $WIN
set -u

B=${VEXO_BUILD_DIR:?}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwininfo xwd python3; do
  command -v "$tool" > /dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

T=$(mktemp -d "${TMPDIR:-/tmp}/vexo-window.XXXXXX")
# The names of the variables that hold the ids of the processes to stop, the
# X server last.
E2E_PIDS="XVFB_PID"
XVFB_PID=""
alive() { [ -e "/proc/$1" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat" 2> /dev/null; }
ended() { ! alive "$1"; }
cleanup() {
  local name pid
  for name in $E2E_PIDS; do
    pid=${!name:-}
    [ -n "$pid" ] || continue
    kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    # A process that is no child of this script (a daemon) is waited for.
    for _ in $(seq 50); do
      alive "$pid" || break
      sleep 0.1
    done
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

# start_xvfb WIDTHxHEIGHT: a private X server; the pointer is put in its top
# left corner (-noreset: the server keeps it there while no client is
# connected). Nothing else is given a display.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3> "$T/display" 2> "$T/xvfb.log" &
  XVFB_PID=$!
  wait_for test -s "$T/display" || fail "Xvfb did not start"
  X=":$(head -n1 "$T/display")"
  xdotool mousemove 0 0
}
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER VEXO_GRAPHICS VEXO_WINDOW VEXO_NO_MOUSE
xdotool() { DISPLAY=$X command xdotool "$@"; }

# find_window NAME PID: $WIN is the first window whose name matches NAME (a
# regular expression), once it shows within 20 seconds while process PID runs.
find_window() {
  WIN=""
  for _ in $(seq 200); do
    WIN=$(xdotool search --name "$1" 2> /dev/null | head -n1)
    [ -n "$WIN" ] && return 0
    alive "$2" || return 1
    sleep 0.1
  done
  return 1
}

# Where the window $WIN is and how large: "X Y W H".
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
