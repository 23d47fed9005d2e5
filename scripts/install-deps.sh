#!/bin/sh
# Debian 12 packages needed to build and test Tessaly (run as root or with sudo).
set -eu
# The font packages and fontTools serve tools/resources/make_fonts.sh, which
# regenerates resources/fonts/ (the build copies the committed files).
PACKAGES="build-essential cmake ninja-build pkg-config ccache clang-format
    juce-modules-source juce-modules-source-data fst-dev
    libfftw3-dev libsoxr-dev nlohmann-json3-dev libsqlite3-dev libsqlitecpp-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    libfreetype-dev libfontconfig1-dev libcurl4-gnutls-dev libgl-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev
    libcpp-httplib-dev openssl
    xvfb xauth imagemagick valgrind
    fonts-inter-variable fonts-dejavu-core fonts-mplus python3-fonttools"

# With --if-missing, do nothing when every package is already installed.
if [ "${1:-}" = "--if-missing" ]; then
    missing=0
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || { missing=1; break; }
    done
    [ "$missing" = "0" ] && exit 0
fi

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends $PACKAGES
