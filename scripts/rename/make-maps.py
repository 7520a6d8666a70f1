#!/usr/bin/env python3
"""The rename maps, made from the tree they are to rename.

  scripts/rename/make-maps.py OUT_DIR [--root TREE]

Writes to OUT_DIR the three maps block-map.py reads:
  rename-map.tsv         folders, files and types with a German word: kind, block, old, new, where, scope
  rename-identifiers.tsv every identifier outside literals and comments with a German word: uses, old,
                         new, folders
  rename-collisions.tsv  identifiers whose new name the same file already uses beside the old one

A name is German when one of its words is in scripts/english/german-words.txt (the list of the
word check) or dictionary.py decides it as a whole. The new names come from dictionary.py. The
maps follow the tree: a type, file or name added since the last run is in them.
"""
import argparse
import collections
import os
import re
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lexer  # noqa: E402
from dictionary import D, N, rename, rename_dir, toks  # noqa: E402

TOPS = ["src", "tests", "bench"]
# Content files beside an English one of the same stem: the new name says the language.
CONTENT_FILES = {
    "bench/speech/predigt.txt": "bench/speech/sermon-de.txt",
    "bench/speech/liturgie.txt": "bench/speech/liturgy-de.txt",
    "bench/translation/predigt-de.tsv": "bench/translation/sermon-de.tsv",
}
# Which block of the rename a path belongs to: the blocks run one after the other, each building.
BLOCKS = [
    ("src/core/", "A core"), ("tests/core/", "A core"), ("bench/ablauf", "A core"), ("bench/cues", "A core"),
    ("bench/translation", "A core"), ("bench/platform_client", "A core"), ("bench/cost", "A core"),
    ("src/engine", "B engine+platform"), ("tests/engine", "B engine+platform"),
    ("src/platform", "B engine+platform"), ("tests/platform", "B engine+platform"),
    ("bench/engine", "B engine+platform"), ("bench/speech", "B engine+platform"),
    ("bench/models", "B engine+platform"), ("bench/sound", "B engine+platform"),
    ("tests/sound", "B engine+platform"),
    ("src/server", "C server"), ("tests/server", "C server"), ("bench/server", "C server"),
    ("src/app", "D app"), ("tests/app", "D app"), ("bench/app", "D app"), ("src/speakers", "D app"),
]
TYPE_LINE = re.compile(r"\s*(?:template\s*<[^>]*>\s*)?(class|struct|enum class|enum|using)\s+([A-Za-z_][A-Za-z0-9_]*)")
IDENT = re.compile(r"\b[A-Za-z_][A-Za-z0-9_]*\b")


def block(path):
    return next((b for prefix, b in BLOCKS if path.startswith(prefix)), "E tests-support")


def skipped(path):
    return "fuzz/corpus" in path or path.startswith("tests/data")


def german_words(root):
    text = open(os.path.join(root, "scripts/english/german-words.txt"), encoding="utf-8").read()
    return set(" ".join(line for line in text.splitlines() if not line.startswith("#")).split())


def walk(root):
    for top in TOPS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(dirpath, root)
            yield rel, dirnames, filenames


