#!/usr/bin/env python3
"""Checks of the page (kemforge.html) in headless Chromium, one check per run:

    run_web.py PAGE SOURCE_DIR BUILD_DIR CHECK
    run_web.py --list     the checks, one a line (CMake makes a test of each)

  dialogue_cases  every case of tests/dialogue/cases run in the page (the test hook's run): the
                  golden standard output, exit status and files, byte for byte
  create_view     the Create view driven by the keyboard alone over a table of answer sets: the
                  file it saves is the native program's for the same answers
  join_view       the Join view: two files, comment lines, a name; the native program's file
  check_view      the Check view on files with errors and warnings: the lines kemcheck names;
                  kemcheck's cases of errors, warnings and hand edits (tests/check/cases), each
                  view the problems its case expects
  create_keys     keys that come faster than the page: several answers in one burst of keys,
                  a name typed into the name field, names the program or the browser changes,
                  a time in the address that the program does not take
  phone           a phone's screen (390 x 844): the focused field within it, targets of 44 px,
                  text of 16 px, nothing wider than the screen, in every view
  accessibility   an audit with axe-core (KEMFORGE_AXE: its axe.min.js) of every view and
                  state: no violation of impact serious or critical
  offline         opened from file:// with the network switched off, nothing is fetched
  create_open     an existing file opened in Create (picked or dropped): the answers that
                  kemcheck --answers finds, one changed, the file saved the native one for them;
                  a file no answers recreate, with the library's reasons and its form offered
  create_state    progress, help, Back, Undo and Redo; the answers kept when the page is opened
                  again, a warning before leaving unsaved work; names of saved answers and reports
  dark_print      dark mode (the system's choice), audited with axe-core, and the print style
  create_summary  the summary of the answers (each question's words, the choice's words), an
                  answer changed from it; the preview of the file, the native program's bytes
                  and what Save writes, kemcheck's explanation beside it; Copy to the clipboard
  create_form     the form as a careful user drives it: a double click on a choice answers
                  once; a change in the summary on every path that asks something new keeps the
                  later answers that fit and says before one is dropped; editing keys typed
                  while a step runs act in order; long comment lines, shown as the file holds
                  them; files refused before they are read, a file's name from its header, a
                  name the 8.3 rule cuts inside a character

The native programs are those the web build keeps beside the page (BUILD_DIR/native: the dev
build's where there is one, else a native build of its own).
Screenshots of the views go to BUILD_DIR/screenshots.
"""

import base64
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Listing the checks (CMake does so when it configures) needs no browser: a machine that only
# builds the page has no selenium, and the checks themselves say so when they run.
try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as missing:
    if sys.argv[1:] != ["--list"]:
        sys.exit("run_web.py: %s (Debian's python3-selenium runs the page's checks)" % missing)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemcases  # noqa: E402
import kemtest  # noqa: E402
from kemtest import ENV, EPOCH, Failure, expect, read  # noqa: E402


def b64(data):
    return base64.b64encode(data).decode("ascii")


class Page:
    """One browser on the page, with downloads going to a folder of their own."""

    def __init__(self, page, build_dir, query="?epoch=%s&tz=UTC" % EPOCH, offline=False):
        self.downloads = tempfile.mkdtemp(prefix="kemforge-web-downloads-")
        self.screenshots = os.path.join(build_dir, "screenshots")
        os.makedirs(self.screenshots, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1280,1000"):
            options.add_argument(arg)
        options.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                  "download.prompt_for_download": False})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(300)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        if offline:
            self.driver.execute_cdp_cmd("Network.enable", {})
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
        self.driver.get("file://" + os.path.abspath(page) + query)
        self.call("await window.kemforgeReady; return true;")

    def call(self, body, value=None):
        """Runs an async function body in the page, with value as `input`; its return value
        comes back."""
        script = ("const done = arguments[arguments.length - 1];"
                  "(async (input) => {" + body + "})(arguments[0])"
                  ".then(done, (e) => done({error: String(e) + '\\n' + (e && e.stack)}));")
        result = self.driver.execute_async_script(script, value)
        if isinstance(result, dict) and "error" in result:
            raise Failure("in the page: " + result["error"])
        return result

    def run(self, args, stdin=b"", files=None, env=None):
        result = self.call("""
            const [args, stdin, files, env] = input;
            const bytes = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
            const text = (b) => { let s = ""; for (const c of b) s += String.fromCharCode(c); return btoa(s); };
            const given = {};
            for (const [path, data] of Object.entries(files)) given[path] = bytes(data);
            const r = await window.kemforgeTestHook.run({args, stdin: bytes(stdin), files: given, env});
            const out = {};
            for (const [path, data] of Object.entries(r.files)) out[path] = text(data);
            return {status: r.status, stdout: text(r.stdout), files: out};""",
            [args, b64(stdin), {k: b64(v) for k, v in (files or {}).items()},
             env or {"SOURCE_DATE_EPOCH": EPOCH, "TZ": "UTC"}])
        result["stdout"] = base64.b64decode(result["stdout"])
        result["files"] = {k: base64.b64decode(v) for k, v in result["files"].items()}
        return result

    def idle(self):
        # Polled often: every call into the library is answered by a worker, so a step is
        # seldom over at the first look.
        WebDriverWait(self.driver, 120, poll_frequency=0.01).until(
            lambda d: d.execute_script("return document.body.dataset.busy !== '1'"))

    def active_id(self):
        return self.driver.execute_script("return document.activeElement && document.activeElement.id")

    def type(self, text):
        """Keys into whatever has the focus, then Enter, as at the console."""
        self.driver.switch_to.active_element.send_keys(text + Keys.ENTER)
        self.idle()

    def downloaded(self, name, timeout=60):
        path = os.path.join(self.downloads, name)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path) and not glob.glob(os.path.join(self.downloads, "*.crdownload")):
                data = read(path)
                os.remove(path)
                return data
            time.sleep(0.1)
        raise Failure("no download of %s (the folder holds %r)" % (name, os.listdir(self.downloads)))

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(self.screenshots, name + ".png"))

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)


def native(build_dir, program):
    """The native program of the same sources, which the web build keeps up to date beside the
    page (its target native_programs)."""
    path = os.path.join(os.path.abspath(build_dir), "native", program)
    expect(os.path.exists(path), "the native %s is not built (%s): build the web preset first"
           % (program, path))
    return path


def run_native(program, args, cwd, stdin=b""):
    """A run of a native program, never under a wrapper."""
    return kemtest.run(program, args, cwd, stdin, wrapper=())


# ---- every dialogue case, run in the page ----

def check_dialogue_cases(page, source_dir, build_dir):
    browser = Page(page, build_dir)
    failures = []
    try:
        cases = sorted(glob.glob(os.path.join(source_dir, "tests", "dialogue", "cases", "*")))
        expect(len(cases) > 50, "only %d dialogue cases found" % len(cases))
        for case in cases:
            name = os.path.basename(case)
            args = []
            if os.path.exists(os.path.join(case, "args")):
                args = read(os.path.join(case, "args")).decode("utf-8").splitlines()
            stdin = read(os.path.join(case, "stdin")) if os.path.exists(os.path.join(case, "stdin")) else b""
            status = int(read(os.path.join(case, "status"))) if os.path.exists(os.path.join(case, "status")) else 0
            given = {}
            files_dir = os.path.join(case, "files")
            for root, _, names in os.walk(files_dir):
                for file_name in names:
                    path = os.path.join(root, file_name)
                    given[os.path.relpath(path, files_dir).replace(os.sep, "/")] = read(path)
            expected = dict(given)
            for golden in glob.glob(os.path.join(case, "*.golden")):
                base = os.path.basename(golden)[:-len(".golden")]
                if base != "stdout":
                    expected[base] = read(golden)
            result = browser.run(args, stdin, given)
            got = {k: v for k, v in result["files"].items() if not k.endswith("/")}
            problems = []
            if result["status"] != status:
                problems.append("exit status %d, expected %d" % (result["status"], status))
            if result["stdout"] != read(os.path.join(case, "stdout.golden")):
                problems.append("standard output differs: %r" % result["stdout"][-200:])
            if got != expected:
                problems.append("files %r, expected %r" % (sorted(got), sorted(expected)))
                for key in set(got) & set(expected):
                    if got[key] != expected[key]:
                        problems.append("%s differs: %r" % (key, got[key][:300]))
            if problems:
                failures.append("%s: %s" % (name, "; ".join(problems)))
        # The time line as the console writes it: after 2038 (where a 32-bit time_t ends), in
        # zones by name, with summer time, and in fixed POSIX zones.
        kemforge = native(build_dir, "kemforge")
        work = tempfile.mkdtemp(prefix="kemforge-web-time-")
        for epoch, zone in (("2147483648", "UTC"), ("4102444800", "UTC"), ("253402300799", "UTC"),
                            ("1709647629", "Europe/Berlin"), ("1719647629", "America/New_York"),
                            ("1719647629", "EST5EDT"), ("1709647629", "UTC0"),
                            ("1709647629", "<+0330>-3:30"), ("1709647629", "Nowhere/Atlantis")):
            answers = b"1\n\n\n1\n2\n\n"
            env = dict(ENV, SOURCE_DATE_EPOCH=epoch, TZ=zone)
            for f in os.listdir(work):
                os.remove(os.path.join(work, f))
            subprocess.run([kemforge, "lab1"], input=answers, cwd=work, env=env,
                           stdout=subprocess.DEVNULL, timeout=60)
            expected = read(os.path.join(work, "LAB1.KEM"))
            got = browser.run(["lab1"], answers, env={"SOURCE_DATE_EPOCH": epoch, "TZ": zone})
            if got["files"].get("LAB1.KEM") != expected:
                failures.append("time %s in %s: %r, the console writes %r" % (
                    epoch, zone, got["files"].get("LAB1.KEM", b"")[120:170], expected[120:170]))
        shutil.rmtree(work, ignore_errors=True)

        # No run sees anything of an earlier one.
        first = browser.run(["lab1"], b"1\n\n\n1\n2\n\n")
        second = browser.run(["lab2", "lab1", "both"], b"\n")
        expect(first["status"] == 0 and second["status"] == 1 and second["files"] == {},
               "a run saw an earlier one's files: %r" % second)
    finally:
        browser.close()
    expect(not failures, "\n".join(failures))


# ---- the Create view by keyboard ----

def create_cases(source_dir):
    """Answer sets: the examples and every dialogue case that creates a file from plain
    answers, with the comments last, as a user types them."""
    sets = []
    for answers in sorted(glob.glob(os.path.join(source_dir, "examples", "*.answers"))):
        sets.append((os.path.basename(answers), read(answers).decode("ascii").split("\n")))
    for case in sorted(glob.glob(os.path.join(source_dir, "tests", "dialogue", "cases", "create_*"))):
        if not os.path.exists(os.path.join(case, "LAB1.KEM.golden")):
            continue
        if read(os.path.join(case, "args")).decode().split() != ["lab1"]:
            continue
        data = read(os.path.join(case, "stdin"))
        if any(c < 32 and c != 10 for c in data) or any(c > 126 for c in data) or \
                any(len(line) > 60 for line in data.split(b"\n")):
            continue
        sets.append((os.path.basename(case), data.decode("ascii").split("\n")))
    return sets


def drive_create(browser, lines):
    """Types the lines one by one: the questions, then the comment lines up to an empty one."""
    browser.call("document.getElementById('create-restart').click(); return true;")
    browser.idle()
    for line in lines:
        if browser.active_id() != "create-answer":
            break  # the questionnaire took what it needs
        browser.type(line)


