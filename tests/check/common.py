"""What kemcheck's check procedures share: how a program is run and its console output compared,
the valid file they change, and the problem lines and codes of a report."""

import atexit
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import ENV, WRAPPER  # noqa: E402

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
