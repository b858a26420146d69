#!/bin/sh
# Runs a command with DISPLAY set to a private Xvfb on a free display number,
# then stops that server by its process id.
#   scripts/with-xvfb.sh [--no-glx] -- command args...
set -eu

extra="+iglx"
while [ $# -gt 0 ]; do
    case "$1" in
        --no-glx) extra="-extension GLX"; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
numfile="$fifo_dir/display"

# -displayfd makes the server pick a free display and tell us which.
# -noreset: by default the server resets when its last client goes, and a
# client that connects during the reset is refused; with few tests in flight
# that moment comes often.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset $extra 3>"$numfile" \
    >"$fifo_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
# The server goes with this script, also when it is interrupted.
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
trap 'exit 130' INT HUP TERM

i=0
while [ ! -s "$numfile" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start" >&2
        cat "$fifo_dir/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done

DISPLAY=":$(head -n1 "$numfile")"
export DISPLAY

status=0
"$@" || status=$?

kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
exit $status
