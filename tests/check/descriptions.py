"""Scripting: routers kept as descriptions in JSON, the answers kemcheck gives from each, the
descriptions no answers can give (the cases of cases/descriptions), and a description's long
comments."""

import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemcases  # noqa: E402
import kemtest  # noqa: E402
from kemtest import expect, read, write  # noqa: E402
from common import run  # noqa: E402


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
    for case in kemcases.cases("descriptions", "description|written|status|stderr"):
        # Written as a script's JSON library writes it, whatever blanks the case holds; or as
        # the case gives it, where the JSON is one a library would not write (a key twice).
        description = case.one("description")
        if case.one("written") != "as it stands":
            description = json.dumps(json.loads(description))
        write(os.path.join(workdir, "r.json"), description.encode())
        result = run(kemcheck, ["--answers", "r.json"], workdir)
        lines = result.stderr.decode("utf-8").splitlines()
        expect(result.returncode == case.status() and result.stdout == b"" and
               lines == case.text("stderr"),
               "%s: exit %d, %r" % (case.name, result.returncode, lines))
    # A comment that is only a number reads as an answer one line too many: the answers say
    # behind their end, where kemforge never reads, that it is meant.
    write(os.path.join(workdir, "r.json"), json.dumps(
        {"platform": {"token": "protodeck-301"}, "sides": [{"transceiver": {"token": "tw-a1"}}],
         "comments": ["2024", "Floor 3"]}).encode())
    result = run(kemcheck, ["--answers", "r.json"], workdir)
    lines = result.stdout.split(b"\n")
    expect(b"2024" in lines and result.stdout.endswith(
        b"2024\nFloor 3\n\n#meant %d\n" % (lines.index(b"2024") + 1)),
        "a number for a comment: %r" % result.stdout)
    replay = run(kemcheck, ["--replay", "-"], workdir, result.stdout)
    expect(replay.returncode == 0, "its replay: %r" % replay.stdout)
    run(kemforge, ["year"], workdir, result.stdout)
    with open(os.path.join(workdir, "YEAR.KEM"), "rb") as f:
        expect(f.read().endswith(b'"2024\r\n"Floor 3\r\n'), "kemforge writes the comments")
    check_custom_by_clock(kemforge, kemcheck, workdir)
    write(os.path.join(workdir, "r.json"), b"{\"sides\": [")
    result = run(kemcheck, ["--answers", "r.json"], workdir)
    expect(result.returncode == 1 and b"r.json: no answers give it: not JSON: " in result.stderr,
           "not JSON: %r" % result.stderr)


def check_custom_by_clock(kemforge, kemcheck, workdir):
    """On the router core module a transceiver at a clock not its own is written as the custom
    one: the description that asks for it so is refused with what to write instead, and what it
    says to write gives the very file kemforge writes on that path."""
    core = {"platform": {"token": "module-or-core-module"}}
    paths = [
        # (the transceiver, its menu number, the clock code, the clock menu choice)
        ("pw-d3", 7, 2, 4),
        ("pw-d2", 6, 3, 3),
        ("pw-d2", 6, 2, 4),
    ]
    for token, menu, clock, choice in paths:
        asked = dict(core, sides=[{"transceiver": {"token": token}, "clock": {"value": clock}}])
        write(os.path.join(workdir, "r.json"), json.dumps(asked).encode())
        refused = run(kemcheck, ["--answers", "r.json"], workdir)
        reason = refused.stderr.decode("utf-8")
        advice = re.search(r'give "transceiver": \{"token": "custom"\} with "medium": '
                           r'\{"token": "([a-z-]+)"\} and "bit_rate": \{"value": (\d+)\} instead\n$',
                           reason)
        expect(refused.returncode == 1 and reason.startswith(
                   "r.json: no answers give it: sides[0].transceiver: at a clock of ") and
               token in reason and "The transceiver type will be changed to Custom" in reason and
               advice is not None, "%s: %r" % (token, reason))
        # The path itself: the core module, the default version, one side, the transceiver,
        # then the clock; no comments.
        typed = b"2\n\n1\n%d\n%d\n\n" % (menu, choice)
        expect(run(kemforge, ["typed"], workdir, typed).returncode == 0, "%s: typed" % token)
        advised = dict(core, sides=[{"transceiver": {"token": "custom"},
                                     "medium": {"token": advice.group(1)},
                                     "bit_rate": {"value": int(advice.group(2))},
                                     "clock": {"value": clock}}])
        write(os.path.join(workdir, "r.json"), json.dumps(advised).encode())
        answers = run(kemcheck, ["--answers", "r.json"], workdir)
        expect(answers.returncode == 0, "%s: the advice refused: %r" % (token, answers.stderr))
        expect(run(kemforge, ["advised"], workdir, answers.stdout).returncode == 0,
               "%s: advised" % token)
        # The files differ only in their names and the time they were made.
        one, other = (read(os.path.join(workdir, name)).split(b"\r\n")
                      for name in ("TYPED.KEM", "ADVISED.KEM"))
        expect(one[3:] == other[3:], "%s: %r and %r" % (token, one, other))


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


# ---- building: every router's file of one document ----

BUILDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "building.json")


