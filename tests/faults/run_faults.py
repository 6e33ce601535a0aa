#!/usr/bin/env python3
"""Fault-injection checks of the built kemforge, one check per run:

    run_faults.py KEMFORGE CHECK [ALLOC_SHIM]

Each check provokes a fault a user can meet and asserts the message, the exit status 1 and
that nothing was lost: an existing output file keeps its exact bytes and no temporary file is
left behind. Exit status 77 means the check cannot run on this machine (the reason is
printed); CTest reports it as skipped.
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import ENV, Failure, Skip, expect, files_in, play  # noqa: E402

TIMEOUT = 120
ANSWERS = b"1\n\n\n1\n2\ncomment one\ncomment two\ncomment three\n\n"
OLD = b"old description, must stay\r\n"
BANNER_LINES = 3


def run(program, args, cwd, stdin=b"", env=None, preexec=None, wrapper=()):
    """A run under the check's own wrapper only (setpriv, say), never under
    KEMFORGE_TEST_WRAPPER's command."""
    return kemtest.run(program, args, cwd, stdin, env=env or ENV, timeout=TIMEOUT,
                       wrapper=wrapper, preexec=preexec)


def last_line(result):
    lines = result.stdout.decode("latin-1").splitlines()
    return lines[-1] if lines else ""


def make_description(program, workdir, name, answers=ANSWERS):
    result = run(program, [name], workdir, answers)
    expect(result.returncode == 0, "could not make an input file: %r" % result.stdout[-200:])


def as_nobody():
    """A wrapper that drops root, whose rights would hide permission faults."""
    if os.geteuid() != 0:
        return ()
    if shutil.which("setpriv") is None:
        raise Skip("running as root and setpriv is missing: permission bits would not bite")
    return ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--")


def expect_write_refused(result, workdir, before):
    expect(result.returncode == 1, "exit status %d, expected 1" % result.returncode)
    expect(last_line(result) == "Error writing output file: LAB1.KEM",
           "last line was %r" % last_line(result))
    expect(files_in(workdir) == sorted(before), "files now %r, before %r"
           % (files_in(workdir), sorted(before)))
    for name, data in before.items():
        if data is not None:
            with open(os.path.join(workdir, name), "rb") as f:
                expect(f.read() == data, "%s was changed" % name)


# ---- the output cannot be written ----

def size_limit(size, sigxfsz):
    """What a child does before it starts: a file-size limit, and SIGXFSZ as given."""
    import resource

    def limit():
        signal.signal(signal.SIGXFSZ, sigxfsz)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def check_write_error(program, workdir, shim):
    """A write that fails (file size limit 0, SIGXFSZ ignored) must not replace the file."""
    with open(os.path.join(workdir, "LAB1.KEM"), "wb") as f:
        f.write(OLD)
    result = run(program, ["lab1"], workdir, ANSWERS, preexec=size_limit(0, signal.SIG_IGN))
    expect_write_refused(result, workdir, {"LAB1.KEM": OLD})


def check_full_device(program, workdir, shim):
    """An output on a file system with no room left."""
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        raise Skip("needs root and unshare for a private tmpfs")
    script = (
        'set -e; mount -t tmpfs -o size=64k tmpfs "$1"; cd "$1"; '
        'printf "old description, must stay\\r\\n" > LAB1.KEM; '
        'dd if=/dev/zero of=filler bs=4k 2>/dev/null || true; '
        'printf "%s" "$3" | "$2" lab1 > "$4/out.txt" || echo "status $?" >> "$4/out.txt"; '
        'rm filler; cat "$4/out.txt"; ls -A; od -c LAB1.KEM | head -3')
    probe = subprocess.run(["unshare", "-m", "true"], stderr=subprocess.PIPE)
    if probe.returncode != 0:
        raise Skip("unshare -m is not permitted here: %s" % probe.stderr.decode().strip())
    mount_dir = os.path.join(workdir, "small")
    os.mkdir(mount_dir)
    result = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", mount_dir, program,
                             ANSWERS.decode(), workdir], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=ENV, timeout=TIMEOUT)
    text = result.stdout.decode("latin-1")
    expect(result.returncode == 0, "the script failed: %s %s" % (text, result.stderr))
    expect("Error writing output file: LAB1.KEM\nstatus 1\n" in text, "no error: %s" % text)
    expect("status 1\nLAB1.KEM\n0000000" in text, "stray files: %s" % text)
    expect("o   l   d" in text, "the old file was damaged: %s" % text)


