#!/usr/bin/env python3
"""What only the Windows build meets, one check per run, played through wine:

    run_windows.py KEMFORGE_EXE CHECK

KEMFORGE_TEST_WRAPPER names the command that runs the program (wine). Each check asserts the
exit status, the last line of the console output (CR LF line ends, as Windows writes them) and
that nothing was lost: an existing file keeps its bytes and no temporary file is left behind.
"""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import expect, files_in, play, read, write  # noqa: E402

TIMEOUT = 60
# UTF-8 on the POSIX side, so that wine passes names outside ASCII on as the characters they are.
ENV = dict(kemtest.ENV, LC_ALL="C.UTF-8")
ANSWERS = b"1\n\n\n1\n2\nBackbone to lab segment, building 4\n\n"
OLD = b"old description, must stay\r\n"
PROBE = os.environ.get("KEMFORGE_WIN_PROBE", "")
COMMENT_PROMPT = b"Enter comment lines. A blank line terminates.\r\n"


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
    expect(result.returncode == 1, "exit status %d, expected 1: %r" % (result.returncode, last_line(result)))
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
    """CON, NUL, AUX, COM1 and LPT1 are devices, with any extension and in any case: refused as
    output names before any question, and as inputs when they are read."""
    for arg, shown in (("con", "CON.KEM"), ("nul.txt", "NUL.TXT"), ("dir\\Aux", "AUX.KEM"),
                       ("com1.kem", "COM1.KEM"), ("LPT1", "LPT1.KEM")):
        result = run(program, [arg], workdir, ANSWERS)
        expect_refused(result, "Error: the output name made of %s gives %s, which Windows takes "
                       "for a device, never a file: use another name" % (arg, shown), workdir, {})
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
    """kemcheck expands patterns itself, as cmd does not, takes /?, -? and -h as help, and writes
    names to JSON as the characters they are."""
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
    # Names in the system's own namespaces: their '?' is not a pattern's.
    folder = "Z:" + workdir.replace("/", "\\")
    for arg in ("\\\\?\\%s\\LAB1.KEM", "\\\\.\\%s\\lab1.kem", "//?/%s/LAB1.KEM",
                "\\\\?\\%s\\l?b1.kem"):
        result = run(kemcheck, ["-q", arg % folder], workdir)
        expect(result.returncode == 0, "%s: exit status %d: %r" % (arg, result.returncode,
                                                                  result.stdout[:200]))
    for arg in ("/?", "-?", "-h"):
        result = run(kemcheck, [arg], workdir)
        expect(result.returncode == 0 and result.stdout.startswith(b"Usage: kemcheck"),
               "%s: %r" % (arg, result.stdout[:80]))


def check_kemcheck_long_paths(program, workdir):
    """kemcheck reads a file by any path the system takes: past kemforge's 79 characters and
    past the 260 of old Windows programs, relative, with a drive, and with \\?\ in front."""
    kemcheck = os.path.join(os.path.dirname(program), "kemcheck.exe")
    folder = os.path.join(workdir, "OneDrive - Example Company Ltd", "Documents", "Routers",
                          "Building 4 second floor east wing")
    deeper = os.path.join(folder, *(["a folder of forty characters, or nearly"] * 6))
    os.makedirs(deeper)
    make_description(program, folder, "lab1")  # no program starts in a folder that deep
    shutil.copy(os.path.join(folder, "LAB1.KEM"), os.path.join(deeper, "LAB1.KEM"))
    relative = os.path.relpath(folder, workdir).replace("/", "\\") + "\\lab1"
    cases = (relative, relative + ".kem", windows_path(folder) + "\\LAB1.KEM",
             windows_path(deeper) + "\\lab1", "\\\\?\\" + windows_path(folder) + "\\LAB1.KEM",
             "\\\\?\\" + windows_path(deeper) + "\\LAB1.KEM", windows_path(deeper) + "\\*.kem")
    for arg in cases:
        expect(len(arg) > 79, "%r is short" % arg)
        for options in (["-q"], ["--answers"]):
            result = run(kemcheck, options + [arg], workdir)
            expect(result.returncode == 0, "%s %s: exit status %d: %r" % (
                options[0], arg, result.returncode, result.stdout[:300]))
        expect(len(windows_path(deeper)) > 260 or arg != cases[-1], "the deep folder is short")