def files_in(folder):
    """Every file of folder, name to bytes."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


def check_building(kemforge, kemcheck, workdir):
    """kemcheck --build: a document of 22 routers (every platform, one and two sides, custom
    transceivers, comments of none to several lines, at 97 bytes, beyond it and of several
    bytes a character) gives every file byte for byte as 'kemforge NAME < answers' writes it
    from the answers --answers gives for its description; the --json of the files is a document
    that builds them again; a router that cannot be made is named with all its reasons while
    the others are made, and with --all-or-none none is."""
    with open(BUILDING, encoding="utf-8") as f:
        routers = json.load(f)
    expect(len(routers) >= 20, "a building of twenty routers or more: %d" % len(routers))
    built, forged = os.path.join(workdir, "built"), os.path.join(workdir, "forged")
    os.mkdir(built)
    os.mkdir(forged)
    result = run(kemcheck, ["--build", BUILDING], built)
    expect(result.returncode == 0 and result.stderr == b"",
           "--build exit %d: %r" % (result.returncode, result.stderr))
    for k, router in enumerate(routers):
        write(os.path.join(workdir, "r.json"), json.dumps(router).encode())
        answers = run(kemcheck, ["--answers", "r.json"], workdir)
        expect(answers.returncode == 0, "%s: --answers: %r" % (router["file"], answers.stderr))
        made = run(kemforge, [router["file"]], forged, answers.stdout)
        expect(made.returncode == 0, "%s: kemforge exit %d" % (router["file"], made.returncode))
    kemforge_files, building_files = files_in(forged), files_in(built)
    expect(len(kemforge_files) == len(routers), "kemforge wrote %r" % sorted(kemforge_files))
    expect(building_files == kemforge_files,
           "--build wrote %r; where they differ from kemforge's: %r" % (
               sorted(building_files),
               [n for n in kemforge_files if building_files.get(n) != kemforge_files[n]]))
    shown = result.stdout.decode("utf-8").splitlines()
    expect(len(shown) == len(routers) and shown[18].endswith(": router 19 written as B19.KEM"),
           "what --build says: %r" % shown)

    # The document --json prints for the files is itself a building.
    names = sorted(kemforge_files)
    document = run(kemcheck, ["--json"] + names, forged).stdout
    again = os.path.join(workdir, "again")
    os.mkdir(again)
    write(os.path.join(workdir, "doc.json"), document)
    result = run(kemcheck, ["--build", os.path.join(workdir, "doc.json")], again)
    expect(result.returncode == 0 and files_in(again) == kemforge_files,
           "--build of --json: exit %d %r" % (result.returncode, result.stderr))

    # Routers that cannot be made: each with all its reasons, the rest made; with
    # --all-or-none, nothing written at all.
    broken = [dict(r) for r in routers[:4]]
    broken[1]["comments"] = ["fine", ""]
    broken[2]["file"] = "b01.kem"
    broken.append({"platform": {"token": "protodeck-301"}, "sides": [{"transceiver": 1}]})
    broken.append({"file": "?HELP", "sides": [{"transceiver": {"token": "tw-a1"}}]})
    write(os.path.join(workdir, "BAD.KEM"), b"not a description\r\n")
    broken += json.loads(run(kemcheck, ["--json", "BAD.KEM"], workdir).stdout)
    write(os.path.join(workdir, "broken.json"), json.dumps(broken).encode())
    doc = os.path.join(workdir, "broken.json")
    for option, written in (([], ["B04.KEM"]), (["--all-or-none"], [])):
        folder = os.path.join(workdir, "broken" + "".join(option))
        os.mkdir(folder)
        result = run(kemcheck, ["--build"] + option + [doc], folder)
        reasons = result.stderr.decode("utf-8").splitlines()
        expect(result.returncode == 1 and sorted(os.listdir(folder)) == written,
               "%r: exit %d, wrote %r" % (option, result.returncode, os.listdir(folder)))
        for k, reason in ((1, "B01.KEM is also the file of router 3 (\"b01.kem\")"),
                          (2, "comments[1]"), (5, "sides[0].transceiver"),
                          (3, "B01.KEM is also the file of router 1 (\"B01.KEM\")"),
                          (5, "file: the name of the file to make is not given"),
                          (6, "kemforge takes it as a request for its usage"),
                          (7, "status: error: kemcheck could not read the file it describes (")):
            expect(any((": router %d" % k) in line and reason in line for line in reasons),
                   "%r: router %d: no reason %r in %r" % (option, k, reason, reasons))
        expect(bool(option) == any("no file written: 6 of 7 routers cannot be made" in line
                                   for line in reasons), "%r: %r" % (option, reasons))
    # A file that cannot be written (a folder holds its name) is named with kemforge's words,
    # and the others are still made.
    blocked = os.path.join(workdir, "blocked")
    os.makedirs(os.path.join(blocked, "B01.KEM"))
    write(os.path.join(workdir, "two.json"), json.dumps(routers[:2]).encode())
    result = run(kemcheck, ["--build", os.path.join(workdir, "two.json")], blocked)
    expect(result.returncode == 1 and b"router 1 (B01.KEM) not made: Error writing output file: "
           b"B01.KEM" in result.stderr and
           read(os.path.join(blocked, "B02.KEM")) == kemforge_files["B02.KEM"],
           "a folder in the way: %d %r" % (result.returncode, result.stderr))
    for document, reason in ((b"[1, 2", b"not JSON"), (b"\"R1.KEM\"", b"not a building")):
        write(os.path.join(workdir, "odd.json"), document)
        result = run(kemcheck, ["--build", "odd.json"], workdir)
        expect(result.returncode == 1 and reason in result.stderr, "%r: %r" % (document,
                                                                             result.stderr))
    expect(run(kemcheck, ["--build", "a.json", "b.json"], workdir).returncode == 3, "two files")
    expect(run(kemcheck, ["--all-or-none", "a.json"], workdir).returncode == 3, "no --build")
