#!/usr/bin/env bash
# gpattern on a terminal that speaks sixel: a pseudo-terminal whose far end
# answers the primary-attributes query with the sixel attribute (4). The
# pattern must come as a sixel image with an exact two-colour palette on the
# alternate screen, Enter must end it with code 0, and the terminal must be
# given back (normal screen, cursor on). A terminal whose answer lacks the
# attribute gets the PNG file instead. On a terminal that also speaks the
# kitty keyboard protocol, the keys are read raw with Left and Right Shift
# apart: Ctrl + Right Shift + C there makes the resident capture the pattern.
# A DISPLAY naming no reachable X server is no window either.
set -u
command -v python3 > /dev/null 2>&1 || { echo "SKIP: python3 is not installed"; exit 77; }
T=$(mktemp -d "${TMPDIR:-/tmp}/vexo-sixel.XXXXXX")
DAEMON_PID=""
trap '[ -n "$DAEMON_PID" ] && kill "$DAEMON_PID" 2> /dev/null; rm -rf "$T"' EXIT
cd "$T" || exit 1
mkdir -m 700 run
mkdir nodisplay
# Under the sanitizers the leak check is left out for this run: SDL's video
# start-up leaves D-Bus allocations behind that are not ours.
(cd nodisplay && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u VEXO_GRAPHICS DISPLAY=:9999 \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  timeout 20 "$VEXO_BUILD_DIR/gpattern" < /dev/null > out.log 2>&1)
rc=$?
[ $rc = 0 ] || { echo "FAIL: gpattern with an unreachable display ended with $rc"; cat nodisplay/out.log; exit 1; }
grep -q "The graphics screen is in gpattern.png" nodisplay/out.log && [ -s nodisplay/gpattern.png ] ||
  { echo "FAIL: no PNG without a reachable display"; cat nodisplay/out.log; exit 1; }
XDG_RUNTIME_DIR="$T/run" "$VEXO_BUILD_DIR/cgasnap" > /dev/null 2> daemon.log || { echo "FAIL: cgasnap"; exit 1; }
DAEMON_PID=$(head -n1 run/vexo-CGAPel.lock)

python3 - "$VEXO_BUILD_DIR/gpattern" << 'PY'
import os, pty, select, sys, time

def run(program, answer, keys=b"", enter=b"\n", wait_s=5):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VEXO_GRAPHICS")}
    env["XDG_RUNTIME_DIR"] = os.path.join(os.getcwd(), "run")
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(program, [program], env)
    out, answered, entered = b"", False, False
    deadline = time.time() + 10
    while time.time() < deadline:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        if not answered and b"\x1b[c" in out:
            os.write(fd, answer)
            answered = True
        shown = (b"\x1bP" in out and out.rstrip().endswith(b"\x1b\\")) or b"gpattern.png" in out
        if answered and shown and not entered:
            time.sleep(0.1)
            if keys:
                os.write(fd, keys)
                for _ in range(int(wait_s / 0.05)):
                    if os.path.exists("CGAIMAGE.001") and os.path.getsize("CGAIMAGE.001") == 16023:
                        break
                    time.sleep(0.05)
            os.write(fd, enter)
            entered = True
    _, status = os.waitpid(pid, 0)
    return out, os.waitstatus_to_exitcode(status)

def fail(why, out):
    print("FAIL:", why)
    print(repr(out[:400]), "...", repr(out[-200:]))
    sys.exit(1)

program = sys.argv[1]
out, rc = run(program, b"\x1b[?62;4;22c")
if rc != 0: fail("exit code %d" % rc, out)
if b"\x1b[?1049h" not in out: fail("no alternate screen", out)
start = out.find(b"\x1bP")
end = out.find(b"\x1b\\", start)
if start < 0 or end < 0: fail("no sixel image", out)
image = out[start:end]
if b"#0;2;0;0;0" not in image or b"#1;2;100;100;100" not in image: fail("palette is not black and white", out)
if b"\x1b[?25h\x1b[?1049l" not in out[end:]:
    fail("the terminal was not given back", out)
if os.path.exists("gpattern.png"): fail("a PNG was written as well", out)

if os.path.exists("CGAIMAGE.001"): fail("captured without the hot key", out)

# Kitty protocol: modifier keys of their own; Left Shift is not the hot key,
# Right Shift is; Enter as the protocol sends it.
chord = lambda shift: b"\x1b[57442;5u\x1b[%d;6u\x1b[99;6u\x1b[%d;5:3u\x1b[57442;1:3u" % (shift, shift)
out, rc = run(program, b"\x1b[?0u\x1b[?62;4;22c", keys=chord(57441), enter=b"\x1b[13u", wait_s=1.5)
if rc != 0: fail("kitty: exit code %d" % rc, out)
if os.path.exists("CGAIMAGE.001"): fail("kitty: Ctrl + Left Shift + C captured", out)
if b"\x1b[>27u" not in out or b"\x1b[<u\x1b[?25h\x1b[?1049l" not in out: fail("kitty flags not pushed and popped", out)
out, rc = run(program, b"\x1b[?0u\x1b[?62;4;22c", keys=chord(57447), enter=b"\x1b[13u")
if rc != 0: fail("kitty: exit code %d" % rc, out)
if not os.path.exists("CGAIMAGE.001") or os.path.getsize("CGAIMAGE.001") != 16023:
    fail("kitty: Ctrl + Right Shift + C gave no CGAIMAGE.001", out)

out, rc = run(program, b"\x1b[?62;22c")
if rc != 0: fail("without sixel: exit code %d" % rc, out)
if b"The graphics screen is in gpattern.png" not in out: fail("without sixel: no PNG fallback", out)
if b"\x1bP" in out: fail("without sixel: a sixel image was sent", out)
print("PASS")
PY
status=$?
XDG_RUNTIME_DIR="$T/run" "$VEXO_BUILD_DIR/cgasnap" --stop || { echo "FAIL: --stop"; exit 1; }
DAEMON_PID=""
exit $status
