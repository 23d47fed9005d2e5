#!/bin/sh
# Installs the generated factory library into the factory content folder of
# Tessaly's support folder, as an installer does: the folder is made when
# missing, each library file that is missing or differs is copied in under a
# temporary name and renamed into place, and nothing else is touched (no file
# is deleted, the user's presets and settings lie outside the folder). The
# plug-in indexes the library's records the next time it starts.
#
#   scripts/install-factory-library.sh LIBRARY_FOLDER
#
# The support folder is $TESSALY_SUPPORT_DIR, else $XDG_DATA_HOME/Brenvik/Tessaly,
# else ~/.local/share/Brenvik/Tessaly.
set -eu
LIBRARY="${1:?usage: $0 LIBRARY_FOLDER}"
if [ ! -f "$LIBRARY/factory_library.json" ]; then
    echo "install-factory-library.sh: no factory library in $LIBRARY" >&2
    exit 1
fi
if [ -n "${TESSALY_SUPPORT_DIR:-}" ]; then
    SUPPORT="$TESSALY_SUPPORT_DIR"
else
    SUPPORT="${XDG_DATA_HOME:-$HOME/.local/share}/Brenvik/Tessaly"
fi
DEST="$SUPPORT/Factory"
mkdir -p "$DEST"

changed=0
total=0
# The record file goes last: the plug-in reads it only once every file it names is in place.
LIST="$(mktemp)"
trap 'rm -f "$LIST"' EXIT
(cd "$LIBRARY" && find . -type f ! -name factory_library.json | LC_ALL=C sort && echo ./factory_library.json) > "$LIST"
while IFS= read -r file; do
    file="${file#./}"
    total=$((total + 1))
    if cmp -s "$LIBRARY/$file" "$DEST/$file"; then
        continue
    fi
    dir="$(dirname "$DEST/$file")"
    mkdir -p "$dir"
    tmp="$dir/.$(basename "$file").tessaly-new"
    cp "$LIBRARY/$file" "$tmp"
    mv -f "$tmp" "$DEST/$file"
    changed=$((changed + 1))
done < "$LIST"
echo "Installed the factory library into $DEST ($changed of $total files new or updated)"
