#!/usr/bin/env python3
"""Renames identifiers from a map over the tree, outside every string, char and raw-string literal.

  scripts/rename/identifiers.py MAP [--no-comments] [--dry-run] [--report FILE] [FILE…]

MAP has old<TAB>new lines. Without FILEs it runs over every tracked C++, QML and JavaScript file
outside the guarded folders. Names in comments are renamed too (quoted text in a comment stays),
except an old name that is also an English word, which a comment may mean as prose.

Before it writes anything it refuses, and lists, every pair that cannot be renamed by text alone:
  - the new name is already used in a file that uses the old one (a collision: hand work);
  - two old names would become one, or the new name is a keyword of C++, QML or JavaScript;
  - the new name is one a QML item or a Qt base class already has (a property would be shadowed);
  - the old name is stringified (an argument of a macro that uses #name, a row of an X-macro list)
    or looked up by a literal (invokeMethod, property, SIGNAL, …): its text is data somewhere.
Every changed line is written to the report with its old and new text, and every literal that
equals a renamed name (a JSON key or a lookup to check by eye).
Re-running it with the same map changes nothing more.
"""

import argparse
import collections
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import lexer  # noqa: E402


# Names a QML item or a Qt base class brings: a member or property renamed to one of them would
# shadow or override it without a compile error.
INHERITED = set("""
id parent children data resources x y z width height implicitWidth implicitHeight visible enabled opacity
clip focus activeFocus state states transitions anchors scale rotation text color font source model delegate
count index contentItem background padding spacing radius border title icon checked checkable pressed
hovered down value from to stepSize orientation currentIndex currentItem currentText modelData
objectName metaObject property setProperty event timerEvent childEvent sender deleteLater destroyed
rowCount columnCount roleNames headerData setData flags
""".split())

LOOKUPS = re.compile(r"invokeMethod|\bproperty\s*\(|setProperty|SIGNAL\s*\(|SLOT\s*\(|indexOf(Property|Method|Signal|Slot)|findChild|\bsingleton\s*<[^>]*>\s*\(|qmlTypeId|valueToKey|keyToValue")


def code_idents(pieces):
    names = set()
    for kind, piece in pieces:
        if kind == lexer.CODE:
            names.update(m for _, _, m in lexer.identifiers(piece))
    return names


