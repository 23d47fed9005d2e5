#!/bin/sh
# Builds everything (Release, with tests and benchmarks) and runs every test;
# exits non-zero on any failure, and when CTest finds no test at all.
# The build folder is build/ (TESSALY_BUILD_DIR overrides it); the test and
# benchmark options are set on every run, so a folder an earlier configure
# left with tests off is switched back on. TESSALY_JOBS sets the parallel jobs.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
JOBS="${TESSALY_JOBS:-$(nproc)}"
echo "scripts/test.sh: build folder $BUILD"
"$ROOT/scripts/install-deps.sh" --if-missing
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTESSALY_BUILD_TESTS=ON -DTESSALY_BUILD_BENCHMARKS=ON
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
# A run that finds no test is a failure, not a pass.
count="$(ctest -N | sed -n 's/^Total Tests: *//p')"
case "$count" in
    "" | 0)
        echo "scripts/test.sh: CTest found no test in $BUILD" >&2
        exit 1 ;;
esac
echo "scripts/test.sh: running $count tests"
# Editor tests need a display; they run under a private X server.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 600
# pluginval at strictness 10 with its editor tests, when the validators are
# beside the checkout (scripts/pluginval.sh says so and passes otherwise).
"$ROOT/scripts/pluginval.sh" "$BUILD"
