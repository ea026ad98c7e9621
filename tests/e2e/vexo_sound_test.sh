#!/bin/bash
# Real sound: vexo on SDL's disk audio driver, which writes every sample to a
# file. M (the mark) plays the pip; the samples must show a tone of at least
# 80 ms at about 2000 Hz that ends before the program does, and nothing of
# SDL's or ALSA's may reach the terminal. How long a tone lasts in samples is
# measured exactly on a virtual clock (tone_renderer_test); here a busy
# machine may hold each of the pip's 80 one-millisecond steps longer.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"

e2e_start xterm-256color
printf '.TOPIC: MAIN\nThe pip test.\n' > "$E2E_DIR/PIP.DOC"
e2e_run "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$E2E_DIR/audio.raw' $VEXO PIP.DOC"
e2e_wait_text "The pip test." || e2e_fail "the document did not open"
e2e_keys m
sleep 1
e2e_screen | grep -qiE 'SDL|ALSA|audio' && e2e_fail "audio messages on the screen"
e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end on F10"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"
e2e_screen | grep -qiE 'SDL|ALSA' && e2e_fail "audio messages left on the terminal"
[ -s "$E2E_DIR/audio.raw" ] || e2e_fail "no samples were written"

# Mono signed 16-bit samples at 44100 Hz: the stretch from the first sound to
# the last, the sign changes in it, and the silence after it.
read -r samples changes after < <(od -An -v -td2 -w2 "$E2E_DIR/audio.raw" | awk '
  { v = $1 + 0; n++
    if (v != 0) { if (!first) first = n; last = n
                  s = v > 0 ? 1 : -1; if (sign && s != sign) ch++; sign = s } }
  END { print (first ? last - first + 1 : 0), ch + 0, n - last }')
[ "$samples" -gt 0 ] || e2e_fail "the samples are all silent"
ms=$((samples * 1000 / 44100))
hz=$((changes * 44100 / 2 / samples))
echo "pip: ${ms} ms at ${hz} Hz ($samples samples, $changes sign changes, $after silent after)"
# Never shorter than asked (a sample short at most, for the sample grid);
# a pip left sounding would last until the program ended, a second later.
[ "$samples" -ge 3527 ] || e2e_fail "the pip lasted only $ms ms"
[ "$ms" -lt 1000 ] || e2e_fail "the pip lasted $ms ms"
# The speaker is closed only after what was made has played: the silence
# after the pip's end reaches the file.
[ "$after" -ge 441 ] || e2e_fail "the pip did not end before the program ($after samples after it)"
[ "$hz" -ge 1940 ] && [ "$hz" -le 2060 ] || e2e_fail "the pip sounded at $hz Hz"
echo "PASS"