def probe(*args):
    """What win_probe.exe says, under the same wine as the programs."""
    expect(PROBE != "", "KEMFORGE_WIN_PROBE names no win_probe.exe")
    result = kemtest.run(PROBE, list(args), None, env=ENV, timeout=TIMEOUT)
    return result.stdout.decode("utf-8").strip()


def check_name_end_dropped(program, workdir):
    """Windows drops a dot or a space that ends a name: such an output name is refused before
    any question, and nothing is written."""
    for arg in ("name.", "lab1.k ", "東京.."):
        result = run(program, [arg], workdir, ANSWERS)
        message = ("Error: the output name made of %s ends in a dot or a space, which Windows "
                   "drops: use another name" % arg)
        expect_refused(result, message.encode().decode("latin-1"), workdir, {})
        expect(b"?" not in result.stdout.split(b"\r\n\r\n", 1)[-1], "%s: a question was asked" % arg)
    for first, second, out in (("lab1", "lab1", "both."), ("lab1", "lab1", "both.k ")):
        make_description(program, workdir, "lab1")
        before = {"LAB1.KEM": read(os.path.join(workdir, "LAB1.KEM"))}
        result = run(program, [first, second, out], workdir, b"\n")
        expect(result.returncode == 1 and "ends in a dot or a space" in last_line(result),
               "join to %r: %r" % (out, last_line(result)))
        expect(files_in(workdir) == ["LAB1.KEM"], "files now %r" % files_in(workdir))
        os.remove(os.path.join(workdir, "LAB1.KEM"))


def check_names_refused_up_front(program, workdir):
    """Every output name Windows can never give a file is refused before the first question, in
    CREATE and JOIN alike, with the reason; nothing is read or written. A space that ends the
    part before the dot is kept, as on Linux: "lab1 " writes "LAB1 .KEM"."""
    device = "gives %s, which Windows takes for a device, never a file: use another name"
    character = "holds %s, which Windows allows in no name: use another name"
    end = "ends in a dot or a space, which Windows drops: use another name"
    cases = (("CON", device % "CON.KEM"), ("nul", device % "NUL.KEM"),
             ("aux.txt", device % "AUX.TXT"), ("Com9.kem", device % "COM9.KEM"),
             ("lpt1.", device % "LPT1."), ("con .kem", device % "CON .KEM"),
             ("a<b", character % "'<'"), ("a>b", character % "'>'"),
             ("a:b:c", character % "':'"), ('a"b', character % "'\"'"),
             ("a|b", character % "'|'"), ("a?b", character % "'?'"), ("a*b", character % "'*'"),
             ("a\tb", character % "a control character"),
             ("lab1.", end), ("lab1.k ", end), ("東京.", end),
             ("abc東京", "cuts a character in two: use a shorter name"),
             ("aлабораторія", "cuts a character in two: use a shorter name"))
    make_description(program, workdir, "lab1")
    before = {"LAB1.KEM": read(os.path.join(workdir, "LAB1.KEM"))}
    for arg, why in cases:
        message = "Error: the output name made of %s %s" % (arg, why)
        for args in ([arg], ["lab1", "lab1", arg]):
            result = run(program, args, workdir, ANSWERS)
            expect_refused(result, message.encode().decode("latin-1"), workdir, before)
            said = result.stdout.split(b"\r\n\r\n", 1)[-1]
            expect(said == message.encode() + b"\r\n", "%r: more was said: %r" % (args, said))
    result = run(program, ["lab1 "], workdir, ANSWERS)
    expect(result.returncode == 0, "lab1 : exit status %d: %r" % (result.returncode,
                                                                 last_line(result)))
    expect(read(os.path.join(workdir, "LAB1 .KEM")).startswith(b"File: LAB1 .KEM generated"),
           "lab1 : files now %r" % files_in(workdir))


def check_hidden_attribute(program, workdir):
    """A replaced file keeps its hidden attribute, a new one is not hidden: on names without a
    leading dot, which wine would call hidden whatever their attributes."""
    path = os.path.join(workdir, "LAB1.KEM")
    hidden = 0x2
    for why, old_attributes, expect_hidden in (("a new file", None, False),
                                               ("a hidden file replaced", "0x22", True),
                                               ("a plain file replaced", "0x20", False)):
        if os.path.exists(path):
            os.remove(path)
        if old_attributes is not None:
            write(path, OLD)
            os.setxattr(path, "user.DOSATTRIB", old_attributes.encode())  # as wine keeps them
            expect(int(probe("attributes", path), 16) == int(old_attributes, 16),
                   "wine does not see the attributes set")
        make_description(program, workdir, "lab1")
        attributes = int(probe("attributes", path), 16)
        expect(bool(attributes & hidden) == expect_hidden, "%s: attributes %x" % (why, attributes))
        expect(files_in(workdir) == ["LAB1.KEM"], "%s: files now %r" % (why, files_in(workdir)))


