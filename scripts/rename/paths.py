#!/usr/bin/env python3
"""Moves files and folders from a map and rewrites every path that names them.

  scripts/rename/paths.py MAP [--dry-run] [--report FILE]

MAP has old<TAB>new lines of repository paths, folders and files (block-map.py --paths gives them
folders first). The pass rewrites, before it moves anything:
  - include lines (#include "core/ablauf/Ablauf.hpp", and "Ablauf.hpp" beside the includer),
    QML import lines;
  - CMake files, CMakePresets.json, scripts/ and docs/dev/, where a path may be written from the
    repository root, from src/, tests/ or bench/, from the file's own folder, or after
    ${PROJECT_SOURCE_DIR}/ or ${CMAKE_CURRENT_SOURCE_DIR}/;
then moves with `git mv`. Other literals in code that name a moved path are listed for review and
left as they are (a test's fixture path, a file the program writes).
It refuses a map that moves a guarded folder (web/, glossar/, sprecher/, tests/data/, the fuzz
corpus), moves onto a path that exists, or moves two paths to one. Re-running after a run finds
nothing to move and changes nothing.
"""

import argparse
import os
import posixpath
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import lexer  # noqa: E402

TEXT_FILES = ("*.cmake", "*CMakeLists.txt", "CMakePresets.json", "scripts/*", "docs/dev/*.md", "*.qrc")
BASES = ("", "src", "tests", "bench")
TOKEN = re.compile(r"[A-Za-z0-9_.+\-/{}$]*[A-Za-z0-9_+\-]")


