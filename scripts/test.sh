#!/bin/sh
# Builds everything (Release) and runs every test; exits non-zero on any failure.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
JOBS="${TESSALY_JOBS:-$(nproc)}"
"$ROOT/scripts/install-deps.sh" --if-missing
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
# Editor tests need a display; they run under a private X server.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS" --timeout 600
