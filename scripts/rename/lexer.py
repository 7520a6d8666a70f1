"""Splits C++, QML and JavaScript text into code, comment and literal pieces.

The rename passes change names in code (and, on request, in comments) but never inside a literal:
literals hold wire keys, stored file names, routes and the German texts people read. Joining the
pieces gives back the text byte for byte, so a pass only rewrites what it means to.
"""

import re

CODE, COMMENT, LITERAL = "code", "comment", "literal"

# Words of C++, Qt, QML and JavaScript: never a name to rename or to judge.
CXX_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class
compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template
this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
while xor xor_eq override final import module signals slots emit Q_OBJECT
""".split())
JS_KEYWORDS = set("""
break case catch class const continue debugger default delete do else export extends false finally for function
if import in instanceof new null return super switch this throw true try typeof var void while with yield let
static enum await implements package protected interface private public async of undefined
property signal readonly required alias component pragma as on
""".split())
KEYWORDS = CXX_KEYWORDS | JS_KEYWORDS

_IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
_RAW_OPEN = re.compile(r'(?:u8|[uUL])?R"([^()\\\s]{0,16})\(')
_NUMBER = re.compile(r"[0-9][0-9A-Za-z_.']*")
_PREFIXED = re.compile(r'(?:u8|[uUL])(?=["\'])')


def split(text, js=False):
    """Returns [(kind, piece)]. `js` treats '…' and `…` as strings (QML, JavaScript)."""
    out = []
    i, n, start = 0, len(text), 0

    def flush(upto):
        if upto > start:
            out.append((CODE, text[start:upto]))

    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            flush(i)
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append((COMMENT, text[i:j]))
            i = start = j
            continue
        if c == "/" and text.startswith("/*", i):
            flush(i)
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append((COMMENT, text[i:j]))
            i = start = j
            continue
        if not js and c in "uULR" and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = _RAW_OPEN.match(text, i)
            if m:
                end = text.find(")" + m.group(1) + '"', m.end())
                end = n if end < 0 else end + len(m.group(1)) + 2
                flush(i)
                out.append((LITERAL, text[i:end]))
                i = start = end
                continue
            m = _PREFIXED.match(text, i)
            if m:
                i = m.end()
                continue
        if c == '"' or (c == "'" and (js or not _digit_separator(text, i))) or (js and c == "`"):
            j = _string_end(text, i, c, multiline=(c == "`"))
            flush(i)
            out.append((LITERAL, text[i:j]))
            i = start = j
            continue
        if c.isascii() and (c.isalpha() or c == "_"):
            i = _IDENT.match(text, i).end()
            continue
        if c.isascii() and c.isdigit():
            # A number with digit separators (1'000'000) is code, not a char literal.
            i = _NUMBER.match(text, i).end()
            continue
        i += 1
    flush(n)
    return out


def _digit_separator(text, i):
    return i > 0 and text[i - 1].isalnum() and i + 1 < len(text) and text[i + 1].isalnum() and _in_number(text, i)


def _in_number(text, i):
    j = i - 1
    while j >= 0 and (text[j].isalnum() or text[j] in "_'."):
        j -= 1
    return text[j + 1].isdigit()


def _string_end(text, i, quote, multiline=False):
    j, n = i + 1, len(text)
    while j < n:
        ch = text[j]
        if ch == "\\":
            j += 2
            continue
        if ch == quote:
            return j + 1
        if ch == "\n" and not multiline:
            return j  # unterminated (an apostrophe in a preprocessor line): stop at the line end
        j += 1
    return n


def identifiers(piece):
    """(start, end, name) of every identifier of a code or comment piece."""
    return [(m.start(), m.end(), m.group(0)) for m in re.finditer(r"(?<![A-Za-z0-9_])[A-Za-z_][A-Za-z0-9_]*", piece)]


def is_js(path):
    return path.endswith((".qml", ".js", ".mjs"))


def words(name):
    """The words of an identifier: camelCase, PascalCase, snake_case and ACRONYMWords."""
    s = re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", name)
    s = re.sub(r"([A-Z]+)([A-Z][a-z])", r"\1 \2", s)
    return [w for w in re.split(r"[ _\-]+", s) if w]