def check_directory_as_output(program, workdir, shim):
    os.mkdir(os.path.join(workdir, "LAB1.KEM"))
    result = run(program, ["lab1"], workdir, ANSWERS)
    expect_write_refused(result, workdir, {"LAB1.KEM": None})


def check_read_only_output(program, workdir, shim):
    """An existing file the user may not write is refused, not replaced."""
    wrapper = as_nobody()
    os.chmod(workdir, 0o777)
    path = os.path.join(workdir, "LAB1.KEM")
    with open(path, "wb") as f:
        f.write(OLD)
    os.chmod(path, 0o444)
    result = run(program, ["lab1"], workdir, ANSWERS, wrapper=wrapper)
    expect_write_refused(result, workdir, {"LAB1.KEM": OLD})


def check_immutable_output(program, workdir, shim):
    """Even root cannot replace a file marked immutable."""
    if os.geteuid() != 0 or shutil.which("chattr") is None:
        raise Skip("needs root and chattr")
    path = os.path.join(workdir, "LAB1.KEM")
    with open(path, "wb") as f:
        f.write(OLD)
    if subprocess.run(["chattr", "+i", path], stderr=subprocess.DEVNULL).returncode != 0:
        raise Skip("this file system has no immutable flag")
    try:
        result = run(program, ["lab1"], workdir, ANSWERS)
        expect_write_refused(result, workdir, {"LAB1.KEM": OLD})
    finally:
        subprocess.run(["chattr", "-i", path])


def check_unwritable_directory(program, workdir, shim):
    wrapper = as_nobody()
    path = os.path.join(workdir, "LAB1.KEM")
    with open(path, "wb") as f:
        f.write(OLD)
    os.chmod(path, 0o666)
    os.chmod(workdir, 0o555)
    try:
        result = run(program, ["lab1"], workdir, ANSWERS, wrapper=wrapper)
        expect_write_refused(result, workdir, {"LAB1.KEM": OLD})
    finally:
        os.chmod(workdir, 0o755)


