#!/bin/sh
# A host that ends its process without unloading its plug-ins: each run loads
# both plug-ins, plays them, saves, and calls exit() with the instances live
# and its audio thread still running. Every run must exit 0.
# Usage: exit_with_live_instances.sh <tessaly_host> <Tessaly.vst3> <Tessaly.so> [runs]
set -u

host=${1:?usage: $0 <tessaly_host> <Tessaly.vst3> <Tessaly.so> [runs]}
vst3=${2:?}
vst2=${3:?}
runs=${4:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
i=1
while [ "$i" -le "$runs" ]; do
    # Each run writes below a folder of its own, removed afterwards.
    mkdir -p "$work/$i"
    TMPDIR="$work/$i" timeout 60 "$host" exit-live "$vst3" "$vst2" > "$work/$i.out" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        echo "run $i: exit status $status"
        tail -n 5 "$work/$i.out"
    fi
    rm -rf "$work/$i" "$work/$i.out"
    i=$((i + 1))
done
echo "$((runs - failed)) of $runs runs exited 0"
[ "$failed" -eq 0 ]
