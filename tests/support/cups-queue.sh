#!/usr/bin/env bash
# A private CUPS scheduler with cups-pdf queues and a raw queue, for the tests
# that print to a real printer queue and read its output back.
#
#   cups-queue.sh start DIR [DEFAULT]
#                             starts cupsd with its configuration, spool and
#                             socket under DIR, adds the queue "vogpdf" whose PDF
#                             files land in DIR/pdf and the default queue
#                             DEFAULT ("vogdefault" unless given) whose files
#                             land in DIR/default-pdf,
#                             the queue "vogrejecting" that refuses every job
#                             (cupsreject), the raw queue "vograw" (no driver:
#                             its printer gets the job's document as sent), the
#                             raw queue "vogkeeping" whose printer is stopped
#                             (every job waits) and whose policy lets only an
#                             administrator (a password) cancel a job of
#                             another user, the raw queue "vogauth" whose policy
#                             is the stock "authenticated" one (a password
#                             for every job, Basic, over TCP), and writes
#                             DIR/env with CUPS_SERVER,
#                             VOG_CUPS_QUEUE, VOG_CUPS_PDF_DIR,
#                             VOG_CUPS_DEFAULT_QUEUE, VOG_CUPS_DEFAULT_PDF_DIR,
#                             VOG_CUPS_REJECTING_QUEUE, VOG_CUPS_RAW_QUEUE,
#                             VOG_CUPS_KEEPING_QUEUE, VOG_CUPS_SPOOL_DIR and
#                             the password queue's VOG_CUPS_AUTH_QUEUE,
#                             VOG_CUPS_AUTH_SERVER (the scheduler's address on
#                             TCP), VOG_CUPS_AUTH_USER and VOG_CUPS_AUTH_PASSWORD
#   cups-queue.sh start-empty DIR
#                             starts cupsd the same way with no queue at all,
#                             as on a machine without printers, and writes
#                             DIR/env with CUPS_SERVER alone
#   cups-queue.sh stop DIR    stops that cupsd by its recorded process id
#
# Tests print to "vogpdf" by choosing it; output in the default queue's folder
# shows a print that ignored the choice. The refusing queue prints into that
# folder too, should it ever take a job. The cups-pdf queues print on both
# sides, as an office printer does: their driver offers the choice (Duplex).
# The raw queue's printer is /dev/null; the scheduler keeps every job's
# document in its spool (PreserveJobFiles), DIR/spool/dNNNNN-001 for job NNNNN,
# which is what a raw queue's printer gets.
#
# The scheduler keeps everything of its own under DIR, its list of queues
# (printcap) too: the system's /run/cups/printcap stays the system's. Its
# socket lies in DIR too, named through a link of a short name in /tmp to DIR
# (DIR/socket-link names it): a socket's name holds at most 107 bytes, and DIR
# may lie deep in a checkout at a long path.
#
# VOG_CUPS_MAX_REQUEST_SIZE, when set, is the largest request the scheduler
# takes (cupsd's MaxRequestSize, such as "16k"); a larger one is refused
# with HTTP's 413. VOG_CUPS_FORGET_JOBS=1 has it forget every job as soon as
# it ends (PreserveJobHistory No).
#
# The scheduler checks a password through PAM (its service "cups"): it runs
# in a mount namespace of its own where /etc/pam.d/cups is DIR's, which takes
# the account VOG_CUPS_AUTH_USER (a system account: the policy wants one)
# with the password of this start, and nothing else. Where no mount
# namespace can be made (not root), the password queue is missing and
# VOG_CUPS_AUTH_QUEUE is empty; VOG_CUPS_AUTH_MISSING says why.
#
# cups-pdf reads the settings of a queue from /etc/cups/cups-pdf-<name>.conf,
# where <name> follows "cups-pdf:/" in the device address; each scheduler gets
# names of its own, so parallel runs keep their output apart.
set -euo pipefail

command="${1:-}"
dir="${2:-}"
default_queue="${3:-vogdefault}"
usage() {
    echo "usage: $0 start DIR [DEFAULT] | start-empty DIR | stop DIR" >&2
    exit 2
}
if [ -z "$command" ] || [ -z "$dir" ]; then
    usage
fi

# end_cupsd: stops the scheduler by its recorded process id.
end_cupsd() {
    if [ -f "$dir/cupsd.pid" ]; then
        local pid
        pid="$(cat "$dir/cupsd.pid")"
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$dir/cupsd.pid" "$dir/cups.sock"
    fi
}

