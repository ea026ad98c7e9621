#!/bin/bash
# vexo without a document: the opening screen over the shade pattern, the
# document list of Topics.Doc, choosing with the keys and by first letter,
# a missing document's two boxes, the ways out with their exit codes, and the
# plain-line endings (too many entries, too little memory).
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
VERSION=$("$VEXO" --version) VERSION=${VERSION#vexo }  # the one the screens show

e2e_start xterm-256color

# Fixtures: CR LF lines, as documents written on the PC have them.
crlf() { printf '%s\r\n' "$@"; }
cd "$E2E_DIR" || exit 1
crlf "Alpha Manual/ALPHA.DOC" "Beta Notes/BETA.DOC" "Deep/sub/DEEP.DOC" \
     "PLAIN.DOC" "Missing Book/NOPE.DOC" > Topics.Doc
crlf ".TOPIC: MAIN" "Alpha main page, first line." ".END: MAIN" > ALPHA.DOC
crlf ".TOPIC: MAIN" "Beta main page, first line." "Second line of Beta." \
     ".END: MAIN" ".TOPIC: Hidden" "Not in MAIN." ".END: Hidden" > BETA.DOC
mkdir sub
crlf ".TOPIC: MAIN" "Deep main page, in a folder." ".END: MAIN" > sub/DEEP.DOC
crlf "Plain main page." > PLAIN.DOC

SHADE80=$(e2e_repeat ░ 80)
TITLE='"Vexo" for HyperText Applications'

# The opening screen: the shade pattern, the banner window and the list.
# $1 is the frame's top-left corner (the start-up set first, double lines
# once a document has shown its "Please Wait..." box).
expect_opening_screen() {
  local corner=$1 row
  e2e_wait_text "Select a Topic" || e2e_fail "no document list"
  e2e_wait_text "Missing Book" || e2e_fail "the list is not filled"
  [ "$(e2e_row 1)" = "$SHADE80" ] || e2e_fail "row 1 is not the shade pattern: '$(e2e_row 1)'"
  [ "$(e2e_row 25)" = "$SHADE80" ] || e2e_fail "row 25 is not the shade pattern: '$(e2e_row 25)'"
  [ "$(e2e_row 9)" = "$SHADE80" ] || e2e_fail "row 9 is not the shade pattern: '$(e2e_row 9)'"
  row=$(e2e_row 2)
  [ "${row:0:10}" = "$(e2e_repeat ░ 10)" ] || e2e_fail "left of the banner: '$row'"
  [ "${row:10:1}" = "$corner" ] || e2e_fail "banner corner '${row:10:1}', not '$corner': '$row'"
  [[ "${row:10:61}" == *" Vexo "* ]] || e2e_fail "banner header: '$row'"
  # Centred texts: a text of n characters starts at column 41 - n div 2.
  row=$(e2e_row 3)
  [ "${row:24:33}" = '"VEXO" for HyperText Applications' ] || e2e_fail "banner row 3: '$row'"
  row=$(e2e_row 4)
  [ "${row:24:33}" = "Brenkal Software -*- Version $VERSION" ] || e2e_fail "banner row 4: '$row'"
  row=$(e2e_row 6)
  [ "${row:13:55}" = "Use cursor keys and ENTER to select documentation file." ] ||
    e2e_fail "banner row 6: '$row'"
  # The list window (10,11)-(72,22): entries show the text before the first "/".
  row=$(e2e_row 11)
  [ "${row:9:1}" = "$corner" ] || e2e_fail "list corner '${row:9:1}': '$row'"
  [[ "$row" == *"Select a Topic"* ]] || e2e_fail "list header: '$row'"
  local want=("Alpha Manual" "Beta Notes" "Deep" "PLAIN.DOC" "Missing Book") i
  for i in 0 1 2 3 4; do
    row=$(e2e_row $((12 + i)))
    [ "$(sed 's/ *[│║]░*$//' <<< "${row:10}")" = "${want[$i]}" ] ||
      e2e_fail "list entry $((i + 1)): '$row', not '${want[$i]}'"
  done
  e2e_screen | grep -qF "/" && e2e_fail "a file name part shows in the list"
  return 0
}

# Wait for a document's main window: the program's title in the top frame and
# the given text on interior row 1.
expect_main() {
  local text=$1 row
  e2e_wait_text "$text" || e2e_fail "the main page '$text' did not show"
  row=$(e2e_row 1)
  [[ "$row" == *"$TITLE"* ]] || e2e_fail "main window header: '$row'"
  row=$(e2e_row 2)
  [ "${row:1:${#text}}" = "$text" ] || e2e_fail "MAIN does not start on the first row: '$row'"
  e2e_screen | grep -qF "Select a Topic" && e2e_fail "the list is still on the screen"
  return 0
}

e2e_run "$VEXO"
expect_opening_screen ╒

# Down and Enter: the second entry's document, MAIN only.
e2e_keys Down Enter
expect_main "Beta main page, first line."
e2e_row 3 | grep -qF "Second line of Beta." || e2e_fail "MAIN's second line: '$(e2e_row 3)'"
e2e_screen | grep -qF "Not in MAIN." && e2e_fail "text past MAIN's end shows"

# Esc closes the main window: the opening screen again, now in double lines.
e2e_keys Escape
expect_opening_screen ╔

# A first letter chooses at once; "Deep/sub/DEEP.DOC" opens sub/DEEP.DOC.
e2e_keys d
expect_main "Deep main page, in a folder."
e2e_keys Escape
expect_opening_screen ╔
# The same in capitals; a line without "/" is its own file name.
e2e_keys P
expect_main "Plain main page."
e2e_keys Escape
expect_opening_screen ╔

# A missing document: the reason box, then the problem box, each waiting for
# a key, then the opening screen. Lines are centred at column 34 - n div 2.
e2e_keys m
e2e_wait_text "File was not Found." || e2e_fail "no reason box for a missing document"
[[ "$(e2e_row 2)" == *" -*- Message -*- "* ]] || e2e_fail "message header: '$(e2e_row 2)'"
row=$(e2e_row 4); [ "${row:29:8}" = "NOPE.DOC" ] || e2e_fail "reason box line 1: '$row'"
row=$(e2e_row 6); [ "${row:24:19}" = "File was not Found." ] || e2e_fail "reason box line 2: '$row'"
row=$(e2e_row 9); [ "${row:21:25}" = "Press any key to continue" ] || e2e_fail "reason box wait: '$row'"
e2e_screen | grep -qF "Problem:" && e2e_fail "the problem box came before the key"
e2e_keys Space
e2e_wait_text 'Problem: Unable to open "NOPE.DOC".' || e2e_fail "no problem box after the key"
e2e_screen | grep -qF "File was not Found." && e2e_fail "the reason box is still shown"
row=$(e2e_row 4); [ "${row:16:35}" = 'Problem: Unable to open "NOPE.DOC".' ] || e2e_fail "problem line 1: '$row'"
row=$(e2e_row 6); [ "${row:19:28}" = "Solution: Correct file name." ] || e2e_fail "problem line 2: '$row'"
e2e_screen | grep -qF "Press any key to continue" || e2e_fail "the problem box does not wait"
e2e_keys Space
expect_opening_screen ╔

# Esc in the list ends the program with 0 and the terminal given back.
e2e_keys Escape
e2e_wait_exit || e2e_fail "vexo did not end on Esc in the list"
[ "$E2E_EXIT" = 0 ] || e2e_fail "Esc in the list: exit code $E2E_EXIT"
e2e_expect_restored

# F10 in a document ends the program with 0.
e2e_keys -l clear; e2e_keys Enter
e2e_run "$VEXO"
expect_opening_screen ╒
e2e_keys Enter
expect_main "Alpha main page, first line."
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end on F10"
[ "$E2E_EXIT" = 0 ] || e2e_fail "F10: exit code $E2E_EXIT"
e2e_expect_restored

# 36 entries still make a list; 37 end the program with two plain lines.
mkdir many36 many37
for i in $(seq 36); do crlf "Entry $i/E$i.DOC"; done > many36/Topics.Doc
for i in $(seq 37); do crlf "Entry $i/E$i.DOC"; done > many37/Topics.Doc
e2e_keys -l clear; e2e_keys Enter
e2e_run "cd many36 && $VEXO"
e2e_wait_text "Entry 1 " || e2e_fail "no list of 36 entries"
e2e_keys Escape
e2e_wait_exit || e2e_fail "vexo (36 entries) did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "36 entries: exit code $E2E_EXIT"

e2e_keys -l clear; e2e_keys Enter
e2e_run "cd many37 && $VEXO"
e2e_wait_exit || e2e_fail "vexo (37 entries) did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "37 entries: exit code $E2E_EXIT"
e2e_wait_text 'The number of topics in the topic file "Topics.Doc" exceeds' ||
  e2e_fail "first line of the too-many-entries message"
e2e_screen | grep -qxF "the maximum number of entries: 36." ||
  e2e_fail "second line of the too-many-entries message"
e2e_expect_restored

# Too little memory: two plain lines and exit code 1.
e2e_keys -l clear; e2e_keys Enter
e2e_run "$VEXO --heap 16K"
e2e_wait_exit || e2e_fail "vexo --heap 16K did not end"
[ "$E2E_EXIT" = 1 ] || e2e_fail "--heap 16K: exit code $E2E_EXIT, not 1"
e2e_wait_text "Insufficient memory to run program." || e2e_fail "no memory message"
screen=$(e2e_screen)
grep -qxF "Insufficient memory to run program." <<< "$screen" || e2e_fail "memory message line 1"
grep -A1 -xF "Insufficient memory to run program." <<< "$screen" | tail -1 |
  grep -qxE "Memory available: [0-9]+" || e2e_fail "memory message line 2"
e2e_expect_restored
echo "PASS"
