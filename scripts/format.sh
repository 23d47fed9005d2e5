#!/bin/sh
# Formats every C++ file of the tree with clang-format 14 under .clang-format, the form
# the lint.format test checks. A few macro-heavy files settle only after a second pass,
# so passes repeat until nothing changes.
set -eu
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}
list() {
    find lib apps tools tests benchmarks -path '*/build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print
}
pass=1
while [ $pass -le 5 ]; do
    before=$(list | xargs cat | cksum)
    list | xargs -P "$(nproc)" -n 40 "$CLANG_FORMAT" -i --style=file
    after=$(list | xargs cat | cksum)
    [ "$before" = "$after" ] && exit 0
    pass=$((pass + 1))
done
echo "format.sh: the tree still changes after five passes" >&2
exit 1
