#!/bin/sh
# The test programs, the console host and the benchmarks run with
# TESSALY_SUPPORT_DIR, XDG_DATA_HOME, XDG_CACHE_HOME and HOME naming folders
# that hold a musician's settings, presets, sub-presets, log and cache, as
# when a user who keeps a library there runs the tests. Every program must
# pass and leave those folders byte-identical: no entry added or removed, no
# file changed.
# Usage: caller_folders_untouched.sh <tessaly_tests> <tessaly_ui_tests> <tessaly_host>
#        <Tessaly.vst3> <Tessaly.so> [<tessaly_benchmarks>]
set -u

tests=${1:?usage: $0 <tessaly_tests> <tessaly_ui_tests> <tessaly_host> <Tessaly.vst3> <Tessaly.so> [<tessaly_benchmarks>]}
ui_tests=${2:?}
host=${3:?}
vst3=${4:?}
vst2=${5:?}
benchmarks=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
user="$work/user"

# A product folder as a user's install leaves it.
make_library() {
    mkdir -p "$1/Logs" "$1/Presets/User" "$1/SubPresets/Effect Rack/User"
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<GLOBAL_INFO LOG_LEVEL="2" DEFAULT_VIEW="1"/>\r\n' \
        > "$1/global.settings"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Tessaly><Meta name="My Pad"/></Tessaly>\n' \
        > "$1/Presets/User/My Pad.xml"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Rack name="My Rack"/>\n' \
        > "$1/SubPresets/Effect Rack/User/My Rack.xml"
    printf 'BEGIN LOG\n[INFO ] a line of the user'"'"'s own session\nEND LOG\n' > "$1/Logs/Tessaly.log"
}

make_user_folders() {
    rm -rf "$user"
    make_library "$user/library/Brenvik/Tessaly"
    make_library "$user/data/Brenvik/Tessaly"
    make_library "$user/home/.local/share/Brenvik/Tessaly"
    mkdir -p "$user/data/Trash/files" "$user/cache/Brenvik/Tessaly_BUNDLE_CACHE" "$user/home/Desktop"
    chmod 700 "$user/cache/Brenvik" "$user/cache/Brenvik/Tessaly_BUNDLE_CACHE"
    printf 'a bundle\n' > "$user/cache/Brenvik/Tessaly_BUNDLE_CACHE/bundle.bin"
    (cd "$user" && find . -printf '%y %m %s %p\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2) > "$work/before"
}

TESSALY_SUPPORT_DIR="$user/library/Brenvik/Tessaly"
XDG_DATA_HOME="$user/data"
XDG_CACHE_HOME="$user/cache"
HOME="$user/home"
export TESSALY_SUPPORT_DIR XDG_DATA_HOME XDG_CACHE_HOME HOME
# Every program runs without a display; temporary files stay in this run's folder.
unset DISPLAY
mkdir -p "$work/tmp"
TMPDIR="$work/tmp"
export TMPDIR

failed=0
ran=0
run() {
    name=$1
    shift
    make_user_folders
    ran=$((ran + 1))
    bad=0
    timeout 300 "$@" > "$work/out" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        bad=1
        echo "$name: exit status $status"
        tail -n 20 "$work/out"
    fi
    (cd "$user" && find . -printf '%y %m %s %p\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2) > "$work/after"
    if ! cmp -s "$work/before" "$work/after"; then
        bad=1
        echo "$name changed the caller's folders:"
        diff "$work/before" "$work/after" | head -n 20
    fi
    failed=$((failed + bad))
}

run "unit tests" "$tests" --gtest_filter='ProcessorSmoke.*:SupportFolderPaths.*'
run "editor tests" "$ui_tests" --gtest_filter='EditorOpens.AtTheRememberedScaleWithoutADisplay'
run "console host cycles" "$host" cycles "$vst3" --cycles=2
run "console host scan" "$host" scan-once "$vst2"
run "console host state cycles on one folder" sh "$here/../host/state_cycle.sh" "$host" "$vst2" 2 1
if [ -n "$benchmarks" ]; then
    run "benchmarks" "$benchmarks" --benchmark_filter='BM_ProcessorConstructAndDestroy$' --benchmark_min_time=0.01
fi
echo "$((ran - failed)) of $ran programs passed and left the caller's folders as they were"
[ "$failed" -eq 0 ]
