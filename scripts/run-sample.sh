#!/usr/bin/env bash
# Builds vexo and opens the bundled sample library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" build
cmake -S "$top" -B "$top/build" -DVEXO_TESTS=OFF -DVEXO_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target vexo >/dev/null
cd "$top/examples"
exec "$top/build/vexo" "$@"