def check_interrupted_write_leaves_no_file(program, workdir, shim):
    """SIGTERM while the answers are still coming: nothing may appear."""
    proc = subprocess.Popen([program, "lab1"], cwd=workdir, env=ENV, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdin.write(b"1\n\n\n1\n2\nfirst comment\n")
    proc.stdin.flush()
    proc.terminate()
    proc.communicate(timeout=TIMEOUT)
    expect(files_in(workdir) == [], "files left: %r" % files_in(workdir))


def check_file_size_limit(program, workdir, shim):
    """Under a file-size limit (SIGXFSZ at its default) the run reports a write error, removes
    its temporary file and keeps the old file."""
    with open(os.path.join(workdir, "LAB1.KEM"), "wb") as f:
        f.write(OLD)
    limit = size_limit(100, signal.SIG_DFL)
    result = run(program, ["lab1"], workdir, ANSWERS, preexec=limit)
    expect_write_refused(result, workdir, {"LAB1.KEM": OLD})

    # JOIN replacing its own input.
    os.remove(os.path.join(workdir, "LAB1.KEM"))
    make_description(program, workdir, "lab1")
    with open(os.path.join(workdir, "LAB1.KEM"), "rb") as f:
        old = f.read()
    result = run(program, ["lab1", "lab1", "lab1"], workdir, b"joined\n\n", preexec=limit)
    expect_write_refused(result, workdir, {"LAB1.KEM": old})


def check_name_breaking_the_header_line(program, workdir, shim):
    """A line feed or a Ctrl-Z byte in the output name would put it into line 1: refused."""
    make_description(program, workdir, "side")
    with open(os.path.join(workdir, "SIDE.KEM"), "rb") as f:
        side = f.read()
    for typed, shown in ((b"lab\n1", b"LAB\n1.KEM"), (b"a\x1ab.kem", b"A\x1aB.KEM"),
                         (b"dir/x\ny.z", b"X\nY.Z")):
        for args, answers in (([typed], ANSWERS), ([b"side", b"side", typed], b"joined\n\n")):
            result = run(program, args, workdir, answers)
            expect(result.returncode == 1, "%r: exit status %d" % (args, result.returncode))
            expect(result.stdout.endswith(b"Error writing output file: " + shown + b"\n"),
                   "%r: ending %r" % (args, result.stdout[-80:]))
            expect(files_in(workdir) == ["SIDE.KEM"], "%r: files %r" % (args, files_in(workdir)))
    with open(os.path.join(workdir, "SIDE.KEM"), "rb") as f:
        expect(f.read() == side, "SIDE.KEM was changed")


# ---- links and signals in the output's place ----

def check_output_is_a_link(program, workdir, shim):
    """A symbolic link named like the output is replaced by a new file as a plain creation
    makes it; the link's target (another user's 0600 file, /dev/null, a directory, a read-only
    file, nothing) is never written, and lends the output neither its mode nor its owner."""
    other_uid = 65534 if os.geteuid() == 0 else os.geteuid()
    if os.geteuid() != 0:
        print("not checked: the owner of another user's file (needs root)")
    target_dir = os.path.join(workdir, "elsewhere")
    os.mkdir(target_dir)
    private = os.path.join(target_dir, "private.kem")
    with open(private, "wb") as f:
        f.write(OLD)
    os.chmod(private, 0o600)
    os.chown(private, other_uid, other_uid)
    read_only = os.path.join(target_dir, "read-only.kem")
    with open(read_only, "wb") as f:
        f.write(OLD)
    os.chmod(read_only, 0o444)
    targets = [private, "/dev/null", target_dir, read_only, os.path.join(target_dir, "none")]
    old_mask = os.umask(0o027)
    try:
        for target in targets:
            link = os.path.join(workdir, "LAB1.KEM")
            os.symlink(target, link)
            result = run(program, ["lab1"], workdir, ANSWERS)
            expect(result.returncode == 0, "link to %s: exit status %d, %r"
                   % (target, result.returncode, last_line(result)))
            st = os.lstat(link)
            expect(not os.path.islink(link) and os.path.isfile(link), "link to %s kept" % target)
            expect(st.st_mode & 0o7777 == 0o640, "link to %s: mode %o" % (target, st.st_mode))
            expect(st.st_uid == os.geteuid() and st.st_gid == os.getegid(),
                   "link to %s: owner %d:%d" % (target, st.st_uid, st.st_gid))
            with open(link, "rb") as f:
                expect(f.read().startswith(b"File: LAB1.KEM generated"), "not a description")
            expect(files_in(workdir) == ["LAB1.KEM", "elsewhere"], "files %r" % files_in(workdir))
            os.remove(link)
    finally:
        os.umask(old_mask)
    for path in (private, read_only):
        with open(path, "rb") as f:
            expect(f.read() == OLD, "%s was written" % path)
    expect(os.stat(private).st_mode & 0o7777 == 0o600 and os.stat(private).st_uid == other_uid,
           "the private file's mode or owner changed")
    expect(sorted(os.listdir(target_dir)) == ["private.kem", "read-only.kem"],
           "files made beside the targets: %r" % os.listdir(target_dir))


def signalled_during_write(program, workdir, shim, wrapper, signo):
    """Runs CREATE with a slowed fsync, sends signo once the temporary file is complete, and
    returns the run's exit status."""
    import glob
    import time
    env = dict(ENV, LD_PRELOAD=shim, KEMFORGE_SHIM_SLOW_FSYNC="1500")
    proc = subprocess.Popen(list(wrapper) + [program, "lab1"], cwd=workdir, env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    proc.stdin.write(ANSWERS)
    proc.stdin.close()
    deadline = time.monotonic() + 30
    while not glob.glob(os.path.join(workdir, ".LAB1.KEM.*")):
        expect(proc.poll() is None, "the run ended before its temporary file was seen")
        expect(time.monotonic() < deadline, "no temporary file appeared")
        time.sleep(0.005)
    time.sleep(0.3)  # into the slowed fsync: every byte is written, the rename is still to come
    proc.send_signal(signo)
    proc.stdout.read()
    proc.stderr.read()
    return proc.wait(timeout=TIMEOUT)


def check_ignored_signals_stay_ignored(program, workdir, shim):
    """Under nohup, or with INT ignored as in a script's background job, a HUP or INT sent while
    the file is written does not end the run: the file is written. A signal that was not
    ignored still ends it, and takes the temporary file with it."""
    if not shim:
        raise Skip("no fault shim in this build (sanitizers replace the allocator)")
    runs = [(("sh", "-c", "trap '' INT; exec \"$0\" \"$@\""), signal.SIGINT, 0)]
    if shutil.which("nohup"):
        runs.append((("nohup",), signal.SIGHUP, 0))
    runs.append(((), signal.SIGTERM, -signal.SIGTERM))
    for wrapper, signo, status in runs:
        what = "%s under %r" % (signal.Signals(signo).name, wrapper)
        status_seen = signalled_during_write(program, workdir, shim, wrapper, signo)
        expect(status_seen == status, "%s: exit status %d" % (what, status_seen))
        if status == 0:
            with open(os.path.join(workdir, "LAB1.KEM"), "rb") as f:
                expect(f.read().endswith(b'"comment three\r\n'), "%s: the file is incomplete" % what)
            expect(files_in(workdir) == ["LAB1.KEM"], "%s: files %r" % (what, files_in(workdir)))
            os.remove(os.path.join(workdir, "LAB1.KEM"))
        else:
            expect(files_in(workdir) == [], "%s: files left %r" % (what, files_in(workdir)))


# ---- the temporary file ----

def check_stale_temporary_files(program, workdir, shim):
    """Files left by killed runs neither block a later run nor are removed by it, also where
    the program always has the same process id (PID 1 in a namespace of its own)."""
    stale = {".LAB1.KEM.%06d" % n: b"partial\r\n" for n in range(20)}
    stale.update({".kemforge-1-%d.tmp" % n: b"s\n" for n in range(100)})
    for name, data in stale.items():
        with open(os.path.join(workdir, name), "wb") as f:
            f.write(data)
    wrapper = ()
    if os.geteuid() == 0 and shutil.which("unshare") and subprocess.run(
            ["unshare", "-pf", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        wrapper = ("unshare", "-pf", "--")
    else:
        print("not checked: the same process id every run (needs root and unshare -p)")
    for _ in range(3):
        result = run(program, ["lab1"], workdir, ANSWERS, wrapper=wrapper)
        expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, last_line(result)))
    expect(files_in(workdir) == sorted(list(stale) + ["LAB1.KEM"]),
           "files now %r" % [n for n in files_in(workdir) if n not in stale])
    for name, data in stale.items():
        with open(os.path.join(workdir, name), "rb") as f:
            expect(f.read() == data, "%s was changed" % name)


def traced_calls(program, args, workdir, stdin, close_fds=()):
    """Runs the program under strace; returns its system calls, one text each."""
    if shutil.which("strace") is None:
        raise Skip("strace is not installed")
    log = os.path.join(workdir, "..", os.path.basename(workdir) + ".strace")
    def close_them():
        for fd in close_fds:
            os.close(fd)
    result = subprocess.run(
        ["strace", "-qq", "-o", log, "-e",
         "trace=openat,open,fchmod,fchown,write,fsync,rename,renameat,renameat2,close"]
        + [program] + args, input=stdin, cwd=workdir, stdout=subprocess.PIPE,
        env=dict(ENV, ASAN_OPTIONS=ENV.get("ASAN_OPTIONS", "") + ":detect_leaks=0"),  # not traceable
        stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=close_them)
    with open(log) as f:
        calls = [line.strip() for line in f]
    os.remove(log)
    if result.returncode != 0 and any("PTRACE" in c or "ptrace" in c for c in calls):
        raise Skip("strace cannot trace here")
    expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, result.stderr[-300:]))
    return calls


