#!/usr/bin/env bash
# check-links.sh: checks the vexo documents of a folder before they ship.
#
#   check-links.sh [-v] [FOLDER]     (FOLDER defaults to this script's folder)
#   check-links.sh --show FILE TOPIC (prints TOPIC of FILE as the reader
#                                     shows it: tabs expanded, buttons
#                                     reduced to their shown text)
#
# For every *.DOC file it checks that
#   - the first line is ".TOPIC: MAIN" and MAIN ends with its own ".END:";
#   - every topic's section is closed by its own ".END:" line before the
#     next ".TOPIC:" line, and no topic name is used twice;
#   - every plain button, every BUTTON: target and every MENU: item names an
#     existing topic (names compare without regard to letter case);
#   - every "~" has a partner on its line, and every keyword button that
#     needs a TEXT: part has one;
#   - every .INCLUDE: file exists (its name is found in any letter case)
#     and the buttons in it are correct too;
#   - lines are plain ASCII (tabs allowed), at most 78 characters, LF ended;
#   - shown text fits its window: 78 columns in MAIN, else the width of the
#     topic's own .WINDOW: geometry when that is valid, else 65.
# It also checks Topics.Doc: fewer than 36 lines, no empty line, every entry
# "description/FILE" naming a file that exists.
# Exit status: 0 when everything is right, 1 when a problem was found.

set -u
here=$(cd "$(dirname "$0")" && pwd)

# The loader's view of a line: runs of blanks stored as tabs (tab stops every
# 4 positions, blanks between quotes kept), then expanded again for display,
# then button markup reduced to the shown text.
read -r -d '' AWKLIB <<'EOF'
function entab(s,    out, i, c, n, pend, q) {
  out = ""; n = length(s); pend = 0; i = 1
  while (i <= n) {
    if (pend > 0 && (i - 1) % 4 == 0) {
      out = substr(out, 1, length(out) - pend) "\t"; pend = 0
    }
    c = substr(s, i, 1)
    if (c == " ") { out = out c; pend++; i++; continue }
    if (c == "'" || c == "\"") {
      q = c; out = out c; i++
      while (i <= n) {
        c = substr(s, i, 1); out = out c
        if (c == q && !(q == "\"" && substr(s, i - 1, 1) == "\\")) { i++; break }
        i++
      }
      pend = 0; continue
    }
    out = out c; pend = 0; i++
  }
  return out
}
function detab(s,    out, i, c, n) {
  out = ""; n = length(s)
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (c == "\t") { do { out = out " " } while (length(out) % 4 != 0) }
    else out = out c
  }
  return out
}
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
# Shown form of a line; for every button calls check_button(body).
function shown(s, checking,    out, p1, rest, p2, body) {
  out = ""
  while ((p1 = index(s, "~")) > 0) {
    rest = substr(s, p1 + 1)
    p2 = index(rest, "~")
    if (p2 == 0) {
      if (checking) problem("a lone \"~\" (shown as a space)")
      out = out substr(s, 1, p1 - 1) " "; s = rest; continue
    }
    body = substr(rest, 1, p2 - 1)
    out = out substr(s, 1, p1 - 1) button_text(body, checking)
    s = substr(rest, p2 + 1)
  }
  return out s
}
function button_text(body, checking,    u, t, arg, kw, i, n, items, name) {
  u = toupper(body)
  if (substr(u, 1, 6) == "SOUND:") {
    i = index(body, " ")
    if (i == 0) { if (checking) problem("SOUND: button without a space: " body); return "" }
    body = substr(body, i + 1); u = toupper(body)
    if (substr(u, 1, 7) != "BUTTON:") return body
  }
  kw = ""
  if (substr(u, 1, 7) == "BUTTON:") kw = "BUTTON:"
  else if (substr(u, 1, 8) == "PROGRAM:") kw = "PROGRAM:"
  else if (substr(u, 1, 5) == "MENU:") kw = "MENU:"
  else if (u ~ /^@(INDEX|SEARCH|SEARCHAGAIN|MAINWINDOW|VEXOMENU|EXIT|PRINT|HELP) /) {
    kw = substr(u, 1, index(u, " "))
  }
  if (kw == "") {
    if (checking) want_topic(body, "button")
    return body
  }
  t = index(substr(u, length(kw) + 1), "TEXT:")
  if (t == 0) {
    if (checking) problem(kw " button without TEXT: " body)
    return substr(body, length(kw) + 5)
  }
  arg = trim(substr(body, length(kw) + 1, t - 1))
  if (checking && kw == "BUTTON:") want_topic(arg, "BUTTON: target")
  if (checking && kw == "MENU:") {
    if (index(arg, "|") == 0) problem("MENU: list without a \"|\": " arg)
    n = split(arg, items, "|")
    # text after the last bar is not offered
    for (i = 1; i < n; i++) if (items[i] != "") {
      name = items[i]
      if (length(name) > 80) problem("MENU: item longer than 80: " name)
      want_topic(name, "MENU: item")
    }
    if (items[n] != "") problem("MENU: text after the last \"|\" is not offered: " items[n])
  }
  if (checking && kw == "PROGRAM:" && arg == "") problem("PROGRAM: without a command")
  return substr(body, length(kw) + t + 5)
}
EOF

