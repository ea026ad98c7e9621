# Helpers for the end-to-end tests of vexo --window, on those of xvfb_lib.sh:
# a private 1600x1200 Xvfb, the reference screens of `vexo --render`, and the
# window's pixels compared with them.
#
#   . "$(dirname "$0")/window_lib.sh"   # skips (77) without the tools; $X is the display
#   window_document                     # WIN.DOC in $T/work
#   render "Right Enter" second         # $T/second.rgb: the screen after those keys
#   start_vexo [OPTIONS...]             # vexo --window OPTIONS $DOC (WIN.DOC); $WIN is its window
#   expect_screen second "what it is"   # waits until the window shows it, or fails
#   vexo_ended "why not"; echo $VEXO_RC # waits for vexo to end
. "$(dirname "$0")/xvfb_lib.sh"
[ -f /usr/share/consolefonts/default8x16.psf.gz ] || { echo "SKIP: console-data is not installed"; exit 77; }
E2E_PIDS="VEXO_PID DAEMON_PID WM_PID $E2E_PIDS"
VEXO_PID="" DAEMON_PID="" WM_PID=""
mkdir -m 700 "$T/run"
mkdir "$T/work"
export XDG_RUNTIME_DIR="$T/run"
start_xvfb 1600x1200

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
  find_window "^${DOC//./\\.}\$" "$VEXO_PID" && return
  alive "$VEXO_PID" || fail "vexo ended before its window showed"
  fail "no window titled $DOC"
}

# vexo_ended WHY: waits for vexo to end (or fails with WHY); $VEXO_RC is its
# exit status (128 + the signal that ended it).
vexo_ended() {
  wait_for test -s "$T/vexo.rc" || fail "$1"
  VEXO_RC=$(cat "$T/vexo.rc")
  VEXO_PID=""
}
