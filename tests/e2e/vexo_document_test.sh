#!/bin/bash
# vexo with a document on the command line: MAIN in the main window, topic
# windows opened with Enter and with the mouse, their frames, places and
# exact colours, the screen given back whole when they close, scrolling with
# the marker on the bottom frame, a PROGRAM: button that talks to the user on
# the normal screen, and exit code 0 when the main window closes.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

unset NO_COLOR
if e2e_have_terminfo xterm-direct; then
  TERM_INSIDE=xterm-direct
else
  TERM_INSIDE=xterm-256color
  echo "no xterm-direct terminfo (package ncurses-term): exact colours not checked"
fi
e2e_start "$TERM_INSIDE"

# The document. MAIN has no ".TOPIC:" line: it starts on the file's first
# line. Its buttons, as shown: "Plain Topic" at column 4, "Colour window" at
# 18 and "Long" at 34 of row 3, "Run it" at column 4 of row 4. Row 15 is
# full of "#", for the shadow of the Colours window to fall on.
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "Main page of the test document, first line of the file." \
       "  ~Plain Topic~   ~BUTTON:Colours TEXT:Colour window~   ~Long~" \
       "  ~PROGRAM:printf 'Type: '; read x; echo \"got \$x\" > out.txt TEXT:Run it~" \
       "" "" "" "" "" "" "" "" "" "" "  $(e2e_repeat '#' 70)" ".END: MAIN" \
       ".TOPIC: Plain Topic" "Plain topic text." ".END: Plain Topic" \
       ".TOPIC: Colours" ".WINDOW: YELLOW,RED,WHITE,BROWN,YELLOW,BROWN,10,5,40,8" \
       "Yellow text on red." ".END: Colours" \
       ".TOPIC: Long" ".WINDOW: 0,0,0,0,0,0"
  for i in $(seq -w 1 40); do crlf "Line $i"; done
  crlf ".END: Long"
} > "$E2E_DIR/DOC.DOC"

DIRECT=0; [ "$TERM_INSIDE" = xterm-direct ] && DIRECT=1
YELLOW="38;2;255;255;85" WHITE="38;2;255;255;255" LIGHTCYAN="38;2;85;255;255"
LIGHTRED="38;2;255;85;85" DARKGREY="38;2;85;85;85"
ON_RED="48;2;170;0;0" ON_BROWN="48;2;170;85;0" ON_BLUE="48;2;0;0;170"