class Mover:
    def __init__(self, pairs, files):
        self.files = set(files)
        self.dirs = {posixpath.dirname(f) for f in files}
        for d in list(self.dirs):
            while d:
                self.dirs.add(d)
                d = posixpath.dirname(d)
        self.folders = {}
        self.single = {}
        self.here_vars = ()  # CMake variables set to the file's own folder, per file
        for old, new in pairs:
            old, new = old.rstrip("/"), new.rstrip("/")
            if old in self.dirs:
                self.folders[old] = new
            else:
                self.single[old] = new

    def new_path(self, path):
        """Where a repository path is after the moves (itself when it does not move)."""
        if path in self.single:
            return self.single[path]
        return self.new_path_folders(path)

    def new_path_folders(self, path):
        for old in sorted(self.folders, key=len, reverse=True):
            if path == old or path.startswith(old + "/"):
                return self.folders[old] + path[len(old):]
        return path

    def known(self, path):
        return path in self.files or path in self.dirs

    def rewrite(self, token, here, bases):
        """The token as it should read after the moves, or None when it names nothing that moves."""
        lead = ""
        own_folder = ["${CMAKE_CURRENT_SOURCE_DIR}/", "${CMAKE_CURRENT_LIST_DIR}/"] + [f"${{{v}}}/" for v in self.here_vars]
        for prefix in ["${PROJECT_SOURCE_DIR}/", "${CMAKE_SOURCE_DIR}/"] + own_folder:
            if token.startswith(prefix):
                lead, token = prefix, token[len(prefix):]
                bases = (here,) if prefix in own_folder else ("",)
                break
        if "/" not in token and "." not in token:
            return None
        if "$" in token or "{" in token:
            return None
        for base in bases:
            full = posixpath.normpath(posixpath.join(base, token)) if base else posixpath.normpath(token)
            if full.startswith("..") or not self.known(full):
                continue
            moved = self.new_path(full)
            if moved == full:
                return None
            # A path from the file's own folder is written from where that file will be.
            origin = self.new_path_folders(base) if base == here else base
            rel = posixpath.relpath(moved, origin) if origin else moved
            return lead + rel
        return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("map")
    ap.add_argument("--dry-run", action="store_true")
    ap.add_argument("--report", default="-")
    args = ap.parse_args()
    os.chdir(common.root())

    files = common.tracked()
    pairs = [(o, n) for o, n in common.read_map(args.map) if o != n]
    mover = Mover(pairs, files)
    problems = []
    targets = {}
    todo = []
    for old, new in pairs:
        if common.guarded(old + "/") or common.guarded(new + "/"):
            problems.append(f"{old} -> {new}: a guarded folder")
            continue
        if not mover.known(old):
            if mover.known(new):
                continue  # moved by an earlier run
            problems.append(f"{old}: not in the tree")
            continue
        if new in targets:
            problems.append(f"{old} and {targets[new]} -> {new}: two paths become one")
        targets[new] = old
        if mover.known(new) and new not in mover.folders:
            problems.append(f"{old} -> {new}: the new path exists already")
        todo.append((old, new))
    if problems:
        sys.exit("paths: refusing the map:\n  " + "\n  ".join(problems))

    out = sys.stdout if args.report == "-" else open(args.report, "w", encoding="utf-8")
    report, review = [], []
    code = [p for p in common.tracked(common.CODE_FILES) if not common.guarded(p) and not common.own(p)]
    # A file the program opens by a literal name (a bench's data file) does not move: the
    # literal is data and stays, so the file is left for hand work with the code that reads it.
    held = set()
    for p in code:
        if os.path.isfile(p):
            held |= _named_by_literals(common.read_text(p), p, mover)
    kept_folders = []
    for h in sorted(held):
        mover.single.pop(h, None)
        todo = [(o, n) for o, n in todo if o != h]
        # Its folder stays too; the folder's other files that have a move of their own still go.
        for f in sorted(mover.folders, key=len):
            if h.startswith(f + "/"):
                kept_folders.append(f)
                del mover.folders[f]
                todo = [(o, n) for o, n in todo if o != f]
        if mover.new_path_folders(h) != h:
            sys.exit(f"paths: refusing the map: {h} is opened by a literal name and would move with its folder")
    text = {p for p in common.tracked(TEXT_FILES) if not common.guarded(p) and not common.own(p) and os.path.isfile(p)}
    for p in sorted(set(code) | text):
        if not os.path.isfile(p):
            continue
        here = posixpath.dirname(p)
        bases = (here,) + BASES
        original = common.read_text(p)
        if p in text:
            new = _rewrite_plain(original, mover, here, bases)
        else:
            new = _rewrite_code(original, p, mover, here, bases, review)
        if new != original:
            for n, (a, b) in enumerate(zip(original.split("\n"), new.split("\n")), 1):
                if a != b:
                    report.append(f"{p}:{n}:\n  - {a.strip()}\n  + {b.strip()}")
            if not args.dry_run:
                common.write_text(p, new)

    moves = []
    for old, new in todo:
        src = mover.new_path_folders(old) if old not in mover.folders else old
        for f, t in moves:  # a folder moved earlier in this run carries this path with it
            if src == f or src.startswith(f + "/"):
                src = t + src[len(f):]
        if src == new:
            continue
        moves.append((src, new))
        if not args.dry_run:
            os.makedirs(posixpath.dirname(new) or ".", exist_ok=True)
            subprocess.check_call(["git", "mv", src, new])
    print(f"# paths: {len(moves)} moves, {len(report)} lines rewritten{' (dry run)' if args.dry_run else ''}", file=out)
    print("\n## moves", file=out)
    print("\n".join(f"{a} -> {b}" for a, b in moves), file=out)
    print("\n## held back: code opens them by a literal name", file=out)
    print("\n".join(sorted(held)), file=out)
    print("\n## folders kept for a held-back file", file=out)
    print("\n".join(sorted(set(kept_folders))), file=out)
    print("\n## literals in code that name a moved path (kept; check each)", file=out)
    print("\n".join(review), file=out)
    print("\n## rewritten lines", file=out)
    print("\n".join(report), file=out)
    if out is not sys.stdout:
        out.close()
        print(f"paths: {len(moves)} moves, {len(report)} lines rewritten; report in {args.report}")


def _is_include(pieces, i):
    tail = pieces[i - 1][1].rsplit("\n", 1)[-1] if i > 0 and pieces[i - 1][0] == lexer.CODE else ""
    # Q_MOC_INCLUDE names a header for moc to include: an include line in all but its form.
    return bool(re.match(r"\s*#\s*include\s*$", tail) or re.match(r"\s*import\s*$", tail)
                or re.match(r"\s*Q_MOC_INCLUDE\s*\(\s*$", tail))


