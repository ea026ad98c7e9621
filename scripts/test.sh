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
# The build's progress lines fit the terminal (80 columns when the output is
# no terminal): "[ 42%] Building CXX object tests/CMakeFiles/test_x.dir/a/b.cc.o"
# becomes "[ 42%] Building CXX object tests/a/b.cc", and one still too long is
# cut. Every other line (a compiler's message) is passed on whole.
width=80
if [[ -t 1 ]]; then width=$(tput cols 2> /dev/null || echo 80); fi
fit_progress() {
  sed -u -E 's#^(\[ *[0-9]+%\] [A-Za-z ]+ )(.*/)?CMakeFiles/[^/]+\.dir/(.*)\.o$#\1\2\3#' |
    awk -v w="$width" '/^\[ *[0-9]+%\]/ && length($0) > w { $0 = substr($0, 1, w - 4) "..." }
      { print; fflush() }'
}
# Each step says what it does; the build and ctest show their own progress.
echo "test.sh: configuring $dir" >&2
cmake -S "$top" -B "$dir" "${flags[@]}" >/dev/null
echo "test.sh: building with $jobs jobs" >&2
cmake --build "$dir" -j"$jobs" | fit_progress
echo "test.sh: running the tests" >&2
ctest --test-dir "$dir" -j"$jobs" --output-on-failure --no-tests=error --progress