def temp_descriptor(calls):
    """The descriptor of the temporary file, and the index of the call that made it."""
    import re
    for index, call in enumerate(calls):
        match = re.match(r'openat\(AT_FDCWD, "\.LAB1\.KEM\.[^"]{6}", ([^,]+), (\d+)\) = (\d+)', call)
        if match:
            return int(match.group(3)), index, match.group(1), match.group(2)
    raise Failure("no temporary file was created: %r" % calls)


def check_replace_sequence(program, workdir, shim):
    """A replaced file: the temporary file is made exclusively with 0600, gets the old file's
    mode before its first byte, reaches the disk before the rename, and the directory is
    synced after it."""
    path = os.path.join(workdir, "LAB1.KEM")
    with open(path, "wb") as f:
        f.write(OLD)
    os.chmod(path, 0o600)
    calls = traced_calls(program, ["lab1"], workdir, ANSWERS)
    fd, made, flags, mode = temp_descriptor(calls)
    expect("O_EXCL" in flags and mode == "0600", "temporary file opened as %s, %s" % (flags, mode))
    def first(prefix, start=made):
        for index in range(start, len(calls)):
            if calls[index].startswith(prefix):
                return index
        raise Failure("no %s after the temporary file: %r" % (prefix, calls[made:]))
    chmod, write = first("fchmod(%d, 0600)" % fd), first("write(%d," % fd)
    fsync, rename = first("fsync(%d)" % fd), first("rename")
    expect(chmod < write < fsync < rename, "order: chmod %d write %d fsync %d rename %d"
           % (chmod, write, fsync, rename))
    directory = first('openat(AT_FDCWD, ".", ', rename)
    dir_fd = int(calls[directory].rsplit("= ", 1)[1])
    first("fsync(%d)" % dir_fd, directory)
    expect(os.stat(path).st_mode & 0o7777 == 0o600, "the mode was not kept")


