#!/bin/sh
# Runs the whole suite under stress before landing: every test repeated until
# it fails (at most three runs each), in random order, at twice the cores'
# parallelism, so races with start-up jobs, timers and other threads show.
# Takes the build folder like scripts/test.sh (build/, TESSALY_BUILD_DIR
# overrides it) and builds nothing: run scripts/test.sh or a build first.
# TESSALY_STRESS_JOBS sets the parallel tests (default: twice the cores),
# TESSALY_STRESS_REPEAT the runs per test (default: 3).
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
JOBS="${TESSALY_STRESS_JOBS:-$((2 * $(nproc)))}"
REPEAT="${TESSALY_STRESS_REPEAT:-3}"
if [ ! -f "$BUILD/CTestTestfile.cmake" ]; then
    echo "scripts/stress.sh: no CTest build in $BUILD (run scripts/test.sh first)" >&2
    exit 1
fi
cd "$BUILD"
echo "scripts/stress.sh: $BUILD, -j $JOBS, until-fail:$REPEAT, random order"
# Editor tests need a display; they run under a private X server.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest -j "$JOBS" --repeat "until-fail:$REPEAT" \
    --schedule-random --output-on-failure --no-tests=error --timeout 600
