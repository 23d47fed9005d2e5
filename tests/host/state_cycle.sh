#!/bin/sh
# Several host processes at once on one support folder, each loading the
# plug-in again and again: save, restore and save must give the same bytes
# every time. Exits 0 only when every load of every process matched.
# Usage: state_cycle.sh <tessaly_host> <Tessaly.vst3 | Tessaly.so> [processes] [loads each]
set -u

host=${1:?usage: $0 <tessaly_host> <plug-in> [processes] [loads each]}
plugin=${2:?}
processes=${3:-8}
loads=${4:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One support folder (settings, database, log) shared by every process, as on
# one machine; each process keeps its own temporary files (and the host its own
# data, cache and home folders).
support="$work/support/Brenvik/Tessaly"
i=1
while [ "$i" -le "$processes" ]; do
    mkdir -p "$work/tmp$i"
    TMPDIR="$work/tmp$i" timeout 600 "$host" state-cycle "$plugin" --loads="$loads" \
        --shared-support-folder="$support" ${STATE_CYCLE_OPTIONS:-} > "$work/$i.out" 2>&1 &
    echo $! > "$work/$i.pid"
    i=$((i + 1))
done

failed=0
matched=0
i=1
while [ "$i" -le "$processes" ]; do
    if ! wait "$(cat "$work/$i.pid")"; then
        failed=$((failed + 1))
        echo "process $i:"
        grep -v '^state-cycle:' "$work/$i.out" | head -n 12
    fi
    count=$(sed -n 's/^state-cycle: \([0-9]*\) of .*/\1/p' "$work/$i.out")
    matched=$((matched + ${count:-0}))
    i=$((i + 1))
done
echo "$matched of $((processes * loads)) loads byte-identical ($processes processes)"
[ "$failed" -eq 0 ]
