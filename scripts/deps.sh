#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed.
# As root it installs what is missing with apt-get; otherwise it names the
# missing packages and fails.
#   scripts/deps.sh build   what building the programs needs
#   scripts/deps.sh test    that, plus what the tests and benchmarks need
#   scripts/deps.sh fuzz    that of build, plus clang and libFuzzer
set -euo pipefail

build_pkgs=(g++ cmake make pkg-config libncurses-dev ncurses-term libsdl2-dev)
# The graphics library and its displays; the 8x8 font is read at run time.
build_pkgs+=(libsixel-dev libpng-dev zlib1g-dev console-setup-linux)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev tmux)
# The snapshot chain end to end: a virtual X server and typed keys.
test_pkgs+=(xvfb xauth xdotool x11-utils x11-apps python3)
fuzz_pkgs=(clang-14 libclang-rt-14-dev)

want=("${build_pkgs[@]}")
case "${1:-build}" in
  test) want+=("${test_pkgs[@]}") ;;
  fuzz) want+=("${fuzz_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
