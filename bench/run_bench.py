#!/usr/bin/env python3
"""Benchmarks of kemforge against the physical floor, measured side by side in one run.

    bench/run_bench.py [KEMFORGE]     (default: build/release/src/kemforge)

Builds its minimal C programs with the system's C compiler, then prints, for each goal, the
median of several repetitions and the ratio to the floor:
  1. start-up (usage text to /dev/null) against /usr/bin/true and a C program printing the same
     bytes, in wall time and in instructions (callgrind);
  2. JOIN of two files of 200,000 comment lines against a minimal C reader, with wc -l as the
     floor, and the cost of doubling the lines (the median of pairs of runs, with its spread);
  3. CREATE with 200,000 comment lines piped after the answers against a minimal C writer;
  4. peak resident memory of the typical run and of the large JOIN;
  5. kemcheck -q on a file of 200,000 comment lines against the minimal C reader on the same
     file, and its peak memory for four such files at once against one file's size;
  6. every form of kemcheck's output on a file of 100,000 comment lines against the minimal C
     reader plus writing that form's output, the cost of doubling the comments, and the peak
     memory for a short description followed by 1 GiB of lines behind its comments;
  7. kemcheck --lsp: the time from a change of a file of 10,000 and of 100,000 comment lines
     to its diagnostics: the whole text sent, and a change sent as the range it replaces.

    bench/run_bench.py [KEMFORGE] --only 6     runs one part alone (2, 6 or 7)
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPEATS = 7
ANSWERS = b"1\n\n\n1\n2\n"
BLOCK_BYTES = 112  # one comment block: the link and the 100-character text


def build(workdir, name):
    exe = os.path.join(workdir, name)
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(HERE, name + ".c")], check=True)
    return exe


def run_timed(argv, stdin_bytes=None, cwd=None, count=1):
    """Wall time of `count` runs; standard input is a file, so no pipe writer is timed."""
    with tempfile.TemporaryFile() as stdin:
        if stdin_bytes is not None:
            stdin.write(stdin_bytes)
        start = time.perf_counter()
        for _ in range(count):
            stdin.seek(0)
            subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, cwd=cwd)
        return time.perf_counter() - start


def median_time(argv, stdin_bytes=None, cwd=None, count=1):
    return statistics.median(run_timed(argv, stdin_bytes, cwd, count) for _ in range(REPEATS))


def timings(argv, cwd=None):
    """The median of the repetitions and their spread (fastest, slowest)."""
    times = sorted(run_timed(argv, cwd=cwd) for _ in range(REPEATS))
    return statistics.median(times), times[0], times[-1]


def peak_rss(peak_tool, argv, stdin_bytes, cwd):
    """Peak resident size in KiB, as the kernel counts it for the command alone."""
    result = subprocess.run([peak_tool] + argv, input=stdin_bytes, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(re.search(rb"peak_rss_kib (\d+)", result.stderr).group(1))


def instructions(argv):
    if shutil.which("valgrind") is None:
        return None
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] +
                            argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    match = re.search(rb"Collected : (\d+)", result.stderr)
    return int(match.group(1)) if match else None


def description_with_comments(kemforge, workdir, name, lines):
    subprocess.run([kemforge, name], input=ANSWERS + b"\n", cwd=workdir,
                   stdout=subprocess.DEVNULL, check=True)
    path = os.path.join(workdir, name.upper() + ".KEM")
    comment = b'"' + b"comment line of a large description, as a user might keep" + b"\r\n"
    with open(path, "ab") as f:
        f.write(comment * lines)
    return path


def line(label, value, floor, goal=None):
    ratio = value / floor
    verdict = "" if goal is None else ("  (goal %.2fx: %s)" % (goal, "met" if ratio <= goal else "MISSED"))
    print("  %-44s %10.4f s   %6.2fx%s" % (label, value, ratio, verdict))


DOUBLING_PAIRS = 15


def join_doubling(kemforge, workdir, reader_c):
    """Part 2. The cost of doubling is timed in pairs, one run of each size back to back, so that
    a change in the machine's load falls on both runs of a pair; the figure is the median of the
    pairs' ratios, with the lowest and highest beside it."""
    print("\n2. JOIN of two files of 200,000 comment lines")
    inputs = {}
    for lines in (200000, 400000):
        inputs[lines] = (description_with_comments(kemforge, workdir, "a%d" % lines, lines),
                         description_with_comments(kemforge, workdir, "b%d" % lines, lines))
    a, b = inputs[200000]
    t_wc = median_time(["wc", "-l", a, b])
    t_r = median_time([reader_c, a, b])
    t_j = median_time([kemforge, a, b, "both"], b"\n", cwd=workdir)
    if not os.path.exists(os.path.join(workdir, "BOTH.KEM")):
        sys.exit("JOIN did not write its file")
    print("  %-44s %10.4f s" % ("wc -l (floor)", t_wc))
    line("minimal C reader vs wc -l", t_r, t_wc)
    line("kemforge JOIN vs minimal C reader", t_j, t_r, 1.5)
    ratios = []
    for _ in range(DOUBLING_PAIRS):
        small = run_timed([kemforge, a, b, "both"], b"\n", cwd=workdir)
        big = run_timed([kemforge] + list(inputs[400000]) + ["both"], b"\n", cwd=workdir)
        ratios.append(big / small)
    os.remove(os.path.join(workdir, "BOTH.KEM"))
    ratios.sort()
    ratio = statistics.median(ratios)
    print("  %-44s %17.2fx  (goal 2.20x: %s)" % ("kemforge JOIN, 400,000 lines vs 200,000", ratio,
          "met" if ratio <= 2.2 else "MISSED"))
    print("  %-44s %10.2fx-%.2fx over %d pairs" % ("  spread of the pairs' ratios", ratios[0],
                                                     ratios[-1], DOUBLING_PAIRS))


