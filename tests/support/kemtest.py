"""What the Python test runners share: how a check fails, how a built program is run, and how
one check is played in a folder of its own.

Each runner puts this folder on its module path, relative to its own file, so that CTest and
.ci/run call the runners by their paths as before. KEMFORGE_TEST_WRAPPER may name a command to
run the programs under (wine for the Windows build, valgrind); run() puts it in front of each
program unless the runner gives a wrapper of its own.
"""

import os
import shutil
import subprocess
import tempfile

SKIP = 77  # the exit status CTest counts as skipped (SKIP_RETURN_CODE)
WRAPPER = os.environ.get("KEMFORGE_TEST_WRAPPER", "").split()
EPOCH = "1709647629"  # the moment of every "File:" line the tests compare
ENV = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH, TZ="UTC", LC_ALL="C")


class Failure(Exception):
    """What a check found wrong; the runner prints it after "FAIL: "."""


class Skip(Exception):
    """Why a check cannot run on this machine."""


def expect(condition, what):
    if not condition:
        raise Failure(what)


def run(program, args, cwd, stdin=b"", env=None, timeout=60, wrapper=None, preexec=None):
    """Runs program with args in cwd, stdin as its standard input, under wrapper (by default
    KEMFORGE_TEST_WRAPPER's command), with env (by default ENV). Returns the CompletedProcess,
    both outputs as bytes; raises subprocess.TimeoutExpired when the run takes longer than
    timeout seconds."""
    wrapper = WRAPPER if wrapper is None else list(wrapper)
    for attempt in range(2):
        result = subprocess.run(wrapper + [program] + list(args), input=stdin, cwd=cwd,
                                env=ENV if env is None else env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec)
        # Wine under a heavy load now and then starts a program without its standard handles:
        # it reads nothing and prints nothing, where every run of kemforge prints at least its
        # banner and every run of kemcheck a report, its help or a refusal. Such a run is tried
        # once more; the programs themselves never do that.
        if not (wrapper and "wine" in wrapper[0] and not result.stdout and not result.stderr):
            break
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def files_in(directory):
    return sorted(os.listdir(directory))


def play(check, prefix, mode=None):
    """Calls check(workdir) in a fresh temporary folder (given mode, when there is one), removes
    the folder afterwards and returns the runner's exit status: 0 passed, 1 failed (the failure
    printed after "FAIL: "), SKIP when the check cannot run here (the reason printed)."""
    workdir = tempfile.mkdtemp(prefix=prefix)
    if mode is not None:
        os.chmod(workdir, mode)
    try:
        check(workdir)
    except Skip as reason:
        print("SKIPPED: %s" % reason)
        return SKIP
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        # A check may leave behind a folder or a file it made unreadable or unwritable.
        subprocess.run(["chmod", "-R", "u+rwx", workdir], stderr=subprocess.DEVNULL)
        shutil.rmtree(workdir, ignore_errors=True)
    print("passed")
    return 0
