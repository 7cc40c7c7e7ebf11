#!/usr/bin/env bash
# A private CUPS scheduler for tests, with one PDF queue (cups-pdf):
#   scripts/cups-test-server.sh start DIR   # prints the server (its socket) to use as CUPS_SERVER
#   scripts/cups-test-server.sh stop DIR
# The scheduler keeps everything in DIR (configuration, spool, logs) and
# listens on DIR/cups.sock only; the system's own scheduler, if any, is left
# alone. The queue is named KRD_PDF; cups-pdf writes each job's PDF into the
# submitting user's ~/PDF. Exits 3, saying why, when it cannot be had here
# (no cupsd, no cups-pdf, not root).
set -euo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

stop() {
    if [ -f "$dir/cupsd.pid" ]; then
        kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
        rm -f "$dir/cupsd.pid"
    fi
}

if [ "$action" = stop ]; then
    stop
    exit 0
fi
[ "$action" = start ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

cupsd=/usr/sbin/cupsd
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ ! -x "$cupsd" ] || [ ! -x /usr/sbin/lpadmin ]; then
    echo "cups-test-server: no CUPS scheduler installed (package cups)" >&2
    exit 3
fi
if [ ! -e /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; then
    echo "cups-test-server: no PDF printer driver installed (package printer-driver-cups-pdf)" >&2
    exit 3
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "cups-test-server: a private scheduler with the PDF backend needs root" >&2
    exit 3
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
mkdir -p "$dir"/{spool,cache,state,log,ppd,tmp}
chmod 0755 "$dir"
chmod 1777 "$dir/tmp"
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF

# In the foreground of a background job, so that its process id is known.
"$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
for _ in $(seq 1 600); do # at most a minute on a loaded machine
    [ -S "$dir/cups.sock" ] && break
    sleep 0.1
done
if [ ! -S "$dir/cups.sock" ]; then
    echo "cups-test-server: the scheduler did not start; its log:" >&2
    cat "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
fi
# pdftocairo turns the application's PDF into PostScript with fonts whose text
# can be read back from the PDF that comes out (the default gives glyphs only).
CUPS_SERVER="$dir/cups.sock" /usr/sbin/lpadmin -p KRD_PDF -v cups-pdf:/ -P "$ppd" -E \
    -o pdftops-renderer-default=pdftocairo 2>/dev/null
CUPS_SERVER="$dir/cups.sock" /usr/sbin/cupsaccept KRD_PDF 2>/dev/null || true
CUPS_SERVER="$dir/cups.sock" /usr/sbin/cupsenable KRD_PDF
CUPS_SERVER="$dir/cups.sock" /usr/sbin/lpadmin -d KRD_PDF
echo "$dir/cups.sock"