KEMCHECK_FORMS = [["-q"], [], ["-v"], ["--explain"], ["--json"], ["--json-lines"], ["--answers"]]


def kemcheck_forms(kemforge, workdir, reader_c, peak_tool):
    print("\n6. kemcheck, every form, on a file of 100,000 comment lines (median, fastest-slowest)")
    kemcheck = os.path.join(os.path.dirname(kemforge), "kemcheck")
    files = {n: description_with_comments(kemforge, workdir, "f%d" % n, n) for n in (100000, 200000)}
    floors = {}
    for n, path in files.items():
        floors[n] = timings([reader_c, path])[0]
    print("  %-44s %10.4f s" % ("minimal C reader, 100,000 comments", floors[100000]))
    for form in KEMCHECK_FORMS:
        label = " ".join(form) if form else "(default)"
        medians = {}
        for n, path in files.items():
            out = os.path.join(workdir, "out.txt")
            with open(out, "wb") as f:
                subprocess.run([kemcheck] + form + [path], stdout=f, stderr=subprocess.DEVNULL)
            # The floor: reading the file, and writing as many bytes as the form writes.
            writing = timings(["cat", out])[0]
            medians[n] = timings([kemcheck] + form + [path])
            floor = floors[n] + writing
            if n == 100000:
                t, low, high = medians[n]
                ratio = t / floor
                print("  kemcheck %-14s %8.4f s (%.4f-%.4f)  floor %.4f s (output %d KiB): %.2fx"
                      "  (goal 2.00x: %s)" % (label, t, low, high, floor, os.path.getsize(out) // 1024,
                                              ratio, "met" if ratio <= 2 else "MISSED"))
        growth = medians[200000][0] / medians[100000][0]
        print("  %-44s %10.4f s   %6.2fx  (goal 2.30x: %s)"
              % ("  200,000 comments vs 100,000", medians[200000][0], growth,
                 "met" if growth <= 2.3 else "MISSED"))
    big = os.path.join(workdir, "TAIL.KEM")
    description = open(files[100000], "rb").read().split(b"\r\n")[:12]
    line = b"a line behind the comments, which the reader never reads\r\n"
    with open(big, "wb") as f:
        f.write(b"\r\n".join(description) + b"\r\n\r\n")
        chunk = line * 16384
        for _ in range((1 << 30) // len(chunk)):
            f.write(chunk)
    for form in (["-q"], []):
        rss = peak_rss(peak_tool, [kemcheck] + form + [big], None, workdir)
        print("  1 GiB behind the comments, kemcheck %-10s %d KiB (goal 65536 KiB: %s)"
              % (" ".join(form) or "(default)", rss, "met" if rss <= 65536 else "MISSED"))
    os.remove(big)


def server_change_times(client, uri, text, changes):
    """The time from each change sent to its diagnostics received: changes(version) gives the
    contentChanges of that version."""
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text}})
    client.diagnostics(uri)
    times = []
    for version in range(2, 2 + 4 * REPEATS):
        start = time.perf_counter()
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                 "contentChanges": changes(version)})
        client.diagnostics(uri)
        times.append(time.perf_counter() - start)
    client.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
    client.diagnostics(uri)
    return sorted(times)