def check_closed_standard_descriptors(program, workdir, shim):
    """With standard output (or all three standard descriptors) closed, no file the program
    opens becomes descriptor 0, 1 or 2, and the file written is the usual one."""
    make_description(program, workdir, "usual")
    with open(os.path.join(workdir, "USUAL.KEM"), "rb") as f:
        usual = f.read().replace(b"USUAL.KEM", b"LAB1.KEM")
    for closed in ((1,), (0, 1, 2)):
        stdin = ANSWERS if 0 not in closed else b""
        if 0 in closed:
            args = ["usual", "usual", "lab1"]
        else:
            args = ["lab1"]
        calls = traced_calls(program, args, workdir, stdin, closed)
        fd, _, _, _ = temp_descriptor(calls)
        expect(fd > 2, "with %r closed the temporary file became descriptor %d" % (closed, fd))
        for call in calls:  # the program's own files: the loader's come before main
            if call.startswith("openat(AT_FDCWD, \"") and not call.startswith('openat(AT_FDCWD, "/'):
                opened = call.rsplit("= ", 1)[1].split()[0]
                expect(opened.startswith("-") or int(opened) > 2, "%s took a standard place" % call)
        with open(os.path.join(workdir, "LAB1.KEM"), "rb") as f:
            data = f.read()
        if 0 not in closed:
            expect(data == usual, "the file differs from the usual one: %r" % data[-120:])
        else:
            expect(data.endswith(b"\r\n") and b"Enter comment" not in data, "%r" % data[-120:])


# ---- kemcheck --fix racing another writer ----

# In place, to the same size, with the time of writing put back: only the bytes tell the change.
REWRITE_IN_PLACE = ("import os, sys\n"
                    "st = os.stat(sys.argv[1])\n"
                    "f = open(sys.argv[1], 'r+b'); f.seek(st.st_size - 14); f.write(b'COMMENT'); "
                    "f.close()\n"
                    "os.utime(sys.argv[1], ns=(st.st_atime_ns, st.st_mtime_ns))\n")


