#!/usr/bin/env python3
"""The folders of src/ are layers, and data flows one way: kemforge's main (or the page) ->
commands/ -> file/ -> model/ -> platform/, and kemcheck's -> kemcheck/ -> answers/ and report/
(two wings side by side, neither including the other) -> check/ -> commands/. Fails, naming the
file and the line, where a file includes a header of a layer above its own or of the wing beside
it, where a file outside platform/ includes a system header (those belong behind the platform
layer), or where a main holds code for one system (an #if on the system). And the faces (the
mains, kemcheck/ with its language server, every room above commands/, the page's calls in
FACE_DIR) run the questionnaire through commands/questionnaire_run.h: only platform/ and
commands/ install a console session of their own (answers in memory, a sink that keeps or mutes
what is said), and only the console program includes its command-line front end
(command_line.h), which prints.

    check_layers.py SOURCE_DIR [FACE_DIR...]
"""

import os
import re
import sys

# Lowest first; the folders of one rank are wings side by side; the top-level files (the
# console's main and its front end) over them all.
LAYERS = [["platform"], ["model"], ["file"], ["commands"], ["check"], ["answers", "report"],
          ["kemcheck"]]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Headers of the C and C++ standard libraries, and the libraries kemcheck and the tests build
# on; getopt_long is the option parser of both systems (glibc and mingw-w64 have it).
ALLOWED_SYSTEM = re.compile(
    r"^(c[a-z]+|[a-z_]+|nlohmann/json\.hpp|getopt\.h|gtest/gtest\.h)$")
SYSTEM_HEADERS = re.compile(
    r"^(unistd|windows|io|fcntl|dirent|strings|direct|process|signal|emscripten|wchar)\.h$|^sys/")
MAINS = {"kemforge.cpp", "kemcheck/kemcheck.cpp"}
PLUMBING = re.compile(r"\b(console_session|console_source_bytes|console_source_descriptor|"
                      r"console_sink_\w+)\b")
PLUMBING_LAYERS = ("platform/", "commands/")
FRONT_END = re.compile(r'^\s*#\s*include\s*"command_line\.h"')
FRONT_END_USERS = {"kemforge.cpp", "command_line.cpp"}


def layer_of(path):
    """The layer's rank of a file under src/ (the top for the console's main and front end)."""
    first = path.split("/")[0]
    for rank, folders in enumerate(LAYERS):
        if first in folders and "/" in path:
            return rank
    return len(LAYERS)


def wing_of(path):
    """The folder of a file under src/ ("" for the top-level files)."""
    return path.split("/")[0] if "/" in path else ""


def include_fault(path, header):
    """Why a file may not include a header of src/, or None where it may."""
    rank, header_rank = layer_of(path), layer_of(header)
    if header_rank > rank:
        return "a layer above its own"
    if header_rank == rank and wing_of(header) != wing_of(path):
        return "the wing beside its own"
    return None


def plumbing_faults(full, shown):
    """Where a face's file drives the console's plumbing itself."""
    if not full.endswith((".cpp", ".h")):
        return []
    with open(full, encoding="utf-8") as f:
        lines = f.read().splitlines()
    faults = ["%s:%d: drives the console itself (%s): run the questionnaire through "
              "commands/questionnaire_run.h" % (shown, number, found.group(1))
              for number, line in enumerate(lines, 1) for found in [PLUMBING.search(line)] if found]
    if shown not in FRONT_END_USERS:
        faults += ["%s:%d: includes the console program's front end: judge the arguments "
                   "through commands/arguments.h" % (shown, number)
                   for number, line in enumerate(lines, 1) if FRONT_END.match(line)]
    return faults


def main():
    src = sys.argv[1]
    faults = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                where = "%s:%d" % (path, number)
                if path in MAINS and re.match(r"^\s*#\s*if", line):
                    faults.append("%s: a main holds code for one system: %s" % (where, line))
                found = INCLUDE.match(line)
                if not found:
                    continue
                kind, header = found.groups()
                if kind == '"':
                    fault = include_fault(path, header)
                    if os.path.exists(os.path.join(src, header)) and fault:
                        faults.append("%s: includes %s, %s" % (where, header, fault))
                elif not path.startswith("platform/"):
                    if SYSTEM_HEADERS.search(header) or not ALLOWED_SYSTEM.match(header):
                        faults.append("%s: includes the system header <%s>, which belongs "
                                      "behind platform/" % (where, header))
    for folder in [src] + sys.argv[2:]:
        for name in sorted(os.listdir(folder) if folder != src else []):
            faults += plumbing_faults(os.path.join(folder, name), name)
        if folder == src:
            for sub, _, names in os.walk(src):
                for name in sorted(names):
                    path = os.path.relpath(os.path.join(sub, name), src).replace(os.sep, "/")
                    if not path.startswith(PLUMBING_LAYERS):
                        faults += plumbing_faults(os.path.join(sub, name), path)
    for fault in faults:
        print("FAIL: " + fault)
    if not faults:
        print("the layers hold")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
