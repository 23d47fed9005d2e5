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
    xvfb xauth imagemagick valgrind psmisc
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

# Another package manager (a machine's automatic updates, say) may hold the
# package locks: wait for it, saying so, instead of failing. apt itself waits
# for the dpkg lock up to the same time.
LOCK_WAIT="${TESSALY_APT_LOCK_TIMEOUT:-1800}"
LOCKS="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock"
locks_held() {
    command -v fuser >/dev/null 2>&1 || return 1
    # shellcheck disable=SC2086
    $SUDO fuser $LOCKS >/dev/null 2>&1
}
waited=0
if locks_held; then
    echo "install-deps.sh: another package manager holds the package lock; waiting for it (up to ${LOCK_WAIT} s)..."
    while locks_held; do
        if [ "$waited" -ge "$LOCK_WAIT" ]; then
            echo "install-deps.sh: the package lock is still held after ${LOCK_WAIT} s; try again later" >&2
            exit 1
        fi
        sleep 5
        waited=$((waited + 5))
    done
    echo "install-deps.sh: the package lock is free after ${waited} s; installing"
fi
APT_WAIT="-o DPkg::Lock::Timeout=$LOCK_WAIT"
# shellcheck disable=SC2086
$SUDO apt-get $APT_WAIT update
# shellcheck disable=SC2086
$SUDO apt-get $APT_WAIT install -y --no-install-recommends $PACKAGES
