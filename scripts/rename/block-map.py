#!/usr/bin/env python3
"""One block's share of the rename maps, so the tree is renamed in steps that each build.

  scripts/rename/block-map.py MAPS_DIR BLOCK --identifiers > ids.tsv
  scripts/rename/block-map.py MAPS_DIR BLOCK --paths       > paths.tsv

MAPS_DIR holds rename-map.tsv (kind, block, old, new, where, scope), rename-identifiers.tsv
(uses, old, new, folders) and rename-collisions.tsv (old, new, files). BLOCK is a letter A…E or
the block's full name ("A core").

Each identifier belongs to exactly one block: a type to the block of the file that defines it,
any other name to the first block (A…E) among the folders it is used in, so running the blocks
in order renames every name once. Left out, for hand work: one-word type names that are not
concept names (they are nested or file-local and have English twins elsewhere: Fehler, Zeile,
Stand…), and, with --skip-listed-collisions, the pairs of rename-collisions.tsv. Without it the
identifier pass judges collisions on the tree it runs on (it renames a name of .cpp files only
in the files where it does not collide, and refuses the others).
"""

import argparse
import os
import sys

BLOCKS = {
    "A": ("src/core", "tests/core", "bench/ablauf", "bench/cues", "bench/translation", "bench/platform_client", "bench/cost"),
    "B": ("src/engine", "tests/engine", "src/platform", "tests/platform", "bench/engine", "bench/speech", "bench/models",
          "bench/sound", "tests/sound"),
    "C": ("src/server", "tests/server", "bench/server"),
    "D": ("src/app", "tests/app", "bench/app", "src/speakers"),
}
CONCEPTS = {"Ablauf", "Kopplung", "Verlauf", "Zentrale", "Produkt", "Dienste", "Mitlesen", "Gliederung"}


def block_of(folder):
    for letter in "ABCD":
        if any(folder == p or folder.startswith(p + "/") for p in BLOCKS[letter]):
            return letter
    return "E"


def qt_base(name):
    for pre, post in (("on", "Changed"), ("on", ""), ("", "Changed")):
        core = name[len(pre):len(name) - len(post)] if name.startswith(pre) and name.endswith(post) else ""
        if core and (not pre or core[:1].isupper()):
            base = core[0].lower() + core[1:] if pre else core
            if base[:1].islower():
                return base
    return None


def rows(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f.readlines()[1:] if line.strip()]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("maps")
    ap.add_argument("block")
    what = ap.add_mutually_exclusive_group(required=True)
    what.add_argument("--identifiers", action="store_true")
    what.add_argument("--paths", action="store_true")
    what.add_argument("--qml-types", action="store_true",
                      help="the type names of the block's QML files that move (their stems), for a pass over QML files")
    ap.add_argument("--skip-listed-collisions", action="store_true")
    args = ap.parse_args()
    letter = args.block[:1].upper()
    if letter not in "ABCDE":
        sys.exit(f"block-map: no block {args.block!r} (A…E)")

    table = rows(os.path.join(args.maps, "rename-map.tsv"))
    if args.paths:
        # Folders first, longest first, so a file's folder part has already moved when it moves.
        folders = sorted((r for r in table if r[0] == "folder" and r[1][:1] == letter), key=lambda r: -len(r[2]))
        for r in folders + [r for r in table if r[0] == "file" and r[1][:1] == letter]:
            print(f"{r[2]}\t{r[3]}")
        return

    if args.qml_types:
        # A QML file's name is its type's name: the files that use it must follow a move.
        for r in table:
            if r[0] == "file" and r[1][:1] == letter and r[2].endswith(".qml"):
                old, new = os.path.basename(r[2])[:-4], os.path.basename(r[3])[:-4]
                if old != new:
                    print(f"{old}\t{new}")
        return

    types = {r[2]: r for r in table if r[0] == "type"}
    collisions = {(r[0], r[1]) for r in rows(os.path.join(args.maps, "rename-collisions.tsv"))}
    idents = rows(os.path.join(args.maps, "rename-identifiers.tsv"))
    owners = {}
    for r in idents:
        _, old, new, folders = r[:4]
        if old in types:
            t = types[old]
            owners[old] = None if "one-word" in t[5] and old not in CONCEPTS else t[1][:1]
        else:
            owners[old] = min((block_of(f) for f in folders.split()), default="E")
    for r in idents:
        _, old, new, folders = r[:4]
        if old == new or (args.skip_listed_collisions and (old, new) in collisions):
            continue
        # A QML form of a name (onX, xChanged, onXChanged) goes with the block of the name itself,
        # since the identifier pass renames them together or not at all.
        base = qt_base(old)
        owner = owners.get(base, owners[old]) if base else owners[old]
        if owner == letter:
            print(f"{old}\t{new}")


if __name__ == "__main__":
    main()
