#!/usr/bin/env bash
# vexo --window under a window manager (openbox, on a private Xvfb): the
# window opens at the largest whole scale that fits the display, Alt+Enter
# makes it fill the screen with the picture at the largest whole scale that
# fits, centred on black, and Alt+Enter again gives the window back; the key
# never reaches the program (Alt-Enter would be a key of its own on the PC).
. "$(dirname "$0")/window_lib.sh"
# Full screen, the pointer is over the window wherever it is: without a
# mouse, no PC pointer is drawn.
export VEXO_NO_MOUSE=1
start_window_manager
window_document
render "" start
render "Enter" first

start_vexo
expect_screen start "the first screen"
read -r _ _ WW WH <<< "$(geometry)"
[ "$WW x $WH" = "1280 x 800" ] || fail "a window of ${WW}x$WH on a 1600x1200 display, not 1280x800"

xdotool keydown 64 key 36 keyup 64  # Left Alt + Enter
wait_for geometry_is "0 0 1600 1200" || fail "Alt+Enter did not fill the screen: $(geometry)"
expect_screen start "the picture centred on the full screen"
xdotool keydown 64 key 36 keyup 64
wait_for geometry_is "1280 800" || fail "Alt+Enter did not give the window back"
expect_screen start "the first screen in the window again"

# Enter itself still follows the button.
xdotool key Return
expect_screen first "the First topic after Enter"
xdotool key F10
vexo_ended "F10 did not end vexo"
[ "$VEXO_RC" = 0 ] || fail "vexo ended with $VEXO_RC after F10"
echo "PASS"
