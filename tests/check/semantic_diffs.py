"""kemcheck --diff and --fields: the pairs of files of cases/diffs, each compared field by field,
in words and in JSON, and JOIN's word on the pairs said to be the same router; and the diff
driver of docs/review.md in a git repository, set up by the lines that page gives."""

import json
import os
import re
import shlex
import shutil
import subprocess

import kemcases
import kemtest
from kemtest import expect, read, write
from common import RUN_ENV, run

HERE = os.path.dirname(os.path.abspath(__file__))
REVIEW_PAGE = os.path.join(HERE, "..", "..", "docs", "review.md")


def pair(case):
    """The bytes of the old and the new file of a case (None: no file): the edits before `new
    file:` make the old file; the new one is the old with the edits behind it."""
    keys = [key for key, _ in case.entries]
    marker = keys.index("new file")
    edits = [(k, v) for k, v in case.entries if k not in ("new file", "status", "expect")]
    before = [(k, v) for k, v in case.entries[:marker] if k not in ("status", "expect")]
    new = None if case.entries[marker][1] == b"missing" else kemcases.build(edits, case.path)
    return kemcases.build(before, case.path), new


def joined_lines(kemforge, workdir, name):
    """What JOIN writes from the file joined with itself, without the lines of its name and time."""
    out = os.path.join(workdir, "OUT.KEM")
    if os.path.exists(out):
        os.remove(out)
    run(kemforge, [name, name, "out"], workdir, b"\n")
    return read(out).split(b"\r\n")[3:] if os.path.exists(out) else None