def check_create_view(page, source_dir, build_dir):
    kemforge = native(build_dir, "kemforge")
    browser = Page(page, build_dir)
    work = tempfile.mkdtemp(prefix="kemforge-web-create-")
    try:
        expect(browser.active_id() == "create-answer",
               "after loading, the focus is on %r, not the first answer" % browser.active_id())
        browser.screenshot("create")
        sets = create_cases(source_dir)
        expect(len(sets) >= 5, "only %d answer sets" % len(sets))
        for name, lines in sets:
            drive_create(browser, lines)
            focus = browser.active_id()
            expect(focus == "create-name", "%s: the focus ended on %r, not the name" % (name, focus))
            stdin = b"".join(line.encode() + b"\n" for line in lines)
            for f in os.listdir(work):
                os.remove(os.path.join(work, f))
            expected = run_native(kemforge, ["lab1"], work, stdin)
            expect(expected.returncode == 0, "%s: the native program refused" % name)
            browser.driver.switch_to.active_element.send_keys(Keys.ENTER)  # Save, name lab1
            got = browser.downloaded("LAB1.KEM")
            expect(got == read(os.path.join(work, "LAB1.KEM")), "%s: the saved file differs:\n%r"
                   % (name, got))
        browser.screenshot("create-done")

        # The questions as data are the console's: their texts and the lines told between them,
        # one after another, are what the console prints for the same answers; each question's
        # choices are the numbered lines of its text, and its default the number in brackets.
        for name, lines in sets:
            result = browser.call("return await window.kemforgeTestHook.questions(input);", lines)
            texts = "".join(e["question"]["text"] if "question" in e else e["statement"]
                            for e in result["events"])
            console = run_native(kemforge, ["lab1"], work,
                                 b"".join(line.encode() + b"\n" for line in lines)).stdout.decode()
            expect(texts and texts in console, "%s: the questions as data are not the console's:\n%r"
                   % (name, texts))
            expect(result["phase"] == "done", "%s: phase %r" % (name, result["phase"]))
            for event in result["events"]:
                q = event.get("question")
                if q is None:
                    continue
                for choice in q["choices"]:
                    expect("%d - %s" % (choice["number"], choice["text"]) in q["text"],
                           "%s: choice %r is not in %r" % (name, choice, q["text"]))
                if q["default"] is not None and "[" in q["text"]:
                    expect(q["text"].endswith("[%d]: " % q["default"]), "%s: default of %r"
                           % (name, q["text"]))
        waiting = browser.call("return await window.kemforgeTestHook.questions(input);", ["3", "", ""])
        expect(waiting["phase"] == "questions" and waiting["pending"] == 3 and
               [e["question"]["kind"] for e in waiting["events"] if "question" in e][3] ==
               "transceiver", "waiting at side A's transceiver: %r" % waiting)

        # A rejected answer is asked again, as at the console; an earlier answer changed asks
        # the questions after it again.
        drive_create(browser, ["9"])
        shown = browser.driver.find_element(By.ID, "create-question").get_attribute("textContent")
        expect("9" not in ",".join(hook(browser)["answers"][1:]) and
               browser.active_id() == "create-answer", "after a rejected answer: %r" % shown)
        first = browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers button")[0]
        label = first.accessible_name
        expect("[" in label and "9" in label, "an answer's button is named %r, not by its question"
               % label)
        first.click()
        edit = browser.driver.find_element(By.ID, "create-edit")
        edit.send_keys(Keys.BACKSPACE + "1" + Keys.ENTER)
        browser.idle()
        expect(hook(browser)["answers"] == ["1"], "the answers after a change")
        native_prompt = run_native(kemforge, ["lab1"], work, b"1\n").stdout.decode()
        expect(shown.strip() and browser.driver.find_element(By.ID, "create-question")
               .get_attribute("textContent").strip() in native_prompt,
               "the question after the change is not the console's")

        # A changed answer keeps the later ones that still answer the same questions: the file
        # saved is the native program's for the answers with only that one changed.
        lines = read(os.path.join(source_dir, "examples", "lab1.answers")).decode().split("\n")[:-1]
        drive_create(browser, lines)
        # Every answer is named by its question's words, a menu's too, whose last line is only ":".
        names = [b.accessible_name for b in
                 browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers li button")]
        expect(any("Transceiver type for side A?" in n for n in names) and
               any("What type of firmware is used? [2]" in n for n in names) and
               not any(n.startswith("Change the answer to :") for n in names),
               "the answers' buttons are named %r" % names)
        for index, changed in ((5, "changed in place"), (4, "1"), (0, "1")):
            before = hook(browser)["answers"]
            browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers li button")[index].click()
            edit = browser.driver.find_element(By.ID, "create-edit")
            expect(edit.get_attribute("value") == before[index], "the answer to change is shown")
            edit.send_keys(Keys.CONTROL + "a")
            edit.send_keys(changed + Keys.ENTER)
            browser.idle()
            wanted = before[:index] + [changed] + before[index + 1:]
            got = hook(browser)["answers"]
            expect(got == wanted, "after changing answer %d to %r: %r, wanted %r"
                   % (index, changed, got, wanted))
            expect(browser.active_id() == "create-name", "the questionnaire is not complete again")
        for f in os.listdir(work):
            os.remove(os.path.join(work, f))
        run_native(kemforge, ["lab1"], work, b"".join(a.encode() + b"\n" for a in got))
        browser.driver.switch_to.active_element.send_keys(Keys.ENTER)
        expect(browser.downloaded("LAB1.KEM") == read(os.path.join(work, "LAB1.KEM")),
               "the file saved after the changes differs")
        # Start again can be undone.
        browser.call("document.getElementById('create-restart').click(); return true;")
        browser.idle()
        expect(hook(browser)["answers"] == [], "Start again")
        browser.driver.find_element(By.ID, "create-undo").click()
        browser.idle()
        expect(hook(browser)["answers"] == got, "Start again could not be undone")

        # The output name's 8.3 form is shown as it is typed.
        browser.call("document.getElementById('create-name').value = 'my router.txt';"
                     "document.getElementById('create-name').dispatchEvent(new Event('input'));"
                     "await new Promise((r) => setTimeout(r, 300)); return true;")
        short = browser.call("return document.getElementById('create-short').textContent;")
        expect(short.endswith("MY ROUTE.TXT"), "the short name shown: %r" % short)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- the Join view ----

def check_join_view(page, source_dir, build_dir):
    kemforge = native(build_dir, "kemforge")
    work = tempfile.mkdtemp(prefix="kemforge-web-join-")
    browser = Page(page, build_dir)
    try:
        for name in ("lab1", "lab2"):
            answers = read(os.path.join(source_dir, "examples", name + ".answers"))
            expect(run_native(kemforge, [name], work, answers).returncode == 0, "making " + name)
        browser.call("document.getElementById('tab-join').click(); return true;")
        browser.driver.find_element(By.ID, "join-a").send_keys(os.path.join(work, "LAB1.KEM"))
        browser.driver.find_element(By.ID, "join-b").send_keys(os.path.join(work, "LAB2.KEM"))
        WebDriverWait(browser.driver, 60).until(
            lambda d: d.find_element(By.ID, "join-b-report").text.strip() != "")
        report = browser.driver.find_element(By.ID, "join-a-report").text
        expect("KEM Version 1" in report, "side A is not explained: %r" % report)
        browser.driver.find_element(By.ID, "join-comments").send_keys("joined in the page\nsecond")
        name = browser.driver.find_element(By.ID, "join-name")
        name.clear()
        name.send_keys("both" + Keys.ENTER)
        got = browser.downloaded("BOTH.KEM")
        browser.screenshot("join")
        expected = run_native(kemforge, ["lab1", "lab2", "both"], work,
                              b"joined in the page\nsecond\n\n")
        expect(expected.returncode == 0, "the native join failed")
        expect(got == read(os.path.join(work, "BOTH.KEM")), "the joined file differs: %r" % got)
        # Before Save, the joined file is shown as Save writes it.
        def previewed(d):
            lines = d.execute_script(
                "return Array.from(document.querySelectorAll('#join-preview-file li')).map((li) => li.textContent);")
            return "".join(line + "\r\n" for line in lines).encode("utf-8")
        try:
            WebDriverWait(browser.driver, 30).until(lambda d: previewed(d) == got)
        except TimeoutException:
            raise Failure("the joined file's preview differs from the file saved: %r" % previewed(browser.driver))

        # The sides swapped: what each holds follows, and the file saved is the native one for
        # the files the other way round; a side removed is asked for again.
        before = [browser.driver.find_element(By.ID, "join-%s-report" % side).text for side in "ab"]
        browser.driver.find_element(By.ID, "join-swap").click()
        after = [browser.driver.find_element(By.ID, "join-%s-report" % side).text for side in "ab"]
        expect(after == before[::-1], "the reports after a swap")
        name.send_keys(Keys.ENTER)
        got = browser.downloaded("BOTH.KEM")
        run_native(kemforge, ["lab2", "lab1", "both"], work, b"joined in the page\nsecond\n\n")
        expect(got == read(os.path.join(work, "BOTH.KEM")), "the file joined after a swap differs")
        browser.driver.find_element(By.ID, "join-swap").click()
        browser.driver.find_element(By.ID, "join-remove-b").click()
        name.send_keys(Keys.ENTER)
        WebDriverWait(browser.driver, 30).until(
            lambda d: d.find_element(By.ID, "join-status").text == "Pick a file for each side first.")
        browser.driver.find_element(By.ID, "join-b").send_keys(os.path.join(work, "LAB2.KEM"))
        WebDriverWait(browser.driver, 60).until(
            lambda d: d.find_element(By.ID, "join-b-report").text.strip() != "")

        # A blank comment line ends the comments: the page asks before saving, and saves as
        # chosen what the native program writes for those lines.
        comments = browser.driver.find_element(By.ID, "join-comments")
        for button, typed in (("join-drop-blank", b"first\nsecond\nthird\n\n"),
                              ("join-keep-before", b"first\n\n")):
            comments.clear()
            comments.send_keys("first\n\nsecond\nthird")
            name.send_keys(Keys.ENTER)
            WebDriverWait(browser.driver, 60).until(
                lambda d: d.find_element(By.ID, "join-blank").is_displayed())
            warning = browser.driver.find_element(By.ID, "join-blank").text
            expect("Line 2" in warning and "2 lines" in warning, "the warning: %r" % warning)
            expect(not os.listdir(browser.downloads), "saved before the user chose")
            browser.driver.find_element(By.ID, button).click()
            got = browser.downloaded("BOTH.KEM")
            run_native(kemforge, ["lab1", "lab2", "both"], work, typed)
            expect(got == read(os.path.join(work, "BOTH.KEM")), "%s: the joined file differs" % button)

        # Files that cannot be joined: the page says what the program says, naming the file
        # the user picked, and saves nothing.
        with open(os.path.join(work, "EMPTY.KEM"), "wb"):
            pass
        with open(os.path.join(work, "BINARY.KEM"), "wb") as f:
            f.write(bytes(range(256)) * 4)
        comments.clear()
        for side_a, side_b in (("EMPTY.KEM", "LAB2.KEM"), ("LAB1.KEM", "BINARY.KEM")):
            browser.driver.find_element(By.ID, "join-a").send_keys(os.path.join(work, side_a))
            browser.driver.find_element(By.ID, "join-b").send_keys(os.path.join(work, side_b))
            browser.call("await new Promise((r) => setTimeout(r, 500)); return true;")
            browser.call("document.getElementById('join-status').textContent = ''; return true;")
            name.send_keys(Keys.ENTER)
            WebDriverWait(browser.driver, 60).until(
                lambda d: d.find_element(By.ID, "join-status").text != "")
            status = browser.driver.find_element(By.ID, "join-status").text
            if os.path.exists(os.path.join(work, "BOTH.KEM")):
                os.remove(os.path.join(work, "BOTH.KEM"))
            expected = run_native(kemforge, [side_a, side_b, "both"], work, b"\n")
            said = expected.stdout.decode().rstrip().split("\n")[-1]
            expect(status == said and not os.path.exists(os.path.join(work, "BOTH.KEM")),
                   "%s + %s: the page says %r, the program %r" % (side_a, side_b, status, said))
            expect("side" not in status, "a file the user never picked is named: %r" % status)
            expect(not os.listdir(browser.downloads), "a file was saved: %r" % os.listdir(browser.downloads))
        # The status names the file the user picked, not the path the program read it under: a
        # name without a dot (".KEM" added), a second file of the same name (in a folder).
        os.makedirs(os.path.join(work, "other"))
        with open(os.path.join(work, "noext"), "wb"):
            pass
        with open(os.path.join(work, "other", "LAB1.KEM"), "wb"):
            pass
        for side_a, side_b, wanted in (("noext", "LAB2.KEM", "noext"), ("LAB1.KEM", "other/LAB1.KEM", "LAB1.KEM")):
            browser.driver.find_element(By.ID, "join-a").send_keys(os.path.join(work, side_a))
            browser.driver.find_element(By.ID, "join-b").send_keys(os.path.join(work, side_b))
            browser.call("await new Promise((r) => setTimeout(r, 500)); return true;")
            browser.call("document.getElementById('join-status').textContent = ''; return true;")
            name.send_keys(Keys.ENTER)
            WebDriverWait(browser.driver, 60).until(
                lambda d: d.find_element(By.ID, "join-status").text != "")
            status = browser.driver.find_element(By.ID, "join-status").text
            expect(status == "Error reading input file: " + wanted, "%s + %s: the status says %r" % (side_a, side_b, status))
            picked = [e.text for e in browser.driver.find_elements(By.CSS_SELECTOR, "#join .picked")]
            expect(picked == [os.path.basename(side_a), os.path.basename(side_b)], "the files picked are named %r" % picked)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- the Check view ----

def check_check_view(page, source_dir, build_dir):
    kemcheck = native(build_dir, "kemcheck")
    kemforge = native(build_dir, "kemforge")
    work = tempfile.mkdtemp(prefix="kemforge-web-check-")
    browser = Page(page, build_dir)
    try:
        answers = read(os.path.join(source_dir, "examples", "lab1.answers"))
        expect(run_native(kemforge, ["lab1"], work, answers).returncode == 0, "making lab1")
        good = read(os.path.join(work, "LAB1.KEM")).split(b"\r\n")
        variants = {"GOOD.KEM": good, "FLEX.KEM": good[:4] + [b"FLEX"] + good[5:],
                    "CLOCK.KEM": good[:9] + [b"0 9 4 1 3 1254 0"] + good[10:],
                    "SHORT.KEM": good[:7] + [b"2 0 0 0 0 3 8 3 0 2 3 11 11 9"] + good[8:]}
        paths = []
        for file_name, lines in variants.items():
            write_path = os.path.join(work, file_name)
            with open(write_path, "wb") as f:
                f.write(b"\r\n".join(lines))
            paths.append(write_path)
        browser.call("document.getElementById('tab-check').click(); return true;")
        browser.driver.find_element(By.ID, "check-files").send_keys("\n".join(paths))
        WebDriverWait(browser.driver, 120).until(
            lambda d: len(d.find_elements(By.CSS_SELECTOR, ".file-view")) == len(paths))
        browser.screenshot("check")
        views = browser.driver.find_elements(By.CSS_SELECTOR, ".file-view")
        for view, path in zip(views, paths):
            report = json.loads(run_native(kemcheck, ["--json", os.path.basename(path)], work).stdout)[0]
            expected = sorted({p["line"] for p in report["problems"] if p["line"]})
            marked = [int(i) + 1 for i in browser.driver.execute_script(
                "return Array.from(arguments[0].querySelectorAll('li')).map((li, i) => "
                "li.className ? i : -1).filter((i) => i >= 0);", view)]
            expect(marked == expected, "%s: lines marked %r, kemcheck names %r"
                   % (os.path.basename(path), marked, expected))
            shown = [p.text for p in view.find_elements(By.CSS_SELECTOR, ".problem")]
            wanted = ["%s%s: %s" % ("line %d%s: " % (p["line"], ":%d" % p["column"] if p["column"] else "")
                                    if p["line"] else "", p["severity"], p["message"])
                      for p in report["problems"]]
            expect(shown == wanted, "%s: problems %r, kemcheck gives %r"
                   % (os.path.basename(path), shown, wanted))

        # kemcheck's warnings and notes look as its problems do, not as the page's own boxes.
        borders = browser.driver.execute_script(
            "return [document.querySelectorAll('.problem.warning').length, Array.from("
            "document.querySelectorAll('.problem, .file-view li')).map((e) => "
            "getComputedStyle(e).borderTopWidth).filter((w) => w !== '0px')];")
        expect(borders[0] > 0 and borders[1] == [], "problems or lines drawn in the page's boxes: %r" % borders)

        # The text as an editor shows it: UTF-8, and a byte that is not UTF-8 marked as such.
        # The same file picked again, edited since, is checked again.
        accents = os.path.join(work, "ACCENTS.KEM")
        for version, comment in enumerate((b'"Caf\xc3\xa9 \xe2\x86\x92 r\xe9seau', b'"edited again')):
            with open(accents, "wb") as f:
                f.write(b"\r\n".join(good[:-1] + [comment, b""]))
            browser.driver.find_element(By.ID, "check-files").send_keys(accents)
            WebDriverWait(browser.driver, 60).until(
                lambda d: len(d.find_elements(By.CSS_SELECTOR, ".file-view")) == 1 and
                "Checked" in d.find_element(By.ID, "check-status").text)
            items = browser.driver.find_elements(By.CSS_SELECTOR, ".file-view li")
            last = items[len(good) - 1].text
            if version == 0:
                expect(last == '"Caf\u00e9 \u2192 r\\xE9seau', "a UTF-8 comment shows as %r" % last)
                marks = browser.driver.find_elements(By.CSS_SELECTOR, ".file-view li .byte")
                expect(len(marks) == 1 and marks[0].text == "\\xE9", "the byte that is not UTF-8")
            else:
                expect(last == '"edited again', "the same file picked again shows %r" % last)

        # Each line of a listing shows its number, as problems cite lines, outside its text.
        numbers = browser.driver.execute_script(
            "return Array.from(document.querySelectorAll('.file-view li')).slice(0, 5).map((li) => "
            "getComputedStyle(li, '::before').content);")
        expect(numbers == ['"1"', '"2"', '"3"', '"4"', '"5"'], "the listing's line numbers: %r" % numbers)

        # A long line is listed in part, and says how much more it holds; bytes that are not
        # text are listed only in part too. The problems still cover the whole file.
        long_line = os.path.join(work, "LONGLINE.KEM")
        with open(long_line, "wb") as f:
            f.write(b"\r\n".join(good[:-1] + [b'"' + b"x" * 10000, b""]))
        binary = os.path.join(work, "NOISE.KEM")
        with open(binary, "wb") as f:
            f.write(bytes((k * 7919 + (k >> 8)) & 255 for k in range(200000)))
        for path, wanted in ((long_line, "and %d more bytes of this line" % (10001 - 4096)),
                             (binary, "The listing ends at line")):
            browser.driver.find_element(By.ID, "check-files").send_keys(path)
            WebDriverWait(browser.driver, 60).until(
                lambda d: len(d.find_elements(By.CSS_SELECTOR, ".file-view")) == 1 and
                "Checked" in d.find_element(By.ID, "check-status").text)
            view = browser.driver.find_element(By.CSS_SELECTOR, ".file-view").text
            report = json.loads(run_native(kemcheck, ["--json", os.path.basename(path)], work).stdout)[0]
            expect(wanted in view and all(p["message"] in view for p in report["problems"]),
                   "%s: the view %r" % (os.path.basename(path), view[-300:]))

        # Control bytes are marked as kemcheck's text marks them; a problem links to its line.
        controls = os.path.join(work, "CONTROLS.KEM")
        with open(controls, "wb") as f:
            f.write(b"\r\n".join(good[:-1] + [b'"esc \x1b bel \x07 del \x7f tab\tend', b""]))
        browser.driver.find_element(By.ID, "check-files").send_keys(controls)
        WebDriverWait(browser.driver, 60).until(
            lambda d: len(d.find_elements(By.CSS_SELECTOR, ".file-view")) == 1 and
            "Checked" in d.find_element(By.ID, "check-status").text)
        shown = browser.driver.find_elements(By.CSS_SELECTOR, ".file-view li")[len(good) - 1].get_attribute("textContent")
        expect(shown == '"esc \\x1B bel \\x07 del \\x7F tab\tend', "control bytes shown as %r" % shown)
        browser.driver.find_element(By.ID, "check-files").send_keys(paths[1])
        WebDriverWait(browser.driver, 60).until(
            lambda d: len(d.find_elements(By.CSS_SELECTOR, ".file-view a")) > 0)
        link = browser.driver.find_element(By.CSS_SELECTOR, ".file-view .problem a")
        target = browser.driver.execute_script(
            "return document.getElementById(arguments[0].hash.slice(1));", link)
        lines = browser.driver.find_elements(By.CSS_SELECTOR, ".file-view li")
        expect(target is not None and lines.index(target) + 1 == int(link.text.split()[1].split(":")[0]),
               "a problem's link %r leads to %r" % (link.text, target and target.text))

        # The case files of kemcheck's tables of errors, warnings and hand edits, picked at once:
        # each view shows the problems the case expects of kemcheck, "T.KEM:10:1: error: ..."
        # as "line 10:1: error: ..." (a hand edit's quoted lines and codes left out).
        cases = [(table[0].upper(), case) for table in ("errors", "warnings", "hand_edits")
                 for case in kemcases.cases(table, "status|expect")]
        paths = []
        for table, case in cases:
            paths.append(os.path.join(work, "%s%s.KEM" % (table, case.name[:2])))
            with open(paths[-1], "wb") as f:
                f.write(case.data())
        browser.driver.find_element(By.ID, "check-files").send_keys("\n".join(paths))
        WebDriverWait(browser.driver, 120).until(
            lambda d: len(d.find_elements(By.CSS_SELECTOR, ".file-view")) == len(paths) and
            "Checked" in d.find_element(By.ID, "check-status").text)
        views = browser.driver.find_elements(By.CSS_SELECTOR, ".file-view")
        for view, (table, case) in zip(views, cases):
            shown = [p.text for p in view.find_elements(By.CSS_SELECTOR, ".problem")]
            # (A problem of the whole file, "T.KEM: note: ...", shows without a place.)
            wanted = [re.sub(r"^T\.KEM:(?:(\d+)(:\d+)?:)? (.*?)( \[[a-z0-9-]+\])?$",
                             lambda m: ("line %s%s: " % (m.group(1), m.group(2) or "")
                                        if m.group(1) else "") + m.group(3), line)
                      for line in case.text("expect") if not line.startswith(" ")]
            expect(shown == wanted, "%s case %s: the page shows %r" % (table, case.name, shown))
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- keys faster than the page, names, the time in the address ----

def check_create_keys(page, source_dir, build_dir):
    kemforge = native(build_dir, "kemforge")
    work = tempfile.mkdtemp(prefix="kemforge-web-keys-")
    browser = Page(page, build_dir)
    try:
        def native_file(name, lines):
            for f in os.listdir(work):
                os.remove(os.path.join(work, f))
            run_native(kemforge, [name], work, b"".join(line.encode() + b"\n" for line in lines))
            return read(os.path.join(work, os.listdir(work)[0]))

        # Every answer in one burst of keys, the Enter that saves included: each key counts
        # once, in order.
        for answers in sorted(glob.glob(os.path.join(source_dir, "examples", "*.answers"))):
            lines = read(answers).decode().split("\n")[:-1]
            browser.call("document.getElementById('create-restart').click(); return true;")
            browser.idle()
            browser.driver.switch_to.active_element.send_keys("\n".join(lines) + "\n\n")
            browser.idle()
            got = browser.downloaded("LAB1.KEM")
            expect(hook(browser)["answers"] == lines,
                   "%s in one burst: answers %r" % (answers, hook(browser)["answers"]))
            expect(got == native_file("lab1", lines), "%s in one burst: the file differs" % answers)

        # A name typed into the name field replaces the one there, whether the field got the
        # focus from the page or from a click.
        lines = read(os.path.join(source_dir, "examples", "lab1.answers")).decode().split("\n")[:-1]
        for click in (False, True):
            browser.call("document.getElementById('create-restart').click(); return true;")
            browser.idle()
            browser.driver.switch_to.active_element.send_keys("\n".join(lines) + "\n")
            browser.idle()
            expect(browser.active_id() == "create-name", "the focus is not on the name")
            actions = ActionChains(browser.driver)
            if click:  # the focus elsewhere first, then a click on the field
                actions.click(browser.driver.find_element(By.ID, "create-answers-heading"))
                actions.click(browser.driver.find_element(By.ID, "create-name"))
            actions.send_keys("net7" + Keys.ENTER).perform()
            got = browser.downloaded("NET7.KEM")
            expect(got == native_file("net7", lines), "the file saved as NET7.KEM differs")
            status = browser.driver.find_element(By.ID, "create-status").text
            expect(status.startswith("Saved NET7.KEM"), "the status after saving: %r" % status)

        # A name the program refuses is refused as it is typed, in the program's words, before
        # the questionnaire ends; a name the browser changes is said to be one.
        browser.call("document.getElementById('create-restart').click(); return true;")
        browser.idle()
        name = browser.driver.find_element(By.ID, "create-name")
        for typed, wanted in (("n" * 80, None), (".", "may store it under another name")):
            browser.call("const f = document.getElementById('create-name'); f.value = input;"
                         "f.dispatchEvent(new Event('input'));"
                         "await new Promise((r) => setTimeout(r, 300)); return true;", typed)
            short = browser.driver.find_element(By.ID, "create-short").text
            if wanted is None:
                said = run_native(kemforge, [typed], work).stdout.decode().rstrip().split("\n")[-1]
                expect(short == said and name.get_attribute("aria-invalid") == "true",
                       "a name of 80 characters: %r, the program says %r" % (short, said))
            else:
                expect(wanted in short, "the name %r: %r" % (typed, short))
        expect(browser.active_id() == "create-answer", "the questionnaire lost the focus")
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    # A time in the address that the program does not take is not shown as the time.
    browser = Page(page, build_dir, query="?epoch=abc")
    try:
        clock = browser.driver.find_element(By.ID, "clock").text
        expect("not a time" in clock and "fixed" not in clock, "?epoch=abc: %r" % clock)
    finally:
        browser.close()
    browser = Page(page, build_dir)
    try:
        clock = browser.driver.find_element(By.ID, "clock").text
        expect(clock == "Time fixed: files carry Tue Mar 05 14:07:09 2024, zone UTC"
               or "fixed" in clock, "the fixed time: %r" % clock)
    finally:
        browser.close()


# ---- a phone ----

PHONE_PROBLEMS = """
const problems = [];
const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
for (const e of document.querySelectorAll('button, input, textarea, select, summary, a[href]')) {
  if (!shown(e)) continue;
  const box = e.getBoundingClientRect();
  if (box.height < 44 || box.width < 44)
    problems.push('target ' + (e.id || e.textContent.trim().slice(0, 20)) + ' ' + box.width + 'x' + box.height);
}
for (const e of document.querySelectorAll('body *')) {
  if (!shown(e)) continue;
  const text = Array.from(e.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
  const field = ['INPUT', 'TEXTAREA', 'SELECT', 'BUTTON'].includes(e.tagName);
  if ((text || field) && parseFloat(getComputedStyle(e).fontSize) < 16)
    problems.push('font ' + e.tagName + ' ' + (e.id || e.textContent.trim().slice(0, 20)) + ' ' + getComputedStyle(e).fontSize);
}
if (document.documentElement.scrollWidth > window.innerWidth)
  problems.push('wider than the screen: ' + document.documentElement.scrollWidth);
return problems;
"""


def phone(browser):
    browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})


