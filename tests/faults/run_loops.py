#!/usr/bin/env python3
"""Every allocation and every file and stream call of a run fails, one at a time:

    run_loops.py KEMFORGE KEMCHECK LOOP [SHIM]

  allocations  each run of the table below with its N-th allocation failed (the fault shim),
               for N = 1, 2, ... up to the run's own count, sampled where a run makes thousands
               but with every place in the program that allocates failed at least once
  io           each run with the N-th call of each kind (open, read, write, fsync, rename,
               fchmod, fchown, close, ...) failed with each error that call can give (strace)

A run under a fault either gives exactly what it gives without one, or stops with its own
message and status: kemforge 1 with "Error reading input file", "Error writing output file" or,
where standard input fails, "Error: unexpected end of input"; kemcheck 4 where memory ran out or
its report or fix could not be written, 3 for a settings file it cannot read, 1 or 2 for a file
it cannot open or read (--lsp: 1 where its input fails). The old output keeps its bytes (or, for
--fix, holds the whole fix), no temporary file is left, and where memory ran out standard output
is the beginning of the clean run's. A CREATE or JOIN that could not keep a comment line writes
the lines gathered before it, as the program does when its heap is full; kemforge does not check
what it prints, so a failed write to standard output loses only what it prints.
"""

# What the loops, and the rest of the suite, leave unreached of the error branches of the writer
# (platform/safe_output_posix.cpp, file/kem_writer.cpp, commands/output_file.cpp) and the reader
# (file/kem_reader.cpp, platform/text_stream.cpp), as the coverage build shows them, and why:
#   remove_temp_on_signal   runs only in a run that a signal ends, whose counts are never written;
#                           fault.interrupted_write_leaves_no_file and
#                           fault.ignored_signals_stay_ignored check what it does
#   fchown for the group    an old file of the user's own but of another group: needs a second
#   alone                   group for the user, which a test machine does not have
#   a temporary name or     a path within 9 bytes of the system's 4096-byte limit: kemforge's
#   folder too long         names hold at most 79 characters, kemcheck --fix's come from files
#                           that were opened
#   commit without a file,  no caller commits or discards an output that did not open
#   discard without a
#   temporary file
#   a failed read with      the system always says why a read failed
#   errno 0
#   the header's version    "KEM Version" itself holds the two words the reader passes over
#   without its two words
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import ENV, Skip, expect, files_in, play, read, write  # noqa: E402

TIMEOUT = 60
ANSWERS = b"1\n\n\n1\n2\ncomment one\ncomment two\ncomment three\n\n"
SIDE_ANSWERS = b"1\n\n\n1\n2\n\n"
OLD = b"old description, must stay\r\n"
# A file kemcheck warns about, with a certain fix: text behind side A's figures.
WARNED_LINE = (b"0 4 4 1 3 1254 0\r\n", b"0 4 4 1 3 1254 0 7\r\n")
SAMPLE = 300  # at most this many sampled runs per case beyond the first ones and the sites


def lsp_session(text):
    """What an editor sends: open a file, ask nothing more, shut down."""
    def message(body):
        data = json.dumps(body).encode()
        return b"Content-Length: %d\r\n\r\n" % len(data) + data
    uri = "file:///tmp/LAB1.KEM"
    return b"".join([
        message({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                 "params": {"processId": None, "rootUri": None, "capabilities": {}}}),
        message({"jsonrpc": "2.0", "method": "initialized", "params": {}}),
        message({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": uri, "languageId": "kem", "version": 1,
                                             "text": text.decode("latin-1")}}}),
        message({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}),
        message({"jsonrpc": "2.0", "method": "exit"}),
    ])


class Case:
    """One run: the program, its arguments and input, the files it starts with, the file it
    writes (or None), and whether it is kemcheck. With every, each of its allocations is failed
    in turn, not a sample, where it makes fewer than EVERY_BELOW."""

    def __init__(self, name, program, args, stdin, output, checker, every=False):
        self.name, self.program, self.args, self.stdin = name, program, args, stdin
        self.output, self.checker, self.every = output, checker, every


EVERY_BELOW = 20000
WORKERS = min(4, os.cpu_count() or 1)  # runs at once: the machine is shared with other builds


def kemcheck_of(kemforge):
    return os.path.join(os.path.dirname(kemforge), "kemcheck")


def snapshot(folder):
    """The folder's files by name: their bytes, or for a symbolic link where it points."""
    return {name: b"-> " + os.readlink(os.path.join(folder, name)).encode()
            if os.path.islink(os.path.join(folder, name)) else read(os.path.join(folder, name))
            for name in files_in(folder)}


