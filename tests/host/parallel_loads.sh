#!/bin/sh
# Several host processes at once on one support folder, each making, playing,
# saving, restoring and deleting instances one after another and then ending
# its process. Every process must exit 0 (a crash at its exit included).
# Usage: parallel_loads.sh <tessaly_host> <plug-in> [processes] [loads per process]
set -u

host=${1:?usage: $0 <tessaly_host> <plug-in> [processes] [loads per process]}
plugin=${2:?}
processes=${3:-8}
loads=${4:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One support folder for all of them, as on a user's machine.
support="$work/support/Brenvik/Tessaly"
mkdir -p "$support"

p=1
while [ "$p" -le "$processes" ]; do
    mkdir -p "$work/$p"
    (
        TMPDIR="$work/$p" timeout 600 "$host" cycles "$plugin" --cycles="$loads" \
            --shared-support-folder="$support" > "$work/$p.out" 2>&1
        echo $? > "$work/$p.status"
    ) &
    p=$((p + 1))
done
wait

failed=0
p=1
while [ "$p" -le "$processes" ]; do
    status=$(cat "$work/$p.status" 2>/dev/null || echo missing)
    if [ "$status" != 0 ]; then
        failed=$((failed + 1))
        echo "process $p: exit status $status"
        grep -v '^\[PASS\]' "$work/$p.out" | tail -n 20
    fi
    p=$((p + 1))
done
echo "$((processes - failed)) of $processes processes of $loads loads exited 0"
[ "$failed" -eq 0 ]
