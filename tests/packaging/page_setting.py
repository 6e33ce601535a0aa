#!/usr/bin/env python3
"""The page in the packages, as README's recipe gives it (KEMFORGE_PAGE in the environment of a
configure step, or -DKEMFORGE_PAGE=), from any state of the build folder:

    page_setting.py CMAKE SOURCE_DIR

Each case is a series of configure steps in one new build folder, as a user takes them (the
quick start's release build first, then the recipe's step, then more); after each step the
install rules the build folder holds must install the page named, or none. A page that is
not there is refused at the configure step, with its reason."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from kemtest import Failure, expect  # noqa: E402

# A step: (the environment's KEMFORGE_PAGE, or None where it is not set; the -D value, or None;
# the page then installed: "a", "b" or None, or "refused").
CASES = {
    "the quick start, then the recipe": [(None, None, None), ("a", None, "a")],
    "the recipe in a new folder": [("a", None, "a")],
    "kept by a later step without it": [("a", None, "a"), (None, None, "a")],
    "another page named later": [("a", None, "a"), ("b", None, "b")],
    "taken out by an empty value": [("a", None, "a"), ("", None, None)],
    "-D in a folder configured before": [(None, None, None), (None, "a", "a")],
    "-D over an environment already seen": [("a", None, "a"), ("a", "b", "b"), ("a", None, "b")],
    "-D over the environment at the first step": [("a", "b", "b")],
    "the environment once more after -D": [("a", None, "a"), (None, "b", "b"), ("a", None, "a")],
    "a page that is not there": [(None, None, None), ("missing", None, "refused")],
}


def installed_pages(build):
    """The kemforge.html files the install rules of the build folder install."""
    with open(os.path.join(build, "cmake_install.cmake"), encoding="utf-8") as rules:
        return re.findall(r'"([^"]*/kemforge\.html)"', rules.read())


def main():
    cmake, source = sys.argv[1:3]
    work = tempfile.mkdtemp(prefix="kemforge-page-setting-")
    try:
        pages = {}
        for name in ("a", "b"):
            pages[name] = os.path.join(work, "page-" + name, "kemforge.html")
            os.makedirs(os.path.dirname(pages[name]))
            with open(pages[name], "w", encoding="utf-8") as page:
                page.write("<!doctype html>\n")
        pages["missing"] = os.path.join(work, "page-missing", "kemforge.html")
        for number, (case, steps) in enumerate(CASES.items()):
            build = os.path.join(work, "build-%d" % number)
            for step, (environment, define, expected) in enumerate(steps, 1):
                env = {key: value for key, value in os.environ.items() if key != "KEMFORGE_PAGE"}
                if environment is not None:
                    env["KEMFORGE_PAGE"] = pages.get(environment, environment)
                command = [cmake, "-S", source, "-B", build, "-DKEMFORGE_BUILD_TESTS=OFF"]
                if define is not None:
                    command.append("-DKEMFORGE_PAGE=" + pages[define])
                run = subprocess.run(command, env=env, capture_output=True, text=True)
                where = "%s, step %d" % (case, step)
                if expected == "refused":
                    expect(run.returncode != 0 and "KEMFORGE_PAGE names no file" in run.stderr,
                           "%s: a page that is not there was not refused:\n%s" % (where, run.stderr))
                    break
                expect(run.returncode == 0, "%s: the configure step failed:\n%s" % (where, run.stderr))
                got = installed_pages(build)
                want = [pages[expected]] if expected else []
                expect(got == want, "%s: the install rules install %s, not %s" % (where, got, want))
        print("the page installed as each step names it, in %d series of steps" % len(CASES))
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
