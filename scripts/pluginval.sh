#!/bin/sh
# Runs pluginval at strictness 10 with its editor tests (under a private X
# server) on the built VST3 and VST2-compatible plug-ins, each run with a
# private support, data, cache and home folder (whatever the caller's
# environment names); exits non-zero when either run fails. Needs the
# validators folder beside the checkout (../shared/tools/validators, or
# TESSALY_VALIDATORS); without it, says so and exits 0.
# Usage: scripts/pluginval.sh [build folder]
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-${TESSALY_BUILD_DIR:-$ROOT/build}}"
VALIDATORS="${TESSALY_VALIDATORS:-$ROOT/../shared/tools/validators}"
if [ -z "${TESSALY_VALIDATORS:-}" ] && [ ! -d "$VALIDATORS" ] && [ -d "$ROOT/../../shared/tools/validators" ]; then
    VALIDATORS="$ROOT/../../shared/tools/validators"
fi
PLUGINVAL="$VALIDATORS/pluginval"
if [ ! -x "$PLUGINVAL" ]; then
    echo "scripts/pluginval.sh: no pluginval at $PLUGINVAL; skipped"
    exit 0
fi
ARTEFACTS="$BUILD/apps/flagship/tessaly/Tessaly_artefacts/Release"
status=0
for plugin in "$ARTEFACTS/VST3/Tessaly.vst3" "$ARTEFACTS/VST/Tessaly.so"; do
    if [ ! -e "$plugin" ]; then
        echo "scripts/pluginval.sh: $plugin was not built" >&2
        status=1
        continue
    fi
    folders="$(mktemp -d)"
    mkdir -p "$folders/home"
    log="$(mktemp)"
    start=$(date +%s)
    if TESSALY_SUPPORT_DIR="$folders/support/Brenvik/Tessaly" XDG_DATA_HOME="$folders/data" \
        XDG_CACHE_HOME="$folders/cache" HOME="$folders/home" xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$PLUGINVAL" --strictness-level 10 --validate "$plugin" >"$log" 2>&1 &&
        tail -n 5 "$log" | grep -q "SUCCESS"; then
        echo "scripts/pluginval.sh: $(basename "$plugin"): SUCCESS in $(( $(date +%s) - start )) s"
    else
        echo "scripts/pluginval.sh: $(basename "$plugin"): FAILURE after $(( $(date +%s) - start )) s" >&2
        grep -n -E "FAILED|Timeout|!!!|FAILURE" "$log" | head -n 40 >&2 || true
        status=1
    fi
    rm -rf "$folders" "$log"
done
exit $status
