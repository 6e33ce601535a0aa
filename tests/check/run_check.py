#!/usr/bin/env python3
"""Checks of kemcheck through the built programs, one check per run:

    run_check.py KEMFORGE KEMCHECK CHECK
    run_check.py --list          the checks, one a line (CMake makes a test of each)

The tables of cases are files under cases/, a folder a table (their form: cases/README.md);
this runner plays them, and takes the checks of the procedures beside it:

  errors       malformed files: each gives exactly its FILE:LINE: error, exit 1 (cases/errors)
  warnings     files the reader takes but CREATE never writes: their warnings, exit 2
  hand_edits   the commonest slips of a hand edit: the whole report, quoted lines and carets
  slips        every simple slip at every fixed line of real files: the refusal and a note
               naming the slip (cases/slips, cases/slips_at_the_end)
  answers      files no answers can recreate: what stands in the way, exit 1
  fixes        --fix and --format=diff on what kemcheck is sure of (cases/fixes), and what it
               leaves alone (cases/not_fixed)
  replay       --replay of answers files: what each line meets, and the exit status
  bounds       descriptions and answers files beyond every bound: nesting, numbers, sizes, a
               device that never ends; each refused with its reason, and a dry run's memory
  codes        every problem with its code, the same in JSON, each listed in the manual page
  selection    --exclude, --include, --max-problems, --format
  settings     the settings files (.kemcheckrc)
  diffs, diff_driver, review_page (semantic_diffs.py) --diff of the pairs of files in
               cases/diffs, in words and JSON; --fields as git's text conversion, set up as
               docs/review.md says; that page's example of --diff
  round_trip_* (round_trips.py) every way of answering the questionnaire on a platform (every
               transceiver, rate option, clock choice and custom comm mode), and two-sided
               files: kemcheck finds no problem in the file CREATE writes, and its --answers
               make kemforge write the same file again, byte for byte
  round_trip_joins (round_trips.py) files JOIN writes from halves the questionnaire wrote:
               --answers recreates those whose sides it could write together, byte for byte,
               and names why not for the others
  command_line, edges (command_line.py) options, usage errors, several files, --json; a link to
               /dev/zero, a FIFO, /dev/full as output, big files under a memory limit
  code_pages   (code_pages.py) a page for every code, its example giving exactly its output
  sarif, checkstyle (report_forms.py) valid under the published schema or well-formed XML,
               the problems of the JSON
  scripting, description_long_comments (descriptions.py) twenty routers kept as descriptions
               in one JSON file: --answers from each, kemforge writes them, --json gives them
               back and follows the schema in docs/; descriptions no answers can give, and why
               (cases/descriptions)
  building     (descriptions.py) --build of a document of 22 routers: every file byte for byte
               as kemforge writes it from the same answers; routers that cannot be made, each
               with its reasons, and --all-or-none

KEMFORGE_TEST_WRAPPER names a command to run the programs under (wine, valgrind);
KEMFORGE_CONSOLE_CRLF=1 says that their console output ends lines with CR LF.
KEMFORGE_ROUND_TRIP_EVERY=N tries only every Nth way of answering (for slow emulators).
"""

import difflib
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemcases  # noqa: E402
import kemtest  # noqa: E402
from kemtest import ENV, WRAPPER, expect, play, read, write  # noqa: E402
import code_pages  # noqa: E402
import command_line  # noqa: E402
import descriptions  # noqa: E402
import report_forms  # noqa: E402
import round_trips  # noqa: E402
import semantic_diffs  # noqa: E402
from common import CRLF, TIMEOUT, console, file_with, problem_codes, problem_lines, run  # noqa: E402