def lsp_requests(text):
    """An editor that asks for everything the server writes: hover, hints, the outline and the
    quick fixes of an open file, then shuts down."""
    def message(body):
        data = json.dumps(body).encode()
        return b"Content-Length: %d\r\n\r\n" % len(data) + data
    uri = "file:///tmp/LAB1.KEM"
    doc = {"uri": uri}
    whole = {"start": {"line": 0, "character": 0}, "end": {"line": 20, "character": 0}}
    return b"".join([
        message({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                 "params": {"processId": None, "rootUri": None, "capabilities": {}}}),
        message({"jsonrpc": "2.0", "method": "initialized", "params": {}}),
        message({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": uri, "languageId": "kem", "version": 1,
                                             "text": text.decode("latin-1")}}}),
        message({"jsonrpc": "2.0", "id": 2, "method": "textDocument/hover",
                 "params": {"textDocument": doc, "position": {"line": 9, "character": 2}}}),
        message({"jsonrpc": "2.0", "id": 3, "method": "textDocument/inlayHint",
                 "params": {"textDocument": doc, "range": whole}}),
        message({"jsonrpc": "2.0", "id": 4, "method": "textDocument/documentSymbol",
                 "params": {"textDocument": doc}}),
        message({"jsonrpc": "2.0", "id": 5, "method": "textDocument/codeAction",
                 "params": {"textDocument": doc, "range": whole, "context": {"diagnostics": []}}}),
        message({"jsonrpc": "2.0", "id": 6, "method": "shutdown"}),
        message({"jsonrpc": "2.0", "method": "exit"}),
    ])


def prepare(kemforge, workdir):
    """The inputs every case starts from: LAB1.KEM (three comment lines), SIDE.KEM, WARN.KEM
    (a warning with a certain fix) and FIXME.KEM (the same) with LINK.KEM a link to it, an old
    BOTH.KEM that a JOIN replaces, LAB1.json (LAB1.KEM's description) and ANSWERS (the answers
    that made it), and kemcheck's settings file."""
    seed = os.path.join(workdir, "seed")
    os.mkdir(seed)
    for name, answers in (("lab1", ANSWERS), ("side", SIDE_ANSWERS)):
        result = kemtest.run(kemforge, [name], seed, answers, wrapper=())
        expect(result.returncode == 0, "could not make %s: %r" % (name, result.stdout[-200:]))
    lab1 = read(os.path.join(seed, "LAB1.KEM"))
    write(os.path.join(seed, "WARN.KEM"), lab1.replace(*WARNED_LINE))
    write(os.path.join(seed, "FIXME.KEM"), lab1.replace(*WARNED_LINE))
    os.symlink("FIXME.KEM", os.path.join(seed, "LINK.KEM"))
    write(os.path.join(seed, "ANSWERS"), ANSWERS)
    described = kemtest.run(kemcheck_of(kemforge), ["--json", "LAB1.KEM"], seed, b"", wrapper=())
    expect(described.returncode == 0, "could not describe LAB1.KEM: %r" % described.stdout[-200:])
    write(os.path.join(seed, "LAB1.json"), described.stdout)
    write(os.path.join(seed, "BOTH.KEM"), OLD)
    write(os.path.join(seed, ".kemcheckrc"), b"# what every check here takes\nmax-problems=50\n")
    return seed


def cases(kemforge, kemcheck, seed):
    lab1 = read(os.path.join(seed, "LAB1.KEM"))
    return [
        Case("create", kemforge, ["lab1"], ANSWERS, "LAB1.KEM", False),
        Case("join", kemforge, ["lab1", "side", "both"], b"joined one\njoined two\n\n",
             "BOTH.KEM", False),
        Case("check", kemcheck, ["WARN.KEM", "LAB1.KEM"], b"", None, True),
        Case("check -v", kemcheck, ["-v", "WARN.KEM"], b"", None, True),
        Case("check --json", kemcheck, ["--json", "WARN.KEM", "LAB1.KEM"], b"", None, True),
        Case("check --answers", kemcheck, ["--answers", "LAB1.KEM"], b"", None, True),
        Case("check --fix", kemcheck, ["--fix", "WARN.KEM"], b"", "WARN.KEM", True),
        Case("check --lsp", kemcheck, ["--lsp"], lsp_session(lab1.replace(*WARNED_LINE)), None,
             True),
        Case("check --answers FILE.json", kemcheck, ["--answers", "LAB1.json"], b"", None, True,
             every=True),
        Case("check --replay", kemcheck, ["--replay", "ANSWERS"], b"", None, True, every=True),
        Case("check --fix through a link", kemcheck, ["--fix", "LINK.KEM"], b"", "FIXME.KEM",
             True, every=True),
        Case("check --lsp, every answer", kemcheck, ["--lsp"],
             lsp_requests(lab1.replace(*WARNED_LINE)), None, True, every=True),
    ]


