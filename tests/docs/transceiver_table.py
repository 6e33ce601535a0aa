#!/usr/bin/env python3
"""The transceiver table of docs/scripting.md and of kemforge(1), made from what the built
programs ask and write, so that the documents cannot drift from the questionnaire:

    transceiver_table.py KEMFORGE KEMCHECK            prints the table in Markdown
    transceiver_table.py KEMFORGE KEMCHECK --check DOC...   fails unless each DOC holds it

Every path through a side's questions is walked: for every platform and every transceiver menu
number, every bit rate of its list, every comm mode (the custom transceiver's) at every rate,
and every clock of its list at every rate (at the first comm mode: the comm mode changes only
the medium, and a walk where it changes more fails). kemforge is answered up to there, then
nothing more: each later question takes its default; one kemcheck --json of all the files
written tells what each holds. A row is a bit rate of a transceiver on a platform: what
kemforge asks or tells behind it, what it writes with the defaults, and which clocks turn the
transceiver into the custom one. A Markdown document holds the table between the lines
<!-- transceiver table --> and <!-- end of the transceiver table -->; a manual page holds the
router module's rows, one a transceiver at its first bit rate, one a line, between
.\\" transceiver table and .\\" end of the transceiver table, as "menu token id".
"""

import json
import os
import re
import subprocess
import sys
import tempfile

PLATFORMS = [
    ("Quorix router module", "1\n\n3\n1\n"),
    ("CRM-7 router core module", "2\n3\n1\n"),
    ("Protodeck router, version 3.00 or earlier", "3\n3\n1\n"),
    ("Protodeck router, version 3.01 or later", "4\n3\n1\n"),
]
MENU = 12
BEGIN, END = "<!-- transceiver table -->", "<!-- end of the transceiver table -->"
MAN_BEGIN, MAN_END = '.\\" transceiver table', '.\\" end of the transceiver table'
# HOME stays: wine keeps its prefix there, and a fresh one each run costs seconds. No settings
# file is read (--no-config).
ENV = dict(os.environ, SOURCE_DATE_EPOCH="0", TZ="UTC")
WRAPPER = os.environ.get("KEMFORGE_TEST_WRAPPER", "").split()


def run(program, args, cwd, stdin=b""):
    """The program's run, what it printed on standard output in stdout (the emulator's words on
    standard error left out). The output goes to a file, not a pipe: under wine a program
    whose output is a pipe takes seconds to end."""
    with tempfile.TemporaryFile() as output:
        result = subprocess.run(WRAPPER + [program] + args, input=stdin, cwd=cwd, env=ENV,
                                stdout=output, stderr=subprocess.DEVNULL, timeout=60)
        output.seek(0)
        result.stdout = output.read()
    return result


def next_questions(text):
    """What kemforge asks or says after the transceiver menu, in order."""
    text = text.replace("\r\n", "\n")
    after = text[text.rindex("    :") + 5:]
    after = after[:after.find("Enter comment lines.")]
    found = []
    pattern = re.compile(
        r"What comm mode does the custom transceiver use\?\n\s+\((?P<mode>.*?)\): "
        r"|Bit rate for side A\?\n\s+\((?P<rates>.*?)\) \[(?P<rate_default>\d+)\]: "
        r"|Clock speed for side A\?\n\s+\((?P<clocks>.*?)\) \[(?P<clock_default>\d+)\]: "
        r"|(?P<fixed_rate>(?:Bit|Comm port) rate) for side A is (?P<rate>\S+)\n"
        r"|Clock speed for side A is (?P<clock>\S+)\n"
        r"|(?P<warning>The transceiver type will be changed to Custom\.)", re.S)
    for m in pattern.finditer(after):
        if m.group("mode"):
            found.append("comm mode (%s), no default" % m.group("mode"))
        elif m.group("rates"):
            found.append("bit rate (%s) [%s]" % (m.group("rates"), m.group("rate_default")))
        elif m.group("clocks"):
            found.append("clock (%s) [%s]" % (m.group("clocks"), m.group("clock_default")))
        elif m.group("fixed_rate"):
            found.append("%s %s, not asked" % (m.group("fixed_rate").lower(), m.group("rate")))
        elif m.group("clock"):
            found.append("clock %s, not asked" % m.group("clock"))
        else:
            found.append("at a clock other than 10 MHz the id becomes custom (30)")
    return found


