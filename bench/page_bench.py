#!/usr/bin/env python3
"""Benchmarks of the page (kemforge.html) in headless Chromium, beside the native program.

    /usr/bin/python3 bench/page_bench.py [PAGE] [NATIVE_KEMFORGE]
        (defaults: build/web/web/kemforge.html, build/release/src/kemforge)

Prints the median of several repetitions for each goal:
  1. the page ready (first question shown, focus in its answer) after it starts loading: 500 ms;
  2. each answer of the Create view (the library run on the answers, the question shown): 50 ms;
  3. a JOIN of two files of 100,000 comment lines through the programs' run in the page: 3x the native time;
  4. the Check view's work on a file of 5 MB (kemcheck's report in words and in JSON, as the
     view runs both): well under a second, 500 ms;
  5. the page's longest frame while the Check view checks that 5 MB file, picked as a user picks
     it (the programs run off the page's main thread): 200 ms; and for files of other shapes:
     one line of 5 MB, 5 MB of bytes that are not text, and 50 MB of lines;
  7. the longest frame while a 5 MB file is opened in Create and a 5 MB file given to Load
     answers (each refused, with its reason, before it is read): 200 ms;
  6. the size of kemforge.html: 1.5 MB.
Needs Debian's chromium, chromium-driver and python3-selenium.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import run_web  # noqa: E402  (the tests' browser driver)

REPEATS = 5
COMMENTS = 100_000


def big_file(kemforge, work, name, comments=COMMENTS):
    answers = open(os.path.join(ROOT, "examples", name + ".answers"), "rb").read()
    lines = answers.rstrip(b"\n").split(b"\n")
    # The questions' answers, then the comment lines, then the empty line that ends them.
    questions = b"".join(line + b"\n" for line in lines if not line.startswith(b"\""))
    typed = b"".join(b"comment line %d of a long file\n" % k for k in range(comments))
    subprocess.run([kemforge, name], cwd=work, input=questions + typed + b"\n",
                   stdout=subprocess.DEVNULL, check=True, env=run_web.ENV)
    return open(os.path.join(work, name.upper() + ".KEM"), "rb").read()


def verdict(value, goal, unit):
    return "%10.1f %-3s (goal %s %s: %s)" % (value, unit, goal, unit,
                                               "met" if value <= goal else "NOT met")


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/web/web/kemforge.html")
    kemforge = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build/release/src/kemforge")
    build_dir = tempfile.mkdtemp(prefix="kemforge-page-bench-")

    ready = []
    for _ in range(REPEATS):
        browser = run_web.Page(page, build_dir)
        ready.append(browser.call("return window.kemforgeTestHook.readyAt();"))
        browser.close()
    print("1. page ready after loading starts  " + verdict(statistics.median(ready), 500, "ms"))

    browser = run_web.Page(page, build_dir)
    try:
        lines = open(os.path.join(ROOT, "examples", "lab1.answers")).read().rstrip("\n").split("\n")
        steps = browser.call(
            "const times = [];"
            "for (let k = 1; k <= input.length; k++) {"
            "  const start = performance.now();"
            "  await window.kemforgeTestHook.giveAnswers(input.slice(0, k));"
            "  times.push(performance.now() - start);"
            "}"
            "return times;", lines)
        print("2. one answer (median of %d)         " % len(steps)
              + verdict(statistics.median(steps), 50, "ms"))
        print("   one answer (slowest)              " + verdict(max(steps), 50, "ms"))

        work = tempfile.mkdtemp(prefix="kemforge-page-bench-join-")
        files = {"LAB1.KEM": big_file(kemforge, work, "lab1"),
                 "LAB2.KEM": big_file(kemforge, work, "lab2")}
        native = []
        for _ in range(REPEATS):
            start = time.perf_counter()
            subprocess.run([kemforge, "lab1", "lab2", "both"], cwd=work, input=b"\n",
                           stdout=subprocess.DEVNULL, check=True, env=run_web.ENV)
            native.append((time.perf_counter() - start) * 1000)
        in_page = browser.call(
            "const files = {};"
            "for (const [name, data] of Object.entries(input))"
            "  files[name] = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));"
            "const times = [];"
            "for (let k = 0; k < %d; k++) {"
            "  const start = performance.now();"
            "  const result = await window.kemforgeTestHook.run({args: ['lab1', 'lab2', 'both'], stdin: '\\n',"
            "                                     files, env: {SOURCE_DATE_EPOCH: '%s', TZ: 'UTC'}});"
            "  times.push(performance.now() - start);"
            "  if (result.status !== 0 || !result.files['BOTH.KEM']) throw new Error('no BOTH.KEM');"
            "}"
            "return times;" % (REPEATS, run_web.EPOCH),
            {name: run_web.b64(data) for name, data in files.items()})
        ratio = statistics.median(in_page) / statistics.median(native)
        print("3. JOIN of 2 x %d comment lines    native %.1f ms, page %.1f ms: %.2fx (goal 3x: %s)"
              % (COMMENTS, statistics.median(native), statistics.median(in_page), ratio,
                 "met" if ratio <= 3 else "NOT met"))

        large = big_file(kemforge, work, "lab1", comments=160_000)
        checked = browser.call(
            "const files = {'LAB1.KEM': Uint8Array.from(atob(input), (c) => c.charCodeAt(0))};"
            "const times = [];"
            "for (let k = 0; k < %d; k++) {"
            "  const start = performance.now();"
            "  const [text, json] = await window.kemforgeTestHook.checkTwice("
            "    {args: ['--', 'LAB1.KEM'], files}, {args: ['--json', '--', 'LAB1.KEM'], files});"
            "  JSON.parse(new TextDecoder().decode(json.stdout));"
            "  times.push(performance.now() - start);"
            "  if (text.status !== 0 || json.status !== 0) throw new Error('not clean');"
            "}"
            "return times;" % REPEATS, run_web.b64(large))
        print("4. Check of a file of %.1f MB       " % (len(large) / 1e6)
              + verdict(statistics.median(checked), 500, "ms"))

        # The longest time between two frames the page draws, from the file's pick until its
        # report is shown: what a user feels of the work as a page that does not answer.
        def longest_frame(view, picker_id, path, done, repeats=REPEATS):
            longest = []
            for _ in range(repeats):
                browser.call(
                    "document.getElementById('tab-' + input).click();"
                    "document.getElementById('check-results').textContent = '';"
                    "document.getElementById('create-status').textContent = '';"
                    "window.frameGaps = {longest: 0, last: performance.now(), on: true};"
                    "const tick = (now) => {"
                    "  const gaps = window.frameGaps;"
                    "  gaps.longest = Math.max(gaps.longest, now - gaps.last); gaps.last = now;"
                    "  if (gaps.on) requestAnimationFrame(tick);"
                    "};"
                    "requestAnimationFrame(tick); return true;", view)
                browser.driver.find_element(run_web.By.ID, picker_id).send_keys(path)
                end = time.monotonic() + 300
                while not browser.call(done):
                    if time.monotonic() > end:
                        raise RuntimeError("the %s view showed nothing for %s" % (view, path))
                    time.sleep(0.05)
                longest.append(browser.call("window.frameGaps.on = false; return window.frameGaps.longest;"))
            return statistics.median(longest)

        checked_shown = "return document.querySelectorAll('#check-results .file-view').length > 0;"
        path = os.path.join(work, "LARGE.KEM")
        with open(path, "wb") as f:
            f.write(large)
        print("5. longest frame during that Check   "
              + verdict(longest_frame("check", "check-files", path, checked_shown), 200, "ms"))
        header = large[:large.index(b"\r\n*\r\n0") + 200]
        shapes = (("one line of 5 MB", "ONELINE.KEM", header + b'"' + b"x" * 5_000_000 + b"\r\n"),
                  ("5 MB not text", "BINARY.KEM", bytes((k * 7919 + (k >> 8)) & 255 for k in range(5_000_000))),
                  ("50 MB of lines", "HUGE.KEM", big_file(kemforge, work, "lab1", comments=1_600_000)))
        for label, name, data in shapes:
            shaped = os.path.join(work, name)
            with open(shaped, "wb") as f:
                f.write(data)
            print("   %-33s" % label + verdict(longest_frame("check", "check-files", shaped, checked_shown, 3), 200, "ms"))
        refused = "return document.getElementById('create-status').textContent.includes('too large');"
        print("7. longest frame, 5 MB opened in Create " + verdict(longest_frame("create", "create-open", path, refused), 200, "ms"))
        print("   longest frame, 5 MB as answers       " + verdict(longest_frame("create", "create-load", path, refused), 200, "ms"))
    finally:
        browser.close()
    size = os.path.getsize(page) / 1e6
    print("6. kemforge.html                     " + verdict(size, 1.5, "MB"))


if __name__ == "__main__":
    main()
