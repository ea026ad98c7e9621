#!/usr/bin/env bash
# Builds vexo and opens the bundled sample library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" build
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$top" -B "$top/build" -DVEXO_TESTS=OFF -DVEXO_BENCH=OFF &&
       cmake --build "$top/build" -j"$(nproc)" --target vexo; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-sample: the build failed" >&2
  exit 1
fi
cd "$top/examples"
"$top/build/vexo" "$@"
