#!/usr/bin/env python3
"""Fails on a temporary of class type made inside a co_await expression.

GCC 12 destroys an aggregate or a lambda made in the full expression of a co_await twice: a
braced awaiter (`co_await Wait{guard}`), a braced argument (`co_await f(Record{...})`) or a
lambda argument (`co_await f([=] {...})`). A member with a destructor (a QPointer, a QString, a
captured copy) then goes twice, which corrupts the heap long after the wait, and the sanitizers
do not always see it. The cure is to name the temporary first and co_await the name. A braced
argument of a class with constructors would be safe, but it cannot be told apart here, so every
typed braced argument is named. Usage: coroutine_temporaries.py FOLDER...
"""
import re
import sys
import tempfile
from pathlib import Path

BRACED_AWAITER = re.compile(r"co_await\s+(?:std::move\(\s*)?[A-Za-z_][\w:]*(?:<[^;{}]*>)?\s*\{")
LAMBDA_ARGUMENT = re.compile(r"[(,]\s*\[[^\]\[]*\]\s*(?:\(|\{|mutable)")
BRACED_ARGUMENT = re.compile(r"[(,]\s*[A-Za-z_][\w:]*(?:<[^;{}()]*>)?\s*\{")


def code_of(text):
    """The text with comments, string and character literals blanked, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "".join("\n" if ch == "\n" else " " for ch in text[i + 2:j]))
            i = j
        elif c == '"' or (c == "'" and not (i and text[i - 1].isalnum())):  # not a digit separator
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def awaited_expressions(code):
    """(line, text) of each expression from a co_await to the end of its statement."""
    for m in re.finditer(r"\bco_await\b", code):
        depth, j = 0, m.start()
        while j < len(code):
            ch = code[j]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif ch == ";" and depth == 0:
                break
            j += 1
        yield code.count("\n", 0, m.start()) + 1, code[m.start():j]


def findings(path):
    code = code_of(path.read_text(encoding="utf-8", errors="replace"))
    for line, expression in awaited_expressions(code):
        if BRACED_AWAITER.match(expression):
            yield line, "a braced awaiter"
        elif LAMBDA_ARGUMENT.search(expression):
            yield line, "a lambda argument"
        elif BRACED_ARGUMENT.search(expression):
            yield line, "a braced argument"


# What the check must find and must let pass, as it was met in this code.
SAMPLE = """
    co_await UntilDestroyed{glide.data()};                       // found: a braced awaiter
    *out = co_await genreTracks(c, ks::Genre{.name = name});       // found: a braced argument
    co_return co_await ask(combined, version, [combined]() {      // found: a lambda argument
        return combined->genres();
    });
    UntilDestroyed gone{glide.data()};
    co_await gone;
    co_await exchange(http, "GET", url, acceptOnly(), {}, 1'000); // an empty list, a separator
    co_await say("co_await Wait{x}");                              // a text
    // co_await Wait{x};
"""


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "sample.cpp"
        path.write_text(SAMPLE, encoding="utf-8")
        found = list(findings(path))
    wanted = [(2, "a braced awaiter"), (3, "a braced argument"), (4, "a lambda argument")]
    if found != wanted:
        print(f"the check found {found}, not {wanted}")
        return 1
    return 0


def main(folders):
    if folders == ["--self-test"]:
        return self_test()
    bad = []
    here = Path(__file__).resolve().parent
    for folder in folders:
        for path in sorted(Path(folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and path.is_file() and here not in path.resolve().parents:
                bad += [f"{path}:{line}: {what} inside co_await; name it first" for line, what in findings(path)]
    for entry in bad:
        print(entry)
    if bad:
        print(f"{len(bad)} temporaries inside co_await (GCC destroys them twice)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
