#!/bin/bash
# The four sounds that repeat until a key is pressed, in a real terminal: a
# key typed while one plays ends it at the end of its pass, the key is taken
# away (each of these keys would otherwise end the program), and the next
# command works. The key is typed only once the sound has begun: SDL's disk
# driver creates its file when the first tone opens the device.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
cd "$E2E_DIR" || exit 1

# A pass of the siren takes three seconds, more on a busy machine.
PASS_LIMIT=40

for case in "PHONE x" "ALERT Escape" "COMPUTER C-c" "SIREN q"; do
  read -r sound key <<< "$case"
  printf '%s\r\n' "~SOUND:$sound Ring~ ~Next~" ".END: MAIN" ".TOPIC: Next" "next" \
    ".END: Next" > SOUND.DOC
  rm -f audio.raw
  e2e_run "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$E2E_DIR/audio.raw' \"$VEXO\" --no-animation SOUND.DOC"
  e2e_wait_text "Ring Next" || e2e_fail "$sound: the document did not open"
  e2e_wait_cursor 2,2 || e2e_fail "$sound: the cursor is not on the first button"
  e2e_keys Enter
  for _ in $(seq 1 $((E2E_TIMEOUT * 10))); do [ -s audio.raw ] && break; sleep 0.1; done
  [ -s audio.raw ] || e2e_fail "$sound: the sound did not start"
  e2e_keys "$key"
  e2e_keys Right
  e2e_wait_cursor 7,2 "$PASS_LIMIT" || e2e_fail "$sound did not end at the key $key"
  e2e_screen | grep -qF "Ring Next" || e2e_fail "$sound: the key $key reached the window"
  e2e_keys F10
  e2e_wait_exit || e2e_fail "$sound: vexo did not end on F10"
  [ "$E2E_EXIT" = 0 ] || e2e_fail "$sound: exit code $E2E_EXIT"
done
echo "PASS"