def stringified(files_text):
    """Names whose text is data: arguments of stringifying macros and rows of X-macro lists."""
    define = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)\(([^)]*)\)((?:[^\n]*\\\n)*[^\n]*)", re.M)
    stringifiers, xbodies = set(), []
    for path, text in files_text:
        for m in define.finditer(text):
            params = [p.strip() for p in m.group(2).split(",") if p.strip() and p.strip() != "..."]
            body = m.group(3)
            if any(re.search(r"(?<!#)#\s*" + re.escape(p) + r"\b", body) for p in params):
                stringifiers.add(m.group(1))
            for p in params:
                if re.search(r"\b" + re.escape(p) + r"\s*\(", body):
                    xbodies.append((path, m.group(1), p, body))
    found = collections.defaultdict(set)
    for path, name, param, body in xbodies:
        for row in re.finditer(r"\b" + re.escape(param) + r"\s*\(\s*(\w+)", body):
            found[row.group(1)].add(f"{path}: row of the list {name}")
    if stringifiers:
        call = re.compile(r"\b(" + "|".join(map(re.escape, sorted(stringifiers))) + r")\s*\(([^()]*)\)")
        for path, text in files_text:
            for line_no, line in enumerate(text.splitlines(), 1):
                if re.match(r"\s*#\s*define", line):
                    continue
                for m in call.finditer(line):
                    for arg in re.findall(r"[A-Za-z_]\w*", m.group(2)):
                        found[arg].add(f"{path}:{line_no}: argument of {m.group(1)}")
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("map")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--no-comments", action="store_true", help="leave comments as they are")
    ap.add_argument("--dry-run", action="store_true", help="write the report only")
    ap.add_argument("--report", default="-", help="where the changed lines go (default stdout)")
    ap.add_argument("--no-per-file", dest="per_file", action="store_false",
                    help="refuse a colliding .cpp-local name everywhere instead of skipping only the files where it collides")
    args = ap.parse_args()
    os.chdir(common.root())

    # The browser scripts (.mjs) are left alone: their regular expressions hold the page's German
    # texts, and the lexer does not read regular expression literals as literals.
    files = args.files or [p for p in common.tracked(common.CODE_FILES) if not common.guarded(p) and not common.own(p)
                           and not p.endswith(".mjs")]
    bad = [p for p in files if common.guarded(p)]
    if bad:
        sys.exit("identifiers: refusing guarded files: " + " ".join(bad[:5]))

    refused = collections.defaultdict(list)
    pairs = {}
    by_new = collections.defaultdict(list)
    for old, new in common.read_map(args.map):
        if old == new:
            continue
        if not re.fullmatch(r"[A-Za-z_]\w*", old) or not re.fullmatch(r"[A-Za-z_]\w*", new):
            refused[(old, new)].append("not an identifier")
            continue
        if new in lexer.CXX_KEYWORDS or old in lexer.KEYWORDS:
            refused[(old, new)].append("a keyword")
            continue
        if old in pairs and pairs[old] != new:
            refused[(old, new)].append(f"mapped twice ({pairs[old]})")
            continue
        pairs[old] = new
        by_new[new].append(old)
    texts = [(p, common.read_text(p)) for p in files if os.path.isfile(p)]
    split = {p: lexer.split(t, js=lexer.is_js(p)) for p, t in texts}
    names = {p: code_idents(split[p]) for p, _ in texts}

    # Two old names may become one where they never meet; where they meet in a file they
    # would become one name there.
    for new, olds in by_new.items():
        if len(olds) > 1:
            for p, ids in names.items():
                met = sorted(o for o in olds if o in ids)
                if len(met) > 1:
                    for o in olds:
                        refused[(o, new)].append(f"two old names become one in {p}: " + " ".join(met))
    for old, new in pairs.items():
        if new in lexer.JS_KEYWORDS and any(old in names[p] for p in names if lexer.is_js(p)):
            refused[(old, new)].append("a keyword of QML or JavaScript")

    # A name no header and no QML or JavaScript file uses lives inside single .cpp files: it can
    # be renamed file by file, in the files where it does not collide.
    local_only = {}
    collided = collections.defaultdict(list)
    for old, new in list(pairs.items()):
        for p, ids in names.items():
            if old in ids and new in ids and new not in pairs:
                collided[(old, new)].append(p)
    for (old, new), where in collided.items():
        users = [p for p, ids in names.items() if old in ids]
        if args.per_file and all(p.endswith((".cpp", ".cc")) for p in users):
            local_only[old] = set(where)
        else:
            refused[(old, new)].extend(f"collides in {p}" for p in where)
    for old, new in list(pairs.items()):
        for p, ids in names.items():
            if old in ids and new in INHERITED and (lexer.is_js(p) or "Q_OBJECT" in ids or "Q_PROPERTY" in ids):
                refused[(old, new)].append(f"meets an inherited Qt/QML name in {p}")
    for name, where in stringified(texts).items():
        if name in pairs:
            refused[(name, pairs[name])].extend(sorted(where))
    lookups = collections.defaultdict(list)
    for p, pieces in split.items():
        line = 1
        for kind, piece in pieces:
            if kind == lexer.LITERAL and "gtest_filter=" in piece:
                # A test that starts itself again names its suite in a literal filter.
                for name in re.findall(r"[A-Za-z_]\w*", piece.split("gtest_filter=", 1)[1]):
                    if name in pairs:
                        refused[(name, pairs[name])].append(f"{p}:{line}: named by a test filter in a literal")
            if kind == lexer.LITERAL:
                inner = piece.strip("\"'`")
                if inner in pairs:
                    lookups[inner].append((p, line))
            line += piece.count("\n")
    lines_of = {p: t.split("\n") for p, t in texts}
    for name, where in lookups.items():
        for p, line in where:
            text_line = lines_of[p][line - 1]
            if LOOKUPS.search(text_line):
                refused[(name, pairs[name])].append(f"{p}:{line}: looked up by its text")
    # A key that C++ writes as text (a QVariantMap row, a JSON key) and QML reads as a name
    # (`answer.titel`, `{titel: …}`) would part: the literal stays, the QML name would change.
    cxx_literals = set()
    for name, where in lookups.items():
        if any(not lexer.is_js(p) for p, _ in where):
            cxx_literals.add(name)
    for p, pieces in split.items():
        if not lexer.is_js(p):
            continue
        for kind, piece in pieces:
            if kind != lexer.CODE:
                continue
            for m in re.finditer(r"(?:\.\s*|[{,]\s*)([A-Za-z_]\w*)(\s*:)?", piece):
                name = m.group(1)
                if name in pairs and name in cxx_literals and (m.group(0).lstrip().startswith(".") or m.group(2)):
                    refused[(name, pairs[name])].append(f"{p}: QML or JavaScript reads a key that C++ writes as text")
    # A QML property C++ sets or reads by its text (initial properties, setProperty) and QML code
    # inside a C++ literal (a component made from text) keep their names.
    cxx_rows = {name for name, where in lookups.items() for p, line in where
                if not lexer.is_js(p) and re.search(r"\{\s*\"" + re.escape(name) + r"\"\s*,", lines_of[p][line - 1])}
    for p, pieces in split.items():
        for kind, piece in pieces:
            if kind == lexer.CODE and lexer.is_js(p):
                for name in re.findall(r"\bproperty\s+[\w.<>]+\s+([A-Za-z_]\w*)", piece):
                    if name in pairs and name in cxx_rows:
                        refused[(name, pairs[name])].append(f"{p}: a QML property C++ names by its text")
            elif kind == lexer.LITERAL and not lexer.is_js(p) and re.search(r"\bimport\s+(QtQuick|Kelvane)\b", piece):
                for name in set(re.findall(r"[A-Za-z_]\w*", piece)):
                    if name in pairs:
                        refused[(name, pairs[name])].append(f"{p}: named in QML code inside a literal")
    # Test filters in build files and scripts (--gtest_filter=Suite.*, ctest -R "A|B") name test
    # suites by their text: a whole name in a filter is renamed with it below; a name a filter
    # reaches only as a prefix (PlattformKarte* for PlattformKarteTexte) is refused.
    build_files = [p for p in common.tracked(BUILD_FILES) if not common.guarded(p) and not common.own(p) and os.path.isfile(p)]
    for p in build_files:
        for pattern in _filters(common.read_text(p)):
            for token in re.findall(r"[A-Za-z_]\w*", pattern):
                if token in pairs:
                    continue
                for old in pairs:
                    if old != token and old.startswith(token) and re.search(re.escape(token) + r"\*", pattern):
                        refused[(old, pairs[old])].append(f"{p}: a test filter reaches it by the prefix {token}*")
    # QML ties a signal or property `x` to the names `onX`, `xChanged` and `onXChanged`: they are
    # renamed together or not at all, in this run and against what an earlier run left in the tree.
    used = set().union(*names.values()) if names else set()
    while True:
        more = []
        for old, new in pairs.items():
            if (old, new) in refused:
                continue
            base = _qt_base(old)
            if base and base[0] in used:
                nb = _qt_base(new)
                target = nb[0] if nb and nb[1] == base[1] else None
                if pairs.get(base[0]) != target or (base[0], target) in refused:
                    more.append((old, new, f"its base {base[0]} stays"))
                    continue
            for i, form in enumerate(_qt_forms(old)):
                want = _qt_forms(new)[i] if _qt_forms(new) else None
                if form in used and (pairs.get(form) != want or (form, want) in refused):
                    more.append((old, new, f"its QML form {form} stays"))
                    break
        if not more:
            break
        for old, new, why in more:
            refused[(old, new)].append(why)
    for old, new in list(refused):
        pairs.pop(old, None)

    english = common.english_words() if not args.no_comments else set()
    out = sys.stdout if args.report == "-" else open(args.report, "w", encoding="utf-8")
    changed_files = changed_lines = 0
    uses = collections.Counter()
    kept_in_comments = collections.Counter()
    report = []
    for p, text in texts:
        pieces = split[p]
        file_pairs = {o: n for o, n in pairs.items() if p not in local_only.get(o, ())}
        new_pieces = []
        for kind, piece in pieces:
            if kind == lexer.CODE:
                new_pieces.append(_rename(piece, file_pairs, uses))
            elif kind == lexer.COMMENT and not args.no_comments:
                new_pieces.append(_rename_comment(piece, file_pairs, uses, english, kept_in_comments))
            else:
                new_pieces.append(piece)
        new_text = "".join(new_pieces)
        if new_text == text:
            continue
        literals = [piece for kind, piece in pieces if kind == lexer.LITERAL]
        if literals != [piece for kind, piece in lexer.split(new_text, js=lexer.is_js(p)) if kind == lexer.LITERAL]:
            sys.exit(f"identifiers: a rename would change a literal of {p} (a new name next to a quote?); nothing written")
        changed_files += 1
        for n, (a, b) in enumerate(zip(text.split("\n"), new_text.split("\n")), 1):
            if a != b:
                changed_lines += 1
                report.append(f"{p}:{n}:\n  - {a.strip()}\n  + {b.strip()}")
        if not args.dry_run:
            common.write_text(p, new_text)

    for p in build_files:
        text = common.read_text(p)
        new_text = _rewrite_filters(text, pairs)
        if new_text != text:
            changed_files += 1
            for n, (a, b) in enumerate(zip(text.split("\n"), new_text.split("\n")), 1):
                if a != b:
                    changed_lines += 1
                    report.append(f"{p}:{n}:\n  - {a.strip()}\n  + {b.strip()}")
            if not args.dry_run:
                common.write_text(p, new_text)

    print(f"# identifiers: {len(pairs)} pairs applied, {len(refused)} refused; "
          f"{changed_lines} lines in {changed_files} files{' (dry run)' if args.dry_run else ''}", file=out)
    print("\n## renamed file by file (names of .cpp files only), left in the files where they collide", file=out)
    for old in sorted(local_only):
        print(f"{old}\t{pairs.get(old, '')}\t" + " ".join(sorted(local_only[old])), file=out)
    print("\n## refused (left for hand work)", file=out)
    for (old, new), why in sorted(refused.items()):
        print(f"{old}\t{new}\t{why[0]}" + (f" (+{len(why) - 1} more)" if len(why) > 1 else ""), file=out)
    print("\n## literals equal to a renamed name (kept; check each is a key or a text, not a lookup)", file=out)
    for name in sorted(lookups):
        if name in pairs:
            print(f"{name}\t" + " ".join(f"{p}:{line}" for p, line in lookups[name][:8]), file=out)
    if kept_in_comments:
        print("\n## kept in comments because they are English words too", file=out)
        print(" ".join(f"{w}({c})" for w, c in kept_in_comments.most_common()), file=out)
    print("\n## changed lines", file=out)
    print("\n".join(report), file=out)
    if out is not sys.stdout:
        out.close()
        print(f"identifiers: {len(pairs)} pairs applied, {len(refused)} refused; "
              f"{changed_lines} lines in {changed_files} files; report in {args.report}")