def check_held_target(program, workdir):
    """Another program holds the old file (as an editor or a virus scanner does) for a moment
    after kemforge has its answers: the file is still replaced, and nothing else is left."""
    path = os.path.join(workdir, "LAB1.KEM")
    write(path, OLD)
    holder = subprocess.Popen(kemtest.WRAPPER + [PROBE, "hold", path], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, env=ENV)
    try:
        expect(holder.stdout.readline().strip() == b"held", "the file could not be held")
        writer = subprocess.Popen(kemtest.WRAPPER + [program, "lab1"], cwd=workdir,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENV)
        writer.stdin.write(ANSWERS[:-1])  # all but the empty line that ends the comments
        writer.stdin.flush()
        said = b""
        while COMMENT_PROMPT not in said:
            piece = writer.stdout.read1(4096)
            expect(piece != b"", "kemforge ended before its comments: %r" % said[-200:])
            said += piece
        holder.stdin.write(b"go\n")  # the holder lets go 300 ms from now
        holder.stdin.flush()
        writer.stdin.write(b"\n")
        writer.stdin.close()
        said += writer.stdout.read()
        status = writer.wait(timeout=TIMEOUT)
    finally:
        holder.communicate(timeout=TIMEOUT)
    expect(status == 0, "exit status %d: %r" % (status, said[-120:]))
    expect(read(path).startswith(b"File: LAB1.KEM generated"), "the old file stayed")
    expect(files_in(workdir) == ["LAB1.KEM"], "files now %r" % files_in(workdir))


def check_link_as_output(program, workdir):
    """A symbolic link as the output name is replaced itself; what it points to keeps its
    bytes."""
    target = os.path.join(workdir, "target.kem")
    write(target, OLD)
    if probe("link", os.path.join(workdir, "LAB1.KEM"), target) != "link":
        raise kemtest.Skip("this system makes no symbolic link a program can see as one")
    make_description(program, workdir, "lab1")
    expect(read(target) == OLD, "the link's target was changed")
    expect(not os.path.islink(os.path.join(workdir, "LAB1.KEM")), "the link is still there")
    expect(sorted(files_in(workdir)) == ["LAB1.KEM", "target.kem"], "files now %r" %
           files_in(workdir))


class Pane:
    """A terminal of its own (a tmux pane) running a Windows program under wine, typed into as a
    user types; the pane stays to be read after the program ended."""

    made = 0

    def __init__(self, workdir, command):
        # A server of its own each time: one being killed may not yet have let go of its socket.
        Pane.made += 1
        self.tmux = ["tmux", "-L", "kemforge-%d-%d" % (os.getpid(), Pane.made)]
        subprocess.run(self.tmux + ["new-session", "-d", "-x", "250", "-y", "50", "-c", workdir,
                                    " ".join(kemtest.WRAPPER + command), ";", "set-option",
                                    "remain-on-exit", "on"], env=ENV, check=True)

    def screen(self):
        return subprocess.run(self.tmux + ["capture-pane", "-p", "-J", "-S", "-200"], env=ENV,
                              stdout=subprocess.PIPE, check=True).stdout.decode("utf-8", "replace")

    def wait_for(self, text):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise kemtest.Failure("waited in vain for %r; the screen:\n%s" % (text, self.screen()))

    def type(self, text):
        subprocess.run(self.tmux + ["send-keys", "-l", text], env=ENV, check=True)
        subprocess.run(self.tmux + ["send-keys", "Enter"], env=ENV, check=True)

    def ctrl_c(self):
        subprocess.run(self.tmux + ["send-keys", "C-c"], env=ENV, check=True)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], env=ENV)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def code_pages_kept(pane, page="850"):
    """The probe's report once the program ended: its code page before and after, whatever the
    program's status."""
    screen = pane.wait_for(" end")  # the whole report line, not the part painted so far
    before = screen[screen.find("before "):].split("\n")[0].split()
    after = screen[screen.find("after "):].split("\n")[0].split()
    return before[1:3] == [page, page] and after[1:3] == [page, page], screen


