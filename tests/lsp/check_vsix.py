#!/usr/bin/env python3
"""The VS Code extension as packaged: check_vsix.py VSIX

The .vsix holds the grammar, the language and its file endings, the launch of kemcheck --lsp
and the client library the launch needs."""

import json
import sys
import zipfile


def main():
    with zipfile.ZipFile(sys.argv[1]) as vsix:
        names = set(vsix.namelist())
        manifest = json.loads(vsix.read("extension/package.json"))
        grammar = json.loads(vsix.read("extension/syntaxes/kem.tmLanguage.json"))
        launch = vsix.read("extension/extension.js").decode()
    problems = []
    languages = manifest["contributes"]["languages"]
    if not any(l["id"] == "kem" and ".KEM" in l["extensions"] and ".kem" in l["extensions"]
               for l in languages):
        problems.append("no language kem for .KEM and .kem: %r" % languages)
    if manifest["contributes"]["grammars"][0]["path"] != "./syntaxes/kem.tmLanguage.json" or \
            grammar["scopeName"] != "source.kem":
        problems.append("the grammar is not the one contributed")
    if '"--lsp"' not in launch or "vscode-languageclient" not in launch:
        problems.append("the extension does not start kemcheck --lsp")
    if "extension/node_modules/vscode-languageclient/package.json" not in names:
        problems.append("the client library is not packaged")
    if "extension/LICENSE.txt" not in names:
        problems.append("no licence")
    for p in problems:
        print("FAIL: " + p)
    if not problems:
        print("passed: %d files" % len(names))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
