#!/bin/sh
# Ten load and unload cycles of a plug-in library under LeakSanitizer.
# Usage: load_unload_leak_check.sh <bundle.vst3 | library.so> [cycles]
# Skips (exit 77) when no compiler with a LeakSanitizer runtime is present.
set -eu

target=${1:?usage: $0 <bundle.vst3 | library.so> [cycles]}
cycles=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

compiler=
for candidate in "${CXX:-}" c++ g++ clang++; do
    [ -n "$candidate" ] || continue
    command -v "$candidate" >/dev/null 2>&1 || continue
    if "$candidate" -fsanitize=leak -x c++ -o "$work/probe" - >/dev/null 2>&1 <<'PROBE'
int main() { return 0; }
PROBE
    then
        compiler=$candidate
        break
    fi
done
if [ -z "$compiler" ]; then
    echo "SKIP: no compiler with a LeakSanitizer runtime"
    exit 77
fi

"$compiler" -std=c++17 -g -fsanitize=leak -o "$work/check" "$here/LoadUnloadLeakCheck.cpp" -ldl
LSAN_OPTIONS="exitcode=23:report_objects=1:${LSAN_OPTIONS:-}" "$work/check" "$target" "$cycles"