def exit_status(screen):
    """The program's exit status as the probe reports it, in hexadecimal."""
    return screen[screen.find("after "):].split("\n")[0].split()[-2]


# The questionnaire as a console user answers it: each prompt, and what is typed there.
TYPED_ANSWERS = (("hardware platform?", "1"), ("type of firmware", ""), ("firmware version", ""),
                 ("one or two sides?", "1"), ("Transceiver type for side A?", "2"),
                 ("Enter comment lines.", None))
# How a run ends that Ctrl-C ended: STATUS_CONTROL_C_EXIT on Windows, 0 from wine's default
# handler. Which one it is, the system decides; what the program said and wrote tells the rest.
CONTROL_C_EXIT = ("c000013a", "0")


def check_console_typing(program, workdir):
    """In a console whose code page is 437, a comment typed in Cyrillic, CJK and accented
    letters is saved as their UTF-8 bytes, as on Linux; Ctrl-C at every prompt, the comment
    prompt included, with a line half typed or not, ends the run as Ctrl-C ends a program:
    the old file keeps its bytes and no temporary file is left. Ctrl-Z typed ends the input."""
    if shutil.which("tmux") is None or not kemtest.WRAPPER:
        raise kemtest.Skip("needs tmux and wine")
    comment = "Комментарий 東京 ünïcödé"
    pane = Pane(workdir, [PROBE, "run", "@437", program, "lab1"])
    try:
        for prompt, answer in TYPED_ANSWERS:
            pane.wait_for(prompt)
            pane.type(answer if answer is not None else comment)
        pane.type("")
        kept, screen = code_pages_kept(pane, "437")
    finally:
        pane.close()
    expect(exit_status(screen) == "0", "exit status %s:\n%s" % (exit_status(screen), screen))
    expect(kept, "code page 437 not given back:\n" + screen)
    data = read(os.path.join(workdir, "LAB1.KEM"))
    expect(data.endswith(b'*\r\n"' + comment.encode() + b"\r\n"), "contents %r" % data[-80:])

    # Ctrl-Z typed at the comment prompt ends the input there, as in a file.
    os.remove(os.path.join(workdir, "LAB1.KEM"))
    pane = Pane(workdir, [PROBE, "run", "@437", program, "lab1"])
    try:
        for prompt, answer in TYPED_ANSWERS:
            pane.wait_for(prompt)
            pane.type(answer if answer is not None else "first line")
        subprocess.run(pane.tmux + ["send-keys", "C-z"], env=ENV, check=True)
        pane.type("")
        kept, screen = code_pages_kept(pane, "437")
    finally:
        pane.close()
    expect(exit_status(screen) == "0", "Ctrl-Z: exit status %s:\n%s" % (exit_status(screen), screen))
    data = read(os.path.join(workdir, "LAB1.KEM"))
    expect(data.endswith(b'*\r\n"first line\r\n'), "Ctrl-Z: contents %r" % data[-60:])

    # Ctrl-C at each prompt in turn; at the comment prompt also after a line and within one.
    stops = [(i, "") for i in range(len(TYPED_ANSWERS))] + [(len(TYPED_ANSWERS), "first line"),
                                                            (len(TYPED_ANSWERS) - 1, "half a li")]
    for stop, half_typed in stops:
        write(os.path.join(workdir, "LAB1.KEM"), OLD)
        pane = Pane(workdir, [PROBE, "run", "@437", program, "lab1"])
        try:
            for prompt, answer in TYPED_ANSWERS[:stop]:
                pane.wait_for(prompt)
                pane.type(answer if answer is not None else "first line")
            pane.wait_for(TYPED_ANSWERS[min(stop, len(TYPED_ANSWERS) - 1)][0])
            if half_typed:
                subprocess.run(pane.tmux + ["send-keys", "-l", half_typed], env=ENV, check=True)
            pane.ctrl_c()
            kept, screen = code_pages_kept(pane, "437")
        finally:
            pane.close()
        where = "Ctrl-C after %d answers%s" % (stop, " and %r" % half_typed if half_typed else "")
        expect(exit_status(screen) in CONTROL_C_EXIT, "%s: exit status %s:\n%s" % (
            where, exit_status(screen), screen))
        # Nothing more was asked or said: the run ended where Ctrl-C came.
        said = screen[:screen.find("after ")]
        later = [prompt for prompt, _ in TYPED_ANSWERS[stop + 1:]]
        expect("Error" not in said and not any(prompt in said for prompt in later),
               "%s: the run went on:\n%s" % (where, screen))
        expect(kept, "%s: code pages not given back:\n%s" % (where, screen))
        expect(files_in(workdir) == ["LAB1.KEM"], "%s: files now %r" % (where, files_in(workdir)))
        expect(read(os.path.join(workdir, "LAB1.KEM")) == OLD, "%s: LAB1.KEM was changed" % where)