CHOICES = re.compile(r"(\d+) - ([^,]+)")


class Walker:
    """kemforge run on answers (then every later question at its default), each run's file
    kept in one folder so that one kemcheck --json tells what each wrote."""

    def __init__(self, kemforge, kemcheck, folder):
        self.kemforge, self.kemcheck, self.folder = kemforge, kemcheck, folder
        self.count = 0

    def forge(self, answers):
        """What kemforge printed, and the name of the file it wrote."""
        self.count += 1
        name = "t%d" % self.count
        result = run(self.kemforge, [name], self.folder, answers.encode())
        text = result.stdout.decode("latin-1").replace("\r\n", "\n")
        if "unexpected end of input" in text:
            raise SystemExit("kemforge stopped at a question without a default: %r" % answers)
        return text, name.upper() + ".KEM"

    def sides_a(self, names):
        """Side A of each file, as kemcheck --json gives it."""
        report = json.loads(run(self.kemcheck, ["--no-config", "--json"] + names,
                                self.folder).stdout)
        return {entry["file"]: entry["sides"][0] for entry in report}


def asked(steps, what):
    """The choices of the question of that kind among the steps, or None when none is asked."""
    for step in steps:
        if step.startswith(what + " ("):
            return CHOICES.findall(step[step.index("(") + 1:step.rindex(")")])
    return None


def after(steps, what):
    """The steps behind the question of that kind (all of them when it is not asked)."""
    for k, step in enumerate(steps):
        if step.startswith(what + " ("):
            return steps[k + 1:]
    return [s for s in steps if not s.startswith("comm mode")]


def rows(kemforge, kemcheck):
    """A row for every bit rate of every transceiver of every platform: every path through
    the questions of a side. Every comm mode is walked at every rate, and every clock at every
    rate (for the custom transceiver, whose comm mode changes only the medium, at its first
    comm mode)."""
    with tempfile.TemporaryDirectory() as folder:
        walker = Walker(kemforge, kemcheck, folder)
        walked = []
        for platform, start in PLATFORMS:
            for menu in range(1, MENU + 1):
                walked += walk_transceiver(walker, platform, start, menu)
        sides = walker.sides_a([w["file"] for w in walked])
    table = []
    for w in walked:
        side = sides[w.pop("file")]
        mode = w.pop("mode")
        w["transceiver"] = side["transceiver"]
        w["medium"] = ["%s`%s`" % ("`%s` " % mode.strip() if mode else "",
                                   side["medium"]["token"])]
        w["written"] = "%s, %s" % (side["bit_rate"]["name"], side["clock"]["name"])
        row = table[-1] if table and mode not in ("", "1\n") else None
        if row is None:
            table.append(w)
            continue
        # The comm mode changes only the medium written.
        mediums = row.pop("medium") + w.pop("medium")
        walked_again = w.pop("custom_at") is not None
        custom_at = row.pop("custom_at")
        if row != w or walked_again:
            raise SystemExit("the comm mode changes more than the medium: %r %r" % (row, w))
        row.update(medium=mediums, custom_at=custom_at)
    return table