# ---- tables of malformed and unusual files ----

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
    names, expectations, joins, befores = [], [], [], []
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
            befores.append("".join(l + "\r\n" for l in lines).encode("latin-1"))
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
        # A slip in a file JOIN refuses: its error and the note; in a file JOIN takes: the note
        # alone, in the place of the warnings it explains, or, where two slips would, the note
        # that names both before the warnings.
        expect(len(notes) <= 1 and (not notes or len(errors) == 1 or
                                    report["problems"][0] == notes[0] and not errors),
               "%s: a slip explained gives one error and one note, or the note first: %r"
               % (why, report["problems"]))
    # Every fix offered on a file with a slip undoes the slip: --fix gives a file without a
    # problem, which JOIN reads as it reads the file before the slip.
    for k, report in enumerate(reports):
        if not any(p["fix"] for p in report["problems"]):
            continue
        why = expectations[k][0]
        result = run(kemcheck, ["--fix", "-q", names[k]], workdir)
        expect(result.returncode == 0 and run(kemcheck, ["-q", names[k]], workdir).stdout == b"",
               "%s: --fix leaves problems: %r" % (why, result.stdout))
        write(os.path.join(workdir, "BEFORE.KEM"), befores[k])
        sides = []
        for source in ("BEFORE.KEM", names[k]):
            if os.path.exists(os.path.join(workdir, "OUT.KEM")):
                os.remove(os.path.join(workdir, "OUT.KEM"))
            join = run(kemforge, [source, source, "out"], workdir, b"\n")
            sides.append((join.stdout.replace(source.encode(), b"F"),
                          read(os.path.join(workdir, "OUT.KEM")).split(b"\r\n")[3:]))
        expect(sides[0] == sides[1], "%s: JOIN reads the fixed file otherwise" % why)
    # An error exactly when JOIN refuses the file.
    for k in joins:
        join = run(kemforge, [names[k], names[k], "out"], workdir, b"\n")
        refused = join.stdout.endswith(b"Error reading input file: %s\n" % names[k].encode())
        has_error = any(p["severity"] == "error" for p in reports[k]["problems"])
        expect(refused == has_error, "%s: JOIN's verdict differs" % expectations[k][0])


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
    # The codes the common hand-edits give.
    for case in kemcases.cases("codes", "codes"):
        write(os.path.join(workdir, "T.KEM"), case.data())
        got = problem_codes(run(kemcheck, ["-q", "T.KEM"], workdir).stdout)
        expect(got == case.one("codes").split(), "%s: codes %r" % (case.name, got))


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
    for case in kemcases.cases("selection", "arg|codes|status"):
        args = [arg.decode() for arg in case.all("arg")]
        result = run(kemcheck, ["-q"] + args, workdir)
        expect(problem_codes(result.stdout) == case.one("codes").split() and
               result.returncode == case.status(),
               "%s: %r, exit status %d" % (case.name, result.stdout, result.returncode))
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
            (["--max-problems=1", "--severity=error", "odd"], [], 0)):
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

    for case in kemcases.cases("fixes", r"codes|fixed line \d+|fixed next|join reads the same"):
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
        # The problems the first fixes bring to light are fixed in the same run, said as made.
        later = case.one("fixed next", "").split()
        expect(result.returncode == 0 and result.stdout.decode("latin-1").splitlines() == said and
               len(said) == len(doc["problems"]) + len(later) and
               all("[%s]" % code in line for code, line in zip(later, said[len(doc["problems"]):])),
               "%r: --fix gave %d %r" % (case.name, result.returncode, result.stdout))
        # The valid file, or the fixed lines a case gives where a fix leaves the line otherwise.
        expected = kemcases.build([(key[len("fixed "):], line) for key, line in case.entries
                                   if key.startswith("fixed line ")])
        expect(fixed == expected, "%r: fixed into %r" % (case.name, lines_of(fixed)))
        # The diff shows exactly what --fix wrote: each line taken out and the line put in.
        removed = [l[1:] for l in diff.stdout.split(b"\n") if l.startswith(b"-") and not l.startswith(b"---")]
        added = [l[1:] for l in diff.stdout.split(b"\n") if l.startswith(b"+") and not l.startswith(b"+++")]
        if len(lines_of(before)) == len(lines_of(fixed)):
            changed = [(a, b) for a, b in zip(lines_of(before), lines_of(fixed)) if a != b]
            expect([(a + b"\r", b + b"\r") for a, b in changed] == list(zip(removed, added)),
                   "%r: the diff %r is not the change" % (case.name, diff.stdout))
        else:  # a slip's fix adds or takes lines: the diff is the one diff -u writes
            expected_diff = "".join(difflib.unified_diff(
                before.decode("latin-1").splitlines(True), fixed.decode("latin-1").splitlines(True),
                "T.KEM", "T.KEM"))
            expect(diff.stdout.decode("latin-1") == expected_diff,
                   "%r: the diff %r is not diff -u's %r" % (case.name, diff.stdout, expected_diff))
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

    # Two slips of a hand edit in files kemforge wrote, which JOIN takes: a buffer line repeated
    # and a digit of a Protodeck 3.00 identifier mistyped. The note names the slip in the place
    # of the warnings, and its fix, the only one offered, gives back the file kemforge wrote.
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    for name, answers, edit, code in (
            ("LAB2", read(os.path.join(examples, "lab2.answers")),
             lambda lines: lines.insert(8, lines[7]), "line-too-many"),
            ("P300", b"3\n\n2\n2\n\n1\nP\n\n",
             lambda lines: lines.__setitem__(5, lines[5].replace(b"5F:41", b"5E:41")),
             "digit-mistyped")):
        path = os.path.join(workdir, name + ".KEM")
        if os.path.exists(path):
            os.remove(path)
        run(kemforge, [name.lower()], workdir, answers)
        written = read(path)
        lines = lines_of(written)
        edit(lines)
        write(path, b"\r\n".join(lines))
        doc = json.loads(run(kemcheck, ["--json", name], workdir).stdout)[0]
        expect([(p["severity"], p["code"], bool(p["fix"])) for p in doc["problems"]] ==
               [("note", code, True)], "%s: %r" % (name, doc["problems"]))
        result = run(kemcheck, ["--fix", name], workdir)
        expect(result.returncode == 0 and read(path) == written,
               "%s: --fix gave %d %r" % (name, result.returncode, lines_of(read(path))))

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
    expect(codes(["site/lab/odd"]) == (0, []), "the nearest settings file: %r" % (codes(["site/lab/odd"]),))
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
                          (b"\x1b]0;x\x07=1\n", b":1: '\\x1b]0;x\\x07' is no setting"),
                          # A line of megabytes is quoted cut, whatever its fault.
                          (b"x" * 10000000 + b"\n", b":1: '" + b"x" * 37 + b"...' is no setting:"),
                          (b"severity=" + b"e" * 10000000 + b"\n",
                           b":1: severity takes error or warning, not '" + b"e" * 37 + b"...'"),
                          (b"exclude=ignored-text," + b"c" * 10000000 + b"\n",
                           b":1: --exclude: '" + b"c" * 37 + b"...' is no problem code")):
        write(os.path.join(site, ".kemcheckrc"), text)
        result = kemtest.run(kemcheck, ["odd", "site/odd"], workdir, b"", env=env, timeout=TIMEOUT)
        expect(result.returncode == 3 and result.stdout == b"" and message in result.stderr and
               b".kemcheckrc" in result.stderr and len(result.stderr) < 1000,
               "%r: %d %r %r" % (text[:100], result.returncode, result.stdout,
                                 result.stderr[:1000]))
    expect(codes(["--no-config", "site/odd"]) == (2, both), "--no-config reads the broken file")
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


