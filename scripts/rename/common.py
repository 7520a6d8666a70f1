"""What the rename passes share: the repository's files, the folders no pass may touch, the maps."""

import os
import subprocess
import sys

# Installed data, web pages and test fixtures keep their names: people, browsers and stored
# files reach them by path, and a fixture's German content is what the tests read.
GUARDED = ("web/", "glossar/", "sprecher/", "tests/data/", "tests/fuzz/corpus/")

CODE_FILES = ("*.hpp", "*.cpp", "*.h", "*.qml", "*.js", "*.mjs")


def root():
    return subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()


def tracked(patterns=()):
    out = subprocess.check_output(["git", "ls-files", "-z", "--", *patterns], text=True)
    return [p for p in out.split("\0") if p]


def guarded(path):
    return path.startswith(GUARDED)


# The rename tools and their maps name the old paths and names on purpose: a run on an older tree
# (or again after a merge) needs them as they are, so no pass rewrites them.
OWN = ("scripts/rename/",)


def own(path):
    return path.startswith(OWN)


def read_map(path):
    """old<TAB>new[<TAB>…] lines; a header line starting with 'old' or 'kind' or 'uses' is skipped."""
    pairs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols[0] in ("old", "kind", "uses"):
                continue
            if len(cols) < 2:
                sys.exit(f"{path}: not a map line: {line!r}")
            pairs.append((cols[0], cols[1]))
    return pairs


def read_text(path):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        return f.read()


def write_text(path, text):
    """Writes through a temporary file; the file keeps its mode (a script stays executable)."""
    tmp = path + ".rename-tmp"
    mode = os.stat(path).st_mode & 0o7777 if os.path.exists(path) else None
    with open(tmp, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.write(text)
    if mode is not None:
        os.chmod(tmp, mode)
    os.replace(tmp, path)


def english_words():
    for p in ("/usr/share/dict/american-english", "/usr/share/dict/british-english", "/usr/share/dict/words"):
        if os.path.exists(p):
            with open(p, encoding="utf-8", errors="ignore") as f:
                return {w.strip() for w in f if w.strip() and w.strip().islower()}
    return set()
