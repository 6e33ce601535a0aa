#!/usr/bin/env python3
"""Plays one dialogue case against the built kemforge and compares it with its goldens.

A case folder holds:
  args            the arguments, one per line (absent: none)
  stdin           the bytes fed to standard input (absent: standard input is empty)
  status          the expected exit status (absent: 0)
  stdout.golden   the expected standard output, byte for byte
  NAME.golden     for every file the run must leave in its directory: its expected bytes
  files/          files copied into the run directory first (inputs of JOIN)
  windows/        where the Windows build is to answer otherwise (a name Windows can never give
                  a file, refused before any question): its status and stdout.golden, which
                  replace those above under KEMFORGE_CONSOLE_CRLF=1

The run happens in a fresh temporary directory with SOURCE_DATE_EPOCH and TZ fixed. The
environment variable KEMFORGE_TEST_WRAPPER may name a command to run the program under
(valgrind, say, or wine for the Windows build); anything it prints on standard error fails the
case. With KEMFORGE_CONSOLE_CRLF=1 (the Windows build, whose console output is in text mode)
every line end of the expected standard output is CR LF; files are compared as they are. Every
file in the directory afterwards must have a golden or be an unchanged copy from files/;
nothing else may appear. With --update the goldens are rewritten from the run instead.
"""

import difflib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kemtest import WRAPPER, run  # noqa: E402

TIMEOUT_SECONDS = 10


def read_bytes(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def show_diff(label, expected, actual):
    exp = expected.decode("latin-1").splitlines(keepends=True)
    act = actual.decode("latin-1").splitlines(keepends=True)
    diff = difflib.unified_diff(exp, act, "expected " + label, "actual " + label)
    sys.stdout.write("".join(line.replace("\r", "\\r") for line in diff))
    sys.stdout.write("\n")


def directory_files(root):
    found = {}
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        found[name] = read_bytes(path) if os.path.isfile(path) else None
    return found


def main():
    args = [a for a in sys.argv[1:] if a != "--update"]
    update = "--update" in sys.argv[1:]
    if len(args) != 2:
        print("usage: run_dialogue.py [--update] KEMFORGE CASE_DIR")
        return 2
    program, case_dir = os.path.abspath(args[0]), os.path.abspath(args[1])

    arg_text = read_bytes(os.path.join(case_dir, "args"), b"").decode()
    prog_args = arg_text.split("\n")
    if prog_args and prog_args[-1] == "":
        prog_args.pop()
    stdin_bytes = read_bytes(os.path.join(case_dir, "stdin"), b"")
    expected_status = int(read_bytes(os.path.join(case_dir, "status"), b"0").decode().strip())
    windows_dir = os.path.join(case_dir, "windows")
    on_windows = os.environ.get("KEMFORGE_CONSOLE_CRLF") == "1" and os.path.isdir(windows_dir)
    if on_windows:
        expected_status = int(read_bytes(os.path.join(windows_dir, "status"), b"0").decode())

    failures = []
    with tempfile.TemporaryDirectory(prefix="kemforge-dialogue-") as run_dir:
        setup_dir = os.path.join(case_dir, "files")
        setup = {}
        if os.path.isdir(setup_dir):
            for name in sorted(os.listdir(setup_dir)):
                shutil.copy(os.path.join(setup_dir, name), os.path.join(run_dir, name))
                setup[name] = read_bytes(os.path.join(setup_dir, name))

        timeout = TIMEOUT_SECONDS * (10 if WRAPPER else 1)
        try:
            result = run(program, prog_args, run_dir, stdin_bytes, timeout=timeout)
        except subprocess.TimeoutExpired:
            print("FAIL: no end within %d seconds (a question asked forever?)" % timeout)
            return 1

        left = directory_files(run_dir)
        if update and os.environ.get("KEMFORGE_CONSOLE_CRLF") == "1":
            print("--update takes the goldens from the native build only")
            return 2
        if update:
            for name in os.listdir(case_dir):
                if name.endswith(".golden"):
                    os.remove(os.path.join(case_dir, name))
            with open(os.path.join(case_dir, "stdout.golden"), "wb") as f:
                f.write(result.stdout)
            for name, data in left.items():
                if data is not None and setup.get(name) != data:
                    with open(os.path.join(case_dir, name + ".golden"), "wb") as f:
                        f.write(data)
            status_path = os.path.join(case_dir, "status")
            if result.returncode != 0:
                with open(status_path, "w") as f:
                    f.write("%d\n" % result.returncode)
            elif os.path.exists(status_path):
                os.remove(status_path)
            print("updated %s (exit status %d)" % (case_dir, result.returncode))
            return 0

        if result.returncode != expected_status:
            failures.append("exit status %d, expected %d" % (result.returncode, expected_status))
        if result.stderr:
            failures.append("standard error is not empty: %r" % result.stderr[:500])
        expected_stdout = read_bytes(os.path.join(windows_dir if on_windows else case_dir,
                                                  "stdout.golden"), b"")
        if os.environ.get("KEMFORGE_CONSOLE_CRLF") == "1":
            expected_stdout = expected_stdout.replace(b"\n", b"\r\n")
        if result.stdout != expected_stdout:
            failures.append("standard output differs")
            show_diff("stdout", expected_stdout, result.stdout)

        goldens = {n[: -len(".golden")] for n in os.listdir(case_dir)
                   if n.endswith(".golden") and n != "stdout.golden" and not on_windows}
        for name in sorted(goldens):
            expected = read_bytes(os.path.join(case_dir, name + ".golden"))
            actual = left.get(name)
            if actual is None:
                failures.append("file %s was not written" % name)
            elif actual != expected:
                failures.append("file %s differs" % name)
                show_diff(name, expected, actual)
        for name, data in left.items():
            if name in goldens:
                continue
            if name not in setup:
                failures.append("unexpected file left behind: %s" % name)
            elif data != setup[name]:
                failures.append("input file %s was changed" % name)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