def check_phone(page, source_dir, build_dir):
    work = tempfile.mkdtemp(prefix="kemforge-web-phone-")
    browser = Page(page, build_dir)
    try:
        phone(browser)
        browser.driver.refresh()
        browser.call("await window.kemforgeReady; return true;")
        problems = []
        # Up to side A's transceiver, the longest list of choices.
        for line in ("3", "", ""):
            browser.type(line)
        field = browser.driver.execute_script(
            "const b = document.activeElement.getBoundingClientRect();"
            "return [document.activeElement.id, b.top, b.bottom, window.innerHeight];")
        expect(field[0] == "create-answer" and field[1] >= 0 and field[2] <= field[3],
               "at the transceiver question the focused field is %r, not within the screen" % field)
        browser.screenshot("phone-create")
        problems += ["create: " + p for p in browser.driver.execute_script(PHONE_PROBLEMS)]
        # Complete, with the summary of the answers and the preview of the file.
        for line in ("1", "2", "a comment line long enough to wrap on a phone's screen, and then some", ""):
            browser.type(line)
        hook(browser)
        expect(browser.driver.find_element(By.ID, "create-preview-parts").is_displayed(),
               "on a phone, no preview once the questionnaire is complete")
        browser.screenshot("phone-create-preview")
        problems += ["create, complete: " + p for p in browser.driver.execute_script(PHONE_PROBLEMS)]
        with open(os.path.join(work, "A.KEM"), "wb") as f:
            f.write(b"KEM Version 1\r\n")
        browser.driver.find_element(By.ID, "tab-join").click()
        browser.driver.find_element(By.ID, "join-a").send_keys(os.path.join(work, "A.KEM"))
        browser.driver.find_element(By.ID, "join-comments").send_keys("x" * 200 + "\n\nsecond")
        browser.driver.find_element(By.ID, "join-name").send_keys(Keys.ENTER)
        browser.call("await new Promise((r) => setTimeout(r, 500)); return true;")
        browser.screenshot("phone-join")
        problems += ["join: " + p for p in browser.driver.execute_script(PHONE_PROBLEMS)]
        browser.driver.find_element(By.ID, "tab-check").click()
        browser.driver.find_element(By.ID, "check-files").send_keys(os.path.join(work, "A.KEM"))
        WebDriverWait(browser.driver, 60).until(
            lambda d: "Checked" in d.find_element(By.ID, "check-status").text)
        browser.screenshot("phone-check")
        problems += ["check: " + p for p in browser.driver.execute_script(PHONE_PROBLEMS)]
        expect(not problems, "on a phone:\n" + "\n".join(problems))
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- an accessibility audit ----

