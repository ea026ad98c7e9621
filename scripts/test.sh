#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh            the normal build, in build/
#   scripts/test.sh --sanitize AddressSanitizer + UndefinedBehaviorSanitizer, in build-sanitize/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test

dir="$top/build"
flags=(-DVEXO_WERROR=ON -DVEXO_TESTS=ON -DVEXO_BENCH=ON -DVEXO_SANITIZE=OFF)
if [[ "${1:-}" == --sanitize ]]; then
  dir="$top/build-sanitize"
  flags+=(-DVEXO_SANITIZE=ON -DVEXO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
jobs=$(nproc)
# Each step says what it does; the build and ctest show their own progress.
echo "test.sh: configuring $dir" >&2
cmake -S "$top" -B "$dir" "${flags[@]}" >/dev/null
echo "test.sh: building with $jobs jobs" >&2
cmake --build "$dir" -j"$jobs"
echo "test.sh: running the tests" >&2
ctest --test-dir "$dir" -j"$jobs" --output-on-failure --no-tests=error --progress