check_doc() {  # $1 = document file
  awk -v doc="$1" -v dir="$(dirname "$1")" -v verbose="$VERBOSE" "$AWKLIB"'
function problem(msg) { printf "%s:%d: %s\n", where, lineno, msg; bad++ }
function want_topic(name, what) {
  nrefs++
  if (!(toupper(name) in topic)) problem(what " names no topic: \"" name "\"")
}
function find_file(name,    cmd, f) {
  cmd = "cd \"" dir "\" && ls -1 2>/dev/null"
  f = ""
  while ((cmd | getline line) > 0) if (toupper(line) == toupper(name)) f = line
  close(cmd)
  return f
}
function check_text(s, width,    v) {
  v = shown(detab(entab(s)), 1)
  if (length(v) > width)
    problem("shown text is " length(v) " columns, window has " width ": " v)
}
BEGIN {
  # pass 1: the topic names
  while ((getline line < doc) > 0) {
    n1++
    if (toupper(substr(line, 1, 7)) == ".TOPIC:") {
      name = trim(substr(line, 8))
      if (toupper(name) in topic) { where = doc; lineno = n1; problem("topic \"" name "\" defined twice") }
      topic[toupper(name)] = 1
      if (toupper(name) != "MAIN") ntopics++
    }
  }
  close(doc)
  if (ntopics > 512) { where = doc; lineno = 0; problem("more than 512 topics") }
  # pass 2: structure, lines and buttons
  where = doc; lineno = 0; open = ""; width = 78
  while ((getline line < doc) > 0) {
    lineno++
    if (line ~ /\r/) problem("carriage return in line")
    if (line ~ /[^\t -~]/) problem("character that is not plain ASCII")
    if (length(line) > 78) problem("line is " length(line) " characters long")
    if (lineno == 1 && toupper(line) !~ /^\.TOPIC: *MAIN *$/) problem("first line is not \".TOPIC: MAIN\"")
    if (substr(line, 1, 1) != ".") {
      if (open == "") problem("text outside any section")
      check_text(line, width)
      continue
    }
    d = toupper(substr(line, 2)); sub(/[ \t]+$/, "", d)
    if (substr(d, 1, 6) == "TOPIC:") {
      name = trim(substr(line, 8))
      if (open != "" && !(lineno == 1)) problem("topic \"" name "\" starts inside section \"" open "\"")
      open = name; width = (toupper(name) == "MAIN") ? 78 : 65
    } else if (substr(d, 1, 4) == "END:") {
      arg = trim(substr(d, 5))
      if (open == "") problem(".END: outside any section")
      else if (substr(arg, 1, length(open)) != toupper(open))
        problem(".END: " arg " does not end section \"" open "\"")
      else { nsect++; open = "" }
    } else if (substr(d, 1, 7) == "WINDOW:") {
      n = split(trim(substr(d, 8)), v, ",")
      if (open != "" && toupper(open) != "MAIN" && n >= 10) {
        l = trim(v[7]) + 0; t = trim(v[8]) + 0; w = trim(v[9]) + 0; h = trim(v[10]) + 0
        if (w > 1 && l + w < 80 && l != 0 && h >= 2 && t + h <= 24 && t != 0) width = w
      }
    } else if (substr(d, 1, 8) == "INCLUDE:") {
      fname = trim(substr(d, 9))
      f = find_file(fname)
      if (f == "") { problem("include file \"" fname "\" not found"); continue }
      keep = where; keepn = lineno; where = dir "/" f; lineno = 0
      while ((getline iline < (dir "/" f)) > 0) {
        lineno++
        if (iline ~ /\r/) problem("carriage return in line")
        if (iline ~ /[^\t -~]/) problem("character that is not plain ASCII")
        if (length(iline) > 78) problem("line is " length(iline) " characters long")
        if (substr(iline, 1, 1) != ".") check_text(iline, width)
      }
      close(dir "/" f); where = keep; lineno = keepn
    }
  }
  if (open != "") problem("section \"" open "\" has no .END: line")
  printf "%s: %d topics besides MAIN, %d sections, %d topic references checked, %s\n", \
    doc, ntopics, nsect, nrefs, (bad ? bad " problem(s)" : "all correct")
  exit (bad ? 1 : 0)
}'
}

