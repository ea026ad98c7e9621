#!/bin/bash
# The sample library in examples/, as a new user meets it: the document list,
# the user guide with a few of its buttons and its list of all topics, then
# the field guide to birds with one of its theme lists, and F10 to end.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
EXAMPLES="$VEXO_SOURCE_DIR/examples"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
[ -f "$EXAMPLES/Topics.Doc" ] || e2e_fail "no sample library in $EXAMPLES"

e2e_start xterm-256color
e2e_run "cd '$EXAMPLES' && $VEXO"

# The list of the three documents.
e2e_wait_text "Select a Topic" || e2e_fail "no document list"
e2e_wait_text "Many Topics" || e2e_fail "the document list is not filled"
want=("Vexo User Guide" "Document Format Showcase" "Many Topics: A Field Guide to Birds" "")
for i in 0 1 2 3; do
  row=$(e2e_row $((12 + i)))
  [ "$(sed 's/ *│░*$//' <<< "${row:10}")" = "${want[$i]}" ] ||
    e2e_fail "list entry $((i + 1)): '$row', not '${want[$i]}'"
done

# The user guide; its first button opens Getting Around, which holds no button
# on its first page; a page down shows "The Mouse", which opens on top.
e2e_keys Enter
e2e_wait_text "Welcome to the vexo User Guide" || e2e_fail "the user guide did not open"
[[ "$(e2e_row 1)" == *'"Vexo" for HyperText Applications'* ]] || e2e_fail "main header: '$(e2e_row 1)'"
e2e_screen > "$E2E_DIR/guide.txt"
e2e_keys Enter
e2e_wait_text "═ Getting Around ═" || e2e_fail "the first button did not open Getting Around"
e2e_wait_text "Getting around in a window" || e2e_fail "Getting Around's text"
e2e_keys PgDn
e2e_wait_text "(see The Mouse)" || e2e_fail "no page down in Getting Around"
e2e_keys Enter
e2e_wait_text "═ The Mouse ═" || e2e_fail "The Mouse did not open"
e2e_wait_text "its pointer is a small diamond" || e2e_fail "The Mouse's text"
e2e_keys Escape
e2e_wait_text "═ Getting Around ═" || e2e_fail "Getting Around did not come back"
e2e_screen | grep -qF "(see The Mouse)" || e2e_fail "Getting Around lost its page"
e2e_keys Escape
e2e_wait_screen "$E2E_DIR/guide.txt" || e2e_fail "the guide's main window did not come back as it was"

# F2: every topic of the guide in the order of their names in capitals, in
# the pick window (16,5)-(75,22); Esc leaves it without opening anything.
mapfile -t topics < <(grep -i '^\.topic:' "$EXAMPLES/GUIDE.DOC" | tr -d '\r' |
  sed 's/^\.[Tt][Oo][Pp][Ii][Cc]: *//; s/ *$//' | grep -vix main | LC_ALL=C sort -f)
[ "${#topics[@]}" -ge 16 ] || e2e_fail "the guide has only ${#topics[@]} topics"
e2e_keys F2
e2e_wait_text "═ Select a Topic ═" || e2e_fail "F2 shows no topic list"
row=$(e2e_row 5); [ "${row:15:1}" = ╔ ] && [ "${row:74:1}" = ╗ ] || e2e_fail "topic list frame: '$row'"
for i in $(seq 0 15); do
  row=$(e2e_row $((6 + i)))
  [ "$(sed 's/ *[║↓]$//' <<< "${row:16:59}")" = "${topics[$i]}" ] ||
    e2e_fail "topic list row $((i + 1)): '$row', not '${topics[$i]}'"
done
e2e_keys Escape
e2e_wait_screen "$E2E_DIR/guide.txt" || e2e_fail "Esc in the topic list did not give the guide back"

# Back to the document list; "m" opens the birds at once.
e2e_keys Escape
e2e_wait_text "Select a Topic" || e2e_fail "the document list did not come back"
e2e_keys m
e2e_wait_text "Many Topics: A Field Guide to Birds" || e2e_fail "the field guide did not open"
e2e_wait_gone "Select a Topic" || e2e_fail "the document list stays"
# The theme lists are below the first page; after a page down the first of
# them, Records, is the current button and offers its four birds in order.
e2e_keys PgDn
e2e_wait_text "Great mimics" || e2e_fail "no page down in the field guide"
e2e_keys Enter
e2e_wait_text "═ Select a Topic ═" || e2e_fail "the Records button shows no list"
for i in 0 1 2 3; do
  want=("Peregrine" "Arctic Tern" "Ostrich" "Wandering Albatross")
  row=$(e2e_row $((6 + i)))
  [[ "${row:15:60}" == "║${want[$i]} "* ]] || e2e_fail "Records list row $((i + 1)): '$row'"
done
row=$(e2e_row 10); [[ "${row:15:60}" == "║ "*" ║" ]] || e2e_fail "Records list has more than four entries: '$row'"
# A first letter chooses at once.
e2e_keys o
e2e_wait_text "═ Ostrich ═" || e2e_fail "o in the list did not open Ostrich"
e2e_wait_text "The largest and heaviest living bird" || e2e_fail "Ostrich's text"

# F10 ends the program from a topic window.
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end on F10"
[ "$E2E_EXIT" = 0 ] || e2e_fail "F10: exit code $E2E_EXIT"
e2e_expect_restored
echo "PASS"
