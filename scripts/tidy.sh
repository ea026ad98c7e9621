#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the programs' sources, with
# the flags of the compile database; a finding fails the run.
#   scripts/tidy.sh [PATH...]   default: src/ (give tests/ or bench/ to check those)
# The compile database is build/compile_commands.json, made by configuring
# build/ when it is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" tidy
dir="$top/build"
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [[ -z "$tidy" ]]; then
  echo "tidy.sh: run-clang-tidy is missing (Debian package clang-tidy)" >&2
  exit 1
fi
if [[ ! -f "$dir/compile_commands.json" ]]; then
  echo "tidy.sh: configuring $dir for its compile database" >&2
  cmake -S "$top" -B "$dir" -DVEXO_TESTS=ON -DVEXO_BENCH=ON >/dev/null
fi
# The generated headers (support/version.h) must exist for the sources to parse.
cmake --build "$dir" --target vexo_support -j"$(nproc)" >/dev/null
paths=()
for p in "${@:-src/}"; do paths+=("$top/${p#"$top"/}"); done
# run-clang-tidy takes regular expressions of files; each path is a prefix.
regex=$(printf '%s|' "${paths[@]}")
regex="^(${regex%|})"
echo "tidy.sh: checking ${*:-src/}" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$tidy" -p "$dir" -j"$(nproc)" -quiet "$regex" >"$log" 2>&1 || status=$?
# Only the findings and their places, without colours or progress lines.
sed -r 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error):' -A2 | grep -v '^--$' || true
if ((status != 0)); then
  echo "tidy.sh: clang-tidy found something (above)" >&2
  exit 1
fi
echo "tidy.sh: nothing found" >&2
