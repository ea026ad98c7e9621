#!/bin/bash
# Real sound: vexo on SDL's disk audio driver, which writes every sample to a
# file. M (the mark) plays the pip; the samples must show about 80 ms of about
# 2000 Hz, and nothing of SDL's or ALSA's may reach the terminal.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
printf '.TOPIC: MAIN\nThe pip test.\n' > "$E2E_DIR/PIP.DOC"
e2e_run "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$E2E_DIR/audio.raw' $VEXO PIP.DOC"
e2e_wait_text "The pip test." || e2e_fail "the document did not open"
e2e_keys m
sleep 0.5
e2e_screen | grep -qiE 'SDL|ALSA|audio' && e2e_fail "audio messages on the screen"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end on F10"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_screen | grep -qiE 'SDL|ALSA' && e2e_fail "audio messages left on the terminal"
[ -s "$E2E_DIR/audio.raw" ] || e2e_fail "no samples were written"

# Mono signed 16-bit samples at 44100 Hz: the stretch from the first sound to
# the last, and the sign changes in it.
read -r samples changes < <(od -An -v -td2 -w2 "$E2E_DIR/audio.raw" | awk '
  { v = $1 + 0; n++
    if (v != 0) { if (!first) first = n; last = n
                  s = v > 0 ? 1 : -1; if (sign && s != sign) ch++; sign = s } }
  END { print (first ? last - first + 1 : 0), ch + 0 }')
[ "$samples" -gt 0 ] || e2e_fail "the samples are all silent"
ms=$((samples * 1000 / 44100))
hz=$((changes * 44100 / 2 / samples))
echo "pip: ${ms} ms at ${hz} Hz ($samples samples, $changes sign changes)"
[ "$ms" -ge 78 ] && [ "$ms" -le 95 ] || e2e_fail "the pip lasted $ms ms"
[ "$hz" -ge 1940 ] && [ "$hz" -le 2060 ] || e2e_fail "the pip sounded at $hz Hz"
echo "PASS"
