#!/usr/bin/env python3
"""Runs the examples of a document (README.md or a manual page) against the built programs, so
that what the documents show stays true:

    run_examples.py KEMFORGE KEMCHECK DOCUMENT

The examples are read from the document each time, by these rules:

  console   a code block (Markdown: indented or fenced; roff: between .nf and .fi) whose first
            line begins with "$ ". Each "$ " line is a command (a line ending in "\\" goes on);
            the lines under it, up to the next "$ " line or a "$" alone, are what it prints, on
            standard output and standard error together. Where lines are shown they must be the
            output exactly, a line "..." standing for any number of lines left out. A kemforge
            command that reads no redirected input is a session typed at the console: the
            answers after its prompts ("[2]: 1", "    :2") and the comment lines after "A blank
            line terminates." are fed on standard input, and the prompts are compared as shown.
            A command must exit with 0, unless what it shows is a failure: then with the status
            the manual pages give (kemcheck: 1 for an error or a router --build did not make, 2
            for warnings alone; kemforge: 1).
  commands  a code block right behind the marker <!-- example: commands --> (in a manual page
            the comment line .\\" example: commands): a shell script whose every command must
            succeed; its output is not compared. It runs with TMPDIR inside its folder, so that
            a "cd $(mktemp -d)" in it stays there.
  file      a code block behind a sentence ending in "writes `NAME`:" or "gives `NAME`:" ("It
            writes `LAB1.KEM`:"), not itself a console block: the lines of NAME as the example
            before it wrote the file.

Every other block is set-up, syntax, reference, cmd or browser text, and is listed as skipped,
with the reason, as is a console block that runs a set-up program (apt-get, cmake, git...).

Each block runs in a fresh folder with kemforge and kemcheck first on PATH, SOURCE_DATE_EPOCH
and TZ fixed. The folder holds beforehand the input files the block names (its words lab1,
lab2, odd, broken): LAB1.KEM and LAB2.KEM as kemforge writes them from examples/lab1.answers
and examples/lab2.answers, and two files the README checks made from them by hand edits. The
installed folder of the examples, /usr/share/doc/kemforge/examples, is the source tree's.

A file that examples of one document write under the same name must have the same bytes each
time (the same LAB1.KEM from typed answers and from the answers file).

KEMFORGE_TEST_WRAPPER names a command to run the programs under (wine for the Windows build);
KEMFORGE_CONSOLE_CRLF=1 says that their console output ends lines with CR LF.
"""

import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import ENV, WRAPPER, Failure, expect, read, write  # noqa: E402

TIMEOUT = 60
CRLF = os.environ.get("KEMFORGE_CONSOLE_CRLF") == "1"
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(SOURCE, "examples")
INSTALLED_EXAMPLES = "/usr/share/doc/kemforge/examples"
MARKER = "example: commands"

# Commands of building, installing and fetching: the documents show them, the tests do not run
# them.
SETUP_PROGRAMS = {"apt", "apt-get", "sudo", "cmake", "cpack", "ctest", "make", "git", "man",
                  "python3", "bash", "tests/windows/with_wine.sh", "dpkg", "lintian"}

# The input files an example may name, made before it runs: from an answers file, then with
# some lines replaced (line number counted from 1: new text).
INPUTS = {
    "LAB1.KEM": ("lab1.answers", None, {}),
    "LAB2.KEM": ("lab2.answers", None, {}),
    # side B runs its TW-A1 transceiver at 1.25 MHz, a clock it does not offer at 1.25M
    "ODD.KEM": (None, "LAB2.KEM", {11: "0 2 0 1 3 1254 0"}),
    # a letter O typed for the zero of side A's processor model
    "BROKEN.KEM": (None, "LAB1.KEM", {10: "O 4 4 1 3 1254 0"}),
    # a word typed behind side A's identifier, which the reader passes over
    "EDITED.KEM": (None, "LAB1.KEM", {6: "80:00:01:01:01:01:01:01 junk"}),
}

COMMENT_PROMPT = "A blank line terminates."
# A prompt line of a typed session, with what was typed behind it: "[2]: 1", "    :2".
PROMPT_LINE = re.compile(r"^(.*\]: ?|\s*:)(.*)$")
WINE_NOISE = re.compile(r"^[0-9a-f]{4}:(fixme|err|warn|trace):")


