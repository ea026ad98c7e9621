# Helpers for the end-to-end tests: run a real program in a detached tmux
# session of 80x25 cells and read its screen back.
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_start xterm-256color          # a session with a shell, TERM inside as given
#   e2e_run "$VEXO_BUILD_DIR/vexo GUIDE.DOC"
#   e2e_wait_text "Setup" || e2e_fail "no Setup"
#   e2e_keys Enter                    # tmux key names (S-F7, M-F1, Escape, ...)
#   e2e_wait_exit; [ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
#
# Every test gets its own tmux server (tmux -L) and working directory; both go
# when the script ends. Without tmux the script is skipped (exit 77).

set -u

E2E_TIMEOUT=${E2E_TIMEOUT:-10}   # seconds a wait may take
E2E_SOCKET="vexo-e2e-$$-${RANDOM}"
E2E_DIR=""
E2E_EXIT=""
E2E_SESSION="e2e"

e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

e2e_fail() {
  echo "FAIL: $*"
  if [ -n "$E2E_DIR" ]; then
    echo "--- screen ---"
    e2e_screen
    echo "--------------"
  fi
  exit 1
}

command -v tmux > /dev/null 2>&1 || e2e_skip "tmux is not installed"
export LANG=C.UTF-8

e2e_tmux() {
  tmux -u -L "$E2E_SOCKET" "$@"
}