def check_fix_racing_another_writer(program, workdir, shim):
    """kemcheck --fix never loses what another program wrote into the file while it fixed it:
    JOIN writing the file, or a program rewriting it in place to the same size and time, at the
    worst moment (the fixed file complete, not yet under the name) leaves the other program's
    bytes and exit status 4; with no other writer the fix is made."""
    if not shim:
        raise Skip("no fault shim in this build")
    kemcheck = os.path.join(os.path.dirname(program), "kemcheck")
    make_description(program, workdir, "a")
    with open(os.path.join(workdir, "A.KEM"), "rb") as f:
        valid = f.read()
    damaged = valid.replace(b"0 4 4 1 3 1254 0\r\n", b"0 4 4 1 3 1254 0 7\r\n", 1)
    expect(damaged != valid, "no line to damage in %r" % valid)
    # What JOIN writes alone, for comparison.
    alone = os.path.join(workdir, "alone")
    os.mkdir(alone)
    shutil.copy(os.path.join(workdir, "A.KEM"), alone)
    expect(run(program, ["a", "a", "lab2"], alone).returncode == 0, "JOIN alone failed")
    with open(os.path.join(alone, "LAB2.KEM"), "rb") as f:
        joined = f.read()
    shutil.rmtree(alone)
    target = os.path.join(workdir, "LAB2.KEM")
    join = "%s a a lab2 </dev/null >/dev/null" % shlex.quote(program)
    rewrite = "%s -c %s LAB2.KEM" % (shlex.quote(sys.executable), shlex.quote(REWRITE_IN_PLACE))
    rewritten = damaged[:-14] + b"COMMENT" + damaged[-7:]
    # A slip's undoing rewrites whole lines, by a way of its own: a line repeated in the joined
    # file.
    lines = joined.split(b"\r\n")
    repeated = b"\r\n".join(lines[:8] + lines[7:])
    for why, before, command, status, after in (
            ("JOIN replaces the file", damaged, join, 4, joined),
            ("rewritten in place, same size and time", damaged, rewrite, 4, rewritten),
            ("nobody else writes", damaged, "true", 0, valid),
            ("a repeated line, rewritten in place", repeated, rewrite, 4,
             repeated[:-14] + b"COMMENT" + repeated[-7:]),
            ("a repeated line, nobody else writes", repeated, "true", 0, joined)):
        damaged = before
        with open(target, "wb") as f:
            f.write(damaged)
        env = dict(ENV, LD_PRELOAD=shim, KEMFORGE_SHIM_AT_FSYNC=command)
        result = run(kemcheck, ["-q", "--fix", "LAB2.KEM"], workdir, env=env)
        with open(target, "rb") as f:
            now = f.read()
        expect(result.returncode == status, "%s: exit status %d: %r" % (why, result.returncode,
                                                                         result.stderr))
        expect(now == after, "%s: the file holds %r" % (why, now[-120:]))
        expect(files_in(workdir) == ["A.KEM", "LAB2.KEM"], "%s: files %r" % (why, files_in(workdir)))
        if status == 4:
            expect(result.stderr == b"kemcheck: LAB2.KEM: changed since kemcheck read it: left "
                   b"as it now is, without the fixes\n", "%s: %r" % (why, result.stderr))
            expect(b"fixed:" not in result.stdout, "%s: said fixed: %r" % (why, result.stdout))


# ---- standard input ----

def check_stdin_closed(program, workdir, shim):
    def close_stdin():
        os.close(0)
    result = subprocess.run([program, "lab1"], cwd=workdir, env=ENV, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=close_stdin,
                            stdin=subprocess.DEVNULL)
    expect(result.returncode == 1, "exit status %d" % result.returncode)
    expect(result.stdout.endswith(b"    :\nError: unexpected end of input\n"),
           "ending was %r" % result.stdout[-80:])
    expect(files_in(workdir) == [], "files left: %r" % files_in(workdir))

    make_description(program, workdir, "lab1")
    result = subprocess.run([program, "lab1", "lab1", "both"], cwd=workdir, env=ENV,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT,
                            preexec_fn=close_stdin, stdin=subprocess.DEVNULL)
    expect(result.returncode == 0, "join with stdin closed: exit status %d" % result.returncode)
    expect(os.path.exists(os.path.join(workdir, "BOTH.KEM")), "BOTH.KEM not written")


