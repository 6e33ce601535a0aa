#!/usr/bin/env python3
"""The transceiver table of docs/scripting.md and of kemforge(1), made from what the built
programs ask and write, so that the documents cannot drift from the questionnaire:

    transceiver_table.py KEMFORGE KEMCHECK            prints the table in Markdown
    transceiver_table.py KEMFORGE KEMCHECK --check DOC...   fails unless each DOC holds it

For every platform and every transceiver menu number, kemforge is answered up to the menu, then
that number, then nothing more: each later question takes its default (a question without one
is given 1), and kemcheck --json tells what was written. A Markdown document holds the table
between the lines <!-- transceiver table --> and <!-- end of the transceiver table -->; a
manual page holds its rows, one a line, between .\\" transceiver table and .\\" end of the
transceiver table, as "menu token id" (the id of the router module's row).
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
ENV = dict(os.environ, SOURCE_DATE_EPOCH="0", TZ="UTC", HOME=tempfile.gettempdir())
WRAPPER = os.environ.get("KEMFORGE_TEST_WRAPPER", "").split()


def run(program, args, cwd, stdin=b""):
    return subprocess.run(WRAPPER + [program] + args, input=stdin, cwd=cwd, env=ENV,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)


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


def rows(kemforge, kemcheck):
    table = []
    for platform, start in PLATFORMS:
        for menu in range(1, MENU + 1):
            with tempfile.TemporaryDirectory() as cwd:
                answers = start + "%d\n" % menu
                result = run(kemforge, ["t"], cwd, answers.encode())
                if b"unexpected end of input" in result.stdout:  # the comm mode has no default
                    answers += "1\n"
                    result = run(kemforge, ["t"], cwd, answers.encode())
                report = json.loads(run(kemcheck, ["--json", "T.KEM"], cwd).stdout)[0]
            menu_text = result.stdout.decode("latin-1").replace("\r\n", "\n")
            menu_part = menu_text[menu_text.index("Transceiver type for side A?"):]
            name = re.search(r"\n\s+%d - (.*?),?\n" % menu, menu_part).group(1)
            side = report["sides"][0]
            table.append({
                "platform": platform, "menu": menu, "name": name,
                "transceiver": side["transceiver"],
                "medium": side["medium"]["token"],
                "bit_rate": side["bit_rate"]["name"], "clock": side["clock"]["name"],
                "next": next_questions(menu_text),
            })
    return table


def token_of(table, menu):
    """The token kemcheck --json gives the menu number's transceiver on the router module."""
    return next(r["transceiver"]["token"] for r in table
                if r["menu"] == menu and r["platform"] == PLATFORMS[0][0])


def markdown(table):
    lines = []
    for platform, _ in PLATFORMS:
        lines += ["", "**%s**" % platform, "",
                  "| menu | token | name | id | medium | written with the defaults | then |",
                  "|---|---|---|---|---|---|---|"]
        for row in (r for r in table if r["platform"] == platform):
            t = row["transceiver"]
            lines.append("| %d | `%s` | %s | %s | `%s` | %s, %s | %s |" % (
                row["menu"], token_of(table, row["menu"]), row["name"],
                "%d" % t["value"] if t else "not in the file", row["medium"], row["bit_rate"],
                row["clock"], "; ".join(row["next"])))
    return "\n".join(lines[1:]) + "\n"


def man_rows(table):
    return ["%d %s %d" % (r["menu"], token_of(table, r["menu"]), r["transceiver"]["value"])
            for r in table if r["platform"] == PLATFORMS[0][0]]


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