e2e_cleanup() {
  e2e_tmux kill-server > /dev/null 2>&1 || true
  [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# True when the terminfo entry `name` is installed.
e2e_have_terminfo() {
  infocmp "$1" > /dev/null 2>&1
}

# e2e_start TERM: a detached 80x25 session running a plain shell with TERM
# set to the given type. The shell's prompt is "e2e$ ".
e2e_start() {
  local term=$1
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vexo-e2e.XXXXXX")
  cat > "$E2E_DIR/tmux.conf" <<CONF
set -g default-terminal "$term"
set -g status off
set -g escape-time 0
set -g history-limit 100
CONF
  e2e_tmux -f "$E2E_DIR/tmux.conf" new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd '$E2E_DIR' && env PS1='e2e\$ ' LANG=C.UTF-8 bash --norc --noprofile -i" ||
    e2e_fail "tmux cannot start a session"
  e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25 > /dev/null 2>&1 || true
  e2e_wait_text 'e2e$' || e2e_fail "the shell did not start"
}

# e2e_run COMMAND: runs COMMAND (shell text) from the session's shell, in its
# working directory; its exit code is recorded for e2e_wait_exit. It runs from
# a script, so that a command killed by a signal still has its status recorded.
e2e_run() {
  rm -f "$E2E_DIR/exit"
  printf '%s\necho "EXIT:$?" > "%s/exit"\n' "$1" "$E2E_DIR" > "$E2E_DIR/run.sh"
  e2e_tmux send-keys -t "$E2E_SESSION" -l "bash run.sh"
  e2e_tmux send-keys -t "$E2E_SESSION" Enter
}

# e2e_keys KEY...: sends tmux key names (or -H hex bytes, -l literal text).
e2e_keys() {
  e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

# The visible screen as text, and with colours and attributes as escape codes.
e2e_screen() {
  e2e_tmux capture-pane -p -t "$E2E_SESSION"
}
e2e_screen_colours() {
  e2e_tmux capture-pane -p -e -t "$E2E_SESSION"
}
# One screen row (1-based) as text.
e2e_row() {
  e2e_screen | sed -n "${1}p"
}

# A tmux format value of the pane (alternate_on, mouse_any_flag, ...).
e2e_pane() {
  e2e_tmux display-message -p -t "$E2E_SESSION" "#{$1}"
}

# e2e_wait_text TEXT [SECONDS]: waits until TEXT (a fixed string) shows.
e2e_wait_text() {
  local text=$1 limit=${2:-$E2E_TIMEOUT} i=0
  while [ "$i" -lt $((limit * 10)) ]; do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# e2e_wait_gone TEXT [SECONDS]: waits until TEXT no longer shows.
e2e_wait_gone() {
  local text=$1 limit=${2:-$E2E_TIMEOUT} i=0
  while [ "$i" -lt $((limit * 10)) ]; do
    e2e_screen | grep -qF -- "$text" || return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# e2e_wait_exit [SECONDS]: waits for the command of e2e_run to end and puts its
# exit code in E2E_EXIT.
e2e_wait_exit() {
  local limit=${1:-$E2E_TIMEOUT} i=0
  while [ "$i" -lt $((limit * 10)) ]; do
    if [ -s "$E2E_DIR/exit" ]; then
      E2E_EXIT=$(sed -n 's/^EXIT://p' "$E2E_DIR/exit")
      return 0
    fi
    sleep 0.1
    i=$((i + 1))
  done
  E2E_EXIT=""
  return 1
}

# e2e_expect_restored: the terminal is back as it was: the normal screen, no
# mouse reporting, the cursor on, and the shell's cooked mode.
e2e_expect_restored() {
  [ "$(e2e_pane alternate_on)" = 0 ] || e2e_fail "still on the alternate screen"
  [ "$(e2e_pane mouse_any_flag)" = 0 ] || e2e_fail "mouse reporting left on"
  [ "$(e2e_pane mouse_sgr_flag)" = 0 ] || e2e_fail "SGR mouse mode left on"
  [ "$(e2e_pane cursor_flag)" = 1 ] || e2e_fail "the cursor is left hidden"
  e2e_run "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo :modes"
  e2e_wait_text "icanon echo :modes" || e2e_fail "the terminal modes were not restored"
}

# e2e_click COL ROW [BUTTON]: a mouse click at the 1-based screen cell, as the
# SGR mouse bytes (press, then release) a terminal sends; BUTTON 0 is the left
# one (default), 2 the right one. tmux hands these bytes to the program as
# typed input, which is how a click reaches it from a detached session.
e2e_click() {
  local col=$1 row=$2 button=${3:-0} seq
  for seq in $'\e'"[<$button;$col;${row}M" $'\e'"[<$button;$col;${row}m"; do
    e2e_keys -H $(printf '%s' "$seq" | od -An -tx1)
  done
}

# e2e_wait_screen FILE [SECONDS]: waits until the screen text equals FILE (a
# screen saved with e2e_screen before).
e2e_wait_screen() {
  local file=$1 limit=${2:-$E2E_TIMEOUT} i=0
  while [ "$i" -lt $((limit * 10)) ]; do
    e2e_screen | cmp -s - "$file" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# e2e_repeat CHAR N: CHAR written N times (rows of frame or shade characters).
e2e_repeat() {
  local out="" i
  for ((i = 0; i < $2; i++)); do out+=$1; done
  printf '%s' "$out"
}

# e2e_cells [LAST_ROW]: every cell of the screen (up to LAST_ROW) as a line
# "ROW COL FG BG CHAR", the colours as SGR parameter texts such as
# 38;2;255;255;85 and 48;2;170;0;0 ("39" and "49" are the terminal's
# defaults). A blank's foreground cannot be seen and shows as "-". Read from
# capture-pane -e, whose colour changes run on across rows.
e2e_cells() {
  local last=${1:-25} line r=0 c i n ch params fg=39 bg=49 j
  local -a p
  while IFS= read -r line; do
    r=$((r + 1)); c=0; i=0; n=${#line}
    while [ "$i" -lt "$n" ]; do
      ch=${line:i:1}
      if [ "$ch" = $'\e' ]; then
        params=${line:i+2}; params=${params%%m*}
        i=$((i + 3 + ${#params}))
        IFS=';' read -r -a p <<< "$params"
        [ "${#p[@]}" = 0 ] && p=(0)
        j=0
        while [ "$j" -lt "${#p[@]}" ]; do
          case ${p[j]} in
            ""|0) fg=39; bg=49 ;;
            38|48)
              if [ "${p[j+1]:-}" = 2 ]; then
                [ "${p[j]}" = 38 ] && fg="38;2;${p[j+2]};${p[j+3]};${p[j+4]}" ||
                  bg="48;2;${p[j+2]};${p[j+3]};${p[j+4]}"
                j=$((j + 4))
              else
                [ "${p[j]}" = 38 ] && fg="38;5;${p[j+2]}" || bg="48;5;${p[j+2]}"
                j=$((j + 2))
              fi ;;
            3[0-79]|9[0-7]) fg=${p[j]} ;;
            4[0-79]|10[0-7]) bg=${p[j]} ;;
          esac
          j=$((j + 1))
        done
        continue
      fi
      c=$((c + 1))
      if [ "$ch" = " " ]; then echo "$r $c - $bg  "; else echo "$r $c $fg $bg $ch"; fi
      i=$((i + 1))
    done
    [ "$r" = "$last" ] && break
  done < <(e2e_screen_colours)
}

# e2e_cell_colours ROW COL: the foreground and background of one cell, for
# example "38;2;255;255;85 48;2;170;0;0".
e2e_cell_colours() {
  local r c fg bg ch
  while read -r r c fg bg ch; do
    [ "$r" = "$1" ] && [ "$c" = "$2" ] && { echo "$fg $bg"; return 0; }
  done < <(e2e_cells "$1")
  echo "none none"
}

# The text cursor's 1-based screen position as "COL,ROW".
e2e_cursor() {
  echo "$(($(e2e_pane cursor_x) + 1)),$(($(e2e_pane cursor_y) + 1))"
}

# e2e_wait_cursor COL,ROW [SECONDS]: waits until the text cursor is there.
e2e_wait_cursor() {
  local want=$1 limit=${2:-$E2E_TIMEOUT} i=0
  while [ "$i" -lt $((limit * 10)) ]; do
    [ "$(e2e_cursor)" = "$want" ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# e2e_wait_input_read [SECONDS]: waits until the program in the pane has read
# every byte typed so far (the pane's terminal holds no unread input), so that
# what happens next on the screen or to the terminal comes after the program
# took those keys, however busy the machine is.
e2e_wait_input_read() {
  local limit=${1:-$E2E_TIMEOUT} i=0 tty
  tty=$(e2e_pane pane_tty)
  while [ "$i" -lt $((limit * 10)) ]; do
    [ "$(python3 -c '
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0])
' "$tty" 2> /dev/null)" = 0 ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# e2e_ended PID [SECONDS]: waits until process PID has ended. A zombie that
# waits for the system to reap it counts as ended.
e2e_ended() {
  local pid=$1 limit=${2:-$E2E_TIMEOUT} i=0 state
  while [ "$i" -lt $((limit * 10)) ]; do
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2> /dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
