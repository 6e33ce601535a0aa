"""The page of each problem code (docs/codes): one for every code the manual page lists, each
example run with the built kemcheck and giving exactly what the page shows."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kemtest import expect, read, write  # noqa: E402
from common import CRLF, TIMEOUT, problem_codes, run  # noqa: E402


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