def language_server(kemforge):
    print("\n7. kemcheck --lsp: diagnostics after a change (median and slowest of %d)" % (4 * REPEATS))
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "lsp"))
    import run_lsp  # noqa: E402 (the protocol test's client)
    kemcheck = os.path.join(os.path.dirname(kemforge), "kemcheck")
    workdir = tempfile.mkdtemp(prefix="kemcheck-lsp-bench-")
    client = run_lsp.Client(kemcheck, workdir)
    client.initialize()
    for lines in (10000, 100000):
        text = run_lsp.text_with() + "".join('"comment line %d of the bench\r\n' % n
                                             for n in range(lines))
        uri = "file:///bench%d.KEM" % lines

        def whole(version):
            # Each change flips a figure, so that the diagnostics differ from one to the next.
            return [{"text": text.replace("0 4 4 1 3 1254 0", "0 %d 4 1 3 1254 0" %
                                          (4 + version % 5), 1)}]

        def figure(version):
            return [{"range": {"start": {"line": 9, "character": 2},
                               "end": {"line": 9, "character": 3}},
                     "text": "%d" % (4 + version % 5)}]

        def typed(version):
            # A character typed into a comment in the middle of the file.
            line = 12 + lines // 2
            return [{"range": {"start": {"line": line, "character": 5},
                               "end": {"line": line, "character": 5}}, "text": "x"}]

        for what, changes in (("the whole text", whole), ("a figure, as its range", figure),
                              ("a character typed into a comment", typed)):
            times = server_change_times(client, uri, text, changes)
            median, slowest = times[len(times) // 2], times[-1]
            label = "%d comments, %s" % (lines, what)
            print("  %-52s %6.1f ms, slowest %6.1f ms  (goal 50 ms: %s)" % (
                label, median * 1000, slowest * 1000, "met" if median <= 0.05 else "MISSED"))
    client.finish()
    shutil.rmtree(workdir, True)


def main():
    args = [a for a in sys.argv[1:]]
    only = None
    if "--only" in args:
        only = args[args.index("--only") + 1]
        del args[args.index("--only"):args.index("--only") + 2]
    kemforge = os.path.abspath(args[0] if args else
                               os.path.join(HERE, "..", "build", "release", "src", "kemforge"))
    workdir = tempfile.mkdtemp(prefix="kemforge-bench-")
    try:
        usage_c = build(workdir, "minimal_usage")
        reader_c = build(workdir, "minimal_reader")
        create_c = build(workdir, "minimal_create")
        peak_tool = build(workdir, "peak_rss")
        print("kemforge: %s" % kemforge)
        print("median of %d repetitions" % REPEATS)
        if only == "6":
            kemcheck_forms(kemforge, workdir, reader_c, peak_tool)
            return
        if only == "2":
            join_doubling(kemforge, workdir, reader_c)
            return
        if only == "7":
            language_server(kemforge)
            return
        print()

        print("1. start-up, 200 runs each")
        t_true = median_time(["/usr/bin/true"], count=200)
        t_c = median_time([usage_c], count=200)
        t_k = median_time([kemforge], count=200)
        print("  %-44s %10.4f s" % ("/usr/bin/true", t_true))
        line("minimal C usage printer vs true", t_c, t_true)
        line("kemforge vs true", t_k, t_true, 1.3)
        line("kemforge vs minimal C", t_k, t_c)
        i_true, i_c, i_k = instructions(["/usr/bin/true"]), instructions([usage_c]), instructions([kemforge])
        if None not in (i_true, i_c, i_k):
            print("  instructions: true %d, minimal C %d, kemforge %d" % (i_true, i_c, i_k))
            print("  %-44s %17.2fx  (goal 1.50x: %s)" % ("kemforge vs true, instructions", i_k / i_true,
                  "met" if i_k / i_true <= 1.5 else "MISSED"))

        join_doubling(kemforge, workdir, reader_c)

        print("\n3. CREATE with 200,000 comment lines piped after the answers")
        comments = b"comment line typed into the questionnaire, one of many\n" * 200000
        t_cc = median_time([create_c, "OUT.KEM"], comments + b"\n", cwd=workdir)
        t_ck = median_time([kemforge, "lab1"], ANSWERS + comments + b"\n", cwd=workdir)
        print("  %-44s %10.4f s" % ("minimal C writer", t_cc))
        line("kemforge CREATE vs minimal C writer", t_ck, t_cc, 1.5)

        print("\n4. peak resident memory")
        typical = ANSWERS + b"Backbone to lab segment\n\n"
        rss_c = peak_rss(peak_tool, [create_c, "OUT.KEM"], b"Backbone to lab segment\n\n", workdir)
        rss_k = peak_rss(peak_tool, [kemforge, "lab1"], typical, workdir)
        print("  typical run: kemforge %d KiB, minimal C %d KiB: %.2fx (goal 2.00x: %s)"
              % (rss_k, rss_c, rss_k / rss_c, "met" if rss_k <= 2 * rss_c else "MISSED"))
        a = os.path.join(workdir, "A200000.KEM")
        b = os.path.join(workdir, "B200000.KEM")
        rss_j = peak_rss(peak_tool, [kemforge, a, b, "both"], b"\n", workdir)
        kept = 2 * 200000 * BLOCK_BYTES / 1024
        limit = 1.25 * kept + 4096
        print("  large JOIN: %d KiB; comment blocks kept %d KiB; limit 1.25x + 4 MiB = %d KiB: %s"
              % (rss_j, kept, limit, "met" if rss_j <= limit else "MISSED"))

        print("\n5. kemcheck on a file of 200,000 comment lines")
        kemcheck = os.path.join(os.path.dirname(kemforge), "kemcheck")
        t_r1 = median_time([reader_c, a])
        t_check = median_time([kemcheck, "-q", a], cwd=workdir)
        print("  %-44s %10.4f s" % ("minimal C reader, one file", t_r1))
        line("kemcheck -q vs minimal C reader", t_check, t_r1, 2.0)
        size = os.path.getsize(a) / 1024
        rss_4 = peak_rss(peak_tool, [kemcheck, "-q", a, b, a, b], None, workdir)
        rss_0 = peak_rss(peak_tool, [kemcheck, "--version"], None, workdir)
        print("  four files at once: %d KiB (%d KiB at start); one file %d KiB: %.2fx (goal 1.30x: %s)"
              % (rss_4, rss_0, size, (rss_4 - rss_0) / size,
                 "met" if rss_4 - rss_0 <= 1.3 * size else "MISSED"))
        kemcheck_forms(kemforge, workdir, reader_c, peak_tool)
        language_server(kemforge)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
