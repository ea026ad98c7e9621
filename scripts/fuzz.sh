#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS]   default 60 seconds a target
# The seed corpora in fuzz/corpus/ are read; new inputs and any crash go to
# build-fuzz/, never into the source tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/deps.sh" fuzz
dir="$top/build-fuzz"
cmake -S "$top" -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXO_FUZZ=ON -DVEXO_TESTS=OFF -DVEXO_BENCH=OFF -DVEXO_SANITIZE=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
# Every target that fuzz/CMakeLists.txt adds is run.
targets=()
for f in "$dir"/fuzz/*_fuzz; do [[ -x "$f" ]] && targets+=("$(basename "$f")"); done
status=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  work="$dir/corpus/$name"
  mkdir -p "$work" "$dir/artifacts"
  seeds=()
  [[ -d "$top/fuzz/corpus/$name" ]] && seeds=("$top/fuzz/corpus/$name")
  echo "== $t for ${seconds}s"
  if ! "$dir/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$t-" "$work" "${seeds[@]}" 2>"$dir/$t.log"; then
    tail -n 40 "$dir/$t.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units' "$dir/$t.log" || true
done
if ((status == 0)); then echo "fuzz: every target ran without a finding"; else echo "fuzz: a target failed"; fi
exit "$status"
