#!/usr/bin/env bash
# Builds vexo and opens the bundled sample library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" build
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The build's progress on one line (its percentage and the step), the whole
# log only when it fails (pipefail gives the build's status to the `if`).
progress() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$log"
    [[ "$line" =~ ^\[\ *([0-9]+)%\]\ (.*)$ ]] || continue
    if [[ -t 2 ]]; then
      printf '\rrun-sample: building vexo %3s%% %-60.60s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
    else
      printf 'run-sample: building vexo %s%%\n' "${BASH_REMATCH[1]}" >&2
    fi
  done
}
echo "run-sample: configuring the build in build/" >&2
if ! { cmake -S "$top" -B "$top/build" -DVEXO_TESTS=OFF -DVEXO_BENCH=OFF &&
       cmake --build "$top/build" -j"$(nproc)" --target vexo; } 2>&1 | progress; then
  [[ -t 2 ]] && printf '\n' >&2
  cat "$log" >&2
  echo "run-sample: the build failed" >&2
  exit 1
fi
[[ -t 2 ]] && printf '\rrun-sample: vexo is built%-70s\n' '' >&2
cd "$top/examples"
"$top/build/vexo" "$@"
