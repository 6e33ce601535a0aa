#!/usr/bin/env python3
"""The folders of src/ are layers, and data flows one way: a program's main (or the page) ->
check/ -> commands/ -> file/ -> model/ -> platform/. Fails, naming the file and the line, where
a file includes a header of a layer above its own, where a file outside platform/ includes a
system header (those belong behind the platform layer), or where a main holds code for one
system (an #if on the system).

    check_layers.py SOURCE_DIR
"""

import os
import re
import sys

LAYERS = ["platform", "model", "file", "commands", "check"]  # lowest first; the mains on top
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Headers of the C and C++ standard libraries, and the libraries kemcheck and the tests build
# on; getopt_long is the option parser of both systems (glibc and mingw-w64 have it).
ALLOWED_SYSTEM = re.compile(
    r"^(c[a-z]+|[a-z_]+|nlohmann/json\.hpp|getopt\.h|gtest/gtest\.h)$")
SYSTEM_HEADERS = re.compile(
    r"^(unistd|windows|io|fcntl|dirent|strings|direct|process|signal|emscripten|wchar)\.h$|^sys/")
MAINS = {"kemforge.cpp", "kemcheck.cpp"}


def layer_of(path):
    """The layer's rank of a file under src/ (the top for the mains and the front end)."""
    first = path.split("/")[0]
    return LAYERS.index(first) if first in LAYERS and "/" in path else len(LAYERS)


def main():
    src = sys.argv[1]
    faults = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            rank = layer_of(path)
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
                    if os.path.exists(os.path.join(src, header)) and layer_of(header) > rank:
                        faults.append("%s: includes %s, a layer above its own" % (where, header))
                elif not path.startswith("platform/"):
                    if SYSTEM_HEADERS.search(header) or not ALLOWED_SYSTEM.match(header):
                        faults.append("%s: includes the system header <%s>, which belongs "
                                      "behind platform/" % (where, header))
    for fault in faults:
        print("FAIL: " + fault)
    if not faults:
        print("the layers hold")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
