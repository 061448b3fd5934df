#!/usr/bin/env bash
# A private CUPS scheduler with one cups-pdf queue, for the tests that print to
# a real printer queue and read its PDF output back.
#
#   cups-queue.sh start DIR   starts cupsd with its configuration, spool and
#                             socket under DIR, adds the queue "vogpdf" whose PDF
#                             files land in DIR/pdf, and writes DIR/env with
#                             CUPS_SERVER, VOG_CUPS_QUEUE and VOG_CUPS_PDF_DIR
#   cups-queue.sh stop DIR    stops that cupsd by its recorded process id
#
# cups-pdf reads the settings of a queue from /etc/cups/cups-pdf-<name>.conf,
# where <name> follows "cups-pdf:/" in the device address; each scheduler gets
# a name of its own, so parallel runs keep their output apart.
set -euo pipefail

command="${1:-}"
dir="${2:-}"
if [ -z "$command" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

stop_queue() {
    if [ -f "$dir/cupsd.pid" ]; then
        local pid
        pid="$(cat "$dir/cupsd.pid")"
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$dir/cupsd.pid"
    fi
    if [ -f "$dir/instance" ]; then
        rm -f "/etc/cups/cups-pdf-$(cat "$dir/instance").conf"
        rm -f "$dir/instance"
    fi
}

start_queue() {
    for tool in cupsd lpadmin; do
        if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
            echo "cups-queue: $tool is missing (Debian package cups)" >&2
            exit 1
        fi
    done
    if [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
        echo "cups-queue: the cups-pdf backend is missing (Debian package printer-driver-cups-pdf)" >&2
        exit 1
    fi
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    stop_queue
    # Output of an earlier run would pass for this run's.
    rm -rf "$dir/pdf"
    mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/pdf"
    chmod 755 "$dir" "$dir/pdf"
    local instance="vog$$"
    echo "$instance" > "$dir/instance"

    cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
Sandboxing Relaxed
CONF
    cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel info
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
    cat > "/etc/cups/cups-pdf-$instance.conf" <<CONF
Out $dir/pdf
Grp root
Log $dir/log
Spool $dir/cups-pdf-spool
CONF

    /usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" &
    echo $! > "$dir/cupsd.pid"
    for _ in $(seq 100); do
        [ -S "$dir/cups.sock" ] && break
        sleep 0.1
    done
    if [ ! -S "$dir/cups.sock" ]; then
        echo "cups-queue: cupsd did not open $dir/cups.sock; see $dir/log/error_log" >&2
        stop_queue
        exit 1
    fi
    # The queue turns the client's PDF into PostScript for cups-pdf. Its default
    # converter writes level-2 PostScript whose fonts become Type 3 glyphs
    # without their text, so the output PDF would not read back as text; the
    # cairo converter keeps the fonts and their text mapping.
    /usr/sbin/lpadmin -h "$dir/cups.sock" -p vogpdf -E -v "cups-pdf:/$instance" \
        -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o pdftops-renderer-default=pdftocairo
    /usr/sbin/lpadmin -h "$dir/cups.sock" -d vogpdf
    cat > "$dir/env" <<ENV
export CUPS_SERVER=$dir/cups.sock
export VOG_CUPS_QUEUE=vogpdf
export VOG_CUPS_PDF_DIR=$dir/pdf
ENV
}

case "$command" in
start) start_queue ;;
stop) stop_queue ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