def check_garbage_on_stdin(program, workdir, shim):
    """Random bytes, NULs, Ctrl-Z and megabyte lines: the questionnaire always ends."""
    import random
    rng = random.Random(20261222)
    inputs = [bytes(rng.randrange(256) for _ in range(4096)) for _ in range(30)]
    inputs += [b"\0" * 1000, b"1\0\n\0\n\0\n1\n2\n\0text\n\n", b"1\n\x1a2\n",
               b"x" * 3000000 + b"\n", b"1\n\n\n1\n2\n" + b"c" * 2000000 + b"\n\n",
               b"\r\r\r1\r\n\r\n\r\n1\r\n2\r\n\r\n"]
    for number, data in enumerate(inputs):
        case_dir = os.path.join(workdir, "case%d" % number)
        os.mkdir(case_dir)
        result = run(program, ["lab1"], case_dir, data)
        expect(result.returncode in (0, 1), "input %d: exit status %d" % (number, result.returncode))
        expect(result.stderr == b"", "input %d: %r" % (number, result.stderr[:300]))
        left = files_in(case_dir)
        expect(left in ([], ["LAB1.KEM"]), "input %d: files %r" % (number, left))
        expect((result.returncode == 0) == (left == ["LAB1.KEM"]),
               "input %d: status and file disagree" % number)
        if left:
            check = run(program, ["lab1", "lab1", "both"], case_dir, b"\n")
            expect(check.returncode == 0, "input %d: the file written cannot be read back: %r"
                   % (number, check.stdout[-200:]))


# ---- input files ----

def check_unreadable_inputs(program, workdir, shim):
    make_description(program, workdir, "good")
    os.mkdir(os.path.join(workdir, "DIR.KEM"))
    open(os.path.join(workdir, "EMPTY.KEM"), "wb").close()
    with open(os.path.join(workdir, "GOOD.KEM"), "rb") as f:
        good = f.read()
    with open(os.path.join(workdir, "SECRET.KEM"), "wb") as f:
        f.write(good)
    os.chmod(os.path.join(workdir, "SECRET.KEM"), 0o000)
    os.chmod(workdir, 0o777)
    cases = [("dir", "good", "dir.KEM", ()), ("empty", "good", "empty.KEM", ()),
             ("good", "empty", "empty.KEM", ())]
    try:
        cases.append(("secret", "good", "secret.KEM", as_nobody()))
    except Skip as reason:
        print("not checked: an unreadable file (%s)" % reason)
    for first, second, shown, wrapper in cases:
        result = run(program, [first, second, "out"], workdir, b"\n", wrapper=wrapper)
        expect(result.returncode == 1, "%s: exit status %d" % (first, result.returncode))
        expect(last_line(result) == "Error reading input file: %s" % shown,
               "%s: last line %r" % (first, last_line(result)))
        expect(not os.path.exists(os.path.join(workdir, "OUT.KEM")), "OUT.KEM was written")


