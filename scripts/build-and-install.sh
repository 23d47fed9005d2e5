#!/bin/sh
# Installs the packages, builds Release and installs the VST3 bundle into ~/.vst3.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" --target Tessaly_VST3
DEST="${HOME}/.vst3"
mkdir -p "$DEST"
rm -rf "$DEST/Tessaly.vst3"
cp -R "$BUILD/apps/flagship/tessaly/Tessaly_artefacts/Release/VST3/Tessaly.vst3" "$DEST/"
echo "Installed $DEST/Tessaly.vst3"
