#!/bin/bash
# Printing a window through a real CUPS scheduler of the test's own: its
# configuration in a temporary folder, listening on a private socket, with a
# raw queue whose device is a file. vexo hands the job to the real `lp`; the
# bytes that reach the file are compared. A rejecting queue then gives the
# "NOT Selected" message and prints nothing. A signal that ends vexo while lp
# is still handing a job over ends lp too, and the scheduler never prints the
# part it got. The scheduler is stopped and its folder removed however the
# test ends.
. "$(dirname "$0")/lib.sh"

VEXO="$VEXO_BUILD_DIR/vexo"
[ -x "$VEXO" ] || e2e_fail "vexo is not built"
for tool in cupsd lp lpstat lpadmin cupsreject cupsaccept; do
  command -v "$tool" > /dev/null 2>&1 || PATH="$PATH:/usr/sbin"
  command -v "$tool" > /dev/null 2>&1 || e2e_skip "$tool is not installed (cups-daemon, cups-client)"
done
[ -x /usr/lib/cups/filter/gziptoany ] || e2e_skip "no gziptoany filter (cups-core-drivers)"

CUPS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vexo-cups.XXXXXX")
CUPSD_PID=""
print_cleanup() {
  if [ -n "$CUPSD_PID" ]; then
    kill "$CUPSD_PID" 2> /dev/null
    # It ends within a moment; make sure nothing is left running.
    for _ in $(seq 1 50); do kill -0 "$CUPSD_PID" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$CUPSD_PID" 2> /dev/null
    wait "$CUPSD_PID" 2> /dev/null
  fi
  rm -rf "$CUPS_DIR"
  e2e_cleanup
}
trap print_cleanup EXIT

SOCK="$CUPS_DIR/cups.sock"
mkdir -p "$CUPS_DIR/spool" "$CUPS_DIR/cache" "$CUPS_DIR/state" "$CUPS_DIR/tmp"
cp -r /etc/cups/ppd "$CUPS_DIR/" 2> /dev/null || true
cat > "$CUPS_DIR/cups-files.conf" <<CONF
ServerRoot $CUPS_DIR
RequestRoot $CUPS_DIR/spool
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
TempDir $CUPS_DIR/tmp
ErrorLog $CUPS_DIR/error_log
AccessLog $CUPS_DIR/access_log
PageLog $CUPS_DIR/page_log
FileDevice Yes
SystemGroup root
User lp
Group lp
CONF
# A job whose client went away before its document was complete is given up
# after this many seconds (the default is 15 minutes).
cat > "$CUPS_DIR/cupsd.conf" <<CONF
MultipleOperationTimeout 1
Listen $SOCK
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Allow all
</Location>
<Policy default>
  <Limit All>
    Allow all
  </Limit>
</Policy>
CONF
cat > "$CUPS_DIR/raw.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VEXORAW.PPD"
*Manufacturer: "Vexo"
*Product: "(Raw)"
*ModelName: "Vexo raw printer"
*ShortNickName: "Vexo raw printer"
*NickName: "Vexo raw printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
PPD

cupsd -t -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf" > "$CUPS_DIR/check.log" 2>&1 ||
  e2e_skip "cupsd refuses the private configuration: $(head -3 "$CUPS_DIR/check.log")"
cupsd -f -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf" > "$CUPS_DIR/cupsd.out" 2>&1 &
CUPSD_PID=$!
up=0
for _ in $(seq 1 100); do
  if lpstat -h "$SOCK" -r 2> /dev/null | grep -q "scheduler is running"; then up=1; break; fi
  kill -0 "$CUPSD_PID" 2> /dev/null || break
  sleep 0.05
done
if [ "$up" != 1 ]; then
  kill -0 "$CUPSD_PID" 2> /dev/null || e2e_skip "cupsd cannot run here: $(tail -3 "$CUPS_DIR/cupsd.out" "$CUPS_DIR/error_log" 2> /dev/null)"
  e2e_fail "the private scheduler did not answer"
fi

OUT="$CUPS_DIR/out.prn"
lpadmin -h "$SOCK" -p vexoq -E -v "file://$OUT" -P "$CUPS_DIR/raw.ppd" 2> "$CUPS_DIR/lpadmin.log" ||
  e2e_fail "lpadmin cannot add the raw queue"

# wait_for_jobs: until the queue is empty (lpstat exits 0 with nothing left).
wait_for_jobs() {
  local out
  for _ in $(seq 1 $((E2E_TIMEOUT * 20))); do
    if out=$(lpstat -h "$SOCK" -o 2> /dev/null) && [ -z "$out" ]; then return 0; fi
    sleep 0.05
  done
  return 1
}

e2e_start xterm-256color
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "To the printer:" "	tab and ~BUTTON:Other TEXT:a button~ and ~@PRINT TEXT:Print~" \
       ".WINDOW: 1,2,3,4,5,6" "end" ".END: MAIN" ".TOPIC: Other" "Other" ".END: Other"
} > "$E2E_DIR/DOC.DOC"
printf '\r\n%s\r\n%s\r\n%s\r\n\f\r\n' "To the printer:" "    tab and a button and Print" "end" \
  > "$CUPS_DIR/expected.prn"

