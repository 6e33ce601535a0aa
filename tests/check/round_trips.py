"""kemcheck's round trips: every way of answering kemforge's questionnaire is found by
answering it, and the file each writes must check clean and come back byte for byte from the
answers kemcheck --answers finds in it."""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kemtest import ENV, WRAPPER, expect, read  # noqa: E402
from common import TIMEOUT, console, problem_lines, run  # noqa: E402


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


# Joins of one-sided files as kemforge's questionnaire writes them: whether --answers recreates
# the joined file (then byte for byte), or says why not. Each half is its answers.
JOINS = [
    ("two sides of one firmware version", b"1\n\n3\n1\n2\nx\n\n", b"1\n\n3\n1\n1\nx\n\n", None),
    ("the router core module, one side at 10 MHz", b"2\n3\n1\n4\nx\n\n", b"2\n3\n1\n1\nx\n\n",
     None),
    ("Protodecks 3.00", b"3\n3\n1\n1\nx\n\n", b"3\n3\n1\n1\nx\n\n", None),
    ("repeaters", b"1\n1\n3\n1\n1\nx\n\n", b"1\n1\n3\n1\n1\nx\n\n", None),
    ("two firmware versions", b"1\n\n3\n1\n2\nx\n\n", b"1\n\n4\n1\n1\nx\n\n",
     b"side B: firmware revision"),
    ("two custom sides at 1.25 MHz on the core module", b"2\n3\n1\n12\n1\n1\n4\nx\n\n",
     b"2\n3\n1\n12\n1\n1\n4\nx\n\n", b"no answers give these sides together"),
]


def check_round_trip_joins(kemforge, kemcheck, workdir):
    """What kemcheck(1) says of the files JOIN writes: --answers recreates those whose sides the
    questionnaire could write together, byte for byte, and names why not for the others."""
    for why, half_a, half_b, reason in JOINS:
        case = os.path.join(workdir, "join")
        os.mkdir(case)
        for name, answers in (("a", half_a), ("b", half_b)):
            expect(run(kemforge, [name], case, answers).returncode == 0, "%s: %s" % (why, name))
        expect(run(kemforge, ["a", "b", "j"], case, b"joined\n\n").returncode == 0,
               "%s: JOIN" % why)
        joined = read(os.path.join(case, "J.KEM"))
        found = run(kemcheck, ["--answers", "J.KEM"], case)
        if reason is None:
            expect(found.returncode == 0, "%s: no answers: %r" % (why, found.stderr))
            os.remove(os.path.join(case, "J.KEM"))
            run(kemforge, ["j"], case, found.stdout)
            expect(read(os.path.join(case, "J.KEM")) == joined,
                   "%s: the answers %r wrote another file" % (why, found.stdout))
        else:
            expect(found.returncode == 1 and found.stdout == b"" and reason in found.stderr,
                   "%s: %d %r" % (why, found.returncode, found.stderr))
        shutil.rmtree(case)
