#!/usr/bin/env python3
"""Makes the developer guides name what the rename passes renamed.

  scripts/rename/docs.py IDS_MAP PATHS_MAP [--dry-run] [--report FILE]

IDS_MAP and PATHS_MAP are the identifier and path maps the passes applied (all blocks, old<TAB>new).
Reads the backticked spans of docs/dev/*.md, CONTRIBUTING.md and README.md (fenced code blocks
too) and rewrites there:
  - a path (with a "/" or a file extension) that moved, as written: from the repository root,
    from src/ or tests/, or a bare file name whose old name is gone from the tree;
  - an identifier that is no longer a name of the code while its new name is: a refused or
    partly applied name stays as it is, so the guide and the code still agree.
A span that is only a lower-case word that the code also has as a literal is left alone: it is a
value (an environment setting, a key) more likely than a name.
Run after the passes, on the renamed tree. Safe to run again.
"""

import argparse
import collections
import fnmatch
import os
import posixpath
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import lexer  # noqa: E402

GUIDES = ("docs/dev/*.md", "CONTRIBUTING.md", "README.md")
SPAN = re.compile(r"`([^`\n]+)`")
CHUNK = re.compile(r"[A-Za-z0-9_.+/-]+")
EXTENSION = re.compile(r"\.(hpp|cpp|h|qml|js|mjs|cmake|md|json|txt|sh|tsv|py|wav|html|css)$")
WORD = re.compile(r"(?<![A-Za-z0-9_])[A-Za-z_][A-Za-z0-9_]*")


def code_names():
    names, literal_words = set(), set()
    for p in common.tracked(common.CODE_FILES):
        if common.guarded(p) or not os.path.isfile(p):
            continue
        for kind, piece in lexer.split(common.read_text(p), js=lexer.is_js(p)):
            if kind == lexer.CODE:
                names.update(WORD.findall(piece))
            elif kind == lexer.LITERAL:
                literal_words.update(WORD.findall(piece))
    return names, literal_words


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("ids")
    ap.add_argument("paths")
    ap.add_argument("--dry-run", action="store_true")
    ap.add_argument("--report", default="-")
    args = ap.parse_args()
    ids_map, paths_map = os.path.abspath(args.ids), os.path.abspath(args.paths)
    os.chdir(common.root())

    names, literal_words = code_names()
    ids = {}
    for old, new in common.read_map(ids_map):
        if old != new and old not in names and new in names:
            ids.setdefault(old, new)
    files = set(common.tracked())
    folders, single = {}, {}
    for old, new in common.read_map(paths_map):
        old, new = old.rstrip("/"), new.rstrip("/")
        (single if posixpath.splitext(old)[1] else folders)[old] = new
    basenames = collections.defaultdict(set)
    for old, new in single.items():
        if posixpath.basename(old) != posixpath.basename(new):
            basenames[posixpath.basename(old)].add(posixpath.basename(new))
    present = {posixpath.basename(f) for f in files}

    def new_path(path):
        if path in single:
            return single[path]
        for old in sorted(folders, key=len, reverse=True):
            if path == old or path.startswith(old + "/"):
                moved = folders[old] + path[len(old):]
                return single.get(moved, moved)
        return None

    def path(token):
        tail = "/" if token.endswith("/") else ""
        bare = token.rstrip("/")
        for lead in ("", "src/", "tests/", "bench/", "src/app/", "src/app/qml/"):
            moved = new_path(lead + bare)
            if moved and moved != lead + bare and moved.startswith(lead):
                return moved[len(lead):] + tail
        if "/" not in bare and bare not in present and len(basenames.get(bare, ())) == 1:
            return next(iter(basenames[bare])) + tail
        return token

    report, skipped = [], set()

    def span(m):
        body = m.group(1)
        if body in ids and body.islower() and body in literal_words:
            skipped.add(body)
            return m.group(0)
        out, at = [], 0
        for p in CHUNK.finditer(body):
            if "/" not in p.group(0) and not EXTENSION.search(p.group(0)):
                continue
            out.append(WORD.sub(lambda w: ids.get(w.group(0), w.group(0)), body[at:p.start()]))
            out.append(path(p.group(0)))
            at = p.end()
        out.append(WORD.sub(lambda w: ids.get(w.group(0), w.group(0)), body[at:]))
        return "`" + "".join(out) + "`"

    guides = sorted(p for p in files if any(fnmatch.fnmatch(p, g) for g in GUIDES) and os.path.isfile(p))
    for g in guides:
        original = common.read_text(g)
        new = SPAN.sub(span, original)
        if new != original:
            for n, (a, b) in enumerate(zip(original.split("\n"), new.split("\n")), 1):
                if a != b:
                    report.append(f"{g}:{n}:\n  - {a.strip()}\n  + {b.strip()}")
            if not args.dry_run:
                common.write_text(g, new)
    out = sys.stdout if args.report == "-" else open(args.report, "w", encoding="utf-8")
    print(f"# docs: {len(report)} lines rewritten in {len(guides)} guides", file=out)
    print("\n## left alone: a lower-case word the code also has as a literal", file=out)
    print("\n".join(sorted(skipped)), file=out)
    print("\n## changed lines", file=out)
    print("\n".join(report), file=out)
    if out is not sys.stdout:
        out.close()
        print(f"docs: {len(report)} lines rewritten; report in {args.report}")


if __name__ == "__main__":
    main()