# expect_colours ROW COL "FG BG" WHAT: one cell's exact colours (direct colour only).
expect_colours() {
  [ "$DIRECT" = 1 ] || return 0
  local got; got=$(e2e_cell_colours "$1" "$2")
  [ "$got" = "$3" ] || e2e_fail "$4 at row $1, column $2: colours '$got', not '$3'"
}
# black_background ROW COL: the cell's background is black (palette black or
# an RGB black).
black_background() {
  [ "$DIRECT" = 1 ] || return 0
  local bg; bg=$(e2e_cell_colours "$1" "$2"); bg=${bg#* }
  [ "$bg" = 40 ] || [ "$bg" = "48;2;0;0;0" ] || [ "$bg" = "48;2;1;1;1" ]
}

# expect_frame TOP LEFT BOTTOM RIGHT TITLE: a double-line frame with these
# corners (screen rows and columns) and " TITLE " in its top line.
expect_frame() {
  local top=$1 left=$2 bottom=$3 right=$4 title=$5 row width=$(($4 - $2 + 1)) r
  row=$(e2e_row "$top")
  [ "${row:left-1:1}" = ╔ ] && [ "${row:right-1:1}" = ╗ ] ||
    e2e_fail "top frame of '$title' not at columns $left-$right of row $top: '$row'"
  [[ "${row:left-1:width}" == ╔═*" $title "*═╗ ]] || e2e_fail "title of '$title': '$row'"
  for r in $((top + 1)) $((bottom - 1)); do
    row=$(e2e_row "$r")
    [ "${row:left-1:1}" = ║ ] && [ "${row:right-1:1}" = ║ ] || e2e_fail "side frame of '$title' on row $r: '$row'"
  done
  row=$(e2e_row "$bottom")
  [ "${row:left-1:1}" = ╚ ] && [ "${row:right-1:1}" = ╝ ] ||
    e2e_fail "bottom frame of '$title' not on row $bottom: '$row'"
}

# The scroll marker of the default window (2,2)-(68,18): columns 64 to 67 of row 18.
expect_marker() {
  local row; row=$(e2e_row 18)
  [ "${row:63:4}" = "$1" ] || e2e_fail "scroll marker '${row:63:4}', not '$1': '$row'"
}
# The default window's first interior row shows this line of Long.
expect_top_line() {
  e2e_wait_text "$1" || e2e_fail "'$1' did not show"
  local row; row=$(e2e_row 3)
  [ "${row:2:7}" = "$1" ] || e2e_fail "first row '${row:2:7}', not '$1'"
}

e2e_run "$VEXO DOC.DOC"
e2e_wait_text "Main page of the test document" || e2e_fail "MAIN did not show"
row=$(e2e_row 1)
[ "${row:0:1}" = ╒ ] && [ "${row:79:1}" = ╕ ] || e2e_fail "main window top frame: '$row'"
[[ "$row" == *'"Vexo" for HyperText Applications'* ]] || e2e_fail "main window header: '$row'"
row=$(e2e_row 2) first="Main page of the test document, first line of the file."
[ "${row:0:$((${#first} + 1))}" = "│$first" ] ||
  e2e_fail "the file's first line is not on the first interior row: '$row'"
row=$(e2e_row 3)
[ "${row:0:38}" = "│  Plain Topic   Colour window   Long " ] || e2e_fail "buttons row: '$row'"
row=$(e2e_row 4)
[ "${row:0:9}" = "│  Run it" ] || e2e_fail "program button row: '$row'"
e2e_screen | grep -qF "~" && e2e_fail "button markup shows"
# The first button is current: the cursor waits on it, in white on brown; the
# others are yellow on black.
e2e_wait_cursor 4,3 || e2e_fail "cursor at $(e2e_cursor), not on the first button"
expect_colours 3 4 "$WHITE $ON_BROWN" "the current button"
expect_colours 3 18 "$YELLOW $(e2e_cell_colours 3 18 | cut -d' ' -f2)" "a button"
black_background 3 18 || e2e_fail "buttons are not on black ($(e2e_cell_colours 3 18))"
expect_colours 2 5 "$YELLOW $ON_BLUE" "main window text"
expect_colours 1 1 "$LIGHTCYAN $ON_BLUE" "main window frame"
expect_colours 1 30 "$LIGHTRED $ON_BLUE" "main window header"

e2e_screen > "$E2E_DIR/main.txt"
main_cells=$(e2e_cells)

# Enter on "Plain Topic": the default window (2,2)-(68,18) in double lines.
e2e_keys Enter
e2e_wait_text "═ Plain Topic ═" || e2e_fail "the topic window did not open"
expect_frame 2 2 18 68 "Plain Topic"
row=$(e2e_row 3); [ "${row:2:17}" = "Plain topic text." ] || e2e_fail "topic text: '$row'"
expect_marker "════"
row=$(e2e_row 2); [ "${row:79:1}" = "│" ] || e2e_fail "the main window's frame went: '$row'"
expect_colours 3 3 "$YELLOW $ON_BLUE" "default topic text"
expect_colours 2 2 "$LIGHTCYAN $ON_BLUE" "default topic frame"
# Esc: the main window exactly as before, colours and all.
e2e_keys Escape
e2e_wait_screen "$E2E_DIR/main.txt" || e2e_fail "the main window did not come back as it was"
[ "$(e2e_cells)" = "$main_cells" ] || e2e_fail "the main window's colours changed"
[ "$(e2e_pane cursor_flag)" = 1 ] && [ "$(e2e_cursor)" = 4,3 ] ||
  e2e_fail "after a topic window closes, the text cursor is not back on the current button (cursor_flag $(e2e_pane cursor_flag), at $(e2e_cursor))"

# Long, 40 lines in the default window of 15 rows, after ".WINDOW: 0,0,..."
# (all defaults). PgDn moves a full page; the marker shows ↑ with text above
# and ↓ with text below.
e2e_keys Right Right Enter
e2e_wait_text "═ Long ═" || e2e_fail "Long did not open"
expect_frame 2 2 18 68 "Long"
expect_top_line "Line 01"
row=$(e2e_row 17); [ "${row:2:7}" = "Line 15" ] || e2e_fail "last row: '$row'"
expect_marker "═══↓"
expect_colours 3 3 "$YELLOW $ON_BLUE" "Long's text"
expect_colours 18 30 "$LIGHTCYAN $ON_BLUE" "Long's frame"
e2e_keys PgDn
expect_top_line "Line 16"
row=$(e2e_row 17); [ "${row:2:7}" = "Line 30" ] || e2e_fail "last row after PgDn: '$row'"
expect_marker "══↑↓"
e2e_keys PgDn
expect_top_line "Line 31"
row=$(e2e_row 12); [ "${row:2:7}" = "Line 40" ] || e2e_fail "row of the last line: '$row'"
row=$(e2e_row 13)
[ "${row:2:65}" = "$(e2e_repeat ' ' 65)" ] || e2e_fail "row after the last line: '$row'"
expect_marker "══↑═"
# PgDn on the last page does nothing: the PgUp after it lands on Line 16.
e2e_keys PgDn PgUp
expect_top_line "Line 16"
e2e_keys Home
expect_top_line "Line 01"
expect_marker "═══↓"
e2e_keys Down
expect_top_line "Line 02"
expect_marker "══↑↓"
e2e_keys Up
expect_top_line "Line 01"
e2e_keys Escape
e2e_wait_screen "$E2E_DIR/main.txt" || e2e_fail "the main window did not come back after Long"

# PROGRAM: the command has the normal screen in cooked mode and reads a line;
# then the viewer's screen comes back exactly.
e2e_keys Right
e2e_wait_cursor 4,4 || e2e_fail "Right did not reach the program button (cursor at $(e2e_cursor))"
e2e_keys Enter
e2e_wait_text "Type:" || e2e_fail "the program's prompt did not show"
[ "$(e2e_pane alternate_on)" = 0 ] || e2e_fail "the program runs on the alternate screen"
[ "$(e2e_pane mouse_any_flag)" = 0 ] || e2e_fail "mouse reporting on while the program runs"
e2e_keys -l "hello world"
e2e_wait_text "Type: hello world" || e2e_fail "the typed line is not echoed"
e2e_keys Enter
e2e_wait_screen "$E2E_DIR/main.txt" || e2e_fail "the viewer's screen did not come back after the program"
[ "$(e2e_pane alternate_on)" = 1 ] || e2e_fail "not back on the alternate screen"
[ "$(cat "$E2E_DIR/out.txt" 2> /dev/null)" = "got hello world" ] ||
  e2e_fail "out.txt holds '$(cat "$E2E_DIR/out.txt" 2> /dev/null)'"

# The mouse. The program has turned on SGR mouse reporting; tmux passes the
# bytes of a click sent to the pane on to it as the terminal's own.
[ "$(e2e_pane mouse_any_flag)" = 1 ] && [ "$(e2e_pane mouse_sgr_flag)" = 1 ] ||
  e2e_fail "the program did not turn on SGR mouse reporting"
e2e_keys Home            # a redisplay: the first button is current again
e2e_wait_cursor 4,3 || e2e_fail "Home did not make the first button current"
# A click away from the current button moves to the next button, not to the
# button clicked.
e2e_click 35 3
e2e_wait_cursor 18,3 || e2e_fail "a click on Long: cursor at $(e2e_cursor), not on Colour window"
e2e_screen | grep -qF "╔" && e2e_fail "a click away from the current button opened a window"
e2e_screen > "$E2E_DIR/clicked.txt"
# A click on the current button follows it: Colours at (10,5)-(51,14).
e2e_click 20 3
e2e_wait_text "═ Colours ═" || e2e_fail "a click on the current button did not open it"
expect_frame 5 10 14 51 "Colours"
row=$(e2e_row 6); [ "${row:10:19}" = "Yellow text on red." ] || e2e_fail "Colours text: '$row'"
expect_colours 6 11 "$YELLOW $ON_RED" "Colours text"
expect_colours 9 30 "$(e2e_cell_colours 9 30 | cut -d' ' -f1) $ON_RED" "Colours interior"
expect_colours 5 10 "$WHITE $ON_BROWN" "Colours frame corner"
expect_colours 10 51 "$WHITE $ON_BROWN" "Colours right frame"
expect_colours 14 30 "$WHITE $ON_BROWN" "Colours bottom frame"
row=$(e2e_row 5); prefix=${row%%Colours*}
expect_colours 5 $((${#prefix} + 1)) "$YELLOW $ON_BROWN" "Colours header"
# The shadow: the row below, two columns to the right, and the two columns
# right of the frame keep their characters, in dark grey on black.
row=$(e2e_row 15); [ "${row:11:42}" = "$(e2e_repeat '#' 42)" ] || e2e_fail "under the shadow: '$row'"
expect_colours 15 30 "$DARKGREY $(e2e_cell_colours 15 30 | cut -d' ' -f2)" "the shadow"
expect_colours 15 60 "$YELLOW $ON_BLUE" "main text right of the shadow"
black_background 15 30 && black_background 8 52 ||
  e2e_fail "the shadow is not on black ($(e2e_cell_colours 15 30))"
# The right button closes the window; clicked where the pointer was, so the
# screen is the same as before, pointer included.
e2e_click 35 3 2
e2e_wait_screen "$E2E_DIR/clicked.txt" || e2e_fail "the right button did not close Colours, or the screen changed"

# Clicks on the marker: ↓ pages down, ↑ pages up.
e2e_click 35 3
e2e_wait_cursor 34,3 || e2e_fail "a click did not move to Long (cursor at $(e2e_cursor))"
e2e_click 35 3
e2e_wait_text "═ Long ═" || e2e_fail "a click on Long did not open it"
expect_top_line "Line 01"
e2e_click 67 18
expect_top_line "Line 16"
e2e_click 66 18
expect_top_line "Line 01"
e2e_keys Escape
e2e_wait_gone "═ Long ═" || e2e_fail "Long did not close"

# Closing the main window ends the program (document from the command line).
e2e_keys Escape
e2e_wait_exit || e2e_fail "vexo did not end when the main window closed"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_expect_restored
echo "PASS"
