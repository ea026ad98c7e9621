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