stop_queue() {
    if [ -f "$dir/socket-link" ]; then
        local link
        link="$(cat "$dir/socket-link")"
        if [ -L "$link" ] && [ "$(readlink "$link")" = "$dir" ]; then
            rm -f "$link"
        fi
        rm -f "$dir/socket-link"
    fi
    end_cupsd
    if [ -f "$dir/instance" ]; then
        local instance
        instance="$(cat "$dir/instance")"
        rm -f "/etc/cups/cups-pdf-$instance.conf" "/etc/cups/cups-pdf-${instance}d.conf"
        rm -f "$dir/instance"
    fi
}

# write_cups_pdf_conf NAME FOLDER: cups-pdf's settings for the device cups-pdf:/NAME.
# A test's jobs carry a user name of its run (run-cups.sh) that the system
# does not know: cups-pdf writes them as anonymous jobs, into the same folder
# and as the same user as a known user's.
write_cups_pdf_conf() {
    cat > "/etc/cups/cups-pdf-$1.conf" <<CONF
Out $2
AnonDirName $2
AnonUser root
Grp root
Log $dir/log
Spool $dir/cups-pdf-spool
CONF
}

# write_duplex_ppd: cups-pdf's driver description with the choice of printing
# on both sides, in DIR/cups-pdf-duplex.ppd.
write_duplex_ppd() {
    cat /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd - > "$dir/cups-pdf-duplex.ppd" <<'PPD'
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
PPD
}

# add_queue QUEUE NAME: a cups-pdf queue printing through the device cups-pdf:/NAME.
add_queue() {
    # The queue turns the client's PDF into PostScript for cups-pdf. Its default
    # converter writes level-2 PostScript whose fonts become Type 3 glyphs
    # without their text, so the output PDF would not read back as text; the
    # cairo converter keeps the fonts and their text mapping.
    /usr/sbin/lpadmin -h "$(socket)" -p "$1" -E -v "cups-pdf:/$2" \
        -P "$dir/cups-pdf-duplex.ppd" -o pdftops-renderer-default=pdftocairo
}

# socket: the scheduler's socket as clients name it, through the short link.
socket() {
    echo "$(cat "$dir/socket-link")/cups.sock"
}

# start_scheduler: cupsd with its configuration, spool and socket under DIR,
# without any queue; returns once the socket is there.
start_scheduler() {
    for tool in cupsd lpadmin; do
        if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
            echo "cups-queue: $tool is missing (Debian package cups)" >&2
            exit 1
        fi
    done
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    stop_queue
    # Output of an earlier run would pass for this run's, and its unfinished
    # jobs would come back with the scheduler and hold up the new prints.
    rm -rf "$dir/pdf" "$dir/default-pdf" "$dir/spool" "$dir/cache" "$dir/state"
    mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/pdf" "$dir/default-pdf"
    chmod 755 "$dir" "$dir/pdf" "$dir/default-pdf"
    local instance="vog$$"
    echo "$instance" > "$dir/instance"
    local link
    link="$(mktemp -u /tmp/vog-cups-sock.XXXXXXXX)"
    ln -s "$dir" "$link"   # fails, and so does the start, where anything has the name
    echo "$link" > "$dir/socket-link"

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
Printcap $dir/printcap
FileDevice No
Sandboxing Relaxed
CONF
    local port
    port="$(free_port)"
    echo "$port" > "$dir/port"
    # Basic is what the "authenticated" policy asks for; no other location or
    # policy asks for any.
    cat > "$dir/conf/cupsd.conf" <<CONF
Listen $(socket)
Listen 127.0.0.1:$port
LogLevel info
WebInterface No
Browsing No
PreserveJobFiles Yes
DefaultAuthType Basic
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
<Policy keeping>
  <Limit Cancel-Job>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy authenticated>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    AuthType Default
    Order deny,allow
  </Limit>
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Cancel-Job CUPS-Authenticate-Job>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    [ -z "${VOG_CUPS_FORGET_JOBS:-}" ] || echo "PreserveJobHistory No" >> "$dir/conf/cupsd.conf"
    write_password_check
    run_cupsd
}

# free_port: a TCP port of 127.0.0.1 that nothing holds now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# write_password_check: the scheduler's PAM service, DIR/pam-cups, which takes
# the account of the password queue with DIR/auth-password, nothing else.
write_password_check() {
    auth_user=nobody
    getent passwd "$auth_user" >/dev/null || auth_user=root
    echo "$auth_user" > "$dir/auth-user"
    od -An -N12 -tx1 /dev/urandom | tr -d ' \n' > "$dir/auth-password"
    chmod 600 "$dir/auth-password"
    cat > "$dir/check-password" <<CHECK
#!/bin/sh
# PAM hands the password on standard input, without a line end.
IFS= read -r given || true
[ "\$PAM_USER" = "$auth_user" ] && [ "\$given" = "\$(cat "$dir/auth-password")" ]
CHECK
    chmod 755 "$dir/check-password"
    cat > "$dir/pam-cups" <<PAM
auth required pam_exec.so expose_authtok quiet $dir/check-password
account required pam_permit.so
session required pam_permit.so
PAM
}

