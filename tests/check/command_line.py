"""kemcheck's command line and its edges: usage errors, several files, --json, --explain, the
quoted source lines and their control bytes, colour, standard input; links, devices, FIFOs,
outputs that cannot be written and big files under a memory limit."""

import json
import os
import re
import shutil
import stat
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemcases  # noqa: E402
from kemtest import ENV, WRAPPER, expect, read, write  # noqa: E402
from common import CRLF, TIMEOUT, file_with, problem_lines, run  # noqa: E402


def check_command_line(kemforge, kemcheck, workdir):
    # Usage errors have a status of their own, apart from a refused file (1) and warnings (2).
    for case in kemcases.cases("usage", "arg|stderr begins|status"):
        args = [arg.decode() for arg in case.all("arg")]
        result = run(kemcheck, args, workdir)
        expect(result.returncode == case.status(), "%s: exit status %d" % (case.name, result.returncode))
        err = result.stderr.decode()
        expect(err.startswith(case.one("stderr begins")) and "Try 'kemcheck --help'" in err,
               "%s: %r" % (case.name, err))
        expect(not result.stdout, "%s: %r on standard output" % (case.name, result.stdout))
    for args in (["--help"], ["-h"], ["--version"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 0 and result.stdout and not result.stderr, "%r" % args)
    expect(run(kemcheck, ["-h"], workdir).stdout == run(kemcheck, ["--help"], workdir).stdout,
           "-h is not --help")
    expect(run(kemcheck, ["--version"], workdir).stdout == b"kemcheck (kemforge) 1.7\n", "version")

    write(os.path.join(workdir, "GOOD.KEM"), file_with())
    write(os.path.join(workdir, "ODD.KEM"), file_with({10: "0 9 4 1 3 1254 0"}))
    write(os.path.join(workdir, "BAD.KEM"), file_with({5: "FLEX"}))
    expect(run(kemcheck, ["good"], workdir).returncode == 0, "a good file")
    expect(run(kemcheck, ["good", "odd"], workdir).returncode == 2, "a file with warnings")
    expect(run(kemcheck, ["odd", "bad", "good"], workdir).returncode == 1, "a refused file")
    # Messages name the file that was opened, in its own letter case, so an editor finds it.
    result = run(kemcheck, ["-q", "good", "--", "odd"], workdir)
    expect(problem_lines(result.stdout) == [
        "ODD.KEM:10:3: warning: side A: clock code 9 is none of the codes 1 to 5"], "%r" % result.stdout)

    result = run(kemcheck, ["--json", "good", "odd", "bad", "none"], workdir)
    expect(result.returncode == 1, "json: exit status %d" % result.returncode)
    doc = json.loads(result.stdout)
    expect([d["status"] for d in doc] == ["ok", "warnings", "error", "error"], "%r" % doc)
    expect([d["file"] for d in doc] == ["GOOD.KEM", "ODD.KEM", "BAD.KEM", "none.KEM"], "%r" % doc)
    good = doc[0]
    expect(good["kem_version"] == 1, "%r" % good)
    expect(good["platform"]["value"] == 1 and good["firmware"]["name"] == "FLEXIBLE", "%r" % good)
    side_a, side_b = good["sides"]
    expect(side_a["transceiver"] == {"value": 1, "name": "Twisted Pair 78 (TW-A2)",
                                     "token": "tw-a2"}, "%r" % side_a)
    expect(side_a["bit_rate"] == {"value": 4, "name": "78K"}, "%r" % side_a)
    expect(side_b["clock"] == {"value": 5, "name": "10 MHz"}, "%r" % side_b)
    expect(side_a["program_identifier"]["value"] == "80:00:01:01:01:01:01:01", "%r" % side_a)
    expect(good["comments"] == ["first comment", "second comment"], "%r" % good)
    expect("comment_bytes" not in good and "file_bytes" not in good, "%r" % good)
    expect(doc[2]["problems"][0] == {"severity": "error", "line": 5, "column": 1, "side": None,
                                     "message":
           'the firmware line begins with neither FLEXIBLE nor REPEATER: it reads "FLEX"',
           "code": "firmware-word", "fix": None}, "%r" % doc[2])
    expect(doc[3]["problems"][0]["line"] is None, "%r" % doc[3])
    # Bytes that are not UTF-8, in a comment or a name, stay recoverable: the text shows U+FFFD,
    # and a field beside it holds the exact bytes.
    write(os.path.join(workdir, "LATIN.KEM"), file_with({12: '"caf\xe9'}))
    doc = json.loads(run(kemcheck, ["--json", "latin"], workdir).stdout)
    expect(doc[0]["comments"][0] == "caf\ufffd", "%r" % doc[0]["comments"])
    expect(doc[0]["comment_bytes"] == [{"index": 0, "bytes": "636166e9"}], "%r" % doc[0])
    expect(all(d["format_version"] == 1 for d in doc), "no format_version: %r" % doc)
    # Tokens for scripts beside the names, buffer values as kemforge writes them (signed), and
    # JSON Lines: each file's object alone on its line, the same object as in the document.
    write(os.path.join(workdir, "NEG.KEM"), file_with({8: "-1 65535 0 0 0 3 8 3 0 2 3 11 11 9 9"}))
    doc = json.loads(run(kemcheck, ["--json", "neg", "latin", "bad"], workdir).stdout)
    expect(doc[0]["platform"]["token"] == "module-or-core-module" and
           doc[0]["firmware"]["token"] == "flexible" and
           doc[0]["sides"][0]["medium"]["token"] == "twisted-pair", "tokens: %r" % doc[0])
    expect(doc[0]["sides"][0]["buffer_values"][:3] == [-1, -1, 0], "signed: %r" % doc[0])
    # --explain decodes every field, the identifier byte by byte, beside the problems.
    explained = run(kemcheck, ["--explain", "neg"], workdir).stdout.decode().splitlines()
    for expected in ("  line 6   side A identifier   80:00:01:01:01:01:01:01",
                     "             byte 6     01     transceiver id 1: Twisted Pair 78 (TW-A2)",
                     "             value 1       -1  (default 2, changed)",
                     "             value 3        0  (default 0)",
                     "             figure 2  clock code              4  5 MHz",
                     '  line 13  comment 2           "second comment"'):
        expect(expected in explained, "--explain lacks %r: %r" % (expected, explained))
    result = run(kemcheck, ["--json-lines", "neg", "latin", "bad"], workdir)
    lines = result.stdout.decode().splitlines()
    expect(result.returncode == 1 and [json.loads(line) for line in lines] == doc,
           "--json-lines: %r" % result.stdout)

    # Each problem comes with its line and a caret under the column, as compilers print them;
    # a tab is shown as a space, so that the caret stays under its character.
    write(os.path.join(workdir, "TAB.KEM"), file_with({10: "0\t9 4 1 3 1254 0"}))
    result = run(kemcheck, ["-q", "bad", "tab"], workdir)
    expect(result.stdout.decode().splitlines() == [
        'BAD.KEM:5:1: error: the firmware line begins with neither FLEXIBLE nor REPEATER: it '
        'reads "FLEX" [firmware-word]',
        " 5 | FLEX",
        "   | ^",
        "TAB.KEM:10:3: warning: side A: clock code 9 is none of the codes 1 to 5 [unknown-code]",
        " 10 | 0 9 4 1 3 1254 0",
        "    |   ^"], "source lines: %r" % result.stdout)
    # Control bytes of a file never reach the terminal as they are: the quotation, the source
    # line and --explain show them as \xHH (a tab in the source line as a space), UTF-8 stays
    # whole, and the caret stays under its character. JSON keeps its own escapes.
    write(os.path.join(workdir, "CTRL.KEM"), file_with({
        5: "FLEX\x1b[2J\x07", 10: "0\x0b9 4 1 3 1254 0",
        12: '"co\x1b]0;x\x07mment \x9b \xc3\x89 \xe2\x82\xac \x7f'}))
    write(os.path.join(workdir, "CTRL2.KEM"), file_with({
        10: "0\x0b9 4 1 3 1254 0", 12: '"co\x1b]0;x\x07mment \x9b \xc3\x89 \xe2\x82\xac \x7f'}))
    result = run(kemcheck, ["-q", "ctrl", "ctrl2"], workdir)
    expect(result.stdout.decode("latin-1").splitlines() == [
        'CTRL.KEM:5:1: error: the firmware line begins with neither FLEXIBLE nor REPEATER: it '
        'reads "FLEX\\x1b[2J\\x07" [firmware-word]',
        " 5 | FLEX\\x1b[2J\\x07",
        "   | ^",
        # The lines behind a refused one are checked for warnings as well.
        "CTRL.KEM:10:3: warning: side A: clock code 9 is none of the codes 1 to 5 [unknown-code]",
        " 10 | 0\\x0b9 4 1 3 1254 0",
        "    |      ^",
        "CTRL2.KEM:10:3: warning: side A: clock code 9 is none of the codes 1 to 5 [unknown-code]",
        " 10 | 0\\x0b9 4 1 3 1254 0",
        "    |      ^"], "control bytes: %r" % result.stdout)
    explained = run(kemcheck, ["-v", "ctrl2"], workdir).stdout
    expect(b'"co\\x1b]0;x\\x07mment \\x9b \xc3\x89 \xe2\x82\xac \\x7f"' in explained and
           not re.search(rb"[\x00-\x08\x0b-\x1f\x7f]", explained), "--explain: %r" % explained)
    doc = json.loads(run(kemcheck, ["--json", "ctrl", "ctrl2"], workdir).stdout)
    expect(doc[0]["problems"][0]["message"].endswith('"FLEX\x1b[2J\x07"') and
           doc[1]["comments"][0] == "co\x1b]0;x\x07mment \ufffd \u00c9 \u20ac \x7f",
           "control bytes in JSON: %r" % doc)

    # Colour only when asked for, or on a terminal; a pipe gets none.
    expect(b"\033[" not in result.stdout, "colour in a pipe")
    coloured = run(kemcheck, ["-q", "--color=always", "bad"], workdir).stdout
    expect(b"\033[1;31merror:\033[0m" in coloured and coloured.split(b"\n")[0].endswith(
        b" [firmware-word]"), "--color=always: %r" % coloured)
    expect(run(kemcheck, ["--color=sometimes", "bad"], workdir).returncode == 3, "--color=sometimes")
    # --severity=error leaves the warnings out, of the report and of the exit status: files
    # with warnings only are clean for it, a refused file still counts.
    result = run(kemcheck, ["-q", "--severity=error", "odd", "good"], workdir)
    expect(result.returncode == 0 and result.stdout == b"", "--severity=error: %d %r" % (
        result.returncode, result.stdout))
    result = run(kemcheck, ["-q", "--severity=error", "odd", "bad"], workdir)
    expect(result.returncode == 1, "--severity=error, a refused file: %d" % result.returncode)
    expect(run(kemcheck, ["--severity=note", "odd"], workdir).returncode == 3, "--severity=note")
    if CRLF:
        # Under wine this once read nothing in a loaded CI run, and never since in hundreds of
        # tries; the Windows build's standard input is the one every dialogue case reads.
        return
    # --max-problems shortens the report, not the fixes: both certain fixes are made and said.
    write(os.path.join(workdir, "TWO.KEM"), file_with({10: "0 4 4 1 3 1254 0 7",
                                                       11: "0 5 0 1 3 1254 0 9"}))
    result = run(kemcheck, ["-q", "--max-problems=1", "--fix", "two"], workdir)
    expect(result.returncode == 0 and read(os.path.join(workdir, "TWO.KEM")) == file_with() and
           result.stdout.count(b": fixed: ") == 2, "--max-problems=1 --fix: %d %r" % (
               result.returncode, result.stdout))
    # - is standard input.
    result = run(kemcheck, ["-q", "-"], workdir, stdin=read(os.path.join(workdir, "BAD.KEM")))
    expect(result.returncode == 1 and result.stdout.startswith(b"<stdin>:5:1: error:"),
           "standard input: %d %r %r" % (result.returncode, result.stdout, result.stderr))
    result = run(kemcheck, ["--answers", "-"], workdir, stdin=read(os.path.join(workdir, "GOOD.KEM")))
    expect(result.returncode == 0 and result.stdout.startswith(b"1\n"),
           "--answers -: %d %r %r" % (result.returncode, result.stdout, result.stderr))

    # A name that is not UTF-8 (a POSIX build takes names as bytes).
    write(os.path.join(os.fsencode(workdir), b"M\xfcLLER.KEM"), file_with())
    doc = json.loads(run(kemcheck, ["--json", os.fsdecode(b"m\xfcller")], workdir).stdout)
    expect(doc[0]["status"] == "ok" and doc[0]["file_bytes"] == "4dfc4c4c45522e4b454d", "%r" % doc)


def check_edges(kemforge, kemcheck, workdir):
    """Inputs that never end, that arrive slowly, that are huge; outputs that cannot be written."""
    if not CRLF:  # a POSIX build: links, devices and FIFOs are what a Windows one never sees
        edges_of_posix(kemcheck, workdir)
    outputs_and_memory(kemcheck, workdir)


def edges_of_posix(kemcheck, workdir):
    # A device that never ends: refused at once, like JOIN does, not read until memory runs out.
    os.symlink("/dev/zero", os.path.join(workdir, "ZERO.KEM"))
    result = run(kemcheck, ["zero"], workdir)
    expect(result.returncode == 1 and problem_lines(result.stdout)[0].startswith("ZERO.KEM:1:"),
           "a link to /dev/zero: %d %r" % (result.returncode, result.stdout[:300]))
    # A FIFO is opened once and read once: the error is found at its own line, with no hang.
    fifo = os.path.join(workdir, "PIPE.KEM")
    os.mkfifo(fifo)
    lines = file_with({5: "FLEX"})

    def feed():
        with open(fifo, "wb") as f:
            f.write(lines)
    writer = threading.Thread(target=feed)
    writer.start()
    result = run(kemcheck, ["-q", "pipe"], workdir)
    writer.join(TIMEOUT)
    expect(problem_lines(result.stdout) == [
        'PIPE.KEM:5:1: error: the firmware line begins with neither FLEXIBLE nor REPEATER: it '
        'reads "FLEX"'],
        "a FIFO: %r" % result.stdout)
    # --fix writes into regular files only: a FIFO is never opened, so no run waits on a writer,
    # and it stays a FIFO.
    result = run(kemcheck, ["--fix", "pipe"], workdir)
    expect(result.returncode == 4 and result.stdout == b"" and result.stderr ==
           b"kemcheck: PIPE.KEM: not a regular file: --fix leaves it as it is\n" and
           stat.S_ISFIFO(os.stat(fifo).st_mode), "--fix on a FIFO: %d %r" % (result.returncode,
                                                                           result.stderr))
    # --format=diff names a file as it was given, except where patch -p0 would refuse the name
    # (from the root, or with ".."): relative to the current folder where the file lies in it,
    # so that patch -p0 applies it there; a file outside keeps its name, for git apply
    # --unsafe-paths. Either way the diff gives exactly what --fix writes.
    damaged = file_with({10: "0 4 4 1 3 1254 0 7"})
    inner = os.path.join(workdir, "in")
    os.makedirs(inner, exist_ok=True)
    for name, folder, shown, tool in (
            (os.path.join(inner, "D.KEM"), inner, b"D.KEM", ["patch", "-s", "-p0"]),
            ("../in/D.KEM", inner, b"D.KEM", ["patch", "-s", "-p0"]),
            ("in/./D.KEM", workdir, b"in/./D.KEM", ["patch", "-s", "-p0"]),
            ("../D.KEM", inner, b"../D.KEM", ["git", "apply", "-p0", "--unsafe-paths"])):
        path = os.path.join(folder, name)
        write(path, damaged)
        diff = run(kemcheck, ["--format=diff", name], folder)
        expect(diff.returncode == 2 and diff.stdout.startswith(b"--- %s\n+++ %s\n" % (shown, shown)),
               "--format=diff %s: %r" % (name, diff.stdout[:80]))
        if shutil.which(tool[0]) is None:
            print("not checked: %s is not installed" % tool[0])
            continue
        applied = subprocess.run(tool, input=diff.stdout, cwd=folder, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=TIMEOUT)
        expect(applied.returncode == 0 and read(path) == file_with(),
               "%s applied to %s: %r" % (" ".join(tool), name, applied.stdout))
    # --fix gives the fixed file its name as a new file: another hard link of the old file keeps
    # the old bytes (the manual says so), while a symbolic link is followed.
    old = file_with({10: "0 4 4 1 3 1254 0 7"})
    write(os.path.join(workdir, "LINKED.KEM"), old)
    os.link(os.path.join(workdir, "LINKED.KEM"), os.path.join(workdir, "OTHER.KEM"))
    result = run(kemcheck, ["-q", "--fix", "linked"], workdir)
    expect(result.returncode == 0 and read(os.path.join(workdir, "LINKED.KEM")) == file_with() and
           read(os.path.join(workdir, "OTHER.KEM")) == old, "--fix and a hard link: %d %r" % (
               result.returncode, result.stdout))


def outputs_and_memory(kemcheck, workdir):
    # A failed write of standard output is an error with a message, whatever was being written.
    write(os.path.join(workdir, "GOOD.KEM"), file_with())
    if os.path.exists("/dev/full") and not WRAPPER:
        for args in (["good"], ["--json", "good"], ["--answers", "good"], ["--help"]):
            with open("/dev/full", "wb") as full:
                result = subprocess.run([kemcheck] + args, cwd=workdir, env=ENV, stdout=full,
                                        stderr=subprocess.PIPE, timeout=TIMEOUT)
            expect(result.returncode == 4 and result.stderr.startswith(b"kemcheck: write error"),
                   "%r to /dev/full: %d %r" % (args, result.returncode, result.stderr))

    # A standard output closed at the start is no place for a report either: a write error,
    # though the report went to the null device without one.
    if os.name == "posix" and not WRAPPER:
        for args in (["good"], ["--answers", "good"], ["--help"]):
            result = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-', kemcheck] + args,
                                    cwd=workdir, env=ENV, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=TIMEOUT)
            expect(result.returncode == 4 and
                   result.stderr == b"kemcheck: write error: Bad file descriptor\n",
                   "%r to a closed output: %d %r" % (args, result.returncode, result.stderr))
        result = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-', kemcheck, "--frobnicate"],
                                cwd=workdir, env=ENV, stderr=subprocess.PIPE, timeout=TIMEOUT)
        expect(result.returncode == 3, "a usage error to a closed output: %d" % result.returncode)

    # Memory: several big files under an address-space limit are refused or checked one at a
    # time, never by an uncaught allocation failure. (A sanitizer's shadow memory cannot live
    # under such a limit: its build sets KEMFORGE_NO_MEMORY_LIMIT.)
    if not WRAPPER and not os.environ.get("KEMFORGE_NO_MEMORY_LIMIT"):
        big = file_with(cut=12) + b'"\n' * 5000000  # 10 MB of empty comments
        for n in range(4):
            write(os.path.join(workdir, "BIG%d.KEM" % n), big)
        limit = "ulimit -v 400000; exec \"$0\" \"$@\""
        result = subprocess.run(["sh", "-c", limit, kemcheck, "-q", "big0", "big1", "big2", "big3"],
                                cwd=workdir, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=TIMEOUT)
        expect(result.returncode in (0, 4) and (result.returncode == 0 or
                                                 b"out of memory" in result.stderr),
               "four big files under a memory limit: %d %r" % (result.returncode, result.stderr))
        expect(result.returncode == 0, "four 10 MB files need more than 400 MB: %r" % result.stderr)
        # One file's report costs about its own size: the same run with twice the files.
        args = ["sh", "-c", limit, kemcheck, "-q"] + ["big%d" % (n % 4) for n in range(8)]
        result = subprocess.run(args, cwd=workdir, env=ENV, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
        expect(result.returncode == 0, "eight 10 MB files: %d %r" % (result.returncode, result.stderr))
