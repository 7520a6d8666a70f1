#!/usr/bin/env python3
"""Checks a renamed tree against the commit it started from.

  scripts/rename/verify.py REF

Passes when, between REF and the working tree:
  - no file under a guarded folder (web/, glossar/, sprecher/, tests/data/, the fuzz corpus)
    changed, moved or went;
  - every literal of the C++, QML and JavaScript code is still there, as often as before, in
    whatever file it now is: wire keys, stored file names, routes, UI texts and log lines are
    literals, so this shows none of them changed. Include and import lines may differ (the path
    pass rewrites them); they are listed apart.
Prints what differs and exits 1.
"""

import collections
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import lexer  # noqa: E402


def literals(path, text):
    pieces = lexer.split(text, js=lexer.is_js(path))
    out = collections.Counter()
    for i, (kind, piece) in enumerate(pieces):
        if kind != lexer.LITERAL:
            continue
        tail = pieces[i - 1][1].rsplit("\n", 1)[-1].strip() if i else ""
        if tail in ("#include", "# include", "import") or re.fullmatch(r"Q_MOC_INCLUDE\s*\(", tail):
            continue
        out[piece] += 1
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ref = sys.argv[1]
    os.chdir(common.root())
    status = 0
    changed = subprocess.check_output(["git", "diff", "--name-only", "--no-renames", ref, "--", *[g.rstrip("/") for g in common.GUARDED]], text=True).split()
    for p in changed:
        print(f"guarded path changed: {p}")
        status = 1

    before, after = collections.Counter(), collections.Counter()
    old_files = subprocess.check_output(["git", "ls-tree", "-r", "--name-only", ref], text=True).split("\n")
    for p in old_files:
        if p.endswith(tuple(c[1:] for c in common.CODE_FILES)) and not common.guarded(p):
            text = subprocess.run(["git", "show", f"{ref}:{p}"], capture_output=True).stdout.decode("utf-8", "surrogateescape")
            before += literals(p, text)
    for p in common.tracked(common.CODE_FILES):
        if not common.guarded(p) and os.path.isfile(p):
            after += literals(p, common.read_text(p))
    gone, came = before - after, after - before
    for lit, n in sorted(gone.items())[:50]:
        print(f"literal gone ({n}x): {lit[:120]}")
    for lit, n in sorted(came.items())[:50]:
        print(f"literal new ({n}x): {lit[:120]}")
    if gone or came:
        status = 1
    print(f"verify: {sum(before.values())} literals before, {sum(after.values())} after; "
          f"{len(changed)} guarded paths changed" + ("" if status else "; as it should be"))
    return status


if __name__ == "__main__":
    sys.exit(main())