def walk_transceiver(walker, platform, start, menu):
    """The runs of one transceiver on one platform: a row for each bit rate and comm mode."""
    base = start + "%d\n" % menu
    text, _ = walker.forge(base + "1\n" if menu == MENU else base)
    first = next_questions(text)
    menu_part = text[text.index("Transceiver type for side A?"):]
    name = re.search(r"\n\s+%d - (.*?),?\n" % menu, menu_part).group(1)
    mode_choices = asked(first, "comm mode")
    modes = ["%s\n" % number for number, _ in mode_choices] if mode_choices else [""]
    rates = asked(first, "bit rate")
    rate_default = next((re.search(r"\[(\d+)\]$", x).group(1) for x in first
                         if x.startswith("bit rate (")), None)
    walked = []
    for rate in rates or [None]:
        for m, mode in enumerate(modes):
            answers = base + mode + ("%s\n" % rate[0] if rate else "")
            text, file = walker.forge(answers)
            steps = next_questions(text)
            later = after(steps, "bit rate")
            custom_at = None
            if m == 0:  # the clocks, at the first comm mode
                custom_at = []
                for number, clock in asked(later, "clock") or []:
                    clock_text, _ = walker.forge(answers + number + "\n")
                    if "The transceiver type will be changed to Custom." in clock_text:
                        custom_at.append("%s (%s)" % (number, clock))
            walked.append({
                "platform": platform, "menu": menu, "name": name, "file": file, "mode": mode,
                "rate": ("`%s` %s%s" % (rate + (", the default" if rate[0] == rate_default
                                                else "",))
                         if rate else
                         next((s for s in steps if "rate" in s and "not asked" in s),
                              "").replace("bit rate ", "")),
                "next": [s for s in later if "not asked" not in s or "clock" in s],
                "custom_at": custom_at,
            })
    return walked


def token_of(table, menu):
    """The token kemcheck --json gives the menu number's transceiver on the router module."""
    return next(r["transceiver"]["token"] for r in table
                if r["menu"] == menu and r["platform"] == PLATFORMS[0][0])


def then_text(row):
    # Where the clock is asked, the clocks walked say which make it custom.
    steps = [s for s in row["next"] if not (row["custom_at"] and s.startswith("at a clock"))]
    if row["custom_at"]:
        steps.append("clock %s makes it custom (30)" % " or ".join(row["custom_at"]))
    return "; ".join(steps) if steps else "nothing more"


def markdown(table):
    lines = []
    for platform in dict.fromkeys(r["platform"] for r in table):
        lines += ["", "**%s**" % platform, "",
                  "| menu | token | name | bit rate | id | medium | written with the defaults "
                  "| then |",
                  "|---|---|---|---|---|---|---|---|"]
        for row in (r for r in table if r["platform"] == platform):
            t = row["transceiver"]
            lines.append("| %d | `%s` | %s | %s | %s | %s | %s | %s |" % (
                row["menu"], token_of(table, row["menu"]), row["name"], row["rate"],
                "%d" % t["value"] if t else "not in the file",
                ", ".join(row["medium"]), row["written"], then_text(row)))
    return "\n".join(lines[1:]) + "\n"


def man_rows(table):
    """The menu's rows on the router module, each at its first bit rate."""
    shown, lines = set(), []
    for r in table:
        if r["platform"] == PLATFORMS[0][0] and r["menu"] not in shown:
            shown.add(r["menu"])
            lines.append("%d %s %d" % (r["menu"], token_of(table, r["menu"]),
                                       r["transceiver"]["value"]))
    return lines


def between(text, begin, end):
    if begin not in text or end not in text:
        return None
    return text[text.index(begin) + len(begin):text.index(end)].strip("\n")


def main():
    kemforge, kemcheck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    table = rows(kemforge, kemcheck)
    if "--check" not in sys.argv:
        sys.stdout.write(markdown(table))
        return 0
    failed = False
    for doc in sys.argv[sys.argv.index("--check") + 1:]:
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        if doc.endswith(".md"):
            wanted, held = markdown(table).strip("\n"), between(text, BEGIN, END)
        else:
            wanted, held = "\n".join(man_rows(table)), between(text, MAN_BEGIN, MAN_END)
            held = held and "\n".join(l for l in held.splitlines() if not l.startswith("."))
        if held != wanted:
            failed = True
            print("%s: the transceiver table is not what the programs ask and write; it should "
                  "be:\n%s" % (doc, wanted))
        else:
            print("%s: the transceiver table holds" % doc)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
