#!/usr/bin/env python3
"""Checks of kemcheck through the built programs, one check per run:

    run_check.py KEMFORGE KEMCHECK CHECK
    run_check.py --list          the checks, one a line

The tables of cases are files under cases/ (their form: cases/README.md); this runner holds the
procedures that play them.

  round_trip_* every way of answering the questionnaire on a platform (every transceiver, rate
               option, clock choice and custom comm mode), and two-sided files: kemcheck finds
               no problem in the file CREATE writes, and its --answers make kemforge write the
               same file again, byte for byte
  errors       a table of malformed files: each gives exactly its FILE:LINE: error, exit 1
  warnings     a table of files the reader takes but CREATE never writes: their warnings, exit 2
  answers      files no answers can recreate: what stands in the way, exit 1
  command_line options, usage errors, several files, --json
  edges        a link to /dev/zero, a FIFO, /dev/full as output, big files under a memory limit
  slips        every simple slip at every fixed line of real files: the refusal and a note
               naming the slip
  codes        every problem with its code, the same in JSON, each listed in the manual page
  code_pages   a page for every code, its example giving exactly the output the page shows
  sarif        --format=sarif: valid under the published schema, the problems of the JSON
  checkstyle   --format=checkstyle: well-formed XML, the problems of the JSON
  scripting    twenty routers kept as descriptions in one JSON file: --answers from each,
               kemforge writes them, --json gives them back and follows the schema in docs/;
               descriptions no answers can give, and why
  replay       --replay of answers files: what each line meets, and the exit status

KEMFORGE_TEST_WRAPPER names a command to run the programs under (wine, valgrind);
KEMFORGE_CONSOLE_CRLF=1 says that their console output ends lines with CR LF.
KEMFORGE_ROUND_TRIP_EVERY=N tries only every Nth way of answering (for slow emulators).
"""

import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemcases  # noqa: E402
import kemtest  # noqa: E402
from kemtest import ENV, WRAPPER, expect, play, read, write  # noqa: E402

TIMEOUT = 60
CRLF = os.environ.get("KEMFORGE_CONSOLE_CRLF") == "1"


def console(data):
    return data.replace(b"\r\n", b"\n") if CRLF else data


# The home folder the programs see: an empty one, so that a settings file the user keeps in
# their own home never changes what the checks expect. (Under wine the profile folder is wine's.)
HOME = tempfile.mkdtemp(prefix="kemcheck-home-")
atexit.register(shutil.rmtree, HOME, True)
RUN_ENV = ENV if WRAPPER and "wine" in WRAPPER[0] else dict(ENV, HOME=HOME)


def run(program, args, cwd, stdin=b""):
    """A run as the checks compare it: the console's line ends as on POSIX systems. (A silent
    run under wine is tried once more.)"""
    result = kemtest.run(program, args, cwd, stdin, env=RUN_ENV, timeout=TIMEOUT)
    result.stdout = console(result.stdout)
    result.stderr = console(result.stderr)
    return result


# ---- every way of answering the questionnaire ----

class Question(Exception):
    """The answers ran out at a menu: its kind and how many choices it offers."""

    def __init__(self, kind, choices):
        super().__init__(kind)
        self.kind, self.choices = kind, choices


def menu_choices(prompt):
    """The number of numbered choices in the last question of the prompt text."""
    count = 0
    while ("%d - " % (count + 1)) in prompt:
        count += 1
    return count


def drive(program, name, cwd, path, num_sides, comments):
    """Answers kemforge's questions as they come: platform answers first, then the choices of
    path for the menus of each side. Returns the answers typed; raises Question where the path
    ends before the menus do. kemforge always prints its banner: a run under wine that printed
    nothing at all never started, and is tried once more (as kemtest.run does)."""
    typed, status, heard = drive_once(program, name, cwd, path, num_sides, comments)
    if not heard and WRAPPER and "wine" in WRAPPER[0]:
        typed, status, heard = drive_once(program, name, cwd, path, num_sides, comments)
    return typed, status


