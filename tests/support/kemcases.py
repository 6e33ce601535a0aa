"""Reads kemcheck's case files (tests/check/cases/TABLE/NAME.case): the file a case checks, made
from a base file and its edits, and what the case expects. The form is told in
tests/check/cases/README.md; in short, a case is lines of `key: value`, a key given again adds
a value to its list, `#` lines are comments, and values hold escapes for bytes (\\xHH, \\n, \\r,
\\t, \\\\) and repeats (\\{TEXT*N}).
"""

import os
import re

import kemtest
from kemtest import VALID_TWO_SIDED_LINES

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "check", "cases")
DIALOGUE_CASES = os.path.join(HERE, "..", "dialogue", "cases")


ESCAPE = rb"\\(x[0-9a-fA-F]{2}|[nrt\\])"
# One pass from the left, so that an escaped backslash is never the start of a repeat.
TOKEN = re.compile(rb"\\\{(.*?)\*(\d+)\}|" + ESCAPE)
SIMPLE = re.compile(ESCAPE)


def byte_of(code):
    if code.startswith(b"x"):
        return bytes([int(code[1:], 16)])
    return {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"\\": b"\\"}[code]


def unescape(text):
    """The bytes a value stands for: its UTF-8 text with the escapes made bytes."""
    def token(match):
        if match.group(3) is not None:
            return byte_of(match.group(3))
        return SIMPLE.sub(lambda m: byte_of(m.group(1)), match.group(1)) * int(match.group(2))
    return TOKEN.sub(token, text.encode())


class Case:
    """One case file: its name, its comment lines, and its entries in order."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.comments, self.entries = [], []
        with open(path, encoding="utf-8", newline="\n") as f:
            for number, line in enumerate(f.read().split("\n")[:-1], 1):
                if line.startswith("#"):
                    self.comments.append(line[1:].strip())
                    continue
                key, colon, value = line.partition(":")
                if not colon or (value and not value.startswith(" ")):
                    raise kemtest.Failure("%s:%d: not KEY: VALUE: %r" % (path, number, line))
                self.entries.append((key, unescape(value[1:])))

    def all(self, key):
        """Every value of key, as bytes, in the order of the file."""
        return [value for k, value in self.entries if k == key]

    def text(self, key):
        """Every value of key as text, a byte a character (as kemcheck's output is compared)."""
        return [value.decode("latin-1") for value in self.all(key)]

    def one(self, key, default=None):
        values = self.all(key)
        if len(values) > 1:
            raise kemtest.Failure("%s: %s given %d times" % (self.path, key, len(values)))
        return values[0].decode("utf-8") if values else default

    def keys(self):
        return list(dict.fromkeys(k for k, _ in self.entries))

    def status(self):
        return int(self.one("status", "0"))

    def data(self):
        """The bytes of the file the case checks: the base file with the edits applied."""
        return build(self.entries, self.path)


def base_lines(name, where):
    if name == "valid":
        return list(VALID_TWO_SIDED_LINES)
    if name == "empty":
        return []
    if name.startswith("dialogue "):
        with open(os.path.join(DIALOGUE_CASES, name[len("dialogue "):] + ".golden"), "rb") as f:
            return f.read().decode("latin-1").split("\r\n")[:-1]
    raise kemtest.Failure("%s: no base file %r" % (where, name))


def build(entries, where="a case"):
    """The bytes the edits among entries make: lines kept as text, a byte a character, joined
    with CR LF at the end, then the whole-file changes (text form, line ends, end bytes)."""
    lines, empty, encoding, line_end, end = list(VALID_TWO_SIDED_LINES), False, None, "\r\n", b""
    for key, value in entries:
        text = value.decode("latin-1")
        words = key.split()
        if key == "line ends":
            line_end = {"CR": "\r", "LF": "\n", "CR LF": "\r\n"}[text]
        elif key == "file":
            lines = base_lines(value.decode("utf-8"), where)
            empty = not lines
        elif words[0] == "line" and len(words) == 2:
            lines[int(words[1]) - 1] = text
        elif key == "delete":
            del lines[int(text) - 1]
        elif words[0] == "insert" and len(words) == 2:
            lines.insert(int(words[1]) - 1, text)
        elif key == "swap":
            a, b = (int(n) for n in text.split())
            lines[a - 1], lines[b - 1] = lines[b - 1], lines[a - 1]
        elif key == "cut":
            lines = lines[:int(text)]
        elif key == "add":
            lines.append(text)
        elif words[0] == "add" and len(words) == 3 and words[2] == "times":
            lines += [text] * int(words[1])
        elif key == "text":
            encoding = text
        elif key == "end":
            end += value
    if empty and not lines:
        return end
    data = "".join(line + line_end for line in lines)
    return (data.encode(encoding) if encoding else data.encode("latin-1")) + end


EDIT_KEY = re.compile(r"^(file|line \d+|delete|insert \d+|swap|cut|add|add \d+ times|text|line ends|"
                      r"end)$")


def cases(table, keys):
    """The cases of a table (a folder of tests/check/cases), in the order of their names. A key
    that is neither an edit nor matched by the pattern keys stops the run: a misspelt key would
    leave its case checking less than it says."""
    folder = os.path.join(CASES, table)
    found = [Case(os.path.join(folder, name)) for name in sorted(os.listdir(folder))
             if name.endswith(".case")]
    if not found:
        raise kemtest.Failure("no cases in %s" % folder)
    for case in found:
        for key in case.keys():
            if not EDIT_KEY.match(key) and not re.fullmatch(keys, key):
                raise kemtest.Failure("%s: no such key: %r" % (case.path, key))
    return found
