#!/bin/sh
# Runs a command under a private X server with one screen of the given size.
# Display numbers are tried from :100 up; the server takes a number only when
# it can create its lock file, so several of these can start at once. (Numbers
# low down are avoided: with DISPLAY unset, the framework connects to :0.)
# Exits 77 (skip) when Xvfb is not installed.
# Usage: run_with_xvfb.sh WIDTHxHEIGHT command [arguments...]
set -u
size="$1"
shift
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
fi
folder="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$folder"
}
trap cleanup EXIT

number=100
while [ -z "$server" ]; do
    if [ "$number" -ge 200 ]; then
        echo "No free display number between :100 and :199"
        exit 1
    fi
    : >"$folder/display"
    Xvfb ":$number" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
    candidate=$!
    tries=0
    # The server writes its number once it accepts connections, or ends.
    while ! grep -q '^[0-9][0-9]*$' "$folder/display" && kill -0 "$candidate" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "Xvfb did not start:"
            cat "$folder/log"
            kill "$candidate" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
    if grep -q '^[0-9][0-9]*$' "$folder/display"; then
        server=$candidate
    else
        wait "$candidate" 2>/dev/null
        number=$((number + 1))
    fi
done

DISPLAY=":$(cat "$folder/display")"
export DISPLAY
echo "X server $DISPLAY with a ${size} screen"
"$@"
status=$?
exit "$status"