def _qt_forms(name):
    """The names QML derives from a signal or property `name`."""
    if not name[:1].islower():
        return []
    cap = name[0].upper() + name[1:]
    return ["on" + cap, name + "Changed", "on" + cap + "Changed"]


def _qt_base(name, form=None):
    """(base, form) when `name` is one of _qt_forms(base); with `form`, the name of that form of `name`."""
    if form is not None:
        return _qt_forms(name)[form] if _qt_forms(name) else None
    for i, (pre, post) in ((2, ("on", "Changed")), (0, ("on", "")), (1, ("", "Changed"))):
        if name.startswith(pre) and name.endswith(post) and len(name) > len(pre) + len(post):
            core = name[len(pre):len(name) - len(post)]
            if pre and not core[:1].isupper():
                continue
            base = core[0].lower() + core[1:] if pre else core
            if base[:1].islower() and _qt_forms(base)[i] == name:
                return base, i
    return None


BUILD_FILES = ("*CMakeLists.txt", "*.cmake", "CMakePresets.json", "scripts/*")
FILTER = re.compile(r"""(--gtest_filter=)([^\s"')]+)|(\bctest\b[^\n]*?\s-R\s+)("[^"]*"|'[^']*'|\S+)""")


def _filters(text):
    for m in FILTER.finditer(text):
        yield m.group(2) or m.group(4)


