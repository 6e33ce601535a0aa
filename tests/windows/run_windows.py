#!/usr/bin/env python3
"""What only the Windows build meets, one check per run, played through wine:

    run_windows.py KEMFORGE_EXE CHECK

KEMFORGE_TEST_WRAPPER names the command that runs the program (wine). Each check asserts the
exit status, the last line of the console output (CR LF line ends, as Windows writes them) and
that nothing was lost: an existing file keeps its bytes and no temporary file is left behind.
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import expect, files_in, play, read, write  # noqa: E402

TIMEOUT = 60
# UTF-8 on the POSIX side, so that wine passes names outside ASCII on as the characters they are.
ENV = dict(kemtest.ENV, LC_ALL="C.UTF-8")
ANSWERS = b"1\n\n\n1\n2\nBackbone to lab segment, building 4\n\n"
OLD = b"old description, must stay\r\n"


def run(program, args, cwd, stdin=b""):
    """A run that printed nothing on standard error, and only CR LF line ends."""
    result = kemtest.run(program, args, cwd, stdin, env=ENV, timeout=TIMEOUT)
    expect(result.stderr == b"", "standard error: %r" % result.stderr[:300])
    expect(b"\n" not in result.stdout.replace(b"\r\n", b""), "a line end without its CR")
    return result


def last_line(result):
    lines = result.stdout.decode("latin-1").split("\r\n")
    while lines and lines[-1] == "":
        lines.pop()
    return lines[-1] if lines else ""


def expect_refused(result, message, workdir, before):
    expect(result.returncode == 1, "exit status %d, expected 1" % result.returncode)
    expect(last_line(result) == message, "last line %r, expected %r" % (last_line(result), message))
    expect(files_in(workdir) == sorted(before), "files now %r" % files_in(workdir))
    for name, data in before.items():
        if data is not None:
            expect(read(os.path.join(workdir, name)) == data, "%s was changed" % name)


def make_description(program, workdir, name):
    result = run(program, [name], workdir, ANSWERS)
    expect(result.returncode == 0, "could not make %s: %r" % (name, last_line(result)))


def check_replace_existing(program, workdir):
    """LAB1.KEM replaces lab1.kem, as names ignore case."""
    write(os.path.join(workdir, "lab1.kem"), OLD)
    result = run(program, ["lab1"], workdir, ANSWERS)
    expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, last_line(result)))
    left = files_in(workdir)
    expect(len(left) == 1 and left[0].upper() == "LAB1.KEM", "files now %r" % left)
    data = read(os.path.join(workdir, left[0]))
    expect(data.startswith(b"File: LAB1.KEM generated") and data.endswith(b"building 4\r\n"),
           "contents %r" % data[-60:])
    expect(b"\r\r\n" not in data, "a doubled CR")


def check_read_only_output(program, workdir):
    path = os.path.join(workdir, "LAB1.KEM")
    write(path, OLD)
    os.chmod(path, 0o444)  # the read-only attribute, as the Windows side sees it
    try:
        result = run(program, ["lab1"], workdir, ANSWERS)
        expect_refused(result, "Error writing output file: LAB1.KEM", workdir, {"LAB1.KEM": OLD})
    finally:
        os.chmod(path, 0o644)


def check_directory_in_the_way(program, workdir):
    os.mkdir(os.path.join(workdir, "LAB1.KEM"))
    result = run(program, ["lab1"], workdir, ANSWERS)
    expect_refused(result, "Error writing output file: LAB1.KEM", workdir, {"LAB1.KEM": None})


def check_device_names(program, workdir):
    """CON, NUL, AUX, COM1 and LPT1 are devices, with any extension and in any case."""
    for arg, shown in (("con", "CON.KEM"), ("nul.txt", "NUL.TXT"), ("dir\\Aux", "AUX.KEM"),
                       ("com1.kem", "COM1.KEM"), ("LPT1", "LPT1.KEM")):
        result = run(program, [arg], workdir, ANSWERS)
        expect_refused(result, "Error writing output file: %s" % shown, workdir, {})
    make_description(program, workdir, "good")
    before = {"GOOD.KEM": read(os.path.join(workdir, "GOOD.KEM"))}
    for first, second, shown in (("con", "good", "con.KEM"), ("good", "NUL.kem", "NUL.kem"),
                                 ("aux.txt", "good", "aux.txt"), ("good", "com3", "com3.KEM")):
        result = run(program, [first, second, "out"], workdir, b"\n")
        expect_refused(result, "Error reading input file: %s" % shown, workdir, before)


def check_drive_letter_input(program, workdir):
    """A full Windows path with a drive letter and '\\' (wine shows / as drive Z:)."""
    make_description(program, workdir, "lab1")
    windows_dir = "Z:" + workdir.replace("/", "\\")
    result = run(program, [windows_dir + "\\lab1", windows_dir + "\\LAB1", "both"], workdir,
                 b"joined\n\n")
    expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, last_line(result)))
    data = read(os.path.join(workdir, "BOTH.KEM"))
    expect(data.endswith(b'\r\n"joined\r\n'), "contents %r" % data[-60:])


def check_crlf_answers(program, workdir):
    """An answers file saved by a Windows editor gives the same file and the same dialogue."""
    plain = run(program, ["lab1"], workdir, ANSWERS)
    plain_file = read(os.path.join(workdir, "LAB1.KEM"))
    os.remove(os.path.join(workdir, "LAB1.KEM"))
    crlf = run(program, ["lab1"], workdir, ANSWERS.replace(b"\n", b"\r\n"))
    expect(crlf.returncode == plain.returncode == 0, "exit status %d" % crlf.returncode)
    expect(crlf.stdout == plain.stdout, "the dialogue differs")
    expect(read(os.path.join(workdir, "LAB1.KEM")) == plain_file, "the file differs")


def check_ctrl_z_at_comments(program, workdir):
    """Ctrl-Z typed at the comment prompt ends the input: the file has the lines before it."""
    result = run(program, ["lab1"], workdir, b"1\n\n\n1\n2\nfirst line\n\x1asecond line\n\n")
    expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, last_line(result)))
    data = read(os.path.join(workdir, "LAB1.KEM"))
    expect(data.endswith(b'*\r\n"first line\r\n'), "contents %r" % data[-60:])
    expect(files_in(workdir) == ["LAB1.KEM"], "files now %r" % files_in(workdir))


def check_unicode_names(program, workdir):
    """Names outside every code page reach the file system as the characters they are, and give
    the same file, "File:" line included, as the POSIX build gives."""
    for arg, name in (("лаб", "лаб.KEM"),      # Cyrillic
                      ("łódź", "łóDź.KEM"),    # Polish
                      ("東京", "東京.KEM"),                  # CJK
                      ("lab-лаб", "LAB-ла.KEM")):   # cut at 8 bytes
        result = run(program, [arg], workdir, ANSWERS)
        expect(result.returncode == 0, "%s: exit status %d: %r" % (arg, result.returncode,
                                                                  last_line(result)))
        data = read(os.path.join(workdir, name))
        expect(data.startswith(("File: %s generated" % name).encode()), "%s: %r" % (arg, data[:60]))
    # JOIN reads the file of that name, never one whose name is a look-alike in the code page.
    write(os.path.join(workdir, "lab1.kem"), b"not a description\r\n")
    os.rename(os.path.join(workdir, "łóDź.KEM"),
              os.path.join(workdir, "łab1.kem"))
    result = run(program, ["łab1", "東京", "both"], workdir, b"joined\n\n")
    expect(result.returncode == 0, "join: exit status %d: %r" % (result.returncode,
                                                                last_line(result)))
    # A name whose eight bytes cut a character in two is refused before any question.
    result = run(program, ["abc東京"], workdir, ANSWERS)
    expect(result.returncode == 1 and "cuts a character in two" in last_line(result) and
           b"?" not in result.stdout.split(b"\r\n\r\n", 1)[-1], "split: %r" % result.stdout)


def check_kemcheck_on_windows(program, workdir):
    """kemcheck expands patterns itself, as cmd does not, takes /? as help, and writes names
    to JSON as the characters they are."""
    kemcheck = os.path.join(os.path.dirname(program), "kemcheck.exe")
    for name in ("lab1", "лаб", "müller"):
        make_description(program, workdir, name)
    write(os.path.join(workdir, "notes.kemx"), b"not a description\r\n")
    result = run(kemcheck, ["--json", "*.kem"], workdir)
    expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, result.stdout[:300]))
    names = [entry["file"] for entry in json.loads(result.stdout.decode("utf-8"))]
    expect(names == ["LAB1.KEM", "MüLLER.KEM", "лаб.KEM"], "names %r" % names)
    result = run(kemcheck, ["-q", "nothing*"], workdir)
    expect(result.returncode == 1 and result.stdout.startswith(
        b"nothing*.KEM: error: cannot open: No such file or directory"), "%r" % result.stdout)
    result = run(kemcheck, ["/?"], workdir)
    expect(result.returncode == 0 and result.stdout.startswith(b"Usage: kemcheck"),
           "/?: %r" % result.stdout[:80])


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CHECKS:
        print("usage: run_windows.py KEMFORGE_EXE CHECK; checks: " + " ".join(CHECKS))
        return 2
    program = os.path.abspath(sys.argv[1])
    check = CHECKS[sys.argv[2]]
    return play(lambda workdir: check(program, workdir), "kemforge-windows-")


if __name__ == "__main__":
    sys.exit(main())
