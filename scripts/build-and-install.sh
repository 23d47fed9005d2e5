#!/bin/sh
# Installs the packages, builds Release without tests and installs the plug-ins:
# the VST3 bundle into ~/.vst3 and the VST2-compatible shared object into ~/.vst,
# and the factory library (presets, wavetables and samples the build generates)
# into the factory folder of the support folder (scripts/install-factory-library.sh).
# The build folder is build-release/ (TESSALY_INSTALL_BUILD_DIR overrides it), apart
# from the test build's build/. TESSALY_JOBS sets the parallel jobs.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TESSALY_INSTALL_BUILD_DIR:-$ROOT/build-release}"
JOBS="${TESSALY_JOBS:-$(nproc)}"
echo "scripts/build-and-install.sh: build folder $BUILD"
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" -j "$JOBS" --target Tessaly_VST3 Tessaly_VST tessaly_factory_content
ARTEFACTS="$BUILD/apps/flagship/tessaly/Tessaly_artefacts/Release"

# Each plug-in is copied in under a temporary name first and renamed into place,
# so a failed copy leaves the installed plug-in as it was.
DEST="${HOME}/.vst3"
mkdir -p "$DEST"
rm -rf "$DEST/.Tessaly.vst3.new" "$DEST/.Tessaly.vst3.old"
cp -R "$ARTEFACTS/VST3/Tessaly.vst3" "$DEST/.Tessaly.vst3.new"
if [ -e "$DEST/Tessaly.vst3" ]; then mv "$DEST/Tessaly.vst3" "$DEST/.Tessaly.vst3.old"; fi
mv "$DEST/.Tessaly.vst3.new" "$DEST/Tessaly.vst3"
rm -rf "$DEST/.Tessaly.vst3.old"
echo "Installed $DEST/Tessaly.vst3"

# The VST2-compatible plug-in, built on FST's free interface headers.
DEST="${HOME}/.vst"
mkdir -p "$DEST"
cp "$ARTEFACTS/VST/Tessaly.so" "$DEST/.Tessaly.so.new"
mv -f "$DEST/.Tessaly.so.new" "$DEST/Tessaly.so"
echo "Installed the VST2-compatible plug-in $DEST/Tessaly.so"
# The licences of the fonts it embeds, as the VST3 bundle holds them.
rm -rf "$DEST/Tessaly-Licences"
mkdir -p "$DEST/Tessaly-Licences"
cp "$ARTEFACTS/VST3/Tessaly.vst3/Contents/Resources/Licences/"* "$DEST/Tessaly-Licences/"
echo "Installed the font licences into $DEST/Tessaly-Licences"

# The factory library: new and changed files only; the plug-in indexes it on its next start.
"$ROOT/scripts/install-factory-library.sh" "$BUILD/factory_library/Factory"