def check_diffs(kemforge, kemcheck, workdir):
    for case in kemcases.cases("diffs", "status|expect|new file"):
        old, new = pair(case)
        write(os.path.join(workdir, "OLD.KEM"), old)
        if os.path.exists(os.path.join(workdir, "NEW.KEM")):
            os.remove(os.path.join(workdir, "NEW.KEM"))
        if new is not None:
            write(os.path.join(workdir, "NEW.KEM"), new)
        result = run(kemcheck, ["--diff", "OLD.KEM", "NEW.KEM"], workdir)
        printed = result.stdout.decode("latin-1").splitlines()
        expected = case.text("expect")
        expect(result.returncode == case.status() and printed == expected,
               "%s: exit status %d, printed %r" % (case.name, result.returncode, printed))

        # The JSON object says the same: the same lines of change, the files refused.
        doc = json.loads(run(kemcheck, ["--diff", "--json", "OLD.KEM", "NEW.KEM"],
                             workdir).stdout)
        texts = [c["text"].encode().decode("latin-1") for c in doc["changes"]]
        expect(doc["same_router"] == (case.status() == 0) and
               bool(doc["refused"]) == (case.status() == 2) and
               (case.status() == 2 or texts == [line for line in expected
                                                 if line != "same router, different form"]),
               "%s: JSON %r" % (case.name, doc))
        if case.status() == 2:
            continue
        # The listings a diff driver compares are the same exactly for the same router, and
        # JOIN reads a pair said to be the same router as one.
        fields = [run(kemcheck, ["--fields", name], workdir) for name in ("OLD.KEM", "NEW.KEM")]
        expect(all(f.returncode == 0 for f in fields) and
               (fields[0].stdout == fields[1].stdout) == (case.status() == 0),
               "%s: --fields %r" % (case.name, [f.stdout for f in fields]))
        if case.status() == 0:
            expect(joined_lines(kemforge, workdir, "OLD.KEM") ==
                   joined_lines(kemforge, workdir, "NEW.KEM"),
                   "%s: JOIN reads the two differently" % case.name)

    # Standard input as one of the two; standard input twice, one file, no file: usage errors.
    write(os.path.join(workdir, "OLD.KEM"), kemcases.build([]))
    result = run(kemcheck, ["--diff", "-", "OLD.KEM"], workdir, kemcases.build([]))
    expect(result.returncode == 0 and result.stdout == b"", "standard input: %r" % (result,))
    for args in (["--diff", "-", "-"], ["--diff", "OLD.KEM"], ["--diff", "OLD.KEM"] * 2 + ["X"],
                 ["--fields"], ["--fields", "OLD.KEM", "OLD.KEM"], ["--diff", "--fix", "A", "B"],
                 ["--diff", "--format=sarif", "A", "B"], ["--fields", "--json", "A"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 3 and result.stdout == b"", "%r: %r" % (args, result))
    result = run(kemcheck, ["--fields", "NONE.KEM"], workdir)
    expect(result.returncode == 1 and result.stdout == b"" and b"cannot open" in result.stderr,
           "--fields of no file: %r" % (result,))


def review_setup():
    """The .gitattributes lines and the git config command that docs/review.md gives."""
    with open(REVIEW_PAGE, encoding="utf-8") as f:
        text = f.read()
    attributes = re.findall(r"^(\*\.\S+ diff=kem)$", text, re.M)
    commands = re.findall(r"^(git config diff\.kem\.\S+ .+)$", text, re.M)
    if not attributes or not commands:
        raise kemtest.Failure("docs/review.md gives no .gitattributes line or git config line")
    return attributes, commands


def check_diff_driver(kemforge, kemcheck, workdir):
    """A repository set up as docs/review.md says: a change of a figure, a comment put in and a
    file made unreadable each show in git diff as the change of a field, one line each."""
    attributes, commands = review_setup()
    if shutil.which("git") is None:
        raise kemtest.Skip("git is not installed (Debian: git)")
    repo = os.path.join(workdir, "repo")
    os.mkdir(repo)
    env = dict(RUN_ENV, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull,
               GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@example.org", GIT_PAGER="cat")

    def git(*args):
        result = subprocess.run(["git"] + list(args), cwd=repo, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        expect(result.returncode == 0, "git %r: %r" % (args, result.stderr))
        # A Windows program's lines end in CR LF, which git shows as they are.
        return result.stdout.decode("utf-8").replace("\r\n", "\n")

    git("init", "-q")
    # The program as built (under the tests' wrapper, wine or valgrind), where the page names the
    # one installed.
    program = " ".join(shlex.quote(word) for word in kemtest.WRAPPER + [kemcheck])
    for command in commands:
        words = shlex.split(command)
        words = [w.replace("kemcheck", program, 1) if w.startswith("kemcheck") else w
                 for w in words]
        git(*words[1:])
    write(os.path.join(repo, ".gitattributes"), ("\n".join(attributes) + "\n").encode())
    write(os.path.join(repo, "LAB1.KEM"), kemcases.build([]))
    git("add", ".")
    git("commit", "-q", "-m", "one")

    def changed_lines(edits):
        write(os.path.join(repo, "LAB1.KEM"), kemcases.build(edits))
        return [line for line in git("diff").splitlines()
                if line[:1] in "+-" and not line.startswith(("+++", "---"))]

    shown = changed_lines([("line 11", b"0 5 4 1 3 1254 0")])
    expect(shown == ["-side B: bit rate 1.25M", "+side B: bit rate 78K"],
           "a bit rate changed: %r" % shown)
    shown = changed_lines([("insert 12", b'"a new first comment')])
    expect(shown == ['+comment: "a new first comment"'], "a comment put in: %r" % shown)
    shown = changed_lines([("line 5", b"FLEX")])
    expect(any(s.startswith("+refused by the reader: line 5: ") for s in shown) and
           "+| FLEX" in shown and "-side A: bit rate 78K" in shown, "a file refused: %r" % shown)
    # Committed, the change is between two blobs, each given to kemcheck in a file of git's.
    git("commit", "-q", "-a", "-m", "two")
    shown = [line for line in git("log", "-p", "-1").splitlines()
             if line[:1] in "+-" and not line.startswith(("+++", "---"))]
    expect(any(s.startswith("-side B: firmware kind") for s in shown) and
           any(s.startswith("+refused by the reader: line 5: ") for s in shown),
           "git log -p: %r" % shown)


def check_review_page(kemforge, kemcheck, workdir):
    """docs/review.md's example of --diff, in words and in JSON, is what kemcheck prints for the
    pair it describes: side B's bit rate raised, a third comment put in."""
    with open(REVIEW_PAGE, encoding="utf-8") as f:
        text = f.read()
    words = re.search(r"\n    \$ kemcheck --diff OLD.KEM NEW.KEM\n((?:    [^$ ].*\n)+)", text)
    shown_json = re.search(r"one object:\n\n((?:    .*\n|\n)+?)\n`change`", text)
    if not words or not shown_json:
        raise kemtest.Failure("docs/review.md: no example of --diff in words and in JSON")
    write(os.path.join(workdir, "OLD.KEM"), kemcases.build([("line 11", b"0 5 4 1 3 1254 0")]))
    write(os.path.join(workdir, "NEW.KEM"),
          kemcases.build([("add", b'"moved to the second floor')]))
    result = run(kemcheck, ["--diff", "OLD.KEM", "NEW.KEM"], workdir)
    expected = "".join(line[4:] + "\n" for line in words.group(1).splitlines())
    expect(result.returncode == 1 and result.stdout.decode("utf-8") == expected,
           "the page shows %r, kemcheck prints %r" % (expected, result.stdout))
    result = run(kemcheck, ["--diff", "--json", "OLD.KEM", "NEW.KEM"], workdir)
    expect(json.loads(result.stdout) == json.loads(
        "\n".join(line[4:] for line in shown_json.group(1).splitlines())),
        "the page's JSON is not what kemcheck prints: %r" % result.stdout)
