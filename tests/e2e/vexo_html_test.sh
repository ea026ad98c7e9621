#!/bin/bash
# vexo --html read in a real browser (headless Chromium): every link of the
# sites of the bundled sample library followed by a click and landing on its
# page; a document with markup, a script and an image in its text, whose
# pages show them as text and run nothing; the include in place; the
# window's colours on the screenshot; and valid HTML (tidy), when installed.
# Skipped (exit 77) without chromium or python3.
set -u
VEXO="$VEXO_BUILD_DIR/vexo"
HERE=$(cd "$(dirname "$0")" && pwd)
[ -x "$VEXO" ] || { echo "FAIL: vexo is not built"; exit 1; }
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
[ -n "$CHROMIUM" ] || { echo "SKIP: chromium is not installed"; exit 77; }
command -v python3 > /dev/null 2>&1 || { echo "SKIP: python3 is not installed"; exit 77; }

T=$(mktemp -d "${TMPDIR:-/tmp}/vexo-html.XXXXXX")
trap 'rm -rf "$T"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Chromium as the platform notes start it, each run with a new empty
# profile; without its sandbox only where it cannot have one (as root).
browse() {
  local flags=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --hide-scrollbars
    "--user-data-dir=$(mktemp -d "$T/profile.XXXXXX")")
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  timeout 300 "$CHROMIUM" "${flags[@]}" "$@" 2>> "$T/chromium.log"
}

# The pages of a site, comma-separated, for the link follower.
pages_of() { (cd "$1" && ls -- *.html | paste -sd, -); }

# Every link of every page of the site in $1, clicked in the browser.
follow_links() {
  local result
  result=$(browse --allow-file-access-from-files --virtual-time-budget=3600000 --dump-dom \
    "file://$HERE/html_links.html?site=file://$1/&pages=$(pages_of "$1")" |
    sed -n '/<pre id="out">/,/<\/pre>/p')
  echo "$result" | grep -q 'RESULT.* bad=0' || fail "links of $1: $result"
  echo "$(basename "$1"): $(echo "$result" | grep -o 'pages=.*')"
}

check_valid() {
  command -v tidy > /dev/null 2>&1 || return 0
  local page
  for page in "$1"/*.html; do
    tidy -q -e "$page" > "$T/tidy.txt" 2>&1 || fail "$page is not valid HTML: $(cat "$T/tidy.txt")"
  done
}

# --- The sample library: written without a warning, every link followed.
for doc in GUIDE SHOWCASE BIRDS; do
  (cd "$VEXO_SOURCE_DIR/examples" && "$VEXO" --html "$T/site/$doc" "$doc.DOC") 2> "$T/err" ||
    fail "vexo --html $doc.DOC ended with $?: $(cat "$T/err")"
  [ -s "$T/err" ] && fail "vexo --html $doc.DOC warned: $(cat "$T/err")"
  check_valid "$T/site/$doc"
  follow_links "$T/site/$doc"
done

# --- A document whose text is markup, a script and an image; an include.
mkdir -p "$T/doc"
cat > "$T/doc/evil.doc" << 'DOC'
.TOPIC: MAIN
.WINDOW: WHITE,RED,YELLOW,GREEN,LIGHTCYAN,GREEN,5,3,60,12
<script>document.title = "ran"; document.body.dataset.ran = "yes"</script>
<img src="x" onerror="document.title = 'ran'"><b>bold?</b>
~<b>Bold</b>~ ~PROGRAM:touch /tmp/vexo-html-ran TEXT:<i>Run</i>~
before the include
.INCLUDE: part.txt
after the include
.END: MAIN
.TOPIC: <b>Bold</b>
 The colour page: white on red, a yellow on green frame.
 ████████████████████████████████████████
.END: <b>Bold</b>
DOC
printf '%s\n' 'the included line <u>as text</u>' > "$T/doc/PART.TXT"
(cd "$T/doc" && "$VEXO" --html "$T/evil" evil.doc) 2> "$T/err" ||
  fail "vexo --html evil.doc ended with $?: $(cat "$T/err")"
check_valid "$T/evil"
follow_links "$T/evil"

dom=$(browse --dump-dom "file://$T/evil/index.html")
[ -n "$dom" ] || fail "no DOM for index.html"
for literal in '&lt;script&gt;document.title = "ran"' '&lt;img src="x" onerror=' \
  '&lt;b&gt;bold?&lt;/b&gt;' '&lt;b&gt;Bold&lt;/b&gt;</span></a>' \
  '<title>"Vexo" for HyperText Applications</title>'; do
  case $dom in *"$literal"*) ;; *) fail "not in the DOM: $literal" ;; esac
done
for element in '<script' '<img' '<b>' '<i>' '<u>' 'data-ran'; do
  case $dom in *"$element"*) fail "the DOM holds $element" ;; esac
done
case $dom in *'before the include'*'the included line &lt;u&gt;as text&lt;/u&gt;'*'after the include'*) ;;
  *) fail "the include is not in place" ;;
esac
[ -e /tmp/vexo-html-ran ] && fail "a command ran"
case $dom in *'title="touch /tmp/vexo-html-ran"'*) ;; *) fail "no tooltip with the command" ;; esac

# The topic window over the main window's blue: its text on red (#AA0000),
# its frame on green (#00AA00) in yellow (#FFFF55), white text (#FFFFFF: a
# row of full blocks, which no smoothing of the font's edges touches).
browse --window-size=1000,700 --screenshot="$T/bold.png" "file://$T/evil/t0001.html" > /dev/null
[ -s "$T/bold.png" ] || fail "no screenshot"
python3 "$HERE/html_pixels.py" "$T/bold.png" 0000AA:100000 AA0000:50000 00AA00:5000 \
  FFFF55:300 FFFFFF:4000 || fail "the window's colours are not on the screenshot"
echo "PASS"