e2e_run "CUPS_SERVER='$SOCK' LPDEST=vexoq '$VEXO' DOC.DOC"
e2e_wait_text "To the printer:" || e2e_fail "the document did not open"
e2e_keys S-F5
sleep 0.5
wait_for_jobs || e2e_fail "the job did not leave the queue"
for _ in $(seq 1 $((E2E_TIMEOUT * 20))); do [ -s "$OUT" ] && break; sleep 0.05; done
cmp "$OUT" "$CUPS_DIR/expected.prn" ||
  { od -c "$OUT" | head -20; e2e_fail "the printed bytes differ"; }

# The print button does the same.
rm -f "$OUT"
e2e_keys Right
sleep 0.2
e2e_keys Enter
sleep 0.5
wait_for_jobs || e2e_fail "the button's job did not leave the queue"
for _ in $(seq 1 $((E2E_TIMEOUT * 20))); do [ -s "$OUT" ] && break; sleep 0.05; done
cmp "$OUT" "$CUPS_DIR/expected.prn" || e2e_fail "the print button's bytes differ"

# A queue that takes no jobs: the message, and nothing printed.
rm -f "$OUT"
cupsreject -h "$SOCK" vexoq || e2e_fail "cupsreject failed"
e2e_keys S-F5
e2e_wait_text "Printer is NOT Selected" || e2e_fail "no NOT Selected message"
e2e_row 4 | grep -qF "Printer Error Condition:" || e2e_fail "no condition line"
e2e_keys Enter
e2e_wait_gone "Printer is NOT Selected" || e2e_fail "the message stayed"
[ -e "$OUT" ] && e2e_fail "a rejecting queue printed"

e2e_keys F10
e2e_wait_exit || e2e_fail "vexo did not end"
[ "$E2E_EXIT" = 0 ] || e2e_fail "exit code $E2E_EXIT"

# SIGTERM while lp hands over a job larger than a pipe holds. The lp found
# first on PATH passes the first kilobyte to the real one and then takes its
# time, as a slow link to the scheduler would.
cupsaccept -h "$SOCK" vexoq || e2e_fail "cupsaccept failed"
REAL_LP=$(command -v lp)
mkdir -p "$CUPS_DIR/slow"
cat > "$CUPS_DIR/slow/lp" <<SH
#!/bin/sh
echo \$\$ > "$CUPS_DIR/lp.pid"
{ head -c 1000; sleep 3; cat; } | "$REAL_LP" "\$@"
SH
chmod +x "$CUPS_DIR/slow/lp"
{
  crlf "A long job"
  for i in $(seq 1 2000); do crlf "line $i of a job that does not fit in a pipe at once"; done
  crlf ".END: MAIN"
} > "$E2E_DIR/LONG.DOC"
rm -f "$OUT" "$CUPS_DIR/lp.pid"
e2e_run "sh -c 'echo \$\$ > pid; PATH=\"$CUPS_DIR/slow:\$PATH\" CUPS_SERVER=\"$SOCK\" LPDEST=vexoq exec \"$VEXO\" LONG.DOC'"
e2e_wait_text "A long job" || e2e_fail "the long document did not open"
e2e_keys S-F5
for _ in $(seq $((E2E_TIMEOUT * 20))); do [ -s "$CUPS_DIR/lp.pid" ] && break; sleep 0.05; done
[ -s "$CUPS_DIR/lp.pid" ] || e2e_fail "lp did not start"
# The signal comes once the scheduler holds the job that is being handed over.
for _ in $(seq $((E2E_TIMEOUT * 20))); do
  [ -n "$(lpstat -h "$SOCK" -o 2> /dev/null)" ] && break
  sleep 0.05
done
[ -n "$(lpstat -h "$SOCK" -o 2> /dev/null)" ] || e2e_fail "the long job did not reach the scheduler"
kill -TERM "$(cat "$E2E_DIR/pid")"
e2e_wait_exit || e2e_fail "vexo did not end on SIGTERM while printing"
[ "$E2E_EXIT" = 143 ] || e2e_fail "SIGTERM while printing: exit status $E2E_EXIT"
lp_pid=$(cat "$CUPS_DIR/lp.pid")
e2e_ended "$lp_pid" || e2e_fail "lp lives on after vexo was ended"
# The scheduler gives the unfinished job up; it must never print.
for _ in $(seq 300); do
  if out=$(lpstat -h "$SOCK" -o 2> /dev/null) && [ -z "$out" ]; then break; fi
  sleep 0.1
done
[ -z "$(lpstat -h "$SOCK" -o 2> /dev/null)" ] || e2e_fail "the unfinished job is still queued"
[ -e "$OUT" ] && e2e_fail "a job cut short by the signal was printed ($(wc -c < "$OUT") bytes)"
echo "PASS"