show_topic() {  # $1 = file, $2 = topic
  awk -v doc="$1" -v want="$2" "$AWKLIB"'
function problem(m) {} function want_topic(n, w) {}
BEGIN {
  on = (toupper(want) == "MAIN")
  while ((getline line < doc) > 0) {
    if (substr(line, 1, 1) == ".") {
      d = toupper(substr(line, 2))
      if (substr(d, 1, 6) == "TOPIC:" && toupper(trim(substr(line, 8))) == toupper(want)) on = 1
      else if (on && substr(d, 1, 4) == "END:" && index(trim(substr(d, 5)), toupper(want)) == 1) exit
      continue
    }
    if (on) print "|" shown(detab(entab(line)), 0)
  }
}'
}

check_list() {  # $1 = folder
  local list="$1/Topics.Doc" n=0 bad=0 line file
  if [[ ! -f $list ]]; then echo "$list: missing"; return 1; fi
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    if [[ -z $line ]]; then echo "$list:$n: empty line"; bad=1; continue; fi
    if [[ $line != */* ]]; then echo "$list:$n: no \"/\" in the entry"; bad=1; continue; fi
    file=${line#*/}
    if [[ ! -f $1/$file ]]; then echo "$list:$n: file \"$file\" not found"; bad=1; fi
  done < "$list"
  if ((n >= 36)); then echo "$list: $n lines, the list holds at most 35 here"; bad=1; fi
  if grep -q $'\r' "$list"; then echo "$list: carriage return found"; bad=1; fi
  echo "$list: $n entries, $( ((bad)) && echo problems found || echo all correct)"
  return $bad
}

VERBOSE=0
if [[ ${1:-} == --show ]]; then show_topic "$2" "$3"; exit 0; fi
if [[ ${1:-} == -v ]]; then VERBOSE=1; shift; fi
folder=${1:-$here}
status=0
check_list "$folder" || status=1
shopt -s nullglob nocaseglob
for doc in "$folder"/*.doc; do
  [[ $(basename "$doc") == [Tt]opics.[Dd]oc ]] && continue
  check_doc "$doc" || status=1
done
exit $status