def _rewrite_filters(text, pairs):
    def names(pattern):
        return re.sub(r"(?<![A-Za-z0-9_])[A-Za-z_]\w*", lambda t: pairs.get(t.group(0), t.group(0)), pattern)

    def sub(m):
        if m.group(1):
            return m.group(1) + names(m.group(2))
        return m.group(3) + names(m.group(4))
    return FILTER.sub(sub, text)


def _rename(piece, pairs, uses):
    def sub(m):
        name = m.group(0)
        if name in pairs:
            uses[name] += 1
            return pairs[name]
        return name
    return re.sub(r"(?<![A-Za-z0-9_])[A-Za-z_][A-Za-z0-9_]*", sub, piece)


def _rename_comment(piece, pairs, uses, english, kept):
    # Quoted text in a comment cites a UI text or a key: it stays as it is. So do routes and
    # paths (/api/regie/live), command-line flags (--no-quelle) and data file names (ablauf.json):
    # the path pass moves code files, and the others are data.
    parts = re.split(r'("[^"\n]*")', piece)
    for i in range(0, len(parts), 2):
        def sub(m):
            name = m.group(0)
            if name not in pairs:
                return name
            text = m.string
            start = end = m.start()
            while start > 0 and not text[start - 1].isspace():
                start -= 1
            end = m.end()
            while end < len(text) and not text[end].isspace():
                end += 1
            run = text[start:end].strip("`'()[]{},;:")
            if "/" in run or run.startswith("-") or DATA_FILE.search(run):
                return name
            if name in english:
                kept[name] += 1
                return name
            uses[name] += 1
            return pairs[name]
        parts[i] = re.sub(r"(?<![A-Za-z0-9_])[A-Za-z_][A-Za-z0-9_]*", sub, parts[i])
    return "".join(parts)


DATA_FILE = re.compile(r"\.(json|jsonl|txt|tsv|wav|csv|png|svg|pdf|html|vtt|ts|bin|gguf)\b")


if __name__ == "__main__":
    main()