def check_console_breaks(program, workdir):
    """In a console: names outside ASCII show as typed; Ctrl-C at a question and while the
    file is written leaves no temporary file, and the console's code pages are as before.
    (wine's cmd ends at Ctrl-C, where Windows' cmd stays: the probe stands in for it.)"""
    if shutil.which("tmux") is None or not kemtest.WRAPPER:
        raise kemtest.Skip("needs tmux and wine")
    pane = Pane(workdir, ["cmd"])
    try:
        prompt = windows_path(workdir) + ">"
        pane.wait_for(prompt)
        pane.type("%s 東京." % windows_path(program))
        screen = pane.wait_for("use another name")
        expect("made of 東京. ends in a dot" in screen, "the name is not shown as typed:\n" + screen)
        # kemcheck's reports, on standard output and on standard error, show names as typed too.
        make_description(program, workdir, "東京")
        kemcheck = windows_path(os.path.join(os.path.dirname(program), "kemcheck.exe"))
        pane.type("%s 東京.KEM" % kemcheck)
        screen = pane.wait_for("comment lines:")
        expect("東京.KEM: router description" in screen, "kemcheck's report:\n" + screen)
        pane.type("%s --answers nothere東京.KEM" % kemcheck)
        screen = pane.wait_for("No such file")
        expect("nothere東京.KEM: error: cannot open" in screen, "kemcheck's refusal:\n" + screen)
        os.remove(os.path.join(workdir, "東京.KEM"))
    finally:
        pane.close()

    pane = Pane(workdir, [PROBE, "run", program, "lab1"])
    try:
        pane.wait_for("hardware platform?")
        pane.ctrl_c()
        kept, screen = code_pages_kept(pane)
        expect(kept, "Ctrl-C at a question: code pages not given back:\n" + screen)
    finally:
        pane.close()
    expect(files_in(workdir) == [], "Ctrl-C at a question left %r" % files_in(workdir))

    # About 20 MB of comments, written after the last is read: Ctrl-C is typed once the
    # temporary file is there. A run whose file was whole before the break came is repeated.
    line = b"a comment line of seventy characters, over and over and over again...\n"
    write(os.path.join(workdir, "big.answers"),
          ANSWERS[:-1] + line * (20 * 1024 * 1024 // len(line)) + b"\n")
    for attempt in range(3):
        pane = Pane(workdir, [PROBE, "run", "<big.answers", program, "big"])
        try:
            end = time.monotonic() + TIMEOUT
            while not any(name.startswith(".BIG.KEM.") for name in os.listdir(workdir)):
                expect(time.monotonic() < end and "BIG.KEM" not in os.listdir(workdir),
                       "no temporary file was seen")
                time.sleep(0.001)
            pane.ctrl_c()
            kept, screen = code_pages_kept(pane)
        finally:
            pane.close()
        left = files_in(workdir)
        if "BIG.KEM" not in left:
            break
        os.remove(os.path.join(workdir, "BIG.KEM"))
    else:
        raise kemtest.Skip("the file was whole before each Ctrl-C took effect")
    expect(left == ["big.answers"], "Ctrl-C while writing left %r" % left)
    expect(kept, "Ctrl-C while writing: code pages not given back:\n" + screen)


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    kemtest.list_checks(CHECKS)
    if len(sys.argv) != 3 or sys.argv[2] not in CHECKS:
        print("usage: run_windows.py KEMFORGE_EXE CHECK; checks: " + " ".join(CHECKS))
        return 2
    program = os.path.abspath(sys.argv[1])
    check = CHECKS[sys.argv[2]]
    return play(lambda workdir: check(program, workdir), "kemforge-windows-")


if __name__ == "__main__":
    sys.exit(main())