def drive_once(program, name, cwd, path, num_sides, comments):
    """One run of drive; also says whether kemforge printed anything."""
    heard = False
    proc = subprocess.Popen(WRAPPER + [program, name], cwd=cwd, env=ENV, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    typed, pending, choices = [], b"", list(path)
    try:
        while True:
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            heard = True
            pending += chunk
            text = console(pending).decode("latin-1")
            if text.endswith("A blank line terminates.\n"):
                proc.stdin.write(b"".join(c + b"\n" for c in comments) + b"\n")
                proc.stdin.close()
                typed.extend(comments + [b""])
                break
            if not (text.endswith(": ") or text.endswith("    :")):
                continue
            question = text  # what was printed since the last answer
            if "hardware platform" in question:
                answer = choices.pop(0)
            elif "type of firmware" in question:
                answer = choices.pop(0)
            elif "firmware version" in question:
                answer = 3
            elif "one or two sides" in question:
                answer = num_sides
            else:
                # The question is the last one printed (a fixed rate or clock may come first).
                marks = {"transceiver": "Transceiver type for side", "comm mode": "comm mode",
                         "rate": "Bit rate for side A?", "clock": "Clock speed for side A?"}
                for key in ("rate", "clock"):
                    if marks[key] not in question:
                        marks[key] = marks[key].replace("side A?", "side B?")
                kind = max(marks, key=lambda k: question.rfind(marks[k]))
                last = question[question.rfind(marks[kind]):]
                if not choices:
                    raise Question(kind, 12 if kind == "transceiver" else menu_choices(last))
                answer = choices.pop(0)
            proc.stdin.write(b"%d\n" % answer)
            proc.stdin.flush()
            typed.append(b"%d" % answer)
            pending = b""
        proc.stdout.read()
        proc.wait(timeout=TIMEOUT)
        expect(proc.returncode in (0, 1) or not heard, "kemforge exit status %d" % proc.returncode)
        return typed, proc.returncode, heard
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def ways_of_answering(program, workdir, start, num_sides):
    """Every path of menu choices from start on, found by trying them."""
    ways, stack = [], [list(start)]
    while stack:
        path = stack.pop()
        try:
            typed, status = drive(program, "probe", workdir, path, num_sides, [b"c"])
        except Question as question:
            for choice in range(question.choices, 0, -1):
                stack.append(path + [choice])
            continue
        if status == 0:
            ways.append(path)
        for name in os.listdir(workdir):
            os.remove(os.path.join(workdir, name))
    return sorted(ways)


# The comment lines typed after the questions, a set for each way of answering in turn: lines
# of every length around the reader's limits (kemforge keeps a typed line in pieces of at most
# 97 bytes, which read back whole), comments of 98 bytes followed by others, and every
# length from 96 to 200 one after another.
COMMENT_SETS = [
    [b"Backbone to lab segment, building 4"],
    [b"   blanks", b"x" * 97],
    [b'"quoted', b"y" * 98, b"after 98", b"and more"],
    [b"z" * 99, b"after 99"],
    [b"a" * 100],
    [b"b" * 197, b"c" * 198],
    [b"d" * 199, b"e" * 400, b"tail"],
    [b"f" * 98, b"g" * 98, b"h" * 5],
    [bytes([0x61 + length % 26]) * length for length in range(96, 201)],
    # A long line's pieces end where a UTF-8 character ends: two-, three- and four-byte characters
    # at the cut, 50 and 300 kanji, 49 Cyrillic letters; bytes that are not UTF-8 (Latin-1, a
    # character cut short) are cut at 97 as they stand.
    ["\u6f22".encode() * 50, b"a" * 96 + "\u00e9".encode() + b"rest",
     b"b" * 95 + "\u20ac".encode() + b"x", b"c" * 94 + "\U0001f600".encode() + b"!",
     "\u043b".encode() * 49, b"d" * 96 + b"\xe9\xe9\xe9", b"e" * 96 + b"\xe2\x82x",
     "\u6f22".encode() * 300],
    # A comment may open with a UTF-8 byte order mark: only the very first bytes of the input
    # lose one, and the answers put the comments last.
    [b"\xef\xbb\xbfopens with a byte order mark", b"\xef\xbb\xbf", b"after"],
]


def round_trip(kemforge, kemcheck, workdir, ways):
    """Each way of answering: CREATE's file has no problem, and --answers recreates it."""
    every = int(os.environ.get("KEMFORGE_ROUND_TRIP_EVERY", "1"))
    checked = 0
    for number, (way, num_sides) in enumerate(ways):
        if number % every != 0:
            continue
        case = os.path.join(workdir, "way%d" % number)
        os.mkdir(case)
        comments = COMMENT_SETS[(number // every) % len(COMMENT_SETS)]
        _, status = drive(kemforge, "rt", case, way, num_sides, comments)
        expect(status == 0, "way %r: kemforge exit status %d" % (way, status))
        original = read(os.path.join(case, "RT.KEM"))
        check = run(kemcheck, ["rt"], case)
        # Every comment kemforge writes reads back: no problem at all.
        problems = [line for line in problem_lines(check.stdout)
                    if re.search(r": (error|warning|note): ", line)]
        expect(check.returncode == 0 and not problems,
               "way %r: kemcheck found problems: %s" % (way, check.stdout.decode("latin-1")))
        found = run(kemcheck, ["--answers", "RT.KEM"], case)
        expect(found.returncode == 0, "way %r: no answers: %s" % (way, found.stderr.decode("latin-1")))
        os.remove(os.path.join(case, "RT.KEM"))
        again = run(kemforge, ["rt"], case, found.stdout)
        expect(again.returncode == 0, "way %r: the answers %r failed" % (way, found.stdout))
        expect(read(os.path.join(case, "RT.KEM")) == original,
               "way %r: the answers %r wrote another file" % (way, found.stdout))
        shutil.rmtree(case)
        checked += 1
    print("%d ways of answering recreated byte for byte" % checked)


def one_sided_round_trip(start, at_least):
    """Every way of answering one side on a platform (and firmware kind, for kind 1)."""
    def check(kemforge, kemcheck, workdir):
        probe_dir = os.path.join(workdir, "probe")
        os.mkdir(probe_dir)
        ways = [(way, 1) for way in ways_of_answering(kemforge, probe_dir, start, 1)]
        expect(len(ways) >= at_least, "only %d ways of answering found" % len(ways))
        round_trip(kemforge, kemcheck, workdir, ways)
    return check


check_round_trip_module_repeater = one_sided_round_trip([1, 1], 53)
check_round_trip_module_flexible = one_sided_round_trip([1, 2], 53)
check_round_trip_core_module = one_sided_round_trip([2], 150)
check_round_trip_protodeck_300 = one_sided_round_trip([3], 150)
check_round_trip_protodeck_301 = one_sided_round_trip([4], 150)


def check_round_trip_two_sides(kemforge, kemcheck, workdir):
    """Two sides on every platform, pairs of transceivers, custom ones included."""
    ways = [(start + a + b, 2) for start, a, b in (
        ([1, 2], [2], [12, 3, 5]), ([1, 1], [3, 4], [9, 2]), ([2], [1], [6, 3]),
        ([2], [12, 1, 7, 2], [1]), ([2], [2, 1], [3, 2, 1]), ([3], [2, 1], [11, 2, 1]),
        ([3], [12, 2, 1, 3], [12, 1, 12, 4]), ([4], [12, 3, 12, 4], [5, 1]), ([4], [1], [1]))]
    round_trip(kemforge, kemcheck, workdir, ways)


# ---- tables of malformed and unusual files ----

LINES = kemtest.VALID_TWO_SIDED_LINES


def file_with(changes=None, cut=None, extra=()):
    """The valid two-sided file with lines replaced ({number: text}), cut after `cut` lines,
    or with lines added at the end."""
    lines = list(LINES)
    for number, text in (changes or {}).items():
        lines[number - 1] = text
    if cut is not None:
        lines = lines[:cut]
    lines += list(extra)
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def problem_table(table, args, shown):
    """The cases of a table: each file's problems as kemcheck prints them (shown: which of the
    printed lines), its exit status, and an error exactly when JOIN refuses the file."""
    def check(kemforge, kemcheck, workdir):
        for case in kemcases.cases(table, "status|expect"):
            write(os.path.join(workdir, "T.KEM"), case.data())
            result = run(kemcheck, args + ["T.KEM"], workdir)
            printed = shown(result.stdout)
            expect(result.returncode == case.status() and printed == case.text("expect"),
                   "%s: exit status %d, printed %r" % (case.name, result.returncode, printed))
            join = run(kemforge, ["T.KEM", "T.KEM", "out"], workdir, b"\n")
            expect(join.stdout.endswith(b"Error reading input file: T.KEM\n") ==
                   (case.status() == 1), "%s: JOIN's verdict differs" % case.name)
    return check


def check_hand_edits(kemforge, kemcheck, workdir):
    """Every slip is reported in one run, each with its place, and where a refused line has the
    form of another fixed line a note says what was likely done; an error exactly when JOIN
    refuses the file."""
    problem_table("hand_edits", ["-q"], lambda out: out.decode("latin-1").splitlines())(
        kemforge, kemcheck, workdir)
    # Notes go with the errors they explain, also under --severity=error, and count as neither.
    write(os.path.join(workdir, "T.KEM"), kemcases.build([("swap", b"8 10")]))
    doc = json.loads(run(kemcheck, ["--json", "--severity=error", "T.KEM"], workdir).stdout)
    expect([(p["severity"], p["line"], p["side"], p["code"]) for p in doc[0]["problems"]] ==
           [("error", 8, "A", "too-few-values"), ("note", 8, None, "lines-swapped")],
           "notes in JSON: %r" % doc[0]["problems"])

# ---- slips: every simple slip at every fixed line of real files ----

# Files CREATE and JOIN wrote in the dialogue cases: one-sided and two-sided, of each platform.
SLIP_FILES = [
    ("one", "module", "create_module_xcvr_01/LAB1.KEM"),
    ("two", "module", "join_two_sided_inputs_give_side_a/BOTH.KEM"),
    ("one", "core", "create_stick_xcvr_01/LAB1.KEM"),
    ("two", "core", "create_custom_on_both_sides/LAB1.KEM"),
    ("one", "pd300", "create_power_line_comm_port/LAB1.KEM"),
    ("two", "pd300", "join_file_with_itself/SELF.KEM"),
    ("one", "pd301", "restart_hardware_shows_rejected_number/LAB1.KEM"),
    ("two", "pd301", "join_pd301_halves/BOTH.KEM"),
]


def broken_in_two(n):
    """Line n broken in two by an editor: at the first blank behind its middle, or in its middle."""
    def change(lines):
        text = lines[n - 1]
        cut = text.find(" ", len(text) // 2)
        if cut < 0 or cut >= len(text.rstrip()):
            lines[n - 1:n] = [text[:len(text) // 2], text[len(text) // 2:]]
        else:
            lines[n - 1:n] = [text[:cut], text[cut + 1:]]
    return change


def run_together(n):
    """Lines n and n + 1 made one, as an editor joins them."""
    def change(lines):
        lines[n - 1:n + 1] = [lines[n - 1].rstrip() + " " + lines[n]]
    return change


SLIP_EDITS = {
    "deleted": lambda n: lambda lines: lines.pop(n - 1),
    "repeated": lambda n: lambda lines: lines.insert(n, lines[n - 1]),
    "swapped": lambda n: lambda lines: lines.__setitem__(slice(n - 1, n + 1),
                                                         [lines[n], lines[n - 1]]),
    "broken": broken_in_two,
    "joined": run_together,
}

def slip_rows(table):
    """A slips table's rows: (slip, line, {file: problems}); see cases/README.md."""
    rows = []
    for case in kemcases.cases(table, r"slip|one|two|any|(one|two) (module|core|pd300|pd301)"):
        slip, n = case.one("slip").split()
        rows.append((slip, int(n), {key: [p for p in case.text(key) if p != "nothing"]
                                    for key in case.keys() if key != "slip"}))
    return rows


def slip_expectation(expected, sides, platform):
    for key in ("%s %s" % (sides, platform), sides, "any"):
        if key in expected:
            return expected[key]
    raise KeyError((sides, platform))


def check_slips(kemforge, kemcheck, workdir):
    """Every simple slip at every fixed line of a one-sided and a two-sided file of each platform:
    one error, the reader's refusal, where JOIN refuses the file, and a note that names the slip;
    the rest of the file checked as it reads with the slip mended."""
    cases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialogue", "cases")
    every = int(os.environ.get("KEMFORGE_ROUND_TRIP_EVERY", "1"))
    names, expectations, joins = [], [], []
    tables = []
    for sides, platform, golden in SLIP_FILES:
        lines = read(os.path.join(cases, golden + ".golden")).decode("latin-1").split("\r\n")[:-1]
        if not any(line.startswith('"') for line in lines[11:]):
            if sides == "one" and platform == "core":
                tables.append((sides, platform, golden + " as written", list(lines),
                               slip_rows("slips_at_the_end")))
            lines += ['"first comment', '"second comment']  # so that no slip ends the file early
        tables.append((sides, platform, golden, lines, slip_rows("slips")))
    for sides, platform, golden, lines, rows in tables:
        for slip, n, expected in rows:
            if slip == "broken" and len(lines[n - 1]) < 2:
                continue  # a '*' or an empty line does not break
            changed = list(lines)
            SLIP_EDITS[slip](n)(changed)
            name = "S%d.KEM" % len(names)
            write(os.path.join(workdir, name), "".join(l + "\r\n" for l in changed).encode("latin-1"))
            want = [p.replace("{next}", str(len(lines[n - 1].rstrip()) + 2))
                    for p in slip_expectation(expected, sides, platform)]
            # The rows list problems by line; a note is shown right behind the error it explains.
            notes = [p for p in want if " note " in p]
            errors = [p for p in want if " error " in p]
            if len(notes) == 1 and len(errors) == 1:
                want.remove(notes[0])
                want.insert(want.index(errors[0]) + 1, notes[0])
            names.append(name)
            expectations.append(("%s, %s line %d (%s)" % (golden, slip, n, sides), want))
            if len(names) % every == 0:
                joins.append(len(names) - 1)
    # One run of kemcheck for every file: the report of each in order.
    reports = json.loads(run(kemcheck, ["--json"] + names, workdir).stdout)
    expect(len(reports) == len(names), "%d reports for %d files" % (len(reports), len(names)))
    differences = []
    for (why, want), report in zip(expectations, reports):
        got = ["%d %s %s" % (p["line"], p["severity"], p["code"]) +
               (": " + p["message"] if p["severity"] == "note" else "") for p in report["problems"]]
        if got != want:
            differences.append("%s: %r, expected %r" % (why, got, want))
    expect(not differences, "%d of %d slips differ:\n%s"
           % (len(differences), len(expectations), "\n".join(differences)))
    for (why, want), report in zip(expectations, reports):
        errors = [p for p in report["problems"] if p["severity"] == "error"]
        notes = [p for p in report["problems"] if p["severity"] == "note"]
        expect(len(notes) <= 1 and (not notes or len(errors) == 1),
               "%s: a slip explained gives one error and one note: %r" % (why, report["problems"]))
    # An error exactly when JOIN refuses the file.
    for k in joins:
        join = run(kemforge, [names[k], names[k], "out"], workdir, b"\n")
        refused = join.stdout.endswith(b"Error reading input file: %s\n" % names[k].encode())
        has_error = any(p["severity"] == "error" for p in reports[k]["problems"])
        expect(refused == has_error, "%s: JOIN's verdict differs" % expectations[k][0])


CODE = re.compile(r" \[([a-z0-9-]+)\]$")


def problem_lines(output):
    """The problem lines of kemcheck's output, without the quoted lines and carets under them
    and without the code that closes each (the tables are about the messages; the codes have a
    check of their own)."""
    return [CODE.sub("", line) for line in output.decode("latin-1").splitlines()
            if not line.startswith(" ")]


def problem_codes(output):
    return [CODE.search(line).group(1) for line in output.decode("latin-1").splitlines()
            if not line.startswith(" ") and CODE.search(line)]


def check_errors(kemforge, kemcheck, workdir):
    problem_table("errors", ["-q"], problem_lines)(kemforge, kemcheck, workdir)
    # Behind a refusal kemcheck reads only so far: a longer line's length is a lower bound.
    write(os.path.join(workdir, "T.KEM"), file_with({1: "x" * 1000000}))
    lines = problem_lines(run(kemcheck, ["-q", "T.KEM"], workdir).stdout)
    expect(re.match(r"T\.KEM:1:99: warning: line 1 holds at least \d+ bytes", lines[0]),
           "a line read in part: %r" % lines)
    result = run(kemcheck, ["missing"], workdir)
    expect(result.returncode == 1 and result.stdout ==
           b"missing.KEM: error: cannot open: No such file or directory [cannot-open]\n",
           "missing file: %r" % result.stdout)
    # A name found by its letters in another case is named as the directory holds it, and when
    # it cannot be read, the reason is its own.
    os.mkdir(os.path.join(workdir, "Sub"))
    os.mkdir(os.path.join(workdir, "Sub", "DIR.KEM"))
    result = run(kemcheck, ["Sub/dir"], workdir)
    expect(result.returncode == 1 and result.stdout ==
           b"Sub/DIR.KEM: error: cannot open: Is a directory [cannot-open]\n", "directory: %r" % result.stdout)
    write(os.path.join(workdir, "Sub", "Secret.Kem"), file_with())
    os.chmod(os.path.join(workdir, "Sub", "Secret.Kem"), 0)
    if os.name == "posix" and not WRAPPER and (os.geteuid() != 0 or shutil.which("setpriv")):
        # Root reads every file: the check drops to nobody for it.
        nobody = [] if os.geteuid() != 0 else ["setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups", "--"]
        os.chmod(workdir, 0o755)
        os.chmod(os.path.join(workdir, "Sub"), 0o755)
        result = subprocess.run(nobody + [kemcheck, "Sub\\secret.kem"], cwd=workdir, env=ENV,
                                stdout=subprocess.PIPE, timeout=TIMEOUT)
        expect(result.stdout == b"Sub\\Secret.Kem: error: cannot open: Permission denied [cannot-open]\n",
               "unreadable: %r" % result.stdout)


check_warnings = problem_table("warnings", ["--quiet"], problem_lines)


def check_answers(kemforge, kemcheck, workdir):
    """Files no answers recreate: the reasons, on standard error and bounded; standard output
    stays empty, so that nothing reaches kemforge through a pipe."""
    for case in kemcases.cases("answers", "status|stderr"):
        write(os.path.join(workdir, "T.KEM"), case.data())
        result = run(kemcheck, ["--answers", "T.KEM"], workdir)
        lines = result.stderr.decode("latin-1").splitlines()
        expect(result.returncode == case.status(), "%s: exit status %d" % (case.name, result.returncode))
        expect(result.stdout == b"", "%s: standard output %r" % (case.name, result.stdout[:200]))
        expect(lines == case.text("stderr"), "%s: printed %r" % (case.name, [l[:300] for l in lines]))
    # Differences of form alone in lines 4 to 11 (letter case, blanks, tabs, a leading zero or
    # '+', an eighth figure, text behind the firmware word): --normalize gives the answers all
    # the same, and names on standard error each line that kemforge will write otherwise.
    cosmetic = file_with({5: "flexible router", 8: "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9",
                          10: "+0\t04 4 1 3 1254 0 7", 11: "  0 5 0 1 3 1254 0"})
    write(os.path.join(workdir, "T.KEM"), cosmetic)
    expect(run(kemcheck, ["--answers", "T.KEM"], workdir).returncode == 1, "cosmetic: answers")
    result = run(kemcheck, ["--answers", "--normalize", "T.KEM"], workdir)
    expect(result.returncode == 0 and result.stderr.decode().splitlines() == [
        'T.KEM:5: kemforge writes "FLEXIBLE" where the file has "flexible router"',
        'T.KEM:8: kemforge writes "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 " where the file has '
        '"2 0 0 0 0 3 8 3 0 2 3 11 11 9 9"',
        'T.KEM:10: kemforge writes "0 4 4 1 3 1254 0" where the file has "+0\t04 4 1 3 1254 0 7"',
        'T.KEM:11: kemforge writes "0 5 0 1 3 1254 0" where the file has "  0 5 0 1 3 1254 0"'],
        "--normalize: %r" % result.stderr)
    if os.path.exists(os.path.join(workdir, "LAB1.KEM")):
        os.remove(os.path.join(workdir, "LAB1.KEM"))
    expect(run(kemforge, ["lab1"], workdir, result.stdout).returncode == 0, "--normalize: kemforge")
    expect(read(os.path.join(workdir, "LAB1.KEM")).split(b"\r\n")[3:] ==
           file_with().split(b"\r\n")[3:], "--normalize: the lines kemforge wrote")
    expect(run(kemcheck, ["--normalize", "T.KEM"], workdir).returncode == 3, "--normalize alone")
    # A file the reader refuses has its error, on standard error too, and no answers.
    write(os.path.join(workdir, "T.KEM"), file_with({5: "FLEX"}))
    result = run(kemcheck, ["--answers", "T.KEM"], workdir)
    expect(result.returncode == 1 and result.stdout == b"" and b"T.KEM:5:1: error:" in
           result.stderr, "%r" % result.stderr)


def check_command_line(kemforge, kemcheck, workdir):
    # Usage errors have a status of their own, apart from a refused file (1) and warnings (2).
    for args, stderr_start in ((["--frobnicate", "x"], "kemcheck: unrecognized option"),
                               (["-z", "x"], "kemcheck: invalid option -- 'z'"),
                               (["-qz", "x"], "kemcheck: invalid option -- 'z'"),
                               (["x", "--severity"],
                                "kemcheck: option '--severity' requires an argument"),
                               (["--json=1", "x"],
                                "kemcheck: option '--json' doesn't allow an argument"),
                               ([], "kemcheck: no file given"),
                               # standard input is read once, not checked again as empty
                               (["-", "x", "-"],
                                "kemcheck: standard input (-) given more than once"),
                               (["--answers", "a", "b"], "kemcheck: --answers takes")):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 3, "%r: exit status %d" % (args, result.returncode))
        err = result.stderr.decode()
        expect(err.startswith(stderr_start) and "Try 'kemcheck --help'" in err, "%r: %r" % (args, err))
        expect(not result.stdout, "%r: %r on standard output" % (args, result.stdout))
    for args in (["--help"], ["--version"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 0 and result.stdout and not result.stderr, "%r" % args)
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
    # --severity=error leaves the warnings out, and the exit status as it is.
    result = run(kemcheck, ["-q", "--severity=error", "odd", "good"], workdir)
    expect(result.returncode == 2 and result.stdout == b"", "--severity=error: %r" % result.stdout)
    expect(run(kemcheck, ["--severity=note", "odd"], workdir).returncode == 3, "--severity=note")
    if CRLF:
        # Under wine this once read nothing in a loaded CI run, and never since in hundreds of
        # tries; the Windows build's standard input is the one every dialogue case reads.
        return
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


def check_codes(kemforge, kemcheck, workdir):
    """Every problem closes with its code: one per kind of problem, the same in the JSON, and each
    listed in the manual page."""
    page = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man",
                             "kemcheck.1")).decode()
    listed = set(re.findall(r"^\.B ([a-z0-9-]+)$", page.split(".SH PROBLEM CODES")[1].split(".SH")[0],
                            re.M))
    seen = set()
    for case in kemcases.cases("errors", "status|expect") + kemcases.cases("warnings", "status|expect"):
        write(os.path.join(workdir, "T.KEM"), case.data())
        text = run(kemcheck, ["-q", "T.KEM"], workdir).stdout
        codes = problem_codes(text)
        expect(len(codes) == len(problem_lines(text)), "a problem without its code: %r" % text)
        doc = json.loads(run(kemcheck, ["--json", "T.KEM"], workdir).stdout)
        expect([p["code"] for p in doc[0]["problems"]] == codes, "JSON codes differ: %r" % doc)
        seen.update(codes)
    seen.update(problem_codes(run(kemcheck, ["-q", "none"], workdir).stdout))
    expect(seen - listed == set(), "codes the manual page does not list: %r" % (seen - listed))
    expect(len(seen) >= 20, "only %d kinds of problem met: %r" % (len(seen), sorted(seen)))
    # A table of the codes the common hand-edits give.
    for changes, code in (({5: "FLEX"}, "firmware-word"), ({10: "O 4 4 1 3 1254 0"}, "not-a-number"),
                          ({10: "0 9 4 1 3 1254 0"}, "unknown-code"),
                          ({6: "80:00:01:01:01:01:63:01"}, "unknown-transceiver"),
                          ({8: "2 0 0 0 0 3 8 3 0 2 3 11 11 9"}, "too-few-values")):
        write(os.path.join(workdir, "T.KEM"), file_with(changes))
        got = problem_codes(run(kemcheck, ["-q", "T.KEM"], workdir).stdout)
        expect(got == [code], "%r: codes %r, expected %r" % (changes, got, [code]))


def check_selection(kemforge, kemcheck, workdir):
    """--exclude and --include: the warnings and notes left out are neither shown nor counted;
    errors always are; unknown codes are usage errors; repeated options add up. --max-problems
    and --format."""
    write(os.path.join(workdir, "GOOD.KEM"), file_with())
    write(os.path.join(workdir, "ODD.KEM"), file_with({10: "0 9 4 1 3 1254 0"}))
    write(os.path.join(workdir, "BAD.KEM"), file_with({5: "FLEX"}))
    # Side B's identifier line deleted: an error, the note that explains it, and a warning.
    write(os.path.join(workdir, "GAP.KEM"),
          file_with({11: "0 9 0 1 3 1254 0"}).replace(b"80:00:01:01:01:01:03:21\r\n", b""))
    cases = [
        (["odd"], ["unknown-code"], 2),
        (["--exclude=unknown-code", "odd"], [], 0),
        (["--include=long-line", "odd"], [], 0),
        (["--include=unknown-code", "odd"], ["unknown-code"], 2),
        (["gap"], ["identifier-form", "line-missing-above", "unknown-code"], 1),
        (["--exclude=line-missing-above", "gap"], ["identifier-form", "unknown-code"], 1),
        # the lists of repeated options add up; empty items are passed over
        (["--include=long-line", "--include=unknown-code", "gap"],
         ["identifier-form", "unknown-code"], 1),
        (["--exclude=long-line,,unknown-code", "--exclude=line-missing-above", "gap"],
         ["identifier-form"], 1),
        # an error's code may be included: errors are shown whatever the selection
        (["--include=firmware-word", "bad", "odd"], ["firmware-word"], 1),
    ]
    for args, codes, status in cases:
        result = run(kemcheck, ["-q"] + args, workdir)
        expect(problem_codes(result.stdout) == codes and result.returncode == status,
               "%r: %r, exit status %d" % (args, result.stdout, result.returncode))
    doc = json.loads(run(kemcheck, ["--json", "--exclude=unknown-code", "odd"], workdir).stdout)
    expect(doc[0]["status"] == "ok" and doc[0]["problems"] == [], "--json: %r" % doc)
    for args, named in ((["--exclude=bogus", "odd"], "'bogus'"),
                        (["--include=unknown-code,nope", "odd"], "'nope'"),
                        (["--exclude=firmware-word", "bad"], "'firmware-word'")):
        result = run(kemcheck, args, workdir)
        err = result.stderr.decode()
        expect(result.returncode == 3 and named in err and not result.stdout, "%r: %r" % (args, err))
    # --max-problems: the problems after the first N of a file are counted in one line, the
    # notes going with their problem; JSON keeps them all; the exit status stays as it is.
    for args, lines, status in (
            (["--max-problems=1", "gap", "odd"],
             ["GAP.KEM:7:2: error:", "GAP.KEM:7: note:", "GAP.KEM: and 1 more problem",
              "ODD.KEM:10:3: warning:"], 1),
            (["--max-problems=2", "gap"],
             ["GAP.KEM:7:2: error:", "GAP.KEM:7: note:", "GAP.KEM:10:3: warning:"], 1),
            (["--max-problems=1", "--exclude=unknown-code", "gap"],
             ["GAP.KEM:7:2: error:", "GAP.KEM:7: note:"], 1),
            (["--max-problems=1", "--severity=error", "odd"], [], 2)):
        result = run(kemcheck, ["-q"] + args, workdir)
        got = [line if " more problem" in line else line[:line.find(":", line.find(": ") + 2) + 1]
               for line in problem_lines(result.stdout)]
        expect(got == lines and result.returncode == status,
               "%r: %r, exit status %d" % (args, result.stdout, result.returncode))
    doc = json.loads(run(kemcheck, ["--json", "--max-problems=1", "gap"], workdir).stdout)
    expect(len(doc[0]["problems"]) == 3, "--json keeps every problem: %r" % doc)
    for bad in ("x", "-1", "1e3", ""):
        result = run(kemcheck, ["--max-problems=" + bad, "odd"], workdir)
        expect(result.returncode == 3 and b"--max-problems" in result.stderr, "%r: %r" %
               (bad, result.stderr))
    # --format: gcc gives the problem lines alone, one a problem, in the form an editor's
    # error format reads; the other forms are those of the older options, byte for byte.
    plain = run(kemcheck, ["-q", "gap", "odd", "bad"], workdir)
    result = run(kemcheck, ["--format=gcc", "gap", "odd", "bad"], workdir)
    lines = result.stdout.decode().splitlines()
    gcc_line = re.compile(r"^[A-Z]+\.KEM:\d+(:\d+)?: (error|warning|note): .* \[[a-z0-9-]+\]$")
    shown = [line for line in plain.stdout.decode().splitlines() if not line.startswith(" ")]
    expect(result.returncode == 1 and len(lines) == 5 and lines == shown and
           all(gcc_line.match(line) for line in lines), "--format=gcc: %r" % lines)
    for args, same in ((["--format=text"], []), (["--format=json"], ["--json"]),
                       (["--format=json-lines"], ["--json-lines"]),
                       (["--json", "--format=text"], []), (["--format=gcc", "--json"], ["--json"])):
        files = ["gap", "odd", "bad", "good"]
        expect(run(kemcheck, args + files, workdir).stdout ==
               run(kemcheck, same + files, workdir).stdout, "%r and %r differ" % (args, same))
    for args in (["--format=xml", "odd"], ["--format=gcc", "--answers", "odd"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 3 and not result.stdout, "%r: %r" % (args, result.stderr))
    # Every code the manual page lists is known: warnings' and notes' may be left out, errors'
    # not.
    page = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man",
                             "kemcheck.1")).decode()
    listed = re.findall(r"^\.B ([a-z0-9-]+)\n\((error|warning|note)\)",
                        page.split(".SH PROBLEM CODES")[1].split(".SH")[0], re.M)
    expect(len(listed) >= 40, "only %d codes listed" % len(listed))
    for code, severity in listed:
        excluded = run(kemcheck, ["-q", "--exclude=" + code, "odd"], workdir).returncode
        included = run(kemcheck, ["-q", "--include=" + code, "odd"], workdir).returncode
        expect((excluded == 3) == (severity == "error") and included != 3,
               "%s (%s): --exclude %d, --include %d" % (code, severity, excluded, included))


# ---- fixes: what kemcheck is sure of, written back through the safe writer ----

def check_fixes(kemforge, kemcheck, workdir):
    """--fix and --format=diff: every fix kemcheck is sure of is written, the file then reads
    without a problem, JOIN reads the same where only form changed; nothing rests on a guess;
    the file is replaced whole or not at all."""
    def lines_of(data):
        return data.split(b"\r\n")

    for case in kemcases.cases("fixes", r"codes|fixed line \d+|join reads the same"):
        path = os.path.join(workdir, "T.KEM")
        write(path, case.data())
        before = read(path)
        doc = json.loads(run(kemcheck, ["--json", "T.KEM"], workdir).stdout)[0]
        expect(sorted(p["code"] for p in doc["problems"]) == sorted(case.one("codes").split()) and
               all(p["fix"] for p in doc["problems"]),
               "%r: problems %r" % (case.name, doc["problems"]))
        diff = run(kemcheck, ["--format=diff", "T.KEM"], workdir)
        expect(diff.stdout.startswith(b"--- T.KEM\n+++ T.KEM\n@@ "), "%r: diff %r" % (case.name, diff.stdout))
        join_before = run(kemforge, ["T.KEM", "T.KEM", "out"], workdir, b"\n")
        out_before = read(os.path.join(workdir, "OUT.KEM")) if os.path.exists(
            os.path.join(workdir, "OUT.KEM")) else None
        result = run(kemcheck, ["--fix", "-q", "T.KEM"], workdir)
        fixed = read(path)
        said = [l for l in result.stdout.decode("latin-1").splitlines() if ": fixed: " in l]
        expect(result.returncode == 0 and result.stdout.decode("latin-1").splitlines() == said and
               len(said) == len(doc["problems"]),
               "%r: --fix gave %d %r" % (case.name, result.returncode, result.stdout))
        # The valid file, or the fixed lines a case gives where a fix leaves the line otherwise.
        expected = kemcases.build([(key[len("fixed "):], line) for key, line in case.entries
                                   if key.startswith("fixed line ")])
        expect(fixed == expected, "%r: fixed into %r" % (case.name, lines_of(fixed)))
        # The diff shows exactly what --fix wrote: each line taken out and the line put in.
        removed = [l[1:] for l in diff.stdout.split(b"\n") if l.startswith(b"-") and not l.startswith(b"---")]
        added = [l[1:] for l in diff.stdout.split(b"\n") if l.startswith(b"+") and not l.startswith(b"+++")]
        changed = [(a, b) for a, b in zip(lines_of(before), lines_of(fixed)) if a != b]
        expect([(a + b"\r", b + b"\r") for a, b in changed] == list(zip(removed, added)),
               "%r: the diff %r is not the change" % (case.name, diff.stdout))
        again = run(kemcheck, ["--fix", "T.KEM"], workdir)
        expect(read(path) == fixed and b": fixed: " not in again.stdout and again.returncode == 0,
               "%r: a second --fix changed something: %r" % (case.name, again.stdout))
        expect(run(kemcheck, ["--format=diff", "T.KEM"], workdir).stdout == b"",
               "%r: a diff after the fix" % case.name)
        join_after = run(kemforge, ["T.KEM", "T.KEM", "out"], workdir, b"\n")
        expect(join_after.stdout.endswith(b"Error reading input file: T.KEM\n") is False,
               "%r: JOIN refuses the fixed file" % case.name)
        if case.one("join reads the same") == "yes":
            expect(join_before.stdout == join_after.stdout and out_before is not None and
                   lines_of(out_before)[3:] == lines_of(read(os.path.join(workdir, "OUT.KEM")))[3:],
                   "%r: JOIN reads the fixed file otherwise" % case.name)

    for case in kemcases.cases("not_fixed", "$^"):
        write(os.path.join(workdir, "T.KEM"), case.data())
        before = read(os.path.join(workdir, "T.KEM"))
        doc = json.loads(run(kemcheck, ["--json", "T.KEM"], workdir).stdout)[0]
        fixes = [p for p in doc["problems"] if p["fix"] and p["code"] != "identifier-form"]
        expect(not fixes, "%r: fixes %r" % (case.name, fixes))
        run(kemcheck, ["--fix", "T.KEM"], workdir)
        expect(read(os.path.join(workdir, "T.KEM")) == before or "identifier-form" in json.dumps(doc),
               "%r: --fix changed the file" % case.name)

    # After a guessed slip, the lines are read as if: nothing is fixed, however sure it looks.
    for data in (file_with({10: "0 4 4 1 3 1254 0 7"}).replace(b"80:00:01:01:01:01:03:21\r\n", b""),
                 file_with({10: "0 4 4 1\r\n3 1254 0 7"})):
        write(os.path.join(workdir, "T.KEM"), data)
        doc = json.loads(run(kemcheck, ["--json", "T.KEM"], workdir).stdout)[0]
        expect(any(p["severity"] == "note" for p in doc["problems"]) and
               not any(p["fix"] for p in doc["problems"]), "a fix under a guess: %r" % doc["problems"])
        expect(run(kemcheck, ["--format=diff", "T.KEM"], workdir).stdout == b"" and
               run(kemcheck, ["--fix", "T.KEM"], workdir).returncode == 1 and
               read(os.path.join(workdir, "T.KEM")) == data, "a file under a guess was changed")

    # A Protodeck 3.00 side's identifier names its side in byte 7.
    cases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialogue", "cases")
    pd300 = read(os.path.join(cases, "join_file_with_itself", "SELF.KEM.golden"))
    lines = lines_of(pd300)
    lines[6] = lines[6][:-2] + b"41"
    write(os.path.join(workdir, "PD.KEM"), b"\r\n".join(lines))
    result = run(kemcheck, ["--fix", "pd"], workdir)
    expect(read(os.path.join(workdir, "PD.KEM")) == pd300 and b"[wrong-side-identifier]" in result.stdout
           and result.returncode == 0, "Protodeck side B: %r" % result.stdout)

    # Only what is shown is fixed; in a folder, through a link, keeping the permissions; a file
    # that cannot be replaced stays as it was, and nothing is left behind.
    os.makedirs(os.path.join(workdir, "sub"), exist_ok=True)
    two = file_with({6: "80:00:01:01:01:21:01:01", 10: "0 4 4 1 3 1254 0 7"})
    write(os.path.join(workdir, "sub", "T.KEM"), two)
    result = run(kemcheck, ["--fix", "--exclude=ignored-text", "-q", "sub/T.KEM"], workdir)
    expect(read(os.path.join(workdir, "sub", "T.KEM")) ==
           file_with({10: "0 4 4 1 3 1254 0 7"}) and result.returncode == 0 and
           sorted(os.listdir(os.path.join(workdir, "sub"))) == ["T.KEM"],
           "--fix with --exclude in a folder: %r %r" % (result.stdout, os.listdir(os.path.join(workdir, "sub"))))
    if os.name == "posix" and not WRAPPER:
        write(os.path.join(workdir, "sub", "T.KEM"), two)
        os.chmod(os.path.join(workdir, "sub", "T.KEM"), 0o640)
        if os.path.lexists(os.path.join(workdir, "LINK.KEM")):
            os.remove(os.path.join(workdir, "LINK.KEM"))
        os.symlink("sub/T.KEM", os.path.join(workdir, "LINK.KEM"))
        result = run(kemcheck, ["--fix", "-q", "link"], workdir)
        expect(os.path.islink(os.path.join(workdir, "LINK.KEM")) and
               read(os.path.join(workdir, "sub", "T.KEM")) == file_with() and
               os.stat(os.path.join(workdir, "sub", "T.KEM")).st_mode & 0o777 == 0o640,
               "--fix through a link: %r" % result.stdout)
    if os.name == "posix" and not WRAPPER and (os.geteuid() != 0 or shutil.which("setpriv")):
        # A folder that takes no new file, though the file itself may be written: the fix cannot
        # be written, and the file stays whole. (Root writes anywhere: the run drops to nobody.)
        nobody = [] if os.geteuid() != 0 else ["setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups", "--"]
        write(os.path.join(workdir, "sub", "T.KEM"), two)
        os.chmod(os.path.join(workdir, "sub", "T.KEM"), 0o666)
        os.chmod(workdir, 0o755)
        os.chmod(os.path.join(workdir, "sub"), 0o555)
        try:
            result = subprocess.run(nobody + [kemcheck, "--fix", "sub/T.KEM"], cwd=workdir, env=ENV,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        finally:
            os.chmod(os.path.join(workdir, "sub"), 0o755)
        expect(result.returncode == 4 and read(os.path.join(workdir, "sub", "T.KEM")) == two and
               b"cannot write the fixed file, which stays as it was" in result.stderr and
               b": fixed: " not in result.stdout and
               sorted(os.listdir(os.path.join(workdir, "sub"))) == ["T.KEM"],
               "an unwritable folder: %d %r %r" % (result.returncode, result.stdout, result.stderr))

    # What --fix and the diff take.
    for args in (["--fix", "-"], ["--format=diff", "-"], ["--fix", "--format=diff", "good"],
                 ["--fix", "--answers", "good"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 3, "%r: %d %r" % (args, result.returncode, result.stderr))



# ---- the page of each problem code ----

# The commands a page's example may run before kemcheck, to make bytes a text block cannot hold;
# they run on the machine that runs the tests, whatever system kemcheck is built for.
EXAMPLE_TOOLS = ("printf", "tr", "iconv")
FENCE = re.compile(r"^```(\w*)\n(.*?)^```$", re.M | re.S)


def page_examples(text):
    """A page's example: the text of its ```kem block (or None) and the commands of its
    ```console block, each with the output shown under it."""
    blocks = FENCE.findall(text)
    kem = [body for tag, body in blocks if tag == "kem"]
    console_blocks = [body for tag, body in blocks if tag == "console"]
    expect(len(kem) <= 1 and len(console_blocks) == 1,
           "%d kem and %d console blocks" % (len(kem), len(console_blocks)))
    commands = []
    for line in console_blocks[0].splitlines():
        if line.startswith("$ "):
            commands.append((line[2:], []))
        else:
            expect(commands, "output before any command: %r" % line)
            commands[-1][1].append(line)
    return (kem[0] if kem else None), commands


def check_code_pages(kemforge, kemcheck, workdir):
    """docs/codes holds a page for every code kemcheck(1) lists and for no other, each listed in
    the index with its severity; every example a page shows gives, run with the built kemcheck,
    exactly the output and exit status the page shows, and the page's own code among its
    problems. kemcheck --help names where the pages are."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    codes_dir = os.path.join(top, "docs", "codes")
    page = read(os.path.join(top, "man", "kemcheck.1")).decode()
    listed = re.findall(r"^\.B ([a-z0-9-]+)\n\((error|warning|note)\)",
                        page.split(".SH PROBLEM CODES")[1].split(".SH")[0], re.M)
    expect(len(listed) >= 40, "only %d codes listed" % len(listed))
    pages = sorted(name[:-3] for name in os.listdir(codes_dir)
                   if name.endswith(".md") and name != "README.md")
    expect(pages == sorted(code for code, _ in listed),
           "pages without a code: %r; codes without a page: %r" %
           (sorted(set(pages) - {c for c, _ in listed}), sorted({c for c, _ in listed} - set(pages))))
    index = read(os.path.join(codes_dir, "README.md")).decode()
    run_count = 0
    for code, severity in listed:
        expect("| [%s](%s.md) | %s |" % (code, code, severity) in index,
               "the index lacks %s (%s)" % (code, severity))
        text = read(os.path.join(codes_dir, code + ".md")).decode()
        expect(text.startswith("# %s (%s)\n" % (code, severity)), "%s: its title" % code)
        if "<!-- example not run: " in text:
            continue
        kem, commands = page_examples(text)
        for name in os.listdir(workdir):
            os.remove(os.path.join(workdir, name))
        # The block is the file that the first name ending in .KEM holds, before any command.
        names = re.findall(r"[\w-]+\.KEM\b", " ".join(command for command, _ in commands))
        if kem is not None:
            expect(names, "%s: no file named for the kem block" % code)
            write(os.path.join(workdir, names[0]), kem.encode())
        result = None
        for command, shown in commands:
            words = command.split()
            if words[0] == "kemcheck":
                # Plain words only: the names and options of an example need no quoting.
                expect(not re.search(r"[\"'\\<>|;&$*?]", command), "%s: %r" % (code, command))
                result = run(kemcheck, words[1:], workdir)
                printed = result.stdout.decode("utf-8").splitlines()
                expect(printed == shown and not result.stderr,
                       "%s: %r printed\n%s\nwhere the page shows\n%s%s" %
                       (code, command, "\n".join(printed), "\n".join(shown),
                        result.stderr.decode("latin-1")))
            else:
                expect(words[0] in EXAMPLE_TOOLS and not shown, "%s: %r" % (code, command))
                made = subprocess.run(["sh", "-c", command], cwd=workdir, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=TIMEOUT)
                expect(made.returncode == 0 and not made.stdout and not made.stderr,
                       "%s: %r: %r" % (code, command, made.stderr))
        expect(result is not None, "%s: the example runs no kemcheck" % code)
        expect(code in problem_codes(result.stdout), "%s: the example gives %r" %
               (code, problem_codes(result.stdout)))
        status = re.search(r"^kemcheck exits with (\d)\.$", text, re.M)
        expect(status and int(status.group(1)) == result.returncode,
               "%s: exit status %d" % (code, result.returncode))
        run_count += 1
    expect(run_count >= 35, "only %d examples run" % run_count)
    # The help names the place of the pages where this build installs them.
    place = b"codes folder beside kemcheck.exe" if CRLF else b"/usr/share/doc/kemforge/codes/"
    expect(place in run(kemcheck, ["--help"], workdir).stdout, "--help does not name the pages")

def check_settings(kemforge, kemcheck, workdir):
    """Settings files: the nearest .kemcheckrc from a file's folder upwards, else the home
    folder's, as if its options came before the command line's; a mistake in one is a usage
    error before any report; --no-config reads none."""
    site = os.path.join(workdir, "site")
    lab = os.path.join(site, "lab")
    os.makedirs(lab, exist_ok=True)
    odd = file_with({10: "0 9 4 1 3 1254 0", 6: "80:00:01:01:01:01:01:01 x"})
    for folder in (workdir, site, lab):
        write(os.path.join(folder, "ODD.KEM"), odd)
    home = os.path.join(workdir, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(ENV, HOME=home)

    def codes(args, cwd=workdir):
        result = kemtest.run(kemcheck, ["--format=gcc"] + args, cwd, b"", env=env, timeout=TIMEOUT)
        return result.returncode, problem_codes(console(result.stdout))

    both = ["ignored-text", "unknown-code"]
    write(os.path.join(site, ".kemcheckrc"),
          b"# the site keeps a code of its own\r\n\r\n  exclude = unknown-code  \r\n")
    cases = [
        (["odd"], workdir, (2, both)),                     # no settings file above
        (["site/odd"], workdir, (2, ["ignored-text"])),    # the file's folder's, not the current
        (["site/lab/odd"], workdir, (2, ["ignored-text"])),  # a folder above the file's
        (["odd"], lab, (2, ["ignored-text"])),
        (["../../odd.kem", "odd"], lab, (2, both + ["ignored-text"])),  # each file its own
        (["--exclude=ignored-text", "site/odd"], workdir, (0, [])),  # the lists add up
        (["--include=ignored-text", "site/odd"], workdir, (2, ["ignored-text"])),
        (["--no-config", "site/odd"], workdir, (2, both)),
    ]
    for args, cwd, expected in cases:
        got = codes(args, cwd)
        expect(got == expected, "%r in %s: %r, expected %r" % (args, cwd, got, expected))
    # The nearest file counts alone; the command line's severity counts over it.
    write(os.path.join(lab, ".kemcheckrc"), b"--severity=error\nmax-problems=1\n")
    expect(codes(["site/lab/odd"]) == (2, []), "the nearest settings file: %r" % (codes(["site/lab/odd"]),))
    expect(codes(["--severity=warning", "--max-problems=0", "site/lab/odd"]) == (2, both),
           "the command line over the file: %r" % (codes(["--severity=warning", "site/lab/odd"]),))
    os.remove(os.path.join(lab, ".kemcheckrc"))
    if not WRAPPER:
        # Without one above, the home folder's (Windows takes its own profile folder).
        write(os.path.join(home, ".kemcheckrc"), b"include=ignored-text\n")
        expect(codes(["odd"]) == (2, ["ignored-text"]), "the home folder's: %r" % (codes(["odd"]),))
        expect(codes(["site/odd"]) == (2, ["ignored-text"]), "home over a site's file")
        os.remove(os.path.join(home, ".kemcheckrc"))

    # A settings file kemcheck cannot take stops the run before anything is reported.
    for text, message in ((b"exclude=no-such-code\n", b":1: --exclude: 'no-such-code' is no problem code"),
                          (b"\n# fine\nexclude=not-a-number\n", b":3: --exclude: 'not-a-number' is an error's code"),
                          (b"color=always\n", b":1: 'color' is no setting of a settings file"),
                          (b"exclude\n", b":1: 'exclude' is no setting: a line holds NAME=VALUE"),
                          (b"max-problems=-1\n", b":1: max-problems takes a number of 0 or more"),
                          (b"\x1b]0;x\x07=1\n", b":1: '\\x1b]0;x\\x07' is no setting")):
        write(os.path.join(site, ".kemcheckrc"), text)
        result = kemtest.run(kemcheck, ["odd", "site/odd"], workdir, b"", env=env, timeout=TIMEOUT)
        expect(result.returncode == 3 and result.stdout == b"" and message in result.stderr and
               b".kemcheckrc" in result.stderr,
               "%r: %d %r %r" % (text, result.returncode, result.stdout, result.stderr))
    expect(codes(["--no-config", "site/odd"]) == (2, both), "--no-config reads the broken file")
# ---- SARIF and checkstyle: the same problems as the JSON, in forms other tools read ----

# The SARIF 2.1.0 schema as its standards body publishes it (its id:
# https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json),
# kept beside this runner byte for byte.
SARIF_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sarif-schema-2.1.0.json")


def report_files(workdir):
    """Files with errors, warnings, notes, fixes, text that is not ASCII before a column, control
    bytes in a message; the names to check them by, a name that needs percent-encoding and one
    that names a folder with '\\' among them."""
    files = {
        "GOOD.KEM": file_with(),
        "ODD.KEM": file_with({10: "0 9 4 1 3 1254 0"}),
        "BAD.KEM": file_with({5: "FLEX"}),
        # Side B's identifier line deleted: an error, the note that explains it, and a warning.
        "GAP.KEM": file_with({11: "0 9 0 1 3 1254 0"}).replace(
            b"80:00:01:01:01:01:03:21\r\n", b""),
        # Certain fixes: an identifier byte to set, text the reader ignores to remove.
        "FIX.KEM": file_with({6: "80:00:01:01:01:00:01:01", 10: "0 4 4 1 3 1254 0 7"}),
        # Two-byte and three-byte characters in a fix, and before the column of a problem.
        "WIDE.KEM": file_with({5: "FLEXIBLE \xc3\xa9\xe2\x82\xac x"}),
        "LONG.KEM": file_with({2: "\xc3\xa9" * 60}),
        "CTRL.KEM": file_with({5: "FLEX\x1b[2J\x07<&\">'\xe9"}),
        "Sp ace#1.KEM": file_with({10: "0 9 4 1 3 1254 0"}),
    }
    os.mkdir(os.path.join(workdir, "Sub"))
    files[os.path.join("Sub", "IN.KEM")] = file_with({5: "REPEAT"})
    for name, data in files.items():
        write(os.path.join(workdir, name), data)
    return ["good", "odd", "bad", "gap", "fix", "wide", "long", "ctrl", "Sp ace#1", "Sub\\in",
            "none"]


def json_reports(kemcheck, args, workdir):
    result = run(kemcheck, ["--json"] + args, workdir)
    return result.returncode, json.loads(result.stdout)


def file_line(workdir, name, line):
    """Line `line` of the file of that name (bytes) as its bytes, without the line end."""
    data = read(os.path.join(os.fsencode(workdir), name.replace(b"\\", b"/")))
    return data.split(b"\n")[line - 1].replace(b"\r", b"")


def characters(data):
    """How many characters bytes are: each UTF-8 character one, each byte that is none one."""
    return len(data.decode("utf-8", "surrogateescape"))


def uri_path(uri):
    """The file name a SARIF URI names, as bytes."""
    expect(re.fullmatch(r"(file://)?(/[A-Za-z]:)?([A-Za-z0-9._~/-]|%[0-9A-F]{2})*", uri),
           "not a percent-encoded URI reference: %r" % uri)
    if uri.startswith("file://"):
        uri = uri[len("file://"):]
    return re.sub(rb"%([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), uri.encode())


def name_bytes(report):
    return bytes.fromhex(report["file_bytes"]) if "file_bytes" in report else report[
        "file"].encode()


def check_sarif(kemforge, kemcheck, workdir):
    """--format=sarif: a log valid under the published schema, whose results are the problems of
    the JSON (code, level, line, column in characters, fix), with a rule a problem code that says
    what the manual page says."""
    try:
        import jsonschema
    except ImportError:
        raise kemtest.Skip("Python's jsonschema is missing (Debian: python3-jsonschema)")
    with open(SARIF_SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    expect(schema["title"].startswith("Static Analysis Results Format (SARIF) Version 2.1.0"),
           "schema: %r" % schema["title"])
    validator = jsonschema.validators.validator_for(schema)(schema)
    names = report_files(workdir)
    if not CRLF:  # a POSIX build: a name that is not UTF-8, a name from the root
        write(os.path.join(os.fsencode(workdir), b"M\xfcLLER.KEM"), file_with({5: "FLEX"}))
        names += [os.fsdecode(b"m\xfcller"), os.path.join(workdir, "ODD.KEM")]

    def sarif(args):
        result = run(kemcheck, ["--format=sarif"] + args, workdir)
        log = json.loads(result.stdout)
        errors = sorted(validator.iter_errors(log), key=str)
        expect(not errors, "%r: not valid SARIF: %s" % (args, errors[:3]))
        return result.returncode, log

    status, log = sarif(names)
    json_status, reports = json_reports(kemcheck, names, workdir)
    expect(status == json_status == 1, "exit status %d, JSON's %d" % (status, json_status))
    expect(log["version"] == "2.1.0" and len(log["runs"]) == 1, "the log: %r" % log.keys())
    run_ = log["runs"][0]
    expect(run_["columnKind"] == "unicodeCodePoints", "columnKind: %r" % run_.get("columnKind"))
    driver = run_["tool"]["driver"]
    expect(driver["name"] == "kemcheck" and driver["version"] == "1.7" and
           "informationUri" not in driver, "driver: %r" % driver)
    rules = driver["rules"]

    # The rules are the manual page's codes, in its order, with its words.
    page = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man",
                             "kemcheck.1")).decode()
    listed = re.findall(r"^\.TP\n\.B ([a-z0-9-]+)\n\((error|warning|note)\) (.*?)(?=^\.TP|\Z)",
                        page.split(".SH PROBLEM CODES")[1].split(".SH")[0], re.M | re.S)
    expect([r["id"] for r in rules] == [code for code, _, _ in listed],
           "rules and the manual page's codes differ: %r" % [r["id"] for r in rules])
    for rule, (code, severity, words) in zip(rules, listed):
        words = " ".join(words.split()).replace("\\(lq", '"').replace("\\(rq", '"').replace(
            "\\-", "-")
        described = rule.get("fullDescription", rule["shortDescription"])["text"]
        expect(rule["defaultConfiguration"]["level"] == severity and described == words and
               words.startswith(rule["shortDescription"]["text"]),
               "rule %s: %r, the manual page: (%s) %r" % (code, rule, severity, words))

    # Each result is a problem of the JSON, file by file in order, with the same place and fix.
    expected, got = [], []
    for report in reports:
        for p in report["problems"]:
            line, column = p["line"], p["column"]
            if column is not None:
                column = characters(file_line(workdir, name_bytes(report), line)[:column - 1]) + 1
            fix = p["fix"]
            if fix is not None:
                text = file_line(workdir, name_bytes(report), line)
                fix = (fix["line"], characters(text[:fix["column"] - 1]) + 1,
                       characters(text[:fix["end_column"] - 1]) + 1, fix["replacement"],
                       fix["description"])
            expected.append((name_bytes(report), p["code"], p["severity"], line, column,
                             p["message"], fix))
    for result in run_["results"]:
        location = result["locations"][0]["physicalLocation"]
        region = location.get("region", {})
        fix = None
        for f in result.get("fixes", []):
            change = f["artifactChanges"][0]
            replacement = change["replacements"][0]
            deleted = replacement["deletedRegion"]
            expect(change["artifactLocation"] == location["artifactLocation"], "%r" % f)
            fix = (deleted["startLine"], deleted["startColumn"], deleted["endColumn"],
                   replacement["insertedContent"]["text"], f["description"]["text"])
        expect(rules[result["ruleIndex"]]["id"] == result["ruleId"], "ruleIndex: %r" % result)
        got.append((uri_path(location["artifactLocation"]["uri"]), result["ruleId"],
                    result["level"], region.get("startLine"), region.get("startColumn"),
                    result["message"]["text"], fix))
    for name in set(e[0] for e in expected):
        # A relative name is as the JSON gives it ('\' as '/'), one from the root a file: URI.
        pass
    expected = [(e[0].replace(b"\\", b"/"),) + e[1:] for e in expected]
    expect(got == expected, "SARIF and JSON differ:\n%s" % "\n".join(
        "%r\n%r" % pair for pair in zip(got, expected) if pair[0] != pair[1]) or
        "%d results, %d problems" % (len(got), len(expected)))
    levels = set(r["level"] for r in run_["results"])
    expect(levels == {"error", "warning", "note"} and any("fixes" in r for r in run_["results"]),
           "not every kind met: %r" % levels)
    # The columns count characters: line 2 of LONG.KEM is too long from its 99th byte on, the
    # 50th 'é'; the fix of WIDE.KEM ends behind a 'é' and a '€'.
    placed = dict((r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] + " " +
                   r["ruleId"], r) for r in run_["results"])
    expect(placed["LONG.KEM long-line"]["locations"][0]["physicalLocation"]["region"] ==
           {"startLine": 2, "startColumn": 50}, "LONG.KEM: %r" % placed["LONG.KEM long-line"])
    wide = placed["WIDE.KEM ignored-text"]["fixes"][0]["artifactChanges"][0]["replacements"][0]
    expect(wide["deletedRegion"] == {"startLine": 5, "startColumn": 9, "endColumn": 14},
           "WIDE.KEM's fix: %r" % wide)
    # A note points back at the problem it explains.
    note = next(r for r in run_["results"] if r["level"] == "note")
    before = run_["results"][run_["results"].index(note) - 1]
    expect(note["relatedLocations"][0]["physicalLocation"] ==
           before["locations"][0]["physicalLocation"], "the note's related location: %r" % note)
    # A name with a blank and a '#', one with a folder written with '\', a file not opened, a
    # name from the root.
    uris = [r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
            for r in run_["results"]]
    for uri in ("Sp%20ace%231.KEM", "Sub/IN.KEM", "none.KEM"):
        expect(uri in uris, "no result for %s: %r" % (uri, sorted(set(uris))))
    if not CRLF:
        expect("M%FCLLER.KEM" in uris and "file://" + workdir + "/ODD.KEM" in uris,
               "names: %r" % sorted(set(uris)))

    # --severity=error leaves out the warnings as the JSON does; --max-problems cuts nothing;
    # files without problems give no results, and an empty log is valid too.
    status, log = sarif(["--severity=error", "odd", "gap"])
    expect(status == 1 and [(r["ruleId"], r["level"]) for r in log["runs"][0]["results"]] ==
           [("identifier-form", "error"), ("line-missing-above", "note")],
           "--severity=error: %r" % log["runs"][0]["results"])
    status, log = sarif(["--max-problems=1", "gap"])
    expect(len(log["runs"][0]["results"]) == 3, "--max-problems: %r" % log["runs"][0]["results"])
    status, log = sarif(["good"])
    expect(status == 0 and log["runs"][0]["results"] == [], "a good file: %r" % log)
    # The same options as the JSON: --color=always colours nothing, --answers takes none.
    coloured = run(kemcheck, ["--format=sarif", "--color=always", "odd"], workdir).stdout
    expect(b"\033" not in coloured, "colour in SARIF")
    for args in (["--format=sarif", "--answers", "good"], ["--format=sarife", "good"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 3 and not result.stdout, "%r: %r" % (args, result.stderr))
    expect(b"sarif, checkstyle or diff" in run(kemcheck, ["--format=x", "good"], workdir).stderr,
           "the usage error lists the forms")


def check_checkstyle(kemforge, kemcheck, workdir):
    """--format=checkstyle: well-formed XML whatever a name or a message holds, a <file> element a
    file, and an <error> element a problem of the JSON."""
    import xml.etree.ElementTree as ElementTree
    names = report_files(workdir)
    if not CRLF:  # names Windows does not allow, and one that is not UTF-8
        write(os.path.join(workdir, 'a<&">\x1b.KEM'), file_with({5: "FLEX"}))
        write(os.path.join(os.fsencode(workdir), b"M\xfcLLER.KEM"), file_with({5: "FLEX"}))
        names += ['a<&">\x1b', os.fsdecode(b"m\xfcller")]
    result = run(kemcheck, ["--format=checkstyle"] + names, workdir)
    json_status, reports = json_reports(kemcheck, names, workdir)
    expect(result.returncode == json_status == 1, "exit status %d" % result.returncode)
    expect(result.stdout.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<checkstyle '
                                    b'version="4.3">\n') and result.stdout.endswith(
        b"</checkstyle>\n"), "the document's frame: %r" % result.stdout[:80])
    try:
        root = ElementTree.fromstring(result.stdout)
    except ElementTree.ParseError as error:
        raise kemtest.Failure("not well-formed XML: %s: %r" % (error, result.stdout))
    expect(root.tag == "checkstyle", "root: %r" % root.tag)
    files = root.findall("file")

    def shown(text):
        """A JSON text as the XML gives it: control bytes and bytes that are not UTF-8 as \\xHH
        (the JSON has U+FFFD for the latter; in these files each stands for 0xe9 or 0xfc)."""
        out = ""
        for c in text:
            if c == "\ufffd":
                out += "\\x??"
            elif ord(c) < 0x20 and c not in "\t" or c == "\x7f":
                out += "\\x%02x" % ord(c)
            else:
                out += c
        return out

    def same(xml_text, json_text):
        return re.fullmatch(re.escape(shown(json_text)).replace(r"\\x\?\?", r"\\x(e9|fc)"),
                            xml_text) is not None

    expect(len(files) == len(reports), "%d <file> elements for %d files" % (len(files),
                                                                          len(reports)))
    for element, report in zip(files, reports):
        expect(same(element.get("name"), report["file"]),
               "name %r for %r" % (element.get("name"), report["file"]))
        errors = element.findall("error")
        expect(len(errors) == len(report["problems"]), "%s: %d errors for %d problems" % (
            report["file"], len(errors), len(report["problems"])))
        for error, p in zip(errors, report["problems"]):
            want = {"severity": {"note": "info"}.get(p["severity"], p["severity"]),
                    "source": "kemcheck." + p["code"]}
            if p["line"] is not None:
                want["line"] = str(p["line"])
            if p["column"] is not None:
                want["column"] = str(p["column"])
            attributes = dict(error.attrib)
            message = attributes.pop("message")
            expect(attributes == want and same(message, p["message"]),
                   "%s: %r, JSON %r" % (report["file"], error.attrib, p))
    by_name = dict((f.get("name"), f) for f in files)
    expect(by_name["GOOD.KEM"].findall("error") == [], "GOOD.KEM has errors")
    ctrl = by_name["CTRL.KEM"].find("error").get("message")
    expect(ctrl.endswith('"FLEX\\x1b[2J\\x07<&">\'\\xe9"'), "CTRL.KEM's message: %r" % ctrl)
    if not CRLF:
        expect('a<&">\\x1b.KEM' in by_name and "M\\xfcLLER.KEM" in by_name,
               "names: %r" % sorted(by_name))
    # --severity=error leaves out the warnings, --max-problems cuts nothing.
    for args, count in ((["--severity=error", "odd", "gap"], 2), (["--max-problems=1", "gap"], 3)):
        root = ElementTree.fromstring(run(kemcheck, ["--format=checkstyle"] + args,
                                          workdir).stdout)
        expect(len(root.findall("file/error")) == count, "%r: %r" % (
            args, [e.attrib for e in root.findall("file/error")]))
    coloured = run(kemcheck, ["--format=checkstyle", "--color=always", "odd"], workdir).stdout
    expect(b"\033" not in coloured, "colour in checkstyle")
    result = run(kemcheck, ["--format=checkstyle", "--answers", "good"], workdir)
    expect(result.returncode == 3 and not result.stdout, "--answers: %r" % result.stderr)


# ---- scripting: descriptions in JSON, answers from them, and dry runs of answers ----

ROUTERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "routers.json")
DESCRIPTION_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                                  "kem-description.schema.json")


def held_in(wanted, found, where):
    """Every field of wanted is in found with the same value (found may hold more)."""
    if isinstance(wanted, dict):
        expect(isinstance(found, dict), "%s: %r is no object" % (where, found))
        for key, value in wanted.items():
            expect(key in found, "%s: no field %s in %r" % (where, key, found))
            held_in(value, found[key], where + "." + key)
    elif isinstance(wanted, list):
        expect(isinstance(found, list) and len(found) == len(wanted),
               "%s: %r where the description has %r" % (where, found, wanted))
        for k, (a, b) in enumerate(zip(wanted, found)):
            held_in(a, b, "%s[%d]" % (where, k))
    else:
        expect(wanted == found, "%s: %r where the description has %r" % (where, found, wanted))


def description_validator():
    try:
        import jsonschema
    except ImportError:
        raise kemtest.Skip("Python's jsonschema is missing (Debian: python3-jsonschema)")
    with open(DESCRIPTION_SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.validators.validator_for(schema)(schema)
    validator.check_schema(schema)
    return validator


def valid(validator, document, what):
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
    expect(not errors, "%s: not as the schema says: %s" % (
        what, "; ".join("%s: %s" % (list(e.absolute_path), e.message[:200]) for e in errors[:3])))


def check_scripting(kemforge, kemcheck, workdir):
    """A building's twenty routers in one JSON file: the answers from each description make
    kemforge write a file whose --json gives the description back, and the answers are exactly
    the lines kemforge reads. The descriptions and every --json output follow the schema."""
    validator = description_validator()
    with open(ROUTERS, encoding="utf-8") as f:
        routers = json.load(f)
    expect(len(routers) == 20, "twenty routers: %d" % len(routers))
    valid(validator, routers, "routers.json")
    names = []
    for router in routers:
        name = router["file"]
        write(os.path.join(workdir, "r.json"), json.dumps(router).encode())
        result = run(kemcheck, ["--answers", "r.json"], workdir)
        expect(result.returncode == 0 and result.stderr == b"",
               "%s: --answers exit %d: %r" % (name, result.returncode, result.stderr))
        answers = result.stdout
        replay = run(kemcheck, ["--replay", "-"], workdir, answers)
        expect(replay.returncode == 0, "%s: --replay of its answers exit %d: %s" % (
            name, replay.returncode, replay.stdout.decode("latin-1")))
        made = run(kemforge, [name[:-4].lower()], workdir, answers)
        expect(made.returncode == 0, "%s: kemforge exit %d" % (name, made.returncode))
        report = json.loads(run(kemcheck, ["--json", name], workdir).stdout)
        valid(validator, report, name + " --json")
        expect(report[0]["status"] == "ok", "%s: %r" % (name, report[0]["problems"]))
        held_in(router, report[0], name)
        # The whole object --json gives is itself a description: the same answers again.
        write(os.path.join(workdir, "back.json"), json.dumps(report).encode())
        again = run(kemcheck, ["--answers", "back.json"], workdir)
        expect(again.returncode == 0 and again.stdout == answers,
               "%s: --answers from its own --json: %r" % (name, again.stdout + again.stderr))
        names.append(name)
    # One document of all of them, and of files with problems, follows the schema too.
    write(os.path.join(workdir, "BAD.KEM"), b"not a description\r\n")
    valid(validator, json.loads(run(kemcheck, ["--json"] + names + ["BAD.KEM", "NONE.KEM"],
                                    workdir).stdout), "--json of every file")
    # Descriptions no answers give: each field that stands in the way is named.
    for case in kemcases.cases("descriptions", "description|status|stderr"):
        # Written as a script's JSON library writes it, whatever blanks the case holds.
        description = json.dumps(json.loads(case.one("description")))
        write(os.path.join(workdir, "r.json"), description.encode())
        result = run(kemcheck, ["--answers", "r.json"], workdir)
        lines = result.stderr.decode("utf-8").splitlines()
        expect(result.returncode == case.status() and result.stdout == b"" and
               lines == case.text("stderr"),
               "%s: exit %d, %r" % (case.name, result.returncode, lines))
    write(os.path.join(workdir, "r.json"), b"{\"sides\": [")
    result = run(kemcheck, ["--answers", "r.json"], workdir)
    expect(result.returncode == 1 and b"r.json: no answers give it: not JSON: " in result.stderr,
           "not JSON: %r" % result.stderr)


def check_description_long_comments(kemforge, kemcheck, workdir):
    """A description's comment longer than a comment line is typed as one line, and the file
    holds the pieces kemforge cuts it into, each ending where a character ends."""
    kanji, a = "\u6f22", "a"
    description = {"sides": [{"transceiver": {"token": "tw-a1"}}],
                   "comments": [kanji * 50, a * 150, "ok"]}
    write(os.path.join(workdir, "r.json"), json.dumps(description).encode())
    result = run(kemcheck, ["--answers", "r.json"], workdir)
    expect(result.returncode == 0 and result.stderr == b"",
           "exit %d: %r" % (result.returncode, result.stderr))
    typed = result.stdout.split(b"\n")
    expect(typed[-5:] == [(kanji * 50).encode(), b"a" * 150, b"ok", b"", b""],
           "the comments are not typed one a line: %r" % typed[-5:])
    made = run(kemforge, ["r"], workdir, result.stdout)
    expect(made.returncode == 0, "kemforge exit %d" % made.returncode)
    lines = read(os.path.join(workdir, "R.KEM")).split(b"\r\n")
    expect(lines[11:] == [b'"' + (kanji * 32).encode(), b'"' + (kanji * 18).encode(),
                          b'"' + b"a" * 97, b'"' + b"a" * 53, b'"ok', b""],
           "comment lines %r" % lines[11:])
    check = run(kemcheck, ["R.KEM"], workdir)
    expect(check.returncode == 0, "kemcheck: %s" % check.stdout.decode("utf-8"))
    replay = run(kemcheck, ["--replay", "-"], workdir, result.stdout)
    shown = replay.stdout.decode("utf-8").splitlines()
    expect(replay.returncode == 0 and any(
        line.endswith('"%s..." begins the comments, written as 2 lines' % (kanji * 12))
        for line in shown), "--replay: %r" % shown)


def check_replay(kemforge, kemcheck, workdir):
    """--replay: the question each line meets, and an exit status of 0 only for answers that
    kemforge reads exactly; each case is also given to kemforge, which must agree."""
    for case in kemcases.cases("replay", "answers|status|shows|kemforge writes"):
        why, answers = case.name, case.all("answers")[0]
        write(os.path.join(workdir, "A"), answers)
        result = run(kemcheck, ["--replay", "A"], workdir)
        lines = result.stdout.decode("utf-8").splitlines()
        expect(result.returncode == case.status(),
               "%s: exit %d, %r" % (why, result.returncode, lines))
        for line in case.text("shows"):
            expect(line in lines, "%s: no line %r in %r" % (why, line, lines))
        if os.path.exists(os.path.join(workdir, "R.KEM")):
            os.remove(os.path.join(workdir, "R.KEM"))
        made = run(kemforge, ["r"], workdir, answers)
        expect(os.path.exists(os.path.join(workdir, "R.KEM")) ==
               (case.one("kemforge writes") == "yes"),
               "%s: kemforge exit %d" % (why, made.returncode))
    expect(run(kemcheck, ["--replay", "NONE"], workdir).returncode == 1, "no such file")
    expect(run(kemcheck, ["--replay", "--json", "A"], workdir).returncode == 3, "--replay --json")
    expect(run(kemcheck, ["--replay", "A", "A"], workdir).returncode == 3, "--replay two files")


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    kemtest.list_checks(CHECKS)
    if len(sys.argv) != 4 or sys.argv[3] not in CHECKS:
        print("usage: run_check.py KEMFORGE KEMCHECK CHECK; checks: " + " ".join(CHECKS))
        return 2
    kemforge, kemcheck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    check = CHECKS[sys.argv[3]]
    return play(lambda workdir: check(kemforge, kemcheck, workdir), "kemcheck-test-")


if __name__ == "__main__":
    sys.exit(main())