def axe_source():
    """axe-core's script, or None where .ci/run said the npm registry cannot be reached
    (KEMFORGE_AXE_UNREACHABLE=1): the audit is then left out, and said to be."""
    axe = os.environ.get("KEMFORGE_AXE", "")
    if not os.path.isfile(axe) and os.environ.get("KEMFORGE_AXE_UNREACHABLE") == "1":
        print("SKIPPED: the accessibility audit: npm's registry could not be reached for axe-core")
        return None
    expect(os.path.isfile(axe), "axe-core's axe.min.js is not at KEMFORGE_AXE=%r: install it with "
           "npm install --no-save --prefix build/web/npm axe-core" % axe)
    return read(axe).decode("utf-8")


def check_accessibility(page, source_dir, build_dir):
    source = axe_source()
    if source is None:
        return
    kemforge = native(build_dir, "kemforge")
    work = tempfile.mkdtemp(prefix="kemforge-web-axe-")
    failures = []
    for name in ("lab1", "lab2"):
        run_native(kemforge, [name], work, read(os.path.join(source_dir, "examples", name + ".answers")))

    def audit(browser, state):
        if not browser.driver.execute_script("return typeof axe !== 'undefined';"):
            browser.driver.execute_script(source)
        found = browser.call("const r = await axe.run(document, {resultTypes: ['violations']});"
                             "return r.violations.filter((v) => v.impact === 'serious' || "
                             "v.impact === 'critical').map((v) => v.id + ' (' + v.impact + '): ' + "
                             "v.nodes.map((n) => n.target.join(' ')).join(', '));")
        failures.extend("%s: %s" % (state, v) for v in found)

    for viewport in ("desktop", "phone"):
        browser = Page(page, build_dir)
        try:
            if viewport == "phone":
                phone(browser)
            audit(browser, viewport + ", create: the first question")
            browser.type("9")
            audit(browser, viewport + ", create: an answer rejected")
            for line in ("1", "", "", "1", "2"):
                browser.type(line)
            audit(browser, viewport + ", create: comment lines")
            browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers li button")[1].click()
            audit(browser, viewport + ", create: an answer being changed")
            browser.driver.find_element(By.ID, "create-edit").send_keys(Keys.ESCAPE)
            browser.driver.find_element(By.ID, "create-answer").send_keys(Keys.ENTER)
            browser.idle()
            audit(browser, viewport + ", create: complete, with the summary and the preview")
            browser.driver.find_elements(By.CSS_SELECTOR, "#create-summary li button.change")[3].click()
            audit(browser, viewport + ", create: an answer being changed from the summary")
            browser.driver.find_element(By.ID, "create-edit").send_keys(Keys.ESCAPE)
            browser.driver.find_element(By.ID, "create-copy").click()
            WebDriverWait(browser.driver, 30).until(
                lambda d: d.find_element(By.ID, "create-copy-status").text != "")
            audit(browser, viewport + ", create: the preview copied (or refused)")
            browser.driver.find_element(By.ID, "create-name").click()
            browser.driver.switch_to.active_element.send_keys(Keys.ENTER)
            browser.downloaded("LAB1.KEM")
            audit(browser, viewport + ", create: saved")
            browser.call("await window.kemforgeTestHook.giveAnswers(['1', '', '', '3', '8', '3', '1', '5']);"
                         "return true;")
            audit(browser, viewport + ", create: %s" % hook(browser)["phase"])
            browser.driver.find_element(By.ID, "tab-join").click()
            audit(browser, viewport + ", join: nothing picked")
            browser.driver.find_element(By.ID, "join-a").send_keys(os.path.join(work, "LAB1.KEM"))
            browser.driver.find_element(By.ID, "join-b").send_keys(os.path.join(work, "LAB2.KEM"))
            WebDriverWait(browser.driver, 60).until(
                lambda d: d.find_element(By.ID, "join-b-report").text.strip() != "")
            browser.driver.find_element(By.ID, "join-comments").send_keys("a\n\nb")
            browser.driver.find_element(By.ID, "join-name").send_keys(Keys.ENTER)
            WebDriverWait(browser.driver, 60).until(
                lambda d: d.find_element(By.ID, "join-blank").is_displayed())
            audit(browser, viewport + ", join: a blank comment line")
            browser.driver.find_element(By.ID, "join-drop-blank").click()
            browser.downloaded("BOTH.KEM")
            audit(browser, viewport + ", join: saved")
            browser.driver.find_element(By.ID, "tab-check").click()
            audit(browser, viewport + ", check: nothing picked")
            with open(os.path.join(work, "BAD.KEM"), "wb") as f:
                f.write(read(os.path.join(work, "LAB1.KEM")).replace(b"\r\n", b"\r\nFLEX\r\n", 1) + b"\xe9\r\n")
            browser.driver.find_element(By.ID, "check-files").send_keys(
                "\n".join(os.path.join(work, n) for n in ("LAB1.KEM", "BAD.KEM")))
            WebDriverWait(browser.driver, 60).until(
                lambda d: "Checked" in d.find_element(By.ID, "check-status").text)
            audit(browser, viewport + ", check: results")
        finally:
            browser.close()
    shutil.rmtree(work, ignore_errors=True)
    expect(not failures, "accessibility violations:\n" + "\n".join(failures))


# ---- offline, from file:// ----

