#!/bin/bash
# Searching the whole library, in the real vexo at 80x25: --apropos on a small
# library (a hit in MAIN, one in an include file, one in a second document), a
# document that cannot be read (exit 2), no hit (exit 1), control bytes shown
# visibly; then in the reader, Alt-F7 finds a hit in the other document,
# which opens with the hit's topic over its main window and the hit on top,
# and Ctrl-F7 searches the topics of that document; Esc stops a long scan.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
e2e_start xterm-256color

crlf() { printf '%s\r\n' "$@"; }
cd "$E2E_DIR" || exit 1
crlf "Reading Guide/GUIDE.DOC" "Lighthouses/LIGHT.DOC" > Topics.Doc
crlf "The reading guide" "  ~Setup~" "The lamp in MAIN" ".END: MAIN" \
     ".TOPIC: Setup" "Setting up" ".INCLUDE: PART.TXT" ".END: Setup" > GUIDE.DOC
crlf "part first" ".the lamp, hidden" "part: an oil LAMP" > part.txt
{
  crlf "Lighthouses of the coast" "  ~Fresnel~" ".END: MAIN" ".TOPIC: Fresnel" "Fresnel lenses"
  for i in $(seq 2 30); do crlf "lens line $i"; done
  crlf "line 35: the lamp turns" "after the hit" ".END: Fresnel"
} > LIGHT.DOC
printf 'Escape\r\nthe \033[2J lamp\r\n' > ESC.DOC

# The library: one line per topic, in library order then file order.
e2e_run "clear; $VEXO --apropos lamp"
e2e_wait_exit || e2e_fail "--apropos did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT with hits"
e2e_wait_text "LIGHT.DOC:35" || e2e_fail "no hit in the second document"
screen=$(e2e_screen)
for want in "GUIDE.DOC:3: MAIN (Reading Guide): The lamp in MAIN" \
            "part.txt:3: Setup (Reading Guide): part: an oil LAMP" \
            "LIGHT.DOC:35: Fresnel (Lighthouses): line 35: the lamp turns"; do
  grep -qxF -- "$want" <<< "$screen" || e2e_fail "no line '$want'"
done
[ "$(grep -c 'lamp\|LAMP' <<< "$screen")" = 3 ] || e2e_fail "not one line per topic"
[ "$(grep -n '^GUIDE.DOC:3' <<< "$screen" | cut -d: -f1)" -lt \
  "$(grep -n '^LIGHT.DOC' <<< "$screen" | cut -d: -f1)" ] || e2e_fail "not in library order"

# A document that cannot be read: the others are still searched, exit 2.
e2e_run "clear; $VEXO -k lamp LIGHT.DOC GONE.DOC ESC.DOC"
e2e_wait_exit || e2e_fail "-k did not end"
[ "$E2E_EXIT" = 2 ] || e2e_fail "exit code $E2E_EXIT with a document missing"
e2e_wait_text "vexo: GONE.DOC: File was not Found." || e2e_fail "the missing document is not named"
e2e_wait_text "LIGHT.DOC:35: Fresnel (LIGHT.DOC): line 35: the lamp turns" ||
  e2e_fail "the other documents were not searched"
# The document's escape sequence is shown, not obeyed (the screen kept).
e2e_wait_text "ESC.DOC:2: MAIN (ESC.DOC): the ^[[2J lamp" || e2e_fail "the control byte is not visible"

# No hit: exit 1 and nothing written.
e2e_run "$VEXO --apropos 'no such words' > none.txt"
e2e_wait_exit || e2e_fail "--apropos did not end"
[ "$E2E_EXIT" = 1 ] || e2e_fail "exit code $E2E_EXIT without a hit"
[ -s none.txt ] && e2e_fail "output without a hit: $(cat none.txt)"

# In the reader: the guide from the list, then Alt-F7 for the library.
e2e_run "clear; VEXO_NO_ANIMATION=1 $VEXO"
e2e_wait_text "Select a Topic" || e2e_fail "no document list"
e2e_keys Enter
e2e_wait_text "The reading guide" || e2e_fail "the guide did not open"
e2e_keys M-F7
e2e_wait_text " Please enter string to search the library for: " || e2e_fail "no library prompt"
e2e_keys -l "lamp turns"
e2e_keys Enter
e2e_wait_text " Found in Topics " || e2e_fail "no list of hits"
row=$(e2e_row 6)
[[ "$row" == *"Lighthouses: Fresnel"* ]] || e2e_fail "the hit's entry: '$row'"
e2e_keys Enter
e2e_wait_text " Fresnel " || e2e_fail "the hit's topic did not open"
row=$(e2e_row 3)
[[ "$row" == *"line 35: the lamp turns"* ]] || e2e_fail "the hit is not the top line: '$row'"
row=$(e2e_row 4)
[[ "$row" == *"after the hit"* ]] || e2e_fail "the line after the hit: '$row'"
e2e_keys Escape
e2e_wait_text "Lighthouses of the coast" || e2e_fail "the other document's main window is not behind"

# Ctrl-F7: the topics of this document; Esc in the list changes nothing.
e2e_screen > before.txt
e2e_keys C-F7
e2e_wait_text " Please enter string to search all topics for: " || e2e_fail "no topics prompt"
e2e_keys C-y
e2e_keys -l "lens line 7"
e2e_keys Enter
e2e_wait_text " Found in Topics " || e2e_fail "no list of topics"
e2e_keys Escape
e2e_wait_screen before.txt || e2e_fail "Esc in the list changed the screen"

# Esc while the library is being read stops the scan at once, and the search
# changes nothing. The first document is a sparse file of a terabyte, one
# endless line that would take minutes to read.
if truncate -s 1T HUGE.DOC 2> /dev/null; then
  crlf "Huge/HUGE.DOC" "Reading Guide/GUIDE.DOC" > Topics.Doc
  e2e_keys M-F7
  e2e_wait_text " Please enter string to search the library for: " || e2e_fail "no library prompt"
  e2e_keys C-y
  e2e_keys -l "lamp"
  e2e_keys Enter
  e2e_wait_text "Please Wait..." || e2e_fail "no box while the library is read"
  e2e_keys Escape
  e2e_wait_screen before.txt || e2e_fail "Esc did not stop the library scan"
  rm -f HUGE.DOC
else
  echo "note: no sparse file here; Esc during a long scan not tried"
fi

e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_expect_restored
echo "PASS"
