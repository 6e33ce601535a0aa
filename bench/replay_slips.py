#!/usr/bin/env python3
"""One-line-too-many and too-few edits of answers files: how many exit 0 from --replay while
kemforge writes a different router from them.

    replay_slips.py KEMFORGE KEMCHECK SOURCE_DIR [SHOWN]

Every answers file of examples/ and of the dialogue cases that write one file is edited at each
line before its comments: the line deleted, an empty line put before it, the line repeated.
Before a comment line that is only a number and an empty line taking a default before a valid
answer were told apart, 436 of 1,215 edits exited 0 and wrote another router; now 56 do, each a
menu number left out where the next line answers the same question: a valid router of another
kind, which no reading can tell from a meant one.
"""
import os, subprocess, sys, tempfile, glob
kemforge, kemcheck, root = sys.argv[1:4]
ENV = dict(os.environ, SOURCE_DATE_EPOCH="0", TZ="UTC")
def forge(answers):
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run([kemforge, "t"], input=answers, cwd=d, env=ENV, stdout=subprocess.DEVNULL)
        p = os.path.join(d, "T.KEM")
        return open(p, "rb").read() if r.returncode == 0 and os.path.exists(p) else None
def replay(answers, full=False):
    r = subprocess.run([kemcheck, "--replay", "-"], input=answers, env=ENV, stdout=subprocess.PIPE)
    return (r.returncode, r.stdout.decode("latin-1")) if full else r.returncode
def answer_lines(answers):
    """The lines before the comments: the questions' answers."""
    for line in replay(answers, True)[1].splitlines():
        if "begins the comments" in line or "ends the comments" in line or "the answers end the comments" in line:
            return int(line.split(":")[1]) - 1
    return None
files = sorted(glob.glob(root + "/examples/*.answers"))
for case in sorted(glob.glob(root + "/tests/dialogue/cases/*")):
    args = open(case + "/args").read().split() if os.path.exists(case + "/args") else []
    if len(args) == 1 and os.path.exists(case + "/stdin"): files.append(case + "/stdin")
total = {0: 0, 1: 0, 2: 0}; silent = []; same0 = 0
for f in files:
    data = open(f, "rb").read()
    meant = forge(data)
    if meant is None or answer_lines(data) is None: continue
    lines = data.split(b"\n")
    if lines and lines[-1] == b"": lines = lines[:-1]
    edits = []
    count = min(answer_lines(data), len(lines))
    for i in range(count):
        edits.append(("delete %d" % (i + 1), lines[:i] + lines[i + 1:]))
        edits.append(("empty before %d" % (i + 1), lines[:i] + [b""] + lines[i:]))
        edits.append(("repeat %d" % (i + 1), lines[:i + 1] + [lines[i]] + lines[i + 1:]))
    for name, edit in edits:
        text = b"\n".join(edit) + b"\n"
        status = replay(text)
        total[status] = total.get(status, 0) + 1
        if status == 0:
            if forge(text) != meant: silent.append("%s: %s" % (os.path.relpath(f, root), name))
            else: same0 += 1
print("files %d, edits %d: exit 0 %d (different router %d, same router %d), exit 2 %d, exit 1 %d" % (
    len(files), sum(total.values()), total[0], len(silent), same0, total[2], total[1]))
for s in silent[:int(sys.argv[4]) if len(sys.argv) > 4 else 0]: print("  " + s)