def play_case(case, seed, rundir, env, wrapper=()):
    """Plays the case in a fresh copy of the seed folder; returns the result and the files the
    folder holds afterwards, by name."""
    if os.path.exists(rundir):
        shutil.rmtree(rundir)
    shutil.copytree(seed, rundir, symlinks=True)
    if os.geteuid() == 0:  # the owners as well
        for name in files_in(seed):
            st = os.stat(os.path.join(seed, name))
            os.chown(os.path.join(rundir, name), st.st_uid, st.st_gid)
    result = subprocess.run(list(wrapper) + [case.program] + case.args, input=case.stdin,
                            cwd=rundir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=TIMEOUT)
    return result, snapshot(rundir)


def fewer_comments(clean, written):
    """Is written the clean file, or the clean file with some of its last comment lines left
    out?"""
    fixed = clean.split(b'\r\n"', 1)[0] + b"\r\n"  # lines 1 to 11
    return clean.startswith(written) and written.startswith(fixed) and (
        len(written) == len(clean) or clean[len(written):len(written) + 1] == b'"')


def judge(case, seed_files, clean, fault, what, target="", memory=False):
    """Fails unless the faulty run is the clean run, or a clean refusal. target: what the failed
    call worked on ("stream 1": standard output, which kemforge, as its questionnaire always did,
    does not check); memory: the fault is an allocation, whose only refusal is kemcheck's "out of
    memory"."""
    on_console = target == "stream 1"
    (clean_result, clean_files), (result, files) = clean, fault
    out, err, status = result.stdout, result.stderr, result.returncode
    if (status, out, err, files) == (clean_result.returncode, clean_result.stdout,
                                     clean_result.stderr, clean_files):
        return "same"
    expect(status >= 0, "%s: ended by signal %d: %r" % (what, -status, err[-300:]))
    if on_console and not case.checker:
        expect((status, files) == (clean_result.returncode, clean_files),
               "%s: status %d, files %r" % (what, status, sorted(files)))
        return "console output lost"
    if not case.checker and status == 0 and case.output:
        expect(fewer_comments(clean_files[case.output], files.get(case.output, b"")),
               "%s: status 0 with a different file: %r" % (what, files.get(case.output)))
        return "fewer comment lines"
    # A refusal: nothing lost, nothing left; kemcheck may fail after its fix was written whole
    # (printing the report, checking the fixed file again).
    expect(files == seed_files or case.checker and files == clean_files,
           "%s: files %r, the old ones %r, changed: %r" % (
               what, sorted(files), sorted(seed_files),
               [n for n in files if files.get(n) != seed_files.get(n)]))
    if case.checker:
        expect(status == 4 and err == b"kemcheck: out of memory\n"
               or status == 4 and on_console and err.startswith(b"kemcheck: write error: ")
               or status == 3 and b".kemcheckrc: cannot read it: " in err and not memory
               or status == 1 and case.args == ["--lsp"] and target == "stream 0" and not err
               or status == 4 and re.search(b": cannot (write the fixed file, which stays as "
                                            b"it was|read it again to fix it): ", err)
               or status in (1, 2) and re.search(b'(error: |"message": ")cannot (open|read): ',
                                                   out + err)
               or status == 1 and not memory and out == b"" and
               re.match(rb"kemcheck: (ANSWERS|LAB1\.json): [A-Z][^:\n]*\n$", err),
               "%s: status %d, %r %r" % (what, status, out[-200:], err[-200:]))
        # A fix that could not be written leaves its problem in the report: shown.
        expect(clean_result.stdout.startswith(out) or status != 4 or b" fix" in err,
               "%s: standard output is not the clean run's beginning: %r" % (what, out[-300:]))
        return "refused"
    lines = out.decode("latin-1").splitlines()
    last = lines[-1] if lines else ""
    # Standard input that fails to read ends the answers as its end would.
    expect(status == 1 and re.match(r"Error (reading input file|writing output file): |"
                                    r"Error: unexpected end of input$", last),
           "%s: status %d, last line %r" % (what, status, last))
    printed = out[:len(out) - len(last) - 1]
    # Where the answers end early the questions before take their defaults, as at the end of
    # input: the questions printed are not the clean run's.
    expect(last.endswith("end of input") or clean_result.stdout.startswith(printed),
           "%s: standard output before the message differs: %r" % (what, printed[-300:]))
    return "refused"


