#!/usr/bin/env python3
"""Prints the include graph between the folders of a layer of lib/ and the pairs that include each other.

Usage: scripts/include-graph.py [layer ...]   (default: managers dsp)

A folder is a direct subfolder of lib/<layer>/ (deeper folders count as theirs). An include is
resolved as the build finds it: the including file's folder, lib/, the product folder, then
tools/common. For each folder the script lists the folders it includes, with the number of
include lines, then every pair that includes both ways, with one example file each way.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SEARCH = [os.path.join(ROOT, "lib"), os.path.join(ROOT, "apps", "flagship", "tessaly"),
          os.path.join(ROOT, "tools", "common")]


def resolve(including, included):
    for base in [os.path.dirname(including)] + SEARCH:
        candidate = os.path.normpath(os.path.join(base, included))
        if os.path.isfile(candidate):
            return candidate
    return None


def folder_of(path, layer_root):
    relative = os.path.relpath(path, layer_root)
    if relative.startswith(".."):
        return None
    parts = relative.split(os.sep)
    return parts[0] if len(parts) > 1 else "."


def graph_of(layer):
    layer_root = os.path.join(ROOT, "lib", layer)
    edges = defaultdict(lambda: defaultdict(list))  # from -> to -> [(file, line)]
    for directory, _, names in os.walk(layer_root):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            source = folder_of(path, layer_root)
            with open(path, encoding="utf-8", errors="replace") as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(path, match.group(1))
                    if target is None:
                        continue
                    destination = folder_of(target, layer_root)
                    if destination is None or destination == source:
                        continue
                    edges[source][destination].append((os.path.relpath(path, ROOT), number))
    return edges


def report(layer):
    edges = graph_of(layer)
    print(f"lib/{layer}: includes between its folders")
    for source in sorted(edges):
        targets = ", ".join(f"{t} ({len(edges[source][t])})" for t in sorted(edges[source]))
        print(f"  {source} -> {targets}")
    pairs = sorted({tuple(sorted((a, b))) for a in edges for b in edges[a] if a in edges.get(b, {})})
    print(f"lib/{layer}: {len(pairs)} pair(s) that include both ways")
    for a, b in pairs:
        there, back = edges[a][b][0], edges[b][a][0]
        print(f"  {a} <-> {b}   ({there[0]}:{there[1]}; {back[0]}:{back[1]})")
    return len(pairs)


if __name__ == "__main__":
    layers = sys.argv[1:] or ["managers", "dsp"]
    total = 0
    for index, layer in enumerate(layers):
        if index:
            print()
        total += report(layer)
    sys.exit(1 if total else 0)