def _named_by_literals(text, path, mover):
    here = posixpath.dirname(path)
    named = set()
    pieces = lexer.split(text, js=lexer.is_js(path))
    for i, (kind, piece) in enumerate(pieces):
        if kind != lexer.LITERAL or _is_include(pieces, i):
            continue
        for m in TOKEN.finditer(piece.strip("\"'`")):
            token = m.group(0)
            for base in (here,) + BASES:
                full = posixpath.normpath(posixpath.join(base, token)) if base else posixpath.normpath(token)
                if full in mover.single:
                    named.add(full)
            # QML code inside a literal names a QML file's type: the file keeps its name.
            if re.search(r"\bimport\s+(QtQuick|Kelvane)\b", piece):
                for f in mover.single:
                    if f.endswith(".qml") and re.search(r"\b" + re.escape(posixpath.basename(f)[:-4]) + r"\b", piece):
                        named.add(f)
            # A path from a root the code knows and this pass does not (a resource prefix:
            # "pages/Page.qml" of a QML module) names the one moving file it ends.
            if "." in posixpath.basename(token) and "$" not in token:
                ends = [f for f in mover.single if f.endswith("/" + token.lstrip("/"))]
                if len(ends) == 1:
                    named.add(ends[0])
    return named


def _sub_tokens(s, mover, here, bases):
    def sub(m):
        r = mover.rewrite(m.group(0), here, bases)
        return r if r is not None else m.group(0)
    return TOKEN.sub(sub, s)


def _rewrite_plain(text, mover, here, bases):
    # set(qml_dir ${CMAKE_CURRENT_LIST_DIR}): ${qml_dir}/x.qml is a path from the file's folder.
    mover.here_vars = tuple(re.findall(r"set\(\s*(\w+)\s+\$\{CMAKE_CURRENT_(?:LIST|SOURCE)_DIR\}\s*\)", text))
    try:
        return _rewrite_layers(_sub_tokens(text, mover, here, bases), mover)
    finally:
        mover.here_vars = ()


# The include layers name folders bare: those of src/ in KELVANE_LAYERS_TREE, those of src/core
# and src/engine in KELVANE_LAYERS_CORE and _ENGINE, several of one layer joined by "+".
LAYERS = re.compile(r"(set\(KELVANE_LAYERS_(TREE|CORE|ENGINE)\b)([^)]*)(\))")


def _rewrite_layers(text, mover):
    def sub(m):
        parent = {"TREE": "src", "CORE": "src/core", "ENGINE": "src/engine"}[m.group(2)]

        def name(w):
            old = parent + "/" + w.group(0)
            new = mover.folders.get(old)
            return posixpath.basename(new) if new and posixpath.dirname(new) == parent else w.group(0)
        return m.group(1) + re.sub(r"[A-Za-z_][A-Za-z0-9_]*", name, m.group(3)) + m.group(4)
    return LAYERS.sub(sub, text)


def _rewrite_code(text, path, mover, here, bases, review):
    out = []
    line = 1
    pieces = lexer.split(text, js=lexer.is_js(path))
    for i, (kind, piece) in enumerate(pieces):
        if kind == lexer.LITERAL:
            if _is_include(pieces, i):
                body = piece[1:-1]
                # QML imports a folder beside the file by its bare name (import "cards").
                new = mover.rewrite("./" + body, here, (here,)) if re.fullmatch(r"[\w-]+", body) else \
                    mover.rewrite(body, here, bases)
                if new is not None and new.startswith("./"):
                    new = new[2:]
                piece = piece[0] + new + piece[-1] if new is not None else piece
            else:
                inner = piece.strip("\"'`")
                for m in TOKEN.finditer(inner):
                    if mover.rewrite(m.group(0), here, bases) is not None:
                        review.append(f"{path}:{line}: {piece}")
                        break
        elif kind == lexer.COMMENT:
            piece = _sub_tokens(piece, mover, here, bases)
        out.append(piece)
        line += piece.count("\n")
    return "".join(out)


if __name__ == "__main__":
    main()