# run_cupsd: cupsd on DIR's configuration, with DIR's PAM service where a
# mount namespace can be made; returns once its socket is there.
run_cupsd() {
    local cupsd=(/usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf")
    if unshare --mount true 2>/dev/null; then
        rm -f "$dir/auth-missing"
        # unshare and sh each replace themselves: the process id is cupsd's.
        unshare --mount --propagation private sh -c 'mount --no-mtab --bind "$1" /etc/pam.d/cups && shift && exec "$@"' \
            sh "$dir/pam-cups" "${cupsd[@]}" &
    else
        echo "no mount namespace of its own for the scheduler's PAM service (needs root)" > "$dir/auth-missing"
        "${cupsd[@]}" &
    fi
    echo $! > "$dir/cupsd.pid"
    for _ in $(seq 100); do
        [ -S "$dir/cups.sock" ] && break
        sleep 0.1
    done
    if [ ! -S "$dir/cups.sock" ]; then
        echo "cups-queue: cupsd did not open $(socket); see $dir/log/error_log" >&2
        stop_queue
        exit 1
    fi
}

# limit_requests: the scheduler again with VOG_CUPS_MAX_REQUEST_SIZE, when set.
# Only once the queues are there: lpadmin hands the scheduler each queue's
# driver in a request of its own.
limit_requests() {
    if [ -n "${VOG_CUPS_MAX_REQUEST_SIZE:-}" ]; then
        end_cupsd
        echo "MaxRequestSize $VOG_CUPS_MAX_REQUEST_SIZE" >> "$dir/conf/cupsd.conf"
        run_cupsd
    fi
}

start_queue() {
    if [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
        echo "cups-queue: the cups-pdf backend is missing (Debian package printer-driver-cups-pdf)" >&2
        exit 1
    fi
    start_scheduler
    local instance
    instance="$(cat "$dir/instance")"
    write_cups_pdf_conf "$instance" "$dir/pdf"
    write_cups_pdf_conf "${instance}d" "$dir/default-pdf"
    write_duplex_ppd
    add_queue vogpdf "$instance"
    add_queue "$default_queue" "${instance}d"
    /usr/sbin/lpadmin -h "$(socket)" -d "$default_queue"
    add_queue vogrejecting "${instance}d"
    /usr/sbin/cupsreject -h "$(socket)" -r "refuses jobs for the tests" vogrejecting
    # No driver given: a raw queue.
    /usr/sbin/lpadmin -h "$(socket)" -p vograw -E -v file:///dev/null
    /usr/sbin/lpadmin -h "$(socket)" -p vogkeeping -E -v file:///dev/null -o printer-op-policy=keeping
    /usr/sbin/cupsdisable -h "$(socket)" -r "keeps every job for the tests" vogkeeping
    local auth_queue=vogauth
    if [ -f "$dir/auth-missing" ]; then
        auth_queue=""
    else
        /usr/sbin/lpadmin -h "$(socket)" -p vogauth -E -v file:///dev/null -o printer-op-policy=authenticated
    fi
    limit_requests
    cat > "$dir/env" <<ENV
export CUPS_SERVER=$(socket)
export VOG_CUPS_QUEUE=vogpdf
export VOG_CUPS_PDF_DIR=$dir/pdf
export VOG_CUPS_DEFAULT_QUEUE=$default_queue
export VOG_CUPS_DEFAULT_PDF_DIR=$dir/default-pdf
export VOG_CUPS_REJECTING_QUEUE=vogrejecting
export VOG_CUPS_RAW_QUEUE=vograw
export VOG_CUPS_KEEPING_QUEUE=vogkeeping
export VOG_CUPS_SPOOL_DIR=$dir/spool
export VOG_CUPS_AUTH_QUEUE=$auth_queue
export VOG_CUPS_AUTH_MISSING="$(cat "$dir/auth-missing" 2>/dev/null)"
export VOG_CUPS_AUTH_SERVER=127.0.0.1:$(cat "$dir/port")
export VOG_CUPS_AUTH_USER=$(cat "$dir/auth-user")
export VOG_CUPS_AUTH_PASSWORD=$(cat "$dir/auth-password")
ENV
}

start_empty() {
    start_scheduler
    limit_requests
    echo "export CUPS_SERVER=$(socket)" > "$dir/env"
}

# A start that fails half way (a queue lpadmin refuses) leaves no scheduler running.
stop_on_failure() {
    local status=$?
    [ "$status" -eq 0 ] || stop_queue
}

case "$command" in
start) trap stop_on_failure EXIT; start_queue ;;
start-empty) trap stop_on_failure EXIT; start_empty ;;
stop) stop_queue ;;
*) usage ;;
esac
