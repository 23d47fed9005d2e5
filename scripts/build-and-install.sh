#!/bin/sh
# Installs the packages, builds Release and installs the plug-ins: the VST3
# bundle into ~/.vst3 and the VST2-compatible shared object into ~/.vst.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" --target Tessaly_VST3 Tessaly_VST
ARTEFACTS="$BUILD/apps/flagship/tessaly/Tessaly_artefacts/Release"

DEST="${HOME}/.vst3"
mkdir -p "$DEST"
rm -rf "$DEST/Tessaly.vst3"
cp -R "$ARTEFACTS/VST3/Tessaly.vst3" "$DEST/"
echo "Installed $DEST/Tessaly.vst3"

# The VST2-compatible plug-in, built on FST's free interface headers.
DEST="${HOME}/.vst"
mkdir -p "$DEST"
rm -f "$DEST/Tessaly.so"
cp "$ARTEFACTS/VST/Tessaly.so" "$DEST/"
echo "Installed the VST2-compatible plug-in $DEST/Tessaly.so"
# The licences of the fonts it embeds, as the VST3 bundle holds them.
rm -rf "$DEST/Tessaly-Licences"
mkdir -p "$DEST/Tessaly-Licences"
cp "$ARTEFACTS/VST3/Tessaly.vst3/Contents/Resources/Licences/"* "$DEST/Tessaly-Licences/"
echo "Installed the font licences into $DEST/Tessaly-Licences"
