#!/bin/bash
# vexo where a new user meets it: installed into a prefix and started from an
# empty directory, a missing document's exit code and reason, a terminal
# without colours, UTF-8 notes, a dumb terminal, an 80x24 terminal whose
# viewport follows a help line to row 25, and a larger one that centres.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
DEMO="$VEXO_BUILD_DIR/tests/kit_demo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
cd "$E2E_DIR" || exit 1

# wait_colours ROW REGEX: waits until the row, with its colour and attribute
# codes, matches the extended regular expression (ESC written as \e).
wait_colours() {
  local row=$1 pattern i=0
  pattern=${2//\\e/$'\e'}
  while [ "$i" -lt $((E2E_TIMEOUT * 10)) ]; do
    e2e_screen_colours | sed -n "${row}p" | grep -qE -- "$pattern" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# Installed into a prefix, run from an empty directory: the sample library.
cmake --install "$VEXO_BUILD_DIR" --prefix "$E2E_DIR/prefix" > install.log 2>&1 ||
  e2e_fail "cmake --install failed: $(cat install.log)"
for f in bin/vexo share/man/man1/vexo.1 share/vexo/Topics.Doc share/vexo/GUIDE.DOC; do
  [ -e "prefix/$f" ] || e2e_fail "not installed: $f"
done
# The installed manual page names the version the program reports.
head -1 prefix/share/man/man1/vexo.1 | grep -qF "\"$("$VEXO" --version)\"" ||
  e2e_fail "installed manual page: '$(head -1 prefix/share/man/man1/vexo.1)'"
mkdir empty
e2e_run "cd empty && env -u XDG_DATA_DIRS HOME=\"$E2E_DIR/empty\" ../prefix/bin/vexo"
e2e_wait_text "Select a Topic" || e2e_fail "no document list from the installed library"
e2e_wait_text "Vexo User Guide" || e2e_fail "the installed library's list is not shown"
e2e_keys Enter
e2e_wait_text "Welcome to the vexo User Guide" || e2e_fail "the library's document did not open"
e2e_keys q
e2e_wait_exit || e2e_fail "the installed vexo did not end on q"
[ "$E2E_EXIT" = 0 ] || e2e_fail "installed vexo: exit code $E2E_EXIT"

# A document named on the command line that cannot be opened: both boxes,
# then exit code 66 and the reason on the standard error.
e2e_run "\"$VEXO\" nosuch.doc 2> err.txt"
e2e_wait_text "File was not Found." || e2e_fail "no reason box"
e2e_keys Enter
e2e_wait_text "Solution: Correct file name." || e2e_fail "no problem box"
e2e_keys Enter
e2e_wait_exit || e2e_fail "vexo did not end after the boxes"
[ "$E2E_EXIT" = 66 ] || e2e_fail "missing document: exit code $E2E_EXIT, not 66"
[ "$(cat err.txt)" = 'vexo: cannot open "nosuch.doc": File was not Found.' ] ||
  e2e_fail "standard error: '$(cat err.txt)'"

# Without colours: the current button in reverse video, the other underlined.
printf '%s\r\n' "Two ~First~ and ~Second~." ".END: MAIN" ".TOPIC: First" "1" ".END: First" \
  ".TOPIC: Second" "2" ".END: Second" > MONO.DOC
e2e_run "NO_COLOR=1 \"$VEXO\" --no-animation MONO.DOC"
e2e_wait_text "Two First and Second." || e2e_fail "the mono document did not open"
wait_colours 2 '\e\[7mFirst.*\e\[4mSecond' ||
  e2e_fail "not the current button in reverse, the other underlined: $(e2e_screen_colours | sed -n 2p | cat -v)"
e2e_keys Tab
wait_colours 2 '\e\[4mFirst.*\e\[7mSecond' || e2e_fail "Tab did not make Second current"
e2e_keys BTab
wait_colours 2 '\e\[7mFirst.*\e\[4mSecond' || e2e_fail "Shift-Tab did not go back"
# The command menu's highlighted item stands out the same way.
e2e_keys M-F1
e2e_wait_text "Vexo Menu" || e2e_fail "Alt-F1 did not open the menu"
wait_colours 3 '\e\[7m║ Help Subsystem' ||
  e2e_fail "the menu's highlight is not in reverse: $(e2e_screen_colours | sed -n 3p | cat -v)"
e2e_keys Escape
e2e_wait_text "Two First and Second." || e2e_fail "Esc did not close the menu"
e2e_keys Tab
wait_colours 2 '\e\[7mSecond' || e2e_fail "Tab did not make Second current again"
e2e_keys Enter
e2e_wait_text "═ Second ═" || e2e_fail "Enter did not open Second"
# The topic window's shadow: its cells dim, beside the frame.
wait_colours 4 '\e\[([0-9]+;)*2m' || e2e_fail "the shadow is not dim"
e2e_keys C-c
e2e_wait_exit || e2e_fail "Ctrl-C did not quit"
[ "$E2E_EXIT" = 0 ] || e2e_fail "Ctrl-C: exit code $E2E_EXIT"

# The wheel scrolls by three lines a notch; End goes to the bottom.
for i in $(seq 1 60); do printf 'line %s\r\n' "$i"; done > LONG.DOC
e2e_run "\"$VEXO\" --no-animation LONG.DOC"
e2e_wait_text "line 23" || e2e_fail "the long document did not open"
e2e_keys -H $(printf '\e[<65;40;10M' | od -An -tx1)
e2e_wait_text "line 26" || e2e_fail "the wheel did not scroll down"
[[ "$(e2e_row 2)" == "│line 4 "* ]] || e2e_fail "after a notch down: '$(e2e_row 2)'"
e2e_keys End
e2e_wait_text "line 60" || e2e_fail "End did not go to the bottom"
e2e_keys q
e2e_wait_exit || e2e_fail "q did not quit the long document"

# UTF-8 notes show in their own characters.
printf '%s\n' "Grüße aus Köln § ½" ".END: MAIN" > NOTES.DOC
e2e_run "\"$VEXO\" NOTES.DOC"
e2e_wait_text "Grüße aus Köln § ½" || e2e_fail "the UTF-8 document is not decoded"
e2e_keys Escape
e2e_wait_exit || e2e_fail "the UTF-8 document did not close"

# A terminal that cannot place the cursor is refused.
e2e_run "TERM=dumb \"$VEXO\" MONO.DOC 2> dumb.txt"
e2e_wait_exit || e2e_fail "TERM=dumb did not end"
[ "$E2E_EXIT" = 64 ] || e2e_fail "TERM=dumb: exit code $E2E_EXIT"
grep -qF 'cannot place the cursor' dumb.txt || e2e_fail "TERM=dumb: '$(cat dumb.txt)'"

# The palette: 16 entries redefined, and only those given back at the end.
e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat >> '$E2E_DIR/raw.out'"
e2e_run "\"$VEXO\" --no-animation MONO.DOC"
e2e_wait_text "Two First and Second." || e2e_fail "no document for the palette"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end (palette)"
e2e_tmux pipe-pane -t "$E2E_SESSION"
grep -qaF $'\e]4;16;rgb:00/00/00' raw.out || e2e_fail "the palette entries were not redefined"
grep -qaF $'\e]104;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31\a' raw.out ||
  e2e_fail "the redefined entries were not given back"
grep -qaF $'\e]104\a' raw.out && e2e_fail "the whole palette was reset"

# COLORTERM=truecolor: exact colours although TERM's entry has no RGB flag.
e2e_run "COLORTERM=truecolor \"$VEXO\" --no-animation MONO.DOC"
e2e_wait_text "Two First and Second." || e2e_fail "no document with COLORTERM"
wait_colours 2 '\e\[38;2;255;255;85mTwo' ||
  e2e_fail "COLORTERM=truecolor gives no direct colour: $(e2e_screen_colours | sed -n 2p | cat -v)"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end (COLORTERM)"

# Too small: nothing is carried out behind the notice; q gives up with 64
# and the notice on the standard error.
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_run "\"$VEXO\" --no-animation MONO.DOC 2> small.txt"
e2e_wait_text "needs a terminal of at least 80x24; this one is 60x20" || e2e_fail "no notice"
e2e_keys Enter
e2e_wait_input_read || e2e_fail "vexo did not read the Enter behind the notice"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_text "Two First and Second." || e2e_fail "the document did not come back"
sleep 0.3
e2e_screen | grep -qF "═ First ═" && e2e_fail "Enter was carried out behind the notice"
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_wait_text "needs a terminal" || e2e_fail "no notice the second time"
e2e_keys q
e2e_wait_exit || e2e_fail "q did not end the program behind the notice"
[ "$E2E_EXIT" = 64 ] || e2e_fail "giving up: exit code $E2E_EXIT"
grep -qF "vexo needs a terminal of at least 80x24; this one is 60x20" small.txt ||
  e2e_fail "the notice is not on the standard error: '$(cat small.txt)'"

# 80x24: rows 1-24 first; a help line drawn on row 25 brings row 25 into view.
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 24
e2e_run "\"$DEMO\" --help-row"
e2e_wait_text "Second Window" || e2e_fail "kit_demo did not start at 80x24"
e2e_screen | grep -qF "needs a terminal" && e2e_fail "80x24 is refused"
[ "$(e2e_row 1)" = "$(e2e_repeat ░ 80)" ] || e2e_fail "row 1 is not on top: '$(e2e_row 1)'"
e2e_keys Space
e2e_wait_text "Help line on row 25" || e2e_fail "the help line did not come into view"
[[ "$(e2e_row 24)" == "Help line on row 25"* ]] || e2e_fail "the bottom row: '$(e2e_row 24)'"
e2e_keys Space Space Space Space
e2e_wait_exit || e2e_fail "kit_demo did not end at 80x24"

# Larger than 80x25: centred (the main window's corner at column 11, row 3).
e2e_tmux resize-window -t "$E2E_SESSION" -x 100 -y 29
e2e_run "\"$VEXO\" --no-animation MONO.DOC"
e2e_wait_text "Two First and Second." || e2e_fail "no document in the large terminal"
# tmux hands the pane its new size on its own time: vexo may start at the old
# size and then take up the resize, so the centring is waited for.
centred() { row=$(e2e_row 3); [ "${row:10:1}" = "╒" ]; }
for ((i = 0; i < E2E_TIMEOUT * 10; i++)); do centred && break; sleep 0.1; done
centred || e2e_fail "not centred: row 3 is '$row'"
e2e_click 18 4   # "First", shifted by the centring: activates it
e2e_wait_text "═ First ═" || e2e_wait_text "First═" || e2e_fail "a click is not translated"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end in the large terminal"
exit 0