def code_of(path, text):
    return " ".join(piece for kind, piece in lexer.split(text, js=lexer.is_js(path)) if kind == lexer.CODE)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--root", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    args = ap.parse_args()
    root = args.root
    os.makedirs(args.out, exist_ok=True)
    words = german_words(root)

    def german_type(name):
        return (any(p.lower() in words for p in toks(name)) or name in N
                or any(p in ("Apple", "Mac") for p in toks(name)))

    def german_ident(name):
        return (name not in lexer.KEYWORDS and any(p.lower() in words for p in toks(name))
                or name in N or any(p in ("Apple", "Mac") for p in toks(name)))

    # Folders, files and the types each file defines.
    types, scope = collections.defaultdict(set), collections.defaultdict(set)
    files, dirs = [], []
    for rel, dirnames, filenames in walk(root):
        dirs += [os.path.join(rel, d) for d in dirnames]
        for f in filenames:
            path = os.path.join(rel, f)
            files.append(path)
            if not f.endswith((".hpp", ".cpp")):
                continue
            for line in open(os.path.join(root, path), errors="ignore"):
                m = TYPE_LINE.match(line)
                if not m or (m.group(1) == "using" and "=" not in line):
                    continue
                if re.match(r"\s*(class|struct)\s+\w+\s*;", line):
                    continue
                types[m.group(2)].add(path)
                scope[m.group(2)].add("top" if not line[:1].isspace() and path.endswith(".hpp")
                                      else ("cpp-local" if not line[:1].isspace() else "nested"))

    def new_path(path):
        parts = path.split("/")
        out = [rename_dir(p) if (german_type(p) or p in D) else p for p in parts[:-1]]
        stem, dot, ext = parts[-1].partition(".")
        return "/".join(out + [(rename(stem) if german_type(stem) else stem) + dot + ext])

    type_map = {n: rename(n) for n in types if german_type(n)}
    file_map = {p: CONTENT_FILES.get(p, new_path(p)) for p in files if not skipped(p)}
    file_map = {p: n for p, n in file_map.items() if n != p}
    dir_map = {d: new_path(d + "/x")[:-2] for d in dirs
               if not skipped(d) and (german_type(os.path.basename(d)) or os.path.basename(d) in D)}
    # A folder or file whose English path is taken already (the English one was made beside it) is
    # left for a person to join by hand: the passes refuse a whole map with such a row.
    taken = {old: new for old, new in {**dir_map, **file_map}.items() if os.path.exists(os.path.join(root, new))}
    for old, new in sorted(taken.items()):
        print(f"make-maps: {old} stays, {new} exists already", file=sys.stderr)
    dir_map = {d: n for d, n in dir_map.items() if d not in taken}
    file_map = {f: n for f, n in file_map.items() if f not in taken}
    with open(os.path.join(args.out, "rename-map.tsv"), "w", encoding="utf-8") as o:
        o.write("kind\tblock\told\tnew\twhere\tscope\n")
        for d, n in sorted(dir_map.items()):
            o.write(f"folder\t{block(d + '/')}\t{d}\t{n}\t\n")
        for f, n in sorted(file_map.items()):
            o.write(f"file\t{block(f)}\t{f}\t{n}\t\n")
        for t, n in sorted(type_map.items()):
            where = sorted(types[t])
            sc = ",".join(sorted(scope[t])) + (",one-word" if len(toks(t)) == 1 else "")
            o.write(f"type\t{block(where[0])}\t{t}\t{n}\t{' '.join(where)}\t{sc}\n")

    # Every identifier in code (literals and comments are not names), and where it collides.
    uses, folders, idents_of = collections.Counter(), collections.defaultdict(set), {}
    for rel, dirnames, filenames in walk(root):
        if skipped(rel):
            continue
        for f in filenames:
            if not f.endswith((".hpp", ".cpp", ".qml", ".js", ".mjs")):
                continue
            path = os.path.join(rel, f)
            code = code_of(path, open(os.path.join(root, path), errors="ignore").read())
            found = IDENT.findall(code)
            if not f.endswith(".mjs"):
                idents_of[path] = set(found)
            for ident in found:
                if german_ident(ident):
                    uses[ident] += 1
                    folders[ident].add("/".join(path.split("/")[:2]))
    with open(os.path.join(args.out, "rename-identifiers.tsv"), "w", encoding="utf-8") as o:
        o.write("uses\told\tnew\tfolders\n")
        for ident, n in uses.most_common():
            o.write(f"{n}\t{ident}\t{rename(ident)}\t{' '.join(sorted(folders[ident]))}\n")

    moves = {ident: rename(ident) for ident in uses if rename(ident) != ident}
    hits = collections.defaultdict(set)
    for path, ids in idents_of.items():
        for old in ids & moves.keys():
            if moves[old] in ids and moves[old] not in moves:
                hits[(old, moves[old])].add(path)
    with open(os.path.join(args.out, "rename-collisions.tsv"), "w", encoding="utf-8") as o:
        o.write("old\tnew\tfiles where the new name is already used beside the old\n")
        for (old, new), where in sorted(hits.items(), key=lambda kv: -len(kv[1])):
            o.write(f"{old}\t{new}\t{' '.join(sorted(where))}\n")
    print(f"make-maps: {len(dir_map)} folders, {len(file_map)} files, {len(type_map)} types, "
          f"{len(uses)} identifiers ({len(hits)} colliding) in {args.out}")


if __name__ == "__main__":
    main()