def check_offline(page, source_dir, build_dir):
    browser = Page(page, build_dir, offline=True)
    try:
        result = browser.run(["lab1"], b"1\n\n\n1\n2\nnothing fetched\n\n")
        expect(result["status"] == 0 and "LAB1.KEM" in result["files"], "a run offline: %r" % result)
        fetched = browser.call("return performance.getEntriesByType('resource')"
                               ".map((e) => e.name).filter((n) => !n.startsWith('data:') && "
                               "!n.startsWith('blob:'));")
        expect(fetched == [], "the page fetched %r" % fetched)
    finally:
        browser.close()


# ---- an existing file opened in Create ----

def hook(browser):
    """The page's state as its test hook gives it, once its steps have ended."""
    browser.idle()
    return browser.call("await window.kemforgeTestHook.idle(); return window.kemforgeTestHook.state();")


def open_in_create(browser, path):
    before = browser.call("return window.kemforgeTestHook.opened();")
    browser.driver.find_element(By.ID, "create-open").send_keys(path)
    WebDriverWait(browser.driver, 60).until(
        lambda d: d.execute_script("return window.kemforgeTestHook.opened();") > before)
    return hook(browser)


def check_create_open(page, source_dir, build_dir):
    kemforge = native(build_dir, "kemforge")
    kemcheck = native(build_dir, "kemcheck")
    work = tempfile.mkdtemp(prefix="kemforge-web-open-")
    browser = Page(page, build_dir)
    try:
        for name in ("lab1", "lab2"):
            run_native(kemforge, [name], work, read(os.path.join(source_dir, "examples", name + ".answers")))

        def native_answers(name, *options):
            found = run_native(kemcheck, ["--answers"] + list(options) + [name], work)
            return found.stdout.decode().split("\n")[:-1]

        # Opened, the file's answers are the ones kemcheck --answers finds, every one answered.
        state = open_in_create(browser, os.path.join(work, "LAB2.KEM"))
        expect(state["answers"] == native_answers("LAB2.KEM") and state["phase"] == "done",
               "LAB2.KEM opened: %r, kemcheck finds %r" % (state, native_answers("LAB2.KEM")))
        expect(browser.driver.find_element(By.ID, "create-name").get_attribute("value") == "LAB2.KEM",
               "the name is not the opened file's")
        # Side B's transceiver changed in place, the rest kept: the file saved is the one the
        # native program writes for the same answers.
        index = state["answered"].index({"kind": "transceiver", "side": "B"})
        browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers li button")[index].click()
        edit = browser.driver.find_element(By.ID, "create-edit")
        edit.send_keys(Keys.CONTROL + "a")
        edit.send_keys("2" + Keys.ENTER)
        state = answer_the_rest_by_default(browser)
        expect(state["phase"] == "done" and state["answers"][index] == "2",
               "after side B's transceiver changed: %r" % state)
        # Before Save, what changes against the file opened, in kemcheck's words.
        WebDriverWait(browser.driver, 30).until(
            lambda d: d.find_element(By.ID, "create-diff-box").is_displayed() and
            "transceiver" in d.find_element(By.ID, "create-diff").text)
        diff = browser.driver.find_element(By.ID, "create-diff").text.split("\n")
        expect(any(line.startswith("- ") for line in diff) and any(line.startswith("+ ") for line in diff),
               "the changes against the file opened: %r" % diff)
        browser.driver.find_element(By.ID, "create-save").click()
        got = browser.downloaded("LAB2.KEM")
        changed = os.path.join(work, "changed")
        os.makedirs(changed)
        run_native(kemforge, ["LAB2.KEM"], changed, b"".join(a.encode() + b"\n" for a in state["answers"]))
        expected = read(os.path.join(changed, "LAB2.KEM"))
        expect(got == expected, "the file saved after opening and changing differs:\n%r\n%r" % (got, expected))
        expect(got != read(os.path.join(work, "LAB2.KEM")), "side B's transceiver did not change")

        # A file dropped on Create is opened there.
        browser.call("""
            const bytes = Uint8Array.from(atob(input), (c) => c.charCodeAt(0));
            const data = new DataTransfer();
            data.items.add(new File([bytes], "LAB1.KEM"));
            document.getElementById("create").dispatchEvent(
                new DragEvent("drop", {dataTransfer: data, bubbles: true, cancelable: true}));
            return true;""", b64(read(os.path.join(work, "LAB1.KEM"))))
        WebDriverWait(browser.driver, 60).until(
            lambda d: d.execute_script("return window.kemforgeTestHook.state().answers.join('\\n');")
            == "\n".join(native_answers("LAB1.KEM")))
        expect(not browser.driver.find_element(By.ID, "check").is_displayed(),
               "a file dropped on Create went to Check")

        # No answers recreate a file: the library's reasons are said, and where its own form of
        # the lines describes the same, that is offered.
        original = read(os.path.join(work, "LAB2.KEM"))
        with open(os.path.join(work, "ODD.KEM"), "wb") as f:
            f.write(original.replace(b"\r\nFLEXIBLE\r\n", b"\r\nflexible\r\n"))
        with open(os.path.join(work, "NONE.KEM"), "wb") as f:
            f.write(original.replace(b"80:00:01:01:01:01:0C:01", b"80:00:01:01:01:01:0C:77", 1))
        with open(os.path.join(work, "BINARY.KEM"), "wb") as f:
            f.write(bytes(range(256)) * 4)
        with open(os.path.join(work, "LATIN.KEM"), "wb") as f:
            f.write(original.replace(b"\r\n\"Uplink", b"\r\n\"Caf\xe9 uplink"))
        for name, offered in (("NONE.KEM", False), ("ODD.KEM", True), ("BINARY.KEM", False),
                              ("LATIN.KEM", False)):
            before = hook(browser)["answers"]
            open_in_create(browser, os.path.join(work, name))
            box = browser.driver.find_element(By.ID, "create-opened").text
            said = run_native(kemcheck, ["--answers", name], work)
            reasons = [line.split(": no answers recreate it: ", 1)[1]
                       for line in said.stderr.decode().splitlines() if "no answers recreate it" in line]
            for reason in reasons:
                expect(reason in box, "%s: the reason %r is not shown: %r" % (name, reason, box))
            if name == "BINARY.KEM":
                expect("does not read" in box and not reasons, "%s: %r" % (name, box))
            elif name == "LATIN.KEM":  # its answers exist, but not as text the page can type
                expect(said.returncode == 0 and b"Caf\xe9" in said.stdout and "not UTF-8" in box,
                       "%s: %r" % (name, box))
            else:
                expect(reasons, "%s: kemcheck gives no reasons" % name)
            button = browser.driver.find_element(By.ID, "create-normalize")
            expect(button.is_displayed() == offered, "%s: kemforge's form offered: %r" % (name, button.is_displayed()))
            expect(hook(browser)["answers"] == before, "%s changed the answers" % name)
            if offered:
                button.click()
                WebDriverWait(browser.driver, 60).until(
                    lambda d: d.execute_script("return window.kemforgeTestHook.state().answers.join('\\n');")
                    == "\n".join(native_answers(name, "--normalize")))
                note = browser.driver.find_element(By.ID, "create-opened").text
                expect('line 5: kemforge writes "FLEXIBLE"' in note, "the changed line: %r" % note)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- progress, help, history, kept state, names ----

def check_create_state(page, source_dir, build_dir):
    work = tempfile.mkdtemp(prefix="kemforge-web-state-")
    browser = Page(page, build_dir)
    try:
        state = hook(browser)
        expect(state["progress"].startswith("Question 1 of about "), "progress: %r" % state["progress"])
        for line in ("1", "", ""):
            browser.type(line)
        state = hook(browser)
        expect(state["progress"].startswith("Question 4 of about "), "progress: %r" % state["progress"])
        total = int(state["progress"].split()[-1])
        expect(4 <= total <= 12, "about %d questions" % total)
        help_text = browser.driver.find_element(By.ID, "create-help").text
        table = json.loads(browser.driver.find_element(By.ID, "question-help").get_attribute("textContent"))
        expect(help_text == table["sides"], "the help at the question of sides: %r" % help_text)
        described = browser.driver.find_element(By.ID, "create-answer").get_attribute("aria-describedby")
        expect("create-help" in described.split(), "the answer field is not described by its help")
        # Back, Undo, Redo.
        for button, wanted in (("create-back", ["1", ""]), ("create-undo", ["1", "", ""]),
                               ("create-redo", ["1", ""]), ("create-undo", ["1", "", ""])):
            browser.driver.find_element(By.ID, button).click()
            got = hook(browser)["answers"]
            expect(got == wanted, "after %s: %r, wanted %r" % (button, got, wanted))
        browser.driver.find_element(By.ID, "create-answer").send_keys("2" + Keys.ENTER)
        state = hook(browser)
        expect(state["answers"] == ["1", "", "", "2"] and state["redo"] == 0, "an answer after Undo: %r" % state)
        name = browser.driver.find_element(By.ID, "create-name")
        name.send_keys(Keys.CONTROL + "a")
        name.send_keys("net7")
        leaving = "const e = new Event('beforeunload', {cancelable: true}); window.dispatchEvent(e); return e.defaultPrevented;"
        expect(browser.driver.execute_script(leaving), "no warning before leaving unsaved answers")

        # Opened again (a reload), the page has the answers and the name where they were.
        url = browser.driver.current_url
        first = browser.driver.current_window_handle
        browser.driver.switch_to.new_window("tab")
        browser.driver.get(url)
        browser.call("await window.kemforgeReady; return true;")
        state = hook(browser)
        expect(state["answers"] == ["1", "", "", "2"], "after a reload: %r" % state)
        expect(state["progress"].startswith("Question 5 of about"), "after a reload: %r" % state["progress"])
        expect(browser.driver.find_element(By.ID, "create-name").get_attribute("value") == "net7",
               "the name after a reload")
        expect(browser.active_id() == "create-answer", "the focus after a reload: %r" % browser.active_id())
        browser.driver.close()
        browser.driver.switch_to.window(first)

        # Saved answers are named after the file they make; once saved, leaving warns no more.
        browser.driver.find_element(By.ID, "create-save-answers").click()
        expect(browser.downloaded("NET7.answers") == b"1\n\n\n2\n", "the saved answers")
        expect(not browser.driver.execute_script(leaving), "a warning before leaving saved answers")
        # A report is named after the file checked.
        good = os.path.join(work, "GOOD.KEM")
        with open(good, "wb") as f:
            f.write(b"KEM Version 1\r\n")
        browser.driver.find_element(By.ID, "tab-check").click()
        browser.driver.find_element(By.ID, "check-files").send_keys(good)
        WebDriverWait(browser.driver, 60).until(
            lambda d: "Checked" in d.find_element(By.ID, "check-status").text)
        browser.driver.find_element(By.ID, "check-save-json").click()
        report = json.loads(browser.downloaded("GOOD.KEM.json"))
        expect(report[0]["file"].endswith("GOOD.KEM"), "the report saved: %r" % report)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- the summary of the answers, the preview of the file, Copy ----

def answer_the_rest_by_default(browser):
    """Enter alone for what a changed answer asks anew (a new transceiver's questions); the
    page's state after."""
    state = hook(browser)
    for _ in range(10):
        if state["phase"] != "questions":
            break
        browser.type("")
        state = hook(browser)
    return state


def summary_rows(browser):
    return browser.driver.execute_script(
        "return Array.from(document.querySelectorAll('#create-summary li:not(.told)')).map((li) => "
        "[li.querySelector('.question').textContent.trim(), li.querySelector('.value').textContent]);")


def preview_text(browser):
    """The preview's lines as the page shows them, with the file's line ends."""
    lines = browser.driver.execute_script(
        "return Array.from(document.querySelectorAll('#create-preview-file li')).map((li) => li.textContent);")
    return "".join(line + "\r\n" for line in lines)


