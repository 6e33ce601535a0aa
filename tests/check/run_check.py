#!/usr/bin/env python3
"""Checks of kemcheck through the built programs, one check per run:

    run_check.py KEMFORGE KEMCHECK CHECK

  round_trip_* every way of answering the questionnaire on a platform (every transceiver, rate
               option, clock choice and custom comm mode), and two-sided files: kemcheck finds
               no problem in the file CREATE writes, and its --answers make kemforge write the
               same file again, byte for byte
  errors       a table of malformed files: each gives exactly its FILE:LINE: error, exit 1
  warnings     a table of files the reader takes but CREATE never writes: their warnings, exit 2
  answers      files no answers can recreate: what stands in the way, exit 1
  command_line options, usage errors, several files, --json

KEMFORGE_TEST_WRAPPER names a command to run the programs under (wine, valgrind);
KEMFORGE_CONSOLE_CRLF=1 says that their console output ends lines with CR LF.
KEMFORGE_ROUND_TRIP_EVERY=N tries only every Nth way of answering (for slow emulators).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 60
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1709647629", TZ="UTC", LC_ALL="C")
WRAPPER = os.environ.get("KEMFORGE_TEST_WRAPPER", "").split()
CRLF = os.environ.get("KEMFORGE_CONSOLE_CRLF") == "1"


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


def console(data):
    return data.replace(b"\r\n", b"\n") if CRLF else data


def run(program, args, cwd, stdin=b""):
    result = subprocess.run(WRAPPER + [program] + args, input=stdin, cwd=cwd, env=ENV,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
    result.stdout = console(result.stdout)
    result.stderr = console(result.stderr)
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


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
    ends before the menus do."""
    proc = subprocess.Popen(WRAPPER + [program, name], cwd=cwd, env=ENV, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    typed, pending, choices = [], b"", list(path)
    try:
        while True:
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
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
        expect(proc.returncode in (0, 1), "kemforge exit status %d" % proc.returncode)
        return typed, proc.returncode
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


def round_trip(kemforge, kemcheck, workdir, ways):
    """Each way of answering: CREATE's file has no problem, and --answers recreates it."""
    every = int(os.environ.get("KEMFORGE_ROUND_TRIP_EVERY", "1"))
    comments = [b"Backbone to lab segment, building 4", b"   blanks", b"x" * 97, b'"quoted']
    checked = 0
    for number, (way, num_sides) in enumerate(ways):
        if number % every != 0:
            continue
        case = os.path.join(workdir, "way%d" % number)
        os.mkdir(case)
        _, status = drive(kemforge, "rt", case, way, num_sides, comments[: 1 + number % 4])
        expect(status == 0, "way %r: kemforge exit status %d" % (way, status))
        original = read(os.path.join(case, "RT.KEM"))
        check = run(kemcheck, ["rt"], case)
        expect(check.returncode == 0 and b"warning" not in check.stdout,
               "way %r: kemcheck found problems: %s" % (way, check.stdout.decode("latin-1")))
        found = run(kemcheck, ["--answers", "RT.KEM"], case)
        expect(found.returncode == 0, "way %r: no answers: %s" % (way, found.stdout.decode("latin-1")))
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

LINES = [
    "File: LAB1.KEM generated by KEMFORGE Revision 1.7, KEM Version 1",
    "Router description file: the reader takes its lines by position.",
    "Edit values in place only.  Run on Tue Mar 05 14:07:09 2024",
    "",
    "FLEXIBLE",
    "80:00:01:01:01:01:01:01",
    "80:00:01:01:01:01:03:21",
    "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 ",
    "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 ",
    "0 4 4 1 3 1254 0",
    "0 5 0 1 3 1254 0",
    '"first comment',
    '"second comment',
]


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


ERRORS = [
    (b"", "T.KEM:1: error: the file ends where the header line (line 1) is expected"),
    (file_with({1: "File: X, kem version 1"}),
     'T.KEM:1: error: the header line does not hold "KEM Version" (letter case counts)'),
    (file_with({1: "File: X, KEM Version"}),
     'T.KEM:1: error: the header line has no number behind "KEM Version"'),
    (file_with(cut=6), "T.KEM:7: error: the file ends where side B's identifier line (line 7) "
                       "is expected"),
    (file_with(cut=10), "T.KEM:11: error: the file ends where side B's parameter line (line 11) "
                        "is expected"),
    (file_with({5: "FLEX"}),
     "T.KEM:5: error: the firmware line begins with neither FLEXIBLE nor REPEATER"),
    (file_with({6: "80:00:01:01:01:01:01"}),
     "T.KEM:6: error: side A's identifier line does not begin with eight hexadecimal bytes "
     "joined by ':', such as 80:00:01:01:01:01:01:01"),
    (file_with({7: "-"}), "T.KEM:7: error: side B's identifier line is neither a * nor eight "
                          "hexadecimal bytes joined by ':', such as 80:00:01:01:01:01:01:01"),
    (file_with({8: "2 0 0 0 0 3 8 3 0 2 3 11 11 9"}),
     "T.KEM:8: error: side A's buffer line holds 14 values where 15 are expected"),
    (file_with({9: "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 5"}),
     "T.KEM:9: error: side B's buffer line holds more than 15 values"),
    (file_with({8: "2 0 0 0 65536 3 8 3 0 2 3 11 11 9 9"}),
     "T.KEM:8: error: value 5 of side A's buffer line is outside -32768..65535"),
    (file_with({10: "0 4 4 1 3 1254"}),
     "T.KEM:10: error: side A's parameter line holds 6 values where 7 are expected "
     "(external memory missing)"),
    (file_with({11: "0 5 0 1 3 40000 0"}),
     "T.KEM:11: error: value 6 of side B's parameter line (internal memory) is outside "
     "-32768..32767"),
]


def check_errors(kemforge, kemcheck, workdir):
    for number, (data, expected) in enumerate(ERRORS):
        write(os.path.join(workdir, "T.KEM"), data)
        result = run(kemcheck, ["-q", "T.KEM"], workdir)
        lines = result.stdout.decode("latin-1").splitlines()
        expect(result.returncode == 1, "case %d: exit status %d" % (number, result.returncode))
        expect(lines == [expected], "case %d: printed %r, expected %r" % (number, lines, expected))
        # An error exactly when JOIN refuses the file.
        join = run(kemforge, ["T.KEM", "T.KEM", "out"], workdir, b"\n")
        expect(join.stdout.endswith(b"Error reading input file: T.KEM\n"), "case %d: JOIN took it"
               % number)
    # A buffer line too long for the reader: the error, and the reason behind it.
    write(os.path.join(workdir, "T.KEM"), file_with({8: " ".join(["-32768"] * 15)}))
    lines = run(kemcheck, ["-q", "T.KEM"], workdir).stdout.decode("latin-1").splitlines()
    expect(lines == ["T.KEM:8: error: side A's buffer line holds 14 values where 15 are expected",
                     "T.KEM:8: warning: line 8 holds 104 characters: the reader takes at most 98 "
                     "in one line, reads the rest as the next line, and every later line moves "
                     "down by one"], "long buffer line: %r" % lines)
    result = run(kemcheck, ["missing"], workdir)
    expect(result.returncode == 1 and result.stdout.decode().startswith(
        "missing.KEM: cannot open: "), "missing file: %r" % result.stdout)
    os.mkdir(os.path.join(workdir, "DIR.KEM"))
    result = run(kemcheck, ["DIR.KEM"], workdir)
    expect(result.returncode == 1 and result.stdout.decode().startswith("DIR.KEM: cannot open: "),
           "directory: %r" % result.stdout)


WARNINGS = [
    (file_with({6: "80:00:01:01:01:01:63:01"}),
     ["T.KEM:6: warning: side A: transceiver id 99 (identifier byte 6) is in no row or rate "
      "list of the catalogue"]),
    (file_with({10: "0 4 7 1 3 1254 0"}),
     ["T.KEM:10: warning: side A: the bit rate 9.8K is not one that transceiver id 1 "
      "(Twisted Pair 78 (TW-A2)) offers (78K)"]),
    (file_with({10: "0 9 4 1 3 1254 0"}),
     ["T.KEM:10: warning: side A: clock code 9 is none of the codes 1 to 5"]),
    (file_with({10: "0 4 4 3 3 1254 0"}),
     ["T.KEM:10: warning: side A: the medium radio frequency is not that of transceiver id 1 "
      "(Twisted Pair 78 (TW-A2)): twisted pair"]),
    (file_with({6: "80:00:01:01:01:00:01:01"}),
     ["T.KEM:6: warning: side A: identifier byte 5 (firmware kind) is 00, which disagrees with "
      "the firmware line's FLEXIBLE"]),
    (file_with({6: "80:00:01:01:01:01:01:21"}),
     ["T.KEM:6: warning: side A: the model byte 21 (identifier byte 7, clock bit 1) disagrees "
      "with the clock 5 MHz"]),
    (file_with({10: "0 4 4 9 3 1254 0"}),
     ["T.KEM:10: warning: side A: medium code 9 is none of the codes 0 to 6"]),
    (file_with({7: "80:00:01:01:01:01:03:01", 11: "0 2 0 1 3 1254 0"}),
     ["T.KEM:11: warning: side B: the clock 1.25 MHz is outside what transceiver id 3 "
      "(Twisted Pair 1250 (TW-A1)) allows at 1.25M (10 MHz)"]),
    # Hand-edited buffer values and memory figures are the user's to set.
    (file_with({8: "9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 ", 10: "7 4 4 1 12 2000 6192"}), []),
    # Line lengths: a comment of 98 characters loses the comments after it, a longer one is cut.
    (file_with(extra=['"' + "x" * 98, '"lost']),
     ["T.KEM:14: warning: comment of 98 characters: the reader takes it whole, then reads its "
      "line end as an empty line, which ends the comments: the 1 comment line after it is lost"]),
    (file_with(extra=['"' + "y" * 120, '"lost one', '"lost two']),
     ["T.KEM:14: warning: comment longer than 98 characters: the reader keeps the first 98, and "
      "the rest ends the comments: the 2 comment lines after it are lost"]),
    (file_with(extra=['"' + "z" * 98 + '"rest']),
     ["T.KEM:14: warning: comment longer than 98 characters: the reader keeps the first 98 and "
      "reads the rest, which begins with a double quote, as a comment of its own"]),
]


def check_warnings(kemforge, kemcheck, workdir):
    for number, (data, expected) in enumerate(WARNINGS):
        write(os.path.join(workdir, "T.KEM"), data)
        result = run(kemcheck, ["--quiet", "T.KEM"], workdir)
        lines = result.stdout.decode("latin-1").splitlines()
        expect(lines == expected, "case %d: printed %r, expected %r" % (number, lines, expected))
        expect(result.returncode == (2 if expected else 0),
               "case %d: exit status %d" % (number, result.returncode))


def check_answers(kemforge, kemcheck, workdir):
    cases = [
        (file_with({8: "9 0 0 0 0 3 8 3 0 2 3 11 11 9 9 "}),
         "T.KEM: no answers recreate it: side A: buffer values: the file has 9 0 0 0 0 3 8 3 0 2 "
         "3 11 11 9 9, the nearest description the questionnaire writes has 2 0 0 0 0 3 8 3 0 2 3 "
         "11 11 9 9"),
        (file_with({10: "0 4 4 1 2 1254 0", 11: "0 5 0 1 2 1254 0"}),
         "T.KEM: no answers recreate it: no answers to the platform questions give firmware "
         "FLEXIBLE with firmware revision 2 and two sides"),
        (file_with({12: '"'}), 'T.KEM: no answers recreate it: comment line 1 ("") cannot be '
                               "typed at the comment entry as it stands"),
        (file_with({10: "000 4 4 1 3 1254 0"}), 'T.KEM: no answers recreate it: line 10 reads '
                                                '"000 4 4 1 3 1254 0" where kemforge writes '
                                                '"0 4 4 1 3 1254 0"'),
    ]
    for number, (data, expected) in enumerate(cases):
        write(os.path.join(workdir, "T.KEM"), data)
        result = run(kemcheck, ["--answers", "T.KEM"], workdir)
        lines = result.stdout.decode("latin-1").splitlines()
        expect(result.returncode == 1, "case %d: exit status %d" % (number, result.returncode))
        expect(expected in lines, "case %d: printed %r" % (number, lines))
    # A file the reader refuses has its error and no answers.
    write(os.path.join(workdir, "T.KEM"), file_with({5: "FLEX"}))
    result = run(kemcheck, ["--answers", "T.KEM"], workdir)
    expect(result.returncode == 1 and b"T.KEM:5: error:" in result.stdout, "%r" % result.stdout)


def check_command_line(kemforge, kemcheck, workdir):
    for args, status, stderr_start in ((["--frobnicate", "x"], 1, "kemcheck: unrecognized option"),
                                       (["-z", "x"], 1, "kemcheck: invalid option -- 'z'"),
                                       ([], 1, "kemcheck: no file given"),
                                       (["--answers", "a", "b"], 1, "kemcheck: --answers takes")):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == status, "%r: exit status %d" % (args, result.returncode))
        err = result.stderr.decode()
        expect(err.startswith(stderr_start) and "Try 'kemcheck --help'" in err, "%r: %r" % (args, err))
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
    result = run(kemcheck, ["-q", "good", "--", "odd"], workdir)
    expect(result.stdout.decode().splitlines() == [
        "odd.KEM:10: warning: side A: clock code 9 is none of the codes 1 to 5"], "%r" % result.stdout)

    result = run(kemcheck, ["--json", "good", "odd", "bad", "none"], workdir)
    expect(result.returncode == 1, "json: exit status %d" % result.returncode)
    doc = json.loads(result.stdout)
    expect([d["status"] for d in doc] == ["ok", "warnings", "error", "error"], "%r" % doc)
    good = doc[0]
    expect(good["file"] == "good.KEM" and good["kem_version"] == 1, "%r" % good)
    expect(good["platform"]["value"] == 1 and good["firmware"]["name"] == "FLEXIBLE", "%r" % good)
    side_a, side_b = good["sides"]
    expect(side_a["transceiver"] == {"value": 1, "name": "Twisted Pair 78 (TW-A2)"}, "%r" % side_a)
    expect(side_a["bit_rate"] == {"value": 4, "name": "78K"}, "%r" % side_a)
    expect(side_b["clock"] == {"value": 5, "name": "10 MHz"}, "%r" % side_b)
    expect(side_a["program_identifier"]["value"] == "80:00:01:01:01:01:01:01", "%r" % side_a)
    expect(good["comments"] == ["first comment", "second comment"], "%r" % good)
    expect(doc[2]["problems"][0] == {"severity": "error", "line": 5, "message":
           "the firmware line begins with neither FLEXIBLE nor REPEATER"}, "%r" % doc[2])
    expect(doc[3]["problems"][0]["line"] is None, "%r" % doc[3])
    # Bytes that are not UTF-8 in a comment still give a valid document.
    write(os.path.join(workdir, "LATIN.KEM"), file_with({12: '"caf\xe9'}))
    doc = json.loads(run(kemcheck, ["--json", "latin"], workdir).stdout)
    expect(doc[0]["comments"][0] == "caf\ufffd", "%r" % doc[0]["comments"])


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CHECKS:
        print("usage: run_check.py KEMFORGE KEMCHECK CHECK; checks: " + " ".join(CHECKS))
        return 2
    kemforge, kemcheck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    workdir = tempfile.mkdtemp(prefix="kemcheck-test-")
    try:
        CHECKS[sys.argv[3]](kemforge, kemcheck, workdir)
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