def chosen(count, sites, every=False):
    """The allocations to fail: the first ones (start-up and arguments), the first of each
    place in the program, and an even sample of the rest; all of them for a case that asks it
    and makes fewer than EVERY_BELOW."""
    if every and count < EVERY_BELOW:
        return list(range(1, count + 1))
    picks = set(range(1, min(count, 100) + 1))
    seen = set()
    for number, site in enumerate(sites, 1):
        if site not in seen:
            seen.add(site)
            picks.add(number)
    step = max(1, count // SAMPLE)
    picks.update(range(1, count + 1, step))
    picks.update(range(max(1, count - 20), count + 1))  # the report's end, the exit
    return sorted(picks)


def loop_allocations(kemforge, kemcheck, workdir, shim):
    if not shim:
        raise Skip("no fault shim in this build (sanitizers replace the allocator)")
    seed = prepare(kemforge, workdir)
    seed_files = snapshot(seed)
    rundir = os.path.join(workdir, "run")
    count_file = os.path.join(workdir, "count")
    sites_file = os.path.join(workdir, "sites")
    for case in cases(kemforge, kemcheck, seed):
        clean = play_case(case, seed, rundir, ENV)
        counted = play_case(case, seed, rundir, dict(
            ENV, LD_PRELOAD=shim, KEMFORGE_SHIM_COUNT_TO=count_file,
            KEMFORGE_SHIM_SITES_TO=sites_file))
        expect(judge(case, seed_files, clean, counted, case.name + " counted") == "same",
               "%s: the shim alone changed the run" % case.name)
        count = int(read(count_file))
        sites = read(sites_file).split()
        runs = []
        for persistent in ("0", "1"):
            picks = chosen(count, sites, case.every)
            if persistent == "1":
                picks = picks[::4]  # from there on every allocation fails: fewer places matter
            runs += [(nth, persistent) for nth in picks + [count + 1]]

        def fail(run, case=case, count=count, sites=sites, clean=clean):
            nth, persistent = run
            site = sites[nth - 1].decode() if nth <= len(sites) else "none"
            what = "%s, allocation %d of %d (at 0x%s in %s) failed%s" % (
                case.name, nth, count, site, os.path.basename(case.program),
                " and every later one" if persistent == "1" else "")
            env = dict(ENV, LD_PRELOAD=shim, KEMFORGE_SHIM_FAIL_NTH=str(nth),
                       KEMFORGE_SHIM_FAIL_ON=persistent)
            # Each worker plays in a folder of its own.
            own = "%s-%d" % (rundir, threading.get_ident())
            return judge(case, seed_files, clean, play_case(case, seed, own, env), what,
                         memory=True)
        outcomes = {}
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            for outcome in pool.map(fail, runs):
                outcomes[outcome] = outcomes.get(outcome, 0) + 1
        print("%s: %d allocations, %d places; %s" % (case.name, count, len(set(sites)), outcomes))


# The calls on files and streams, and the errors each can give a program like this one. EINTR
# cannot reach it: the only handlers it installs end the run, and the others restart a call.
CALLS = {
    "openat": ("EACCES", "ENOSPC", "EDQUOT", "EIO", "EMFILE"),
    "read": ("EIO",),
    "write": ("EIO", "ENOSPC", "EDQUOT"),
    "fsync": ("EIO", "ENOSPC", "EDQUOT", "EINVAL"),  # EINVAL: a file system that cannot sync
    "rename": ("EACCES", "ENOSPC", "EDQUOT", "EIO"),
    "fchmod": ("EPERM", "EIO"),
    "fchown": ("EPERM", "EIO"),
    "close": ("EIO", "ENOSPC", "EDQUOT"),
    "newfstatat": ("EACCES", "EIO"),
    "access": ("EACCES", "EIO"),
    "getdents64": ("EIO",),
    "lseek": ("EINVAL",),
    "unlink": ("EIO",),
}
CALL_PATTERN = re.compile(r'(\w+)\((?:(\d+)<([^>]*)>|AT_FDCWD<[^>]*>, "([^"]*)"|"([^"]*)")?')


def traced(case, seed, rundir, log, inject=None):
    """Plays the case under strace, the N-th call of one kind failed where inject says so
    ((call, error, N)); returns the result, the files, and the program's own calls (those after
    the loader's) as (call, N among the calls of its kind, what it works on)."""
    trace_args = ["-e", "trace=" + ",".join(list(CALLS) + ["set_tid_address"])]
    if inject:
        trace_args += ["-e", "inject=%s:error=%s:when=%d" % inject]
    # LeakSanitizer cannot work under a tracer.
    env = dict(ENV, ASAN_OPTIONS=ENV.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    result, files = play_case(case, seed, rundir, env,
                              wrapper=["strace", "-qq", "-y", "-o", log] + trace_args)
    calls, seen, started = [], {}, False
    with open(log, errors="replace") as f:
        for line in f:
            match = CALL_PATTERN.match(line)
            if not match:
                continue
            name = match.group(1)
            seen[name] = seen.get(name, 0) + 1
            if name == "set_tid_address":  # the libraries are loaded, main is to come
                started = True
            elif started and name in CALLS:
                target = match.group(3) or match.group(4) or match.group(5) or ""
                if re.match(r"/(proc|sys|lib|usr/lib)/", target) or target.endswith(".profraw"):
                    continue  # a sanitizer's, the loader's or the coverage counts', not the program's
                if target.startswith("pipe:") or target.startswith("/dev/"):
                    if match.group(2) not in ("0", "1", "2"):
                        continue  # the program opens no pipe: a sanitizer's own
                    target = "stream %s" % match.group(2)
                else:  # the file's name alone, the temporary file's random part left out
                    target = re.sub(r"\.(\w+\.KEM)\.\w{6}$", r".\1.XXXXXX", os.path.basename(target))
                calls.append((name, seen[name], target))
    return result, files, calls


def io_choices(calls):
    """The calls to fail: every call of a kind on a file or stream where there are few, else the
    first and last few on each and an even sample between."""
    picks = []
    groups = {}
    for name, number, target in calls:
        groups.setdefault((name, target), []).append(number)
    for (name, target), numbers in sorted(groups.items()):
        if len(numbers) > 12:
            numbers = sorted(set(numbers[:4] + numbers[-4:] + numbers[::len(numbers) // 4]))
        picks += [(name, number, target) for number in numbers]
    return picks


def loop_io(kemforge, kemcheck, workdir, shim):
    if shutil.which("strace") is None:
        raise Skip("strace is not installed")
    seed = prepare(kemforge, workdir)
    if os.geteuid() == 0:  # another user's output: its owner is given to the new file
        os.chown(os.path.join(seed, "BOTH.KEM"), 65534, 65534)
    seed_files = snapshot(seed)
    rundir = os.path.join(workdir, "run")
    log = os.path.join(workdir, "trace")
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], stderr=subprocess.PIPE)
    if probe.returncode != 0:
        raise Skip("strace cannot trace here: %s" % probe.stderr.decode().strip())
    for case in cases(kemforge, kemcheck, seed):
        clean = play_case(case, seed, rundir, ENV)
        result, files, calls = traced(case, seed, rundir, log)
        expect(judge(case, seed_files, clean, (result, files), case.name + " traced") == "same",
               "%s: strace alone changed the run" % case.name)
        outcomes = {}
        for name, number, target in io_choices(calls):
            for error in CALLS[name]:
                what = "%s, %s number %d (on %s) failed with %s" % (case.name, name, number,
                                                                    target, error)
                result, files, _ = traced(case, seed, rundir, log, (name, error, number))
                outcome = judge(case, seed_files, clean, (result, files), what, target)
                key = "%s on %s: %s" % (name, target, outcome)
                outcomes[key] = outcomes.get(key, 0) + 1
        print("%s: %d calls; %s" % (case.name, len(calls),
                                    ", ".join("%s x%d" % o for o in sorted(outcomes.items()))))


LOOPS = {"allocations": loop_allocations, "io": loop_io}


def main():
    kemtest.list_checks(LOOPS)
    if len(sys.argv) < 4 or sys.argv[3] not in LOOPS:
        print("usage: run_loops.py KEMFORGE KEMCHECK LOOP [SHIM]; loops: " + " ".join(LOOPS))
        return 2
    kemforge, kemcheck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shim = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[4] else ""
    loop = LOOPS[sys.argv[3]]
    return play(lambda workdir: loop(kemforge, kemcheck, workdir, shim), "kemforge-loop-",
                mode=0o755)


if __name__ == "__main__":
    sys.exit(main())