def check_create_summary(page, source_dir, build_dir):
    kemforge = native(build_dir, "kemforge")
    work = tempfile.mkdtemp(prefix="kemforge-web-summary-")
    browser = Page(page, build_dir)
    try:
        # Before the questionnaire is complete, the preview says what is missing: the question
        # asked next, by its words.
        hook(browser)
        note = browser.driver.find_element(By.ID, "create-preview-note").text
        expect("What is the router hardware platform?" in note and
               not browser.driver.find_element(By.ID, "create-preview-parts").is_displayed(),
               "the preview before any answer: %r" % note)

        def native_file(lines):
            for f in os.listdir(work):
                os.remove(os.path.join(work, f))
            run_native(kemforge, ["lab1"], work, b"".join(a.encode() + b"\n" for a in lines))
            return read(os.path.join(work, "LAB1.KEM"))

        def expect_summary(lines):
            """Every question that took an answer, by its words, beside the value it took and
            that value's choice, as the library's question data gives them."""
            data = browser.call("return await window.kemforgeTestHook.questions(input);", lines)
            asked = [e["question"] for e in data["events"]
                     if "question" in e and e["question"]["read"] < len(lines) and not e["question"]["rejected"]]
            rows = summary_rows(browser)
            expect(len(rows) >= len(asked), "the summary has %d rows for %d questions: %r" % (len(rows), len(asked), rows))
            for q, (words, value) in zip(asked, rows):
                first = q["text"].lstrip().split("\n")[0]
                expect(words and first.startswith(words), "the question %r is summed up as %r" % (first, words))
                typed = lines[q["read"]]
                number = int(typed) if typed.strip() else q["default"]
                choice = [c["text"] for c in q["choices"] if c["number"] == number]
                wanted = "%d (%s)" % (number, choice[0]) if choice else str(number)
                expect(value.startswith(wanted), "%s answered %r: the summary says %r, not %r"
                       % (words, typed, value, wanted))
            return asked, rows

        lines = read(os.path.join(source_dir, "examples", "lab2.answers")).decode().split("\n")[:-1]
        for line in lines:
            if browser.active_id() != "create-answer":
                break
            browser.type(line)
        state = hook(browser)
        expect(state["phase"] == "done", "lab2's answers: %r" % state)
        asked, rows = expect_summary(state["answers"])
        # The lines the questionnaire told without asking stand in the summary where it told
        # them, as the console says them, with nothing to change.
        told = browser.driver.execute_script(
            "return Array.from(document.querySelectorAll('#create-summary li')).map((li) => "
            "[li.className, li.textContent, li.querySelectorAll('button').length]);")
        said = [e["statement"].strip() for e in
                browser.call("return await window.kemforgeTestHook.questions(input);",
                             state["answers"])["events"] if "statement" in e][:-1]
        expect([t[1] for t in told if t[0] == "told"] == [" ".join(x.split()) for x in said if x]
               and all(t[2] == 0 for t in told if t[0] == "told") and said,
               "the told lines in the summary: %r, the console's %r" % (told, said))
        browser.screenshot("create-summary")

        # The preview is the file Save writes, and the native program's for the same answers;
        # kemcheck's explanation of it beside it.
        expected = native_file(state["answers"])
        expect(preview_text(browser).encode("utf-8") == expected,
               "the preview differs from the native file:\n%r\n%r" % (preview_text(browser), expected))
        explained = browser.driver.find_element(By.ID, "create-preview-explained").text
        wanted = run_native(native(build_dir, "kemcheck"), ["--explain", "--", "LAB1.KEM"], work).stdout.decode()
        expect(explained.strip() == wanted.strip(), "the explanation beside the preview: %r" % explained[:300])
        browser.driver.find_element(By.ID, "create-save").click()
        expect(browser.downloaded("LAB1.KEM") == expected, "Save wrote other bytes than the preview shows")

        # Copy puts the preview's text on the clipboard, and says so.
        browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        browser.driver.find_element(By.ID, "create-copy").click()
        WebDriverWait(browser.driver, 30).until(
            lambda d: d.find_element(By.ID, "create-copy-status").text != "")
        status = browser.driver.find_element(By.ID, "create-copy-status").text
        expect(status.startswith("Copied"), "Copy: %r" % status)
        copied = browser.call("return await navigator.clipboard.readText();")
        expect(copied.replace("\r\n", "\n") == expected.decode("utf-8").replace("\r\n", "\n"),
               "the clipboard holds %r" % copied[:200])
        # Where the browser refuses the clipboard, the status says the file was not copied.
        browser.call("Object.defineProperty(navigator, 'clipboard', {value: {writeText: () => "
                     "Promise.reject(new Error('refused by the test'))}, configurable: true}); return true;")
        browser.driver.find_element(By.ID, "create-copy").click()
        WebDriverWait(browser.driver, 30).until(
            lambda d: "not copied" in d.find_element(By.ID, "create-copy-status").text)

        # An answer changed from the summary: side B's transceiver (or side A's where there is
        # one side), in place; the later answers that still fit are kept, the summary, the
        # preview and the saved file follow.
        kinds = [q["kind"] + "/" + str(q["side"]) for q in asked]
        at = kinds.index("transceiver/B") if "transceiver/B" in kinds else kinds.index("transceiver/A")
        index = asked[at]["read"]
        before = state["answers"]
        changed = "1" if before[index] != "1" else "2"
        previews = browser.call("return window.kemforgeTestHook.previews();")
        browser.driver.find_elements(By.CSS_SELECTOR, "#create-summary li button.change")[at].click()
        edit = browser.driver.find_element(By.ID, "create-edit")
        expect(edit.get_attribute("value") == before[index], "the answer to change is not shown")
        label = browser.driver.find_element(By.CSS_SELECTOR, "label[for='create-edit']").text
        expect(label == rows[at][0], "the field is labelled %r, not by the question %r" % (label, rows[at][0]))
        edit.send_keys(Keys.CONTROL + "a")
        edit.send_keys(changed + Keys.ENTER)
        state = answer_the_rest_by_default(browser)
        expect(state["phase"] == "done" and state["answers"][index] == changed and
               state["answers"][:index] == before[:index] and state["answers"][-2:] == before[-2:],
               "after changing %r from the summary: %r (before %r)" % (rows[at][0], state["answers"], before))
        expect(browser.call("return window.kemforgeTestHook.previews();") > previews, "the preview was not made again")
        expect_summary(state["answers"])
        expected = native_file(state["answers"])
        expect(preview_text(browser).encode("utf-8") == expected, "the preview after the change differs")
        browser.driver.find_element(By.ID, "create-save").click()
        expect(browser.downloaded("LAB1.KEM") == expected, "the file saved after the change differs")

        # A UTF-8 comment is shown as the text it is.
        browser.call("await window.kemforgeTestHook.giveAnswers(input); return true;",
                     ["1", "", "", "1", "2", "Caf\u00e9 \u2192 r\u00e9seau", ""])
        hook(browser)
        shown = preview_text(browser)
        expect("\r\n\"Caf\u00e9 \u2192 r\u00e9seau\r\n" in shown, "a UTF-8 comment in the preview: %r" % shown[-80:])
        # Without a name kemforge takes, no file is shown, and the note says why.
        name = browser.driver.find_element(By.ID, "create-name")
        name.send_keys(Keys.CONTROL + "a")
        name.send_keys(Keys.BACKSPACE)
        hook(browser)
        note = browser.driver.find_element(By.ID, "create-preview-note").text
        expect("name" in note and not browser.driver.find_element(By.ID, "create-preview-parts").is_displayed(),
               "the preview without a name: %r" % note)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- the form as a careful user drives it ----

def answer_new_questions(browser):
    """Answers what the page asks anew, each question by Enter alone where its default is one it
    takes, else by its lowest answer; gives the page's state and how many answers were typed."""
    typed = 0
    state = hook(browser)
    for _ in range(16):
        if state["phase"] != "questions":
            break
        data = browser.call("return await window.kemforgeTestHook.questions(input);", state["answers"])
        q = [e["question"] for e in data["events"] if "question" in e][data["pending"]]
        takes = q["default"] is not None and q["lowest"] <= q["default"] <= q["highest"]
        browser.type("" if takes else str(q["lowest"]))
        typed += 1
        state = hook(browser)
    return state, typed


def asked_by_key(browser, answers):
    """The questions that took an answer, by kind and side: {key: answer}, and the comment
    lines (the answers no question read)."""
    data = browser.call("return await window.kemforgeTestHook.questions(input);", answers)
    taken = {}
    read = set()
    for e in data["events"]:
        q = e.get("question")
        if q and q["read"] < len(answers):
            read.add(q["read"])
            if not q["rejected"]:
                taken["%s/%s" % (q["kind"], q["side"])] = answers[q["read"]]
    return taken, [a for k, a in enumerate(answers) if k not in read]


def change_in_summary(browser, key, value):
    """Opens the change of the question of that kind and side in the summary and types value."""
    state = hook(browser)
    rows = browser.driver.find_elements(By.CSS_SELECTOR, "#create-summary li:not(.told)")
    index = state["answered"].index(dict(zip(("kind", "side"), key.split("/"))) if key.split("/")[1] != "None"
                                    else {"kind": key.split("/")[0], "side": None})
    for row in rows:
        if row.get_attribute("data-at") == "summary-%d" % index:
            row.find_element(By.CSS_SELECTOR, "button.change").click()
            break
    else:
        raise Failure("no row in the summary for %s" % key)
    edit = browser.driver.find_element(By.ID, "create-edit")
    edit.send_keys(Keys.CONTROL + "a")
    edit.send_keys(value + Keys.ENTER)
    browser.idle()


