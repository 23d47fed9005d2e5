#!/bin/sh
# Regenerates the embedded faces in resources/fonts/ from Debian's font packages
# (run by hand after a package update; the build copies the committed files).
# Needs: fonts-inter-variable fonts-dejavu-core fonts-mplus python3-fonttools.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
for p in fonts-inter-variable fonts-dejavu-core fonts-mplus python3-fonttools; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        echo "The package $p is not installed (scripts/install-deps.sh installs it)." >&2
        exit 1
    fi
done
# Debian's own interpreter, which holds the packaged fontTools.
/usr/bin/python3 "$ROOT/tools/resources/make_fonts.py" "$ROOT/resources/fonts"
ls -l "$ROOT/resources/fonts/"*.ttf "$ROOT/resources/fonts/"*.otf
