#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed.
# As root it installs what is missing with apt-get (waiting for another
# install that holds the package manager's lock); otherwise it names the
# missing packages and fails. Without apt it names what to install instead.
#   scripts/deps.sh build   what building the programs needs
#   scripts/deps.sh test    that, plus what the tests and benchmarks need
#   scripts/deps.sh fuzz    that of build, plus clang and libFuzzer
#   scripts/deps.sh tidy    that of build, plus clang-tidy
set -euo pipefail

build_pkgs=(g++ cmake make pkg-config libncurses-dev ncurses-term libsdl2-dev)
build_pkgs+=(libpng-dev zlib1g-dev)  # vexo --render --png
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev tmux less)
test_pkgs+=(console-data)  # the 8x16 font of vexo --render --png
# Printing: the spooler's client for the program, a private scheduler for the tests.
build_pkgs+=(cups-client)
test_pkgs+=(cups-daemon cups-core-drivers)
# The graphics library and its displays; the 8x8 font is read at run time.
build_pkgs+=(libsixel-dev console-setup-linux)
# The snapshot chain end to end: a virtual X server and typed keys.
test_pkgs+=(xvfb xauth xdotool x11-utils x11-apps python3)
# A terminal emulator library, to read the terminal back end's drawing back.
test_pkgs+=(libvterm-dev)
# The HTML export read in a real browser, and its pages checked as HTML.
test_pkgs+=(chromium tidy)
# A window manager of its own for vexo --window's full-screen test.
test_pkgs+=(openbox)
fuzz_pkgs=(clang-14 libclang-rt-14-dev)
tidy_pkgs=(clang-tidy-14)

want=("${build_pkgs[@]}")
case "${1:-build}" in
  test) want+=("${test_pkgs[@]}") ;;
  fuzz) want+=("${fuzz_pkgs[@]}") ;;
  tidy) want+=("${tidy_pkgs[@]}") ;;
esac

# Seconds to wait for the dpkg lock another installation holds.
lock_timeout=${VEXO_APT_LOCK_TIMEOUT:-600}

# True while another program holds one of the package manager's locks: the
# kernel's table of locks (/proc/locks) names the lock file's device and inode.
lock_held() {
  local f id
  for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
    /var/cache/apt/archives/lock; do
    id=$(stat -c '%Hd %Ld %i' "$f" 2> /dev/null) || continue
    # shellcheck disable=SC2086
    id=$(printf '%02x:%02x:%s' $id)
    grep -q " $id " /proc/locks 2> /dev/null && return 0
  done
  return 1
}

if ! command -v dpkg-query > /dev/null 2>&1 || ! command -v apt-get > /dev/null 2>&1; then
  cat >&2 <<'MSG'
deps.sh: this system has no apt; install these with its package manager:
  build: a C++20 compiler (g++ 12 or newer, or clang 14 or newer), CMake 3.25 or
         newer, make, pkg-config, the ncursesw development files and the full
         terminfo database (with the *-direct entries), the SDL2, libpng,
         zlib and libsixel development files, the CUPS client (lp) and the
         Linux console fonts (the 8x8 PC font of the graphics programs)
  test:  GoogleTest and GoogleMock, Google Benchmark, tmux, less, the Linux
         console data (the 8x16 font), the CUPS scheduler, Xvfb, xauth,
         xdotool, the X11 utilities (xwininfo, xwd), python3, the libvterm
         development files, Chromium, HTML Tidy and openbox
  fuzz:  clang 14 with its libFuzzer runtime
  tidy:  clang-tidy 14
MSG
  exit 1
fi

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
  if lock_held; then
    echo "Installing: ${missing[*]} (another installation holds the package lock;" \
      "waiting up to ${lock_timeout}s)"
  else
    echo "Installing: ${missing[*]}"
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt=(apt-get -o "DPkg::Lock::Timeout=$lock_timeout")
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq "${missing[@]}" >/dev/null
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