def check_create_form(page, source_dir, build_dir):
    kemforge = native(build_dir, "kemforge")
    kemcheck = native(build_dir, "kemcheck")
    work = tempfile.mkdtemp(prefix="kemforge-web-form-")
    browser = Page(page, build_dir)
    failures = []

    def native_file(lines, name="lab1"):
        for f in os.listdir(work):
            if os.path.isfile(os.path.join(work, f)):
                os.remove(os.path.join(work, f))
        run_native(kemforge, [name], work, b"".join(a.encode() + b"\n" for a in lines))
        written = [f for f in os.listdir(work) if f.endswith(".KEM")]
        return read(os.path.join(work, written[0])) if written else None

    def restart(answers=None):
        browser.call("document.getElementById('create-restart').click(); return true;")
        browser.idle()
        if answers is not None:
            browser.call("await window.kemforgeTestHook.giveAnswers(input); return true;", answers)
        return hook(browser)

    try:
        # A first visit has a few words of introduction; put away, they stay away.
        intro = browser.driver.find_element(By.ID, "intro")
        expect(intro.is_displayed() and browser.active_id() == "create-answer",
               "the introduction of a first visit (focus %r)" % browser.active_id())
        browser.driver.find_element(By.ID, "intro-close").click()
        expect(browser.active_id() == "create-answer", "the focus after the introduction is put away")
        browser.driver.refresh()
        browser.call("await window.kemforgeReady; return true;")
        expect(not browser.driver.find_element(By.ID, "intro").is_displayed(), "the introduction came back")

        # One view of each question, from its data: its words, what it takes and what Enter
        # alone gives, the lines told since the last answer; the console's text one click away.
        restart()
        for answers, asked, takes, told in (
                ([], "What is the router hardware platform?",
                 "Pick one of its choices, or type its number; Enter alone takes 2 (CRM-7 Router Core Module).", ""),
                (["1", ""], "What is the router firmware version?", "A number from 3 to 32767; Enter alone takes 3.", ""),
                (["1", "", "", "1", "2"], "Comment lines", "Enter comment lines. A blank line terminates.",
                 "Bit rate for side A is 78K\nClock speed for side A is 5MHz")):
            restart(answers)
            shown = [browser.driver.find_element(By.ID, i).text for i in ("create-asked", "create-takes", "create-told")]
            if shown != [asked, takes, told]:
                failures.append("the question after %r is shown as %r" % (answers, shown))
        console = browser.driver.find_element(By.ID, "create-console")
        expect(not browser.driver.find_element(By.ID, "create-question").is_displayed(), "the console's text is shown twice")
        console.find_element(By.TAG_NAME, "summary").click()
        expect("Enter comment lines" in browser.driver.find_element(By.ID, "create-question").text,
               "the console's text opened: %r" % browser.driver.find_element(By.ID, "create-question").text)
        console.find_element(By.TAG_NAME, "summary").click()

        # A double click on a choice answers its question once.
        restart()
        choice = browser.driver.find_elements(By.CSS_SELECTOR, "#create-choices button")[0]
        ActionChains(browser.driver).double_click(choice).perform()
        state = hook(browser)
        expect(state["answers"] == ["1"], "a double click on the first platform: answers %r" % state["answers"])
        # Enter pressed twice on a choice (a key that repeats) answers once too.
        restart()
        browser.call("const b = document.querySelector('#create-choices button'); b.focus(); b.click(); b.click();"
                     "return true;")
        expect(hook(browser)["answers"] == ["1"], "a choice given twice at once: %r" % hook(browser)["answers"])
        restart()
        # Two clicks apart are two answers.
        browser.driver.find_elements(By.CSS_SELECTOR, "#create-choices button")[0].click()
        hook(browser)
        browser.driver.find_elements(By.CSS_SELECTOR, "#create-choices button")[0].click()
        expect(hook(browser)["answers"] == ["1", "1"], "two single clicks")

        # A change in the summary on every path that asks something new: the later answers that
        # still fit are given again, only the new questions are asked, and the file saved is the
        # native program's for the answers the page ends with.
        lab1 = read(os.path.join(source_dir, "examples", "lab1.answers")).decode().split("\n")[:-1]
        lab2 = read(os.path.join(source_dir, "examples", "lab2.answers")).decode().split("\n")[:-1]
        for name, base, key, value in (
                ("one side to two", lab1, "sides/None", "2"),
                ("platform 1 to 3", lab1, "platform/None", "3"),
                ("a transceiver to Custom", lab1, "transceiver/A", "12"),
                ("an invalid number of sides", lab1, "sides/None", "9"),
                ("two sides to one", lab2, "sides/None", "1"),
                ("side B's transceiver to Custom", lab2, "transceiver/B", "12")):
            state = restart(base)
            expect(state["phase"] == "done", "%s: the answers to change are not complete" % name)
            before, comments = asked_by_key(browser, base)
            change_in_summary(browser, key, value)
            # Where the change drops answers, it says which before it does, and waits for a yes.
            warning = browser.driver.find_elements(By.ID, "create-edit-drops")
            warned = warning[0].text if warning else ""
            if warned:
                expect(hook(browser)["answers"] == base, "%s: answers dropped before the user said yes" % name)
                browser.driver.find_element(By.ID, "create-edit").send_keys(Keys.ENTER)
                browser.idle()
            said = browser.driver.find_element(By.ID, "create-status").text
            if not said.startswith("Changed \u201c"):
                failures.append("%s: the status does not say what changed: %r" % (name, said))
            if value == "9":  # refused, asked again: the user gives a number it takes
                browser.type("1")
            state, typed = answer_new_questions(browser)
            if state["phase"] != "done":
                failures.append("%s: the questionnaire is not complete: %r" % (name, state))
                continue
            after, after_comments = asked_by_key(browser, state["answers"])
            new_keys = [k for k in after if k not in before and k != key]
            kept_wrong = [k for k in after if k in before and k != key and after[k] != before[k]]
            if kept_wrong:
                failures.append("%s: later answers not kept: %r (before %r, after %r)" % (name, kept_wrong, before, after))
            if after_comments != comments:
                failures.append("%s: comment lines %r, before %r" % (name, after_comments, comments))
            if typed > len(new_keys):
                failures.append("%s: %d answers asked, %d questions are new (%r)" % (name, typed, len(new_keys), new_keys))
            if after.get(key) != value and value != "9":
                failures.append("%s: the changed answer is %r" % (name, after.get(key)))
            lost = [k for k in before if k not in after and k != key]
            if bool(lost) != bool(warned) or (lost and "drops %s" % (
                    "an answer" if len(lost) == 1 else "%d answers" % len(lost)) not in warned):
                failures.append("%s: the answers of %r are dropped, the page said %r" % (name, lost, warned))
            if typed == 0 and value != "9":  # complete at once: the focus stays in the summary
                focused = browser.driver.execute_script("return document.activeElement.className;")
                if focused != "change":
                    failures.append("%s: the focus went to %r, not back to the summary" % (name, browser.active_id()))
            browser.driver.find_element(By.ID, "create-save").click()
            if browser.downloaded("LAB1.KEM") != native_file(state["answers"]):
                failures.append("%s: the saved file is not the native one for %r" % (name, state["answers"]))

        # A comment line emptied ends the comments there: the lines after it are said to be
        # dropped before they are.
        base = lab1[:-1] + ["second line", ""]
        restart(base)
        index = len(base) - 3
        browser.driver.find_element(By.CSS_SELECTOR, "[data-at='summary-%d'] button.change" % index).click()
        edit = browser.driver.find_element(By.ID, "create-edit")
        edit.send_keys(Keys.CONTROL + "a")
        edit.send_keys(Keys.BACKSPACE + Keys.ENTER)
        browser.idle()
        warning = browser.driver.find_elements(By.ID, "create-edit-drops")
        expect(warning and "Comment line second line" in warning[0].text and hook(browser)["answers"] == base,
               "a comment line emptied: %r" % (warning[0].text if warning else None))
        browser.driver.find_element(By.ID, "create-edit").send_keys(Keys.ENTER)
        state = hook(browser)
        expect(state["answers"] == lab1[:-2] + [""] and state["phase"] == "done",
               "the comments after one emptied: %r" % state["answers"])

        # Editing keys typed while a step runs act on the field in the order typed.
        for keys, wanted in (("1\n3" + Keys.HOME + "1\n", "13"),
                             ("1\n12" + Keys.ARROW_LEFT + Keys.DELETE + "\n", "1"),
                             ("1\n34" + Keys.CONTROL + "a" + Keys.NULL + "2\n", "2"),
                             ("1\n12" + Keys.SHIFT + Keys.ARROW_LEFT + Keys.NULL + "9\n", "19"),
                             ("1\n12" + Keys.BACKSPACE + Keys.END + "5\n", "15")):
            restart()
            browser.driver.find_element(By.ID, "create-answer").send_keys(keys)
            state = hook(browser)
            if state["answers"][:2] != ["1", wanted]:
                failures.append("keys %r: answers %r, wanted %r" % (keys, state["answers"], ["1", wanted]))

        # Long comment lines: the summary and the preview hold the lines the file holds, the
        # questionnaire completes at the empty line, and the file reopens complete.
        cyrillic = "\u0436" * 75  # 150 bytes
        for comment in ("x" * 97, "y" * 98, "\u0436" * 49, cyrillic, "z" * 200):
            answers = lab1[:-2] + [comment, "second line", ""]
            state = restart(answers)
            if state["phase"] != "done":
                failures.append("a comment of %d bytes: phase %r" % (len(comment.encode()), state["phase"]))
                continue
            expected = native_file(answers)
            held = [line[1:].decode("utf-8", "replace") for line in expected.split(b"\r\n")[11:] if line]
            shown = [row[1] for row in summary_rows(browser)
                     if row[0].startswith("Comment line") and row[1] != "(empty: the comments end)"]
            if shown != held:
                failures.append("a comment of %d bytes: the summary shows %r, the file holds %r"
                                % (len(comment.encode()), shown, held))
            try:
                expected.decode("utf-8")
            except UnicodeDecodeError:  # the comment lines end where a character ends
                failures.append("a comment of %d bytes: the file cuts a character in two"
                                % len(comment.encode()))
                continue
            if preview_text(browser).encode("utf-8") != expected:
                failures.append("a comment of %d bytes: the preview differs from the native file" % len(comment.encode()))
            with open(os.path.join(work, "LONG.KEM"), "wb") as f:
                f.write(expected)
            state = open_in_create(browser, os.path.join(work, "LONG.KEM"))
            if state["phase"] != "done":
                failures.append("a native file with a comment of %d bytes reopens as %r"
                                % (len(comment.encode()), state["phase"]))

        # Files refused before they are read whole, each with its reason; a description file
        # loaded as answers by mistake is opened as one.
        big = os.path.join(work, "BIG.KEM")
        with open(big, "wb") as f:
            f.write(b"File: BIG.KEM\r\n" + (b"\"" + b"x" * 90 + b"\r\n") * 55000)  # 5 MB
        png = os.path.join(work, "picture.png")
        with open(png, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + bytes(range(256)))
        latin = os.path.join(work, "latin.answers")
        with open(latin, "wb") as f:
            f.write(b"1\n\n\n1\n2\nCaf\xe9\n\n")
        state = restart(lab1)
        for picker, path, said in (("create-open", big, "too large"), ("create-load", big, "too large"),
                                   ("create-load", png, "not UTF-8 text"), ("create-load", latin, "not UTF-8 text")):
            browser.call("document.getElementById('create-status').textContent = ''; return true;")
            browser.driver.find_element(By.ID, picker).send_keys(path)
            WebDriverWait(browser.driver, 60).until(
                lambda d: d.find_element(By.ID, "create-status").text != "")
            status = browser.driver.find_element(By.ID, "create-status").text
            if said not in status or hook(browser)["answers"] != lab1:
                failures.append("%s given %s: %r, answers %r" % (picker, os.path.basename(path), status, hook(browser)["answers"]))
        native_file(lab2, "lab2")
        browser.driver.find_element(By.ID, "create-load").send_keys(os.path.join(work, "LAB2.KEM"))
        WebDriverWait(browser.driver, 60).until(
            lambda d: "description file" in d.find_element(By.ID, "create-status").text)
        wanted = run_native(kemcheck, ["--answers", "LAB2.KEM"], work).stdout.decode().split("\n")[:-1]
        expect(hook(browser)["answers"] == wanted, "a description file loaded as answers is not opened")

        # A file with an empty line at its end (an editor's): the file without it is offered.
        with open(os.path.join(work, "GAP.KEM"), "wb") as f:
            f.write(read(os.path.join(work, "LAB2.KEM")) + b"\r\n")
        open_in_create(browser, os.path.join(work, "GAP.KEM"))
        trim = browser.driver.find_element(By.ID, "create-trim")
        expect(trim.is_displayed() and "empty line" in trim.text, "no way offered to open a file with an empty last line")
        trim.click()
        WebDriverWait(browser.driver, 60).until(
            lambda d: d.execute_script("return window.kemforgeTestHook.state().answers.join('\\n');") == "\n".join(wanted))
        expect(browser.driver.find_element(By.ID, "create-name").get_attribute("value") == "LAB2.KEM",
               "the name of a file opened without its empty last line")

        # A reopened file takes its name from its header, not the name a browser gave a copy.
        shutil.copy(os.path.join(work, "LAB2.KEM"), os.path.join(work, "router (1).KEM"))
        open_in_create(browser, os.path.join(work, "router (1).KEM"))
        name = browser.driver.find_element(By.ID, "create-name").get_attribute("value")
        expect(name == "LAB2.KEM", "a copy of LAB2.KEM opened takes the name %r" % name)

        # Lines pasted at once, hundreds of comment lines among them, are the lines typed: the
        # questionnaire completes at the empty line, and the file is the native program's.
        pasted = lab1[:-2] + ["comment line %d" % k for k in range(400)] + [""]
        restart()
        browser.call("const f = document.getElementById('create-name'); f.value = 'lab1';"
                     "f.dispatchEvent(new Event('input')); return true;")
        browser.call("""
            const data = new DataTransfer();
            data.setData("text/plain", input);
            document.getElementById("create-answer").dispatchEvent(
                new ClipboardEvent("paste", {clipboardData: data, bubbles: true, cancelable: true}));
            return true;""", "\r\n".join(pasted) + "\r\n")
        state = hook(browser)
        expect(state["answers"] == pasted and state["phase"] == "done",
               "400 comment lines pasted: %d answers, phase %r" % (len(state["answers"]), state["phase"]))
        browser.driver.find_element(By.ID, "create-save").click()
        expect(browser.downloaded("LAB1.KEM") == native_file(pasted), "the file of 400 pasted comment lines")
        # Lines pasted beyond the end of the questionnaire are typed on into the name field.
        restart()
        browser.call("""
            const data = new DataTransfer();
            data.setData("text/plain", input);
            document.getElementById("create-answer").dispatchEvent(
                new ClipboardEvent("paste", {clipboardData: data, bubbles: true, cancelable: true}));
            return true;""", "\n".join(lab1 + ["net9"]))
        state = hook(browser)
        expect(state["answers"] == lab1 and browser.driver.find_element(By.ID, "create-name").get_attribute("value") == "net9",
               "lines pasted beyond the end: %r, name %r" % (state["answers"], browser.driver.find_element(By.ID, "create-name").get_attribute("value")))
        # Complete, nothing is asked: no empty box of the question is left to tab to.
        expect(not browser.driver.find_element(By.ID, "create-console").is_displayed(), "an empty question box")
        # The comment lines have their help too.
        restart(lab1[:-2])
        table = json.loads(browser.driver.find_element(By.ID, "question-help").get_attribute("textContent"))
        expect(browser.driver.find_element(By.ID, "create-help").text == table["comments"],
               "the help at the comment lines: %r" % browser.driver.find_element(By.ID, "create-help").text)
        # A rejected answer says what the question takes.
        restart()
        browser.type("9")
        status = browser.driver.find_element(By.ID, "create-status").text
        expect("It takes the number of one of its choices: 1, 2, 3, 4." in status, "a rejection says %r" % status)

        # Ctrl+Z and Ctrl+Shift+Z undo and redo answers; the buttons say what they undo.
        restart()
        browser.type("1")
        browser.type("2")
        title = browser.driver.find_element(By.ID, "create-undo").get_attribute("title")
        expect(title.startswith("Undo the answer \u201c2\u201d to \u201cWhat type of firmware is used?\u201d"),
               "Undo's title: %r" % title)
        field = browser.driver.find_element(By.ID, "create-answer")
        field.send_keys(Keys.CONTROL + "z")
        expect(hook(browser)["answers"] == ["1"], "Ctrl+Z: %r" % hook(browser)["answers"])
        expect(browser.driver.find_element(By.ID, "create-redo").get_attribute("title").startswith("Redo the answer"),
               "Redo's title")
        browser.driver.find_element(By.ID, "create-answer").send_keys(Keys.CONTROL + Keys.SHIFT + "z")
        expect(hook(browser)["answers"] == ["1", "2"], "Ctrl+Shift+Z: %r" % hook(browser)["answers"])
        browser.driver.find_element(By.ID, "create-answer").send_keys("3" + Keys.CONTROL + "z")
        expect(hook(browser)["answers"] == ["1", "2"], "Ctrl+Z in a field that holds text undid an answer")

        # Undo of an opened file gives back the name as it was too.
        native_file(lab2, "lab2")
        restart(lab1)
        name_field = browser.driver.find_element(By.ID, "create-name")
        name_field.send_keys(Keys.CONTROL + "a")
        name_field.send_keys("mine")
        open_in_create(browser, os.path.join(work, "LAB2.KEM"))
        expect(name_field.get_attribute("value") == "LAB2.KEM", "the opened file's name")
        browser.driver.find_element(By.ID, "create-undo").click()
        state = hook(browser)
        expect(state["answers"] == lab1 and name_field.get_attribute("value") == "mine",
               "Undo of Open: %r, name %r" % (state["answers"], name_field.get_attribute("value")))
        browser.driver.find_element(By.ID, "create-redo").click()
        hook(browser)
        expect(name_field.get_attribute("value") == "LAB2.KEM", "Redo of Open: name %r" % name_field.get_attribute("value"))

        # The change in place shows the question's own choices with their words, or the
        # numbers it takes; a choice picked there is the answer typed.
        state = restart(lab1)
        data = browser.call("return await window.kemforgeTestHook.questions(input);", lab1)
        questions = [e["question"] for e in data["events"] if "question" in e]
        browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers li button")[0].click()
        options = [label.text for label in browser.driver.find_elements(By.CSS_SELECTOR, ".edit-choices label")]
        expect(options and options == ["%d - %s%s" % (c["number"], c["text"], " (default)" if c["number"] == questions[0]["default"] else "")
                                       for c in questions[0]["choices"]], "the platform's choices in place: %r" % options)
        browser.driver.find_elements(By.CSS_SELECTOR, ".edit-choices input")[1].click()
        expect(browser.driver.find_element(By.ID, "create-edit").get_attribute("value") == "2", "a choice picked in place")
        browser.driver.find_element(By.ID, "create-edit").send_keys(Keys.ESCAPE)
        browser.driver.find_elements(By.CSS_SELECTOR, "#create-answers li button")[2].click()
        shown = browser.driver.find_element(By.ID, "create-edit-range").text
        expect(shown.startswith("Takes a number from %d to %d" % (questions[2]["lowest"], questions[2]["highest"])),
               "the firmware version's range in place: %r" % shown)
        browser.driver.find_element(By.ID, "create-edit").send_keys(Keys.ESCAPE)

        # Nothing wider than a screen of 320 px, in any view; disabled controls look it.
        browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 320, "height": 640, "deviceScaleFactor": 2, "mobile": True})
        for view in ("create", "join", "check"):
            browser.driver.find_element(By.ID, "tab-" + view).click()
            width = browser.driver.execute_script("return document.documentElement.scrollWidth;")
            if width > 320:
                failures.append("at 320 px, %s is %d px wide" % (view, width))
            browser.screenshot("narrow-" + view)
        browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        browser.driver.find_element(By.ID, "tab-create").click()
        faded = browser.driver.execute_script(
            "return [getComputedStyle(document.getElementById('create-redo')).opacity, "
            "getComputedStyle(document.getElementById('create-restart')).opacity];")
        expect(float(faded[0]) < 1 and float(faded[1]) == 1, "a disabled button looks as an enabled one: %r" % faded)

        # A name the 8.3 rule cuts inside a character is refused with the reason.
        browser.call("const f = document.getElementById('create-name'); f.value = input;"
                     "f.dispatchEvent(new Event('input'));"
                     "await new Promise((r) => setTimeout(r, 300)); return true;", "a\u0440\u043e\u0443\u0442\u0435\u0440")
        short = browser.driver.find_element(By.ID, "create-short").text
        expect("cuts a character in two" in short and
               browser.driver.find_element(By.ID, "create-name").get_attribute("aria-invalid") == "true" and
               not browser.driver.find_element(By.ID, "create-save").is_enabled(),
               "a name cut inside a character: %r" % short)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    expect(not failures, "\n".join(failures))