def check_huge_input(program, workdir, shim):
    """Hundreds of MB of comment lines: JOIN still reads both inputs and writes its file."""
    make_description(program, workdir, "small")
    with open(os.path.join(workdir, "SMALL.KEM"), "rb") as f:
        head = f.read()
    line = b'"' + b"k" * 96 + b"\r\n"
    chunk = line * 10000
    size = int(os.environ.get("KEMFORGE_HUGE_MB", "300")) * 1000000
    with open(os.path.join(workdir, "HUGE.KEM"), "wb") as f:
        f.write(head)
        for _ in range(size // len(chunk)):
            f.write(chunk)
    result = run(program, ["huge", "small", "both"], workdir, b"typed\n\n")
    expect(result.returncode == 0, "exit status %d: %r" % (result.returncode, result.stdout[-200:]))
    with open(os.path.join(workdir, "BOTH.KEM"), "rb") as f:
        both = f.read()
    expect(both.endswith(b'\r\n"typed\r\n') and len(both) < 1000, "unexpected output")


# ---- the heap ----

def check_out_of_memory(program, workdir, shim):
    """The comment lines take every byte the address space limit leaves: the file is written
    all the same, with the lines gathered before the heap ran out."""
    import resource
    if not shim:
        raise Skip("sanitizers reserve more address space than the limit allows")
    make_description(program, workdir, "side")
    lines = 3000000
    typed = b"x\n" * lines + b"\n"
    for limit_mb in (60, 200):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (limit_mb << 20, limit_mb << 20))
        for args, answers in ((["lab1"], b"1\n\n\n1\n2\n" + typed), (["side", "side", "lab1"], typed)):
            what = "%s under %d MB" % (" ".join(args), limit_mb)
            result = run(program, args, workdir, answers, preexec=limit)
            expect(result.returncode == 0, "%s: exit status %d, %r"
                   % (what, result.returncode, last_line(result)))
            with open(os.path.join(workdir, "LAB1.KEM"), "rb") as f:
                data = f.read()
            comments = data.count(b'\r\n"x')
            expect(data.startswith(b"File: LAB1.KEM generated") and data.endswith(b'\r\n"x\r\n')
                   and 1000 < comments < lines, "%s: %d comment lines" % (what, comments))
            expect(files_in(workdir) == ["LAB1.KEM", "SIDE.KEM"], "%s: files %r"
                   % (what, files_in(workdir)))


def check_allocation_failure(program, workdir, shim):
    if not shim:
        raise Skip("no allocation shim in this build (sanitizers replace the allocator)")
    env = dict(ENV, LD_PRELOAD=shim, KEMFORGE_SHIM_BLOCK_SIZE=os.environ.get(
        "KEMFORGE_BLOCK_SIZE", "112"), KEMFORGE_SHIM_FAIL_AFTER="2")
    result = run(program, ["lab1"], workdir, ANSWERS, env=env)
    expect(result.returncode == 0, "create: exit status %d" % result.returncode)
    with open(os.path.join(workdir, "LAB1.KEM"), "rb") as f:
        data = f.read()
    expect(data.endswith(b'\r\n"comment one\r\n"comment two\r\n'),
           "create: the lines before the failure were not written: %r" % data[-80:])

    # The reader: the third comment block of the first input cannot be had.
    result = run(program, ["lab1", "lab1", "both"], workdir, b"\n", env=env)
    expect(result.returncode == 1, "join: exit status %d" % result.returncode)
    expect(last_line(result) == "Error reading input file: lab1.KEM",
           "join: last line %r" % last_line(result))
    expect(not os.path.exists(os.path.join(workdir, "BOTH.KEM")), "join wrote BOTH.KEM")

    # The comment entry of JOIN: reading takes two blocks, the comments get none.
    env["KEMFORGE_SHIM_FAIL_AFTER"] = "4"
    os.remove(os.path.join(workdir, "LAB1.KEM"))
    make_description(program, workdir, "one", b"1\n\n\n1\n2\n\n")
    result = run(program, ["one", "one", "both"], workdir, b"typed one\ntyped two\n\n", env=env)
    expect(result.returncode == 0, "join comments: exit status %d" % result.returncode)


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    kemtest.list_checks(CHECKS)
    if len(sys.argv) < 3 or sys.argv[2] not in CHECKS:
        print("usage: run_faults.py KEMFORGE CHECK [ALLOC_SHIM]; checks: " + " ".join(CHECKS))
        return 2
    program = os.path.abspath(sys.argv[1])
    shim = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else ""
    check = CHECKS[sys.argv[2]]
    return play(lambda workdir: check(program, workdir, shim), "kemforge-fault-", mode=0o755)


if __name__ == "__main__":
    sys.exit(main())