class Block:
    def __init__(self, line, lines, before, marked, section):
        self.line = line  # where the block starts in the document
        self.lines = lines
        self.before = before  # the text in front of it, joined into one line
        self.marked = marked
        self.section = section
        self.kind, self.reason, self.name = None, None, None

    def title(self):
        first = next((l.strip() for l in self.lines if l.strip()), "")
        return "line %d (%s): %s" % (self.line, self.section, first[:60])


# ---- reading the examples out of the documents ----

def markdown_blocks(text):
    blocks, lines = [], text.split("\n")
    section, before, marked, gap, i = "", [], False, False, 0
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^(```+|~~~+)", line)
        if fence:
            start, body = i + 1, []
            i += 1
            while i < len(lines) and not lines[i].startswith(fence.group(1)):
                body.append(lines[i])
                i += 1
            blocks.append(Block(start + 1, body, " ".join(before), marked, section))
            before, marked = [], False
        elif (line.startswith("    ") or line.startswith("\t")) and (i == 0 or not lines[i - 1].strip()):
            start, body = i, []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i].startswith("\t")
                                      or not lines[i].strip()):
                body.append(lines[i][4:] if lines[i].startswith("    ") else lines[i][1:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            blocks.append(Block(start + 1, body, " ".join(before), marked, section))
            before, marked = [], False
            continue
        elif line.startswith("#"):
            section, before, marked = line.lstrip("#").strip(), [], False
        elif re.match(r"^<!--\s*%s\s*-->$" % re.escape(MARKER), line.strip()):
            marked = True
        elif not line.strip():
            gap = True
        else:
            if gap:
                before, gap = [], False
            before.append(line.strip())
        i += 1
    return blocks


def roff_text(line):
    """A line of a no-fill block as the reader sees it."""
    for escape, text in (("\\&", ""), ("\\-", "-"), ("\\e", "\\"), ("\\(bu", "*"), ("\\ ", " ")):
        line = line.replace(escape, text)
    return re.sub(r"\\f[BIRP]", "", line)


def roff_blocks(text):
    blocks, lines = [], text.split("\n")
    section, before, marked, i = "", [], False, 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".SH") or line.startswith(".SS"):
            section, before, marked = line[3:].strip().strip('"'), [], False
        elif line.startswith('.\\"'):
            marked = marked or line[3:].strip() == MARKER
        elif line.strip() == ".nf":
            start, body = i + 1, []
            i += 1
            while i < len(lines) and lines[i].strip() != ".fi":
                request = lines[i].strip()
                if request == ".sp":
                    body.append("")
                elif not (request.startswith(".") or request.startswith("'")):
                    body.append(roff_text(lines[i]))
                i += 1
            blocks.append(Block(start, body, " ".join(before), marked, section))
            before, marked = [], False
        elif line.startswith(".PP") or line.startswith(".TP") or line.startswith(".IP"):
            before = []
        elif line.startswith("."):
            try:
                words = shlex.split(roff_text(line[1:]))[1:]
            except ValueError:
                words = line.split()[1:]
            before.append("".join(words) if line[:3] in (".BR", ".RB", ".IR", ".RI") else " ".join(words))
        else:
            before.append(roff_text(line).strip())
        i += 1
    return blocks


def classify(block):
    lines = block.lines
    if lines and (lines[0].startswith("$ ") or lines[0] == "$"):
        for command, _ in console_steps(lines):
            program = first_program(command)
            if program in SETUP_PROGRAMS:
                block.kind, block.reason = "skip", "runs the set-up program %s" % program
                return
        block.kind = "console"
    elif block.marked:
        block.kind = "commands"
    else:
        # "It writes `LAB1.KEM`:"; a manual page names it in bold, ".BR LAB1.KEM :"
        named = re.search(r"\b(?:writes?|gives?) `?([^`\s]+\.[A-Za-z0-9]+)`?:$", block.before.strip())
        if named:
            block.kind, block.name = "file", named.group(1)
        else:
            block.kind = "skip"
            block.reason = ("not run: no \"$ \" prompt, no \"%s\" marker, no file named "
                            "before it (set-up, synopsis, reference, cmd or browser text)" % MARKER)


def console_steps(lines):
    """The commands of a console block, each with the lines shown under it."""
    steps, i = [], 0
    while i < len(lines):
        line = lines[i]
        if line == "$" or not line.startswith("$ "):
            i += 1
            continue
        command = line[2:]
        while command.endswith("\\") and i + 1 < len(lines):
            i += 1
            command = command[:-1] + lines[i].strip()
        i += 1
        shown = []
        while i < len(lines) and not (lines[i].startswith("$ ") or lines[i] == "$"):
            shown.append(lines[i])
            i += 1
        while shown and not shown[-1].strip():
            if any(COMMENT_PROMPT in s for s in shown) and lines[i:i + 1] == ["$"]:
                break  # an empty line typed at the end of the comments
            shown.pop()
        steps.append((command, shown))
    return steps


def first_program(command):
    try:
        words = shlex.split(command)
    except ValueError:
        return ""
    words = [w for w in words if not re.match(r"^[A-Z_]+=", w)]
    return words[0] if words else ""


# ---- running them ----

def program_dir(workdir, kemforge, kemcheck):
    """A folder of commands named kemforge and kemcheck that start the built programs (under
    the wrapper, where there is one)."""
    bindir = os.path.join(workdir, "bin")
    os.mkdir(bindir)
    for name, program in (("kemforge", kemforge), ("kemcheck", kemcheck)):
        path = os.path.join(bindir, name)
        write(path, ("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(
            shlex.quote(w) for w in WRAPPER + [program])).encode())
        os.chmod(path, 0o755)
    return bindir


def make_inputs(kemforge, workdir):
    made = {}
    scratch = os.path.join(workdir, "inputs")
    os.mkdir(scratch)
    for name, (answers, base, edits) in INPUTS.items():
        if answers:
            stem = name.split(".")[0].lower()
            result = kemtest.run(kemforge, [stem], scratch, read(os.path.join(EXAMPLES, answers)))
            expect(result.returncode == 0, "kemforge %s < examples/%s: exit status %d"
                   % (stem, answers, result.returncode))
            data = read(os.path.join(scratch, name))
        else:
            lines = made[base].split(b"\r\n")
            for number, text in edits.items():
                lines[number - 1] = text.encode()
            data = b"\r\n".join(lines)
        made[name] = data
    return made


def snapshot(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            st = os.stat(path)
            found[path] = (st.st_ino, st.st_mtime_ns, st.st_size)
    return found


def written_since(before, root):
    """The files made or replaced since the snapshot, by their names."""
    return {os.path.basename(path): read(path) for path, stamp in snapshot(root).items()
            if before.get(path) != stamp}


def console(data):
    data = data.replace(b"\r\n", b"\n") if CRLF else data
    text = data.decode("latin-1")
    return "".join(l for l in text.splitlines(keepends=True) if not WINE_NOISE.match(l))


def session(shown):
    """What a typed session shows, as the pattern of what kemforge prints with the answers not
    echoed, and the bytes typed."""
    pattern, typed, in_comments = "", [], False
    for line in shown:
        if in_comments:
            typed.append(line)
            continue
        if line.strip() == "...":
            pattern += r"(?:[^\n]*\n)*?"
            continue
        prompt = PROMPT_LINE.match(line)
        if prompt:
            pattern += re.escape(prompt.group(1).rstrip()) + (" ?" if not prompt.group(2) else "")
            if prompt.group(1).endswith(" ") and prompt.group(2):
                pattern += " "
            typed.append(prompt.group(2))
            continue
        pattern += re.escape(line) + r"\n"
        in_comments = COMMENT_PROMPT in line
    return pattern, "".join(t + "\n" for t in typed).encode()


def output_pattern(shown):
    return "".join(r"(?:[^\n]*\n)*?" if l.strip() == "..." else re.escape(l) + r"\n" for l in shown)


def expected_status(program, shown):
    text = "\n".join(shown)
    if program == "kemcheck":
        refused = ": error: " in text or " not made: " in text  # --build: a router not made
        warned = ": warning: " in text or "; warning: " in text  # --replay: a line's warning
        return 1 if refused else 2 if warned else 0
    if program == "kemforge":
        return 1 if "Error" in text else 0
    return 0


def shell(command, cwd, env, stdin):
    result = None
    for _ in range(2):
        result = subprocess.run(["sh", "-c", command], cwd=cwd, env=env, input=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
        # A program under wine that started without its standard handles printed nothing.
        if result.stdout or not (WRAPPER and "wine" in WRAPPER[0]):
            break
    return result


def run_console(block, cwd, env):
    for command, shown in console_steps(block.lines):
        program = first_program(command)
        stdin = b""
        typed = program == "kemforge" and not re.search(r"[<|]", command)
        if typed:
            pattern, stdin = session(shown)
        else:
            pattern = output_pattern(shown)
        result = shell(command, cwd, env, stdin)
        out = console(result.stdout)
        if shown:
            expect(re.fullmatch(pattern, out, re.S) is not None,
                   "$ %s\n--- shown%s:\n%s\n--- printed:\n%s" % (
                       command, " (typed answers fed: %r)" % stdin if typed else "",
                       "\n".join(shown), out))
        status = expected_status(program, shown)
        expect(result.returncode == status, "$ %s: exit status %d, where the example means %d\n%s"
               % (command, result.returncode, status, out))


def run_commands(block, cwd, env):
    script = "set -e\n" + "\n".join(block.lines) + "\n"
    result = shell(script, cwd, env, b"")
    expect(result.returncode == 0, "the commands failed with exit status %d:\n%s\n--- printed:\n%s"
           % (result.returncode, "\n".join(block.lines), console(result.stdout)))


def main():
    if len(sys.argv) != 4:
        print("usage: run_examples.py KEMFORGE KEMCHECK DOCUMENT")
        return 2
    kemforge, kemcheck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    document = sys.argv[3]
    text = read(document).decode("utf-8")
    blocks = (markdown_blocks if document.endswith(".md") else roff_blocks)(text)
    for block in blocks:
        classify(block)
    name = os.path.basename(document)
    print("%s: %d blocks" % (name, len(blocks)))

    def check(workdir):
        inputs = make_inputs(kemforge, workdir)
        bindir = program_dir(workdir, kemforge, kemcheck)
        written, failures, ran = {}, [], 0
        last = None  # the files the console block before wrote
        for number, block in enumerate(blocks):
            if block.kind == "skip":
                print("SKIP  %s\n      why: %s" % (block.title(), block.reason))
                continue
            if block.kind == "file":
                print("FILE  %s (%s)" % (block.title(), block.name))
                ran += 1
                try:
                    expect(last is not None and block.name in last,
                           "%s: the example before it wrote no %s" % (block.title(), block.name))
                    shown = "".join(l + "\n" for l in block.lines)
                    actual = last[block.name].replace(b"\r\n", b"\n").decode("latin-1")
                    expect(actual == shown, "%s: %s shown as\n%s\n--- but written as\n%s"
                           % (block.title(), block.name, shown, actual))
                except Failure as failure:
                    failures.append(str(failure))
                continue
            print("RUN   %s (%s)" % (block.title(), block.kind))
            ran += 1
            cwd = os.path.join(workdir, "block%d" % number)
            os.makedirs(os.path.join(cwd, "tmp"))
            words = set(re.findall(r"[a-z0-9]+", "\n".join(block.lines).lower()))
            for input_name, data in inputs.items():
                if input_name.split(".")[0].lower() in words:
                    write(os.path.join(cwd, input_name), data)
            env = dict(ENV, PATH=bindir + os.pathsep + ENV.get("PATH", ""),
                       TMPDIR=os.path.join(cwd, "tmp"))
            before = snapshot(cwd)
            try:
                lines = block.lines
                block.lines = [l.replace(INSTALLED_EXAMPLES, EXAMPLES) for l in lines]
                try:
                    (run_console if block.kind == "console" else run_commands)(block, cwd, env)
                finally:
                    block.lines = lines
                last = written_since(before, cwd)
                for file_name, data in last.items():
                    if file_name.endswith(".KEM") and file_name in written:
                        expect(written[file_name] == data,
                               "writes %s with other bytes than an earlier example does (an "
                               "example with other answers should write another name)"
                               % file_name)
                    written.setdefault(file_name, data)
            except Failure as failure:
                failures.append("%s\n%s" % (block.title(), failure))
                last = None
        print("%s: %d examples checked, %d skipped" % (name, ran, len(blocks) - ran))
        expect(ran > 0, "no example found in %s" % document)
        expect(not failures, "\n\n".join(failures))

    return kemtest.play(check, "kemforge-docs-")


if __name__ == "__main__":
    sys.exit(main())