# ---- dark mode and print ----

def axe_violations(browser, source):
    if source is None:
        return []
    if not browser.driver.execute_script("return typeof axe !== 'undefined';"):
        browser.driver.execute_script(source)
    return browser.call("const r = await axe.run(document, {resultTypes: ['violations']});"
                        "return r.violations.filter((v) => v.impact === 'serious' || "
                        "v.impact === 'critical').map((v) => v.id + ' (' + v.impact + '): ' + "
                        "v.nodes.map((n) => n.target.join(' ')).join(', '));")


def check_dark_print(page, source_dir, build_dir):
    source = axe_source()
    kemforge = native(build_dir, "kemforge")
    work = tempfile.mkdtemp(prefix="kemforge-web-dark-")
    run_native(kemforge, ["lab1"], work, read(os.path.join(source_dir, "examples", "lab1.answers")))
    with open(os.path.join(work, "BAD.KEM"), "wb") as f:
        f.write(read(os.path.join(work, "LAB1.KEM")).replace(b"\r\n", b"\r\nFLEX\r\n", 1) + b"\xe9\r\n")
    browser = Page(page, build_dir)
    failures = []
    try:
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        colours = browser.driver.execute_script(
            "const c = (e, p) => getComputedStyle(e)[p].match(/\\d+/g).slice(0, 3).map(Number);"
            "return [c(document.body, 'backgroundColor'), c(document.body, 'color')];")
        expect(sum(colours[0]) < 150 and sum(colours[1]) > 500, "not dark: %r" % colours)
        browser.screenshot("dark-create")
        failures += ["dark, create: the first question: " + v for v in axe_violations(browser, source)]
        browser.type("9")
        failures += ["dark, create: an answer rejected: " + v for v in axe_violations(browser, source)]
        for line in ("1", "", "", "1", "2", ""):
            browser.type(line)
        failures += ["dark, create: complete: " + v for v in axe_violations(browser, source)]
        browser.driver.find_element(By.ID, "tab-join").click()
        failures += ["dark, join: " + v for v in axe_violations(browser, source)]
        browser.driver.find_element(By.ID, "tab-check").click()
        browser.driver.find_element(By.ID, "check-files").send_keys(
            "\n".join(os.path.join(work, n) for n in ("LAB1.KEM", "BAD.KEM")))
        WebDriverWait(browser.driver, 60).until(
            lambda d: "Checked" in d.find_element(By.ID, "check-status").text)
        browser.screenshot("dark-check")
        failures += ["dark, check: results: " + v for v in axe_violations(browser, source)]

        # Printed: the file and its description, the answers; no control but the answers' text.
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        shown = browser.driver.execute_script(
            "const shown = (e) => e.getClientRects().length > 0;"
            "return [Array.from(document.querySelectorAll('button, input, textarea')).filter(shown)"
            ".filter((e) => !e.closest('.answers')).map((e) => e.id || e.textContent),"
            "document.querySelectorAll('.file-view li').length > 0 && "
            "shown(document.querySelector('.file-view li'))];")
        expect(shown[0] == [] and shown[1], "printed, Check: controls %r, listing shown %r" % tuple(shown))
        # kemcheck's notes among the problems are printed with the rest of them.
        printed = browser.driver.execute_script(
            "return Array.from(document.querySelectorAll('.problem')).filter((e) => "
            "e.getClientRects().length > 0).map((e) => e.className);")
        expect("problem note" in printed, "printed, Check: the problems shown are %r" % printed)
        labels = browser.driver.execute_script(
            "return Array.from(document.querySelectorAll('#check label')).filter((e) => "
            "e.getClientRects().length > 0).map((e) => e.textContent);")
        expect(labels == [], "printed, Check: the labels %r of controls that are not printed" % labels)
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        browser.driver.find_element(By.ID, "tab-create").click()
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        shown = browser.driver.execute_script(
            "const shown = (e) => e.getClientRects().length > 0;"
            "return [Array.from(document.querySelectorAll('button, input, textarea')).filter(shown)"
            ".filter((e) => !e.closest('.answers')).map((e) => e.id || e.textContent),"
            "Array.from(document.querySelectorAll('#create-answers li')).filter(shown).length];")
        expect(shown[0] == [] and shown[1] == 7, "printed, Create: controls %r, answers %r" % tuple(shown))
        # Nothing empty is printed: no box without text, no label of a file not picked.
        empty = browser.driver.execute_script(
            "const shown = (e) => e.getClientRects().length > 0;"
            "document.getElementById('tab-join').click();"
            "return Array.from(document.querySelectorAll('pre, label')).filter(shown)"
            ".filter((e) => e.tagName === 'LABEL' || e.textContent.trim() === '').map((e) => e.id || e.textContent);")
        expect(empty == [], "printed, Join with nothing picked: %r" % empty)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    expect(not failures, "accessibility violations in dark mode:\n" + "\n".join(failures))


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CHECKS))
        return 0
    if len(sys.argv) != 5 or sys.argv[4] not in CHECKS:
        print("usage: run_web.py PAGE SOURCE_DIR BUILD_DIR CHECK; checks: " + " ".join(CHECKS))
        return 2
    page, source_dir, build_dir = sys.argv[1:4]
    try:
        CHECKS[sys.argv[4]](page, source_dir, build_dir)
    except (Failure, TimeoutException) as failure:
        print("FAIL: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