def check_bounds(kemforge, kemcheck, workdir):
    """Inputs beyond what a description or an answers file can be: numbers out of a double's
    range, nesting without end, files larger than the bound the manual page states, a device
    that never ends. Each gives its reason and exit 1, never a crash; and at the bound a dry run
    stays within the memory the manual page states."""
    deep = "[" * 500000 + "]" * 500000
    too_deep = "not a description: arrays and objects nested deeper than 64 levels"
    overflow = "not JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"
    cases = [
        # (why, the description's bytes, the reason)
        ("a bare number beyond a double", "1e400", overflow),
        ("a version beyond a double", '{"kem_version": 1e400}', overflow),
        ("a side's figure beyond a double", '{"sides": [{"processor_model": -1e400}]}',
         overflow.replace("'1e400'", "'-1e400'")),
        ("nesting in a field", '{"kem_version": %s}' % ("[" * 100000 + "]" * 100000), too_deep),
        ("nesting at the top", deep, too_deep),
        ("65 levels", "[" * 65 + "]" * 65, too_deep),
        ("a long value is quoted cut",
         '{"kem_version": "%s", "sides": [{"transceiver": {"token": "tw-a1"}}]}' % ("v" * 100000),
         "kem_version: not a whole number from -32768 to 32767: \"%s..." % ("v" * 36)),
    ]
    for why, text, reason in cases:
        write(os.path.join(workdir, "r.json"), text.encode())
        result = run(kemcheck, ["--answers", "r.json"], workdir)
        expect(result.returncode == 1 and result.stdout == b"" and
               result.stderr.decode() == "r.json: no answers give it: %s\n" % reason,
               "%s: exit %d, %r" % (why, result.returncode, result.stderr[:300]))
    # Within the bound of nesting: read, and judged as a description.
    write(os.path.join(workdir, "r.json"), ('{"kem_version": %s}' % ("[" * 63 + "]" * 63)).encode())
    result = run(kemcheck, ["--answers", "r.json"], workdir)
    expect(result.returncode == 1 and b"kem_version: not a whole number" in result.stderr,
           "63 levels: %r" % result.stderr[:300])

    # Larger than any description or answers file: refused before it is read whole, from a
    # file, from standard input and from a device that never ends.
    largest = 1 << 20
    write(os.path.join(workdir, "BIG.json"), b" " * largest + b"{}")
    write(os.path.join(workdir, "BIG"), b"\n" * (largest + 1))
    write(os.path.join(workdir, "EDGE"), b"2\n3\n1\n1\n" + b"x" * (largest - 9) + b"\n")
    refusals = [
        (["--answers", "BIG.json"], b"", b"kemcheck: BIG.json: more than 1048576 bytes, larger "
                                         b"than any description: not read\n"),
        (["--replay", "BIG"], b"", b"kemcheck: BIG: more than 1048576 bytes, larger than any "
                                   b"answers file: not read\n"),
        (["--replay", "-"], b"1\n" * largest, b"kemcheck: standard input: more than 1048576 "
                                               b"bytes, larger than any answers file: not read\n"),
        (["--answers", "NONE.json"], b"", None),  # no such file: the system's reason
    ]
    if not CRLF:
        os.symlink("/dev/zero", os.path.join(workdir, "ZERO.json"))
        os.symlink("/dev/zero", os.path.join(workdir, "ZERO"))
        refusals += [
            (["--answers", "ZERO.json"], b"", b"kemcheck: ZERO.json: more than 1048576 bytes, "
                                              b"larger than any description: not read\n"),
            (["--replay", "ZERO"], b"", b"kemcheck: ZERO: more than 1048576 bytes, larger than "
                                        b"any answers file: not read\n"),
        ]
    for args, stdin, message in refusals:
        result = run(kemcheck, args, workdir, stdin)
        expect(result.returncode == 1 and result.stdout == b"" and
               (result.stderr == message if message else result.stderr.startswith(b"kemcheck: ")),
               "%r: exit %d, %r" % (args, result.returncode, result.stderr[:300]))
    # At the bound: taken; its one long comment is told once.
    result = run(kemcheck, ["--replay", "EDGE"], workdir)
    expect(result.returncode == 0 and b'..." begins the comments, written as 10810 lines\n'
           in result.stdout,
           "an answers file at the bound: %d %r" % (result.returncode, result.stdout[-300:]))

    # What a dry run keeps for each line: a file at the bound of lines every question rejects
    # (half a million lines) needs less than the manual page's 200 MB.
    if not WRAPPER and not os.environ.get("KEMFORGE_NO_MEMORY_LIMIT"):
        write(os.path.join(workdir, "REJECTED"), b"1\n\n\n1\n" + b"x\n" * (largest // 2 - 4))
        limit = "ulimit -v 200000; exec \"$0\" \"$@\""
        result = subprocess.run(["sh", "-c", limit, kemcheck, "--replay", "REJECTED"], cwd=workdir,
                                env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=TIMEOUT)
        lines = result.stdout.splitlines()
        expect(result.returncode == 1 and len(lines) == largest // 2 + 1 and
               lines[-2].endswith(b'"x" meets "Transceiver type for side A?": rejected, asked '
                                  b'again'),
               "half a million rejected lines in 200 MB: %d %r %r" % (
                   result.returncode, lines[-2:], result.stderr[-300:]))
        # --fix of a file of 60 MB, most of it behind the lines the reader reads, needs what
        # its check needs: not the file twice over.
        fixable = file_with({10: "0 4 4 1 3 1254 0 7"}) + b"not a comment\r\n"
        with open(os.path.join(workdir, "HUGE.KEM"), "wb") as f:
            f.write(fixable)
            for _ in range(60):
                f.write(b"y" * (1 << 20) + b"\r\n")
        limit = "ulimit -v 100000; exec \"$0\" \"$@\""
        result = subprocess.run(["sh", "-c", limit, kemcheck, "-q", "--fix", "HUGE.KEM"],
                                cwd=workdir, env=ENV, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
        with open(os.path.join(workdir, "HUGE.KEM"), "rb") as f:
            head = f.read(len(fixable))
        expect(result.returncode == 2 and b"fixed: remove the text" in result.stdout and
               head == fixable.replace(b"1254 0 7\r\n", b"1254 0\r\n") + head[-2:] and
               os.path.getsize(os.path.join(workdir, "HUGE.KEM")) == len(fixable) - 2 +
               60 * ((1 << 20) + 2),
               "--fix of 60 MB in 100 MB: %d %r %r" % (result.returncode, result.stdout[-300:],
                                                       result.stderr[-300:]))


# The checks: those of the case tables here, and those of the procedures beside this runner.
CHECKS = {}
for _module in (round_trips, sys.modules[__name__], command_line, code_pages, report_forms,
                descriptions, semantic_diffs):
    CHECKS.update((name[len("check_"):], f) for name, f in vars(_module).items()
                  if name.startswith("check_"))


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
