#!/usr/bin/env python3
"""kemcheck --lsp as an editor meets it, one check per run:

    run_lsp.py KEMCHECK CHECK
    run_lsp.py --list          the checks, one a line

  protocol     initialize, open a hand-edited file: its diagnostics are kemcheck --json's
               problems for the same bytes; a change updates them; close clears them
  incremental  changes as ranges, in UTF-16 units and in UTF-8 bytes: after each, the problems of
               kemcheck --json for the text the editor holds; ranges past a line's or the
               document's end as the protocol reads them; a range that is none is refused, said,
               and the document keeps its text
  fields       inlay hints, hover and the outline of a file's fixed lines
  refused      a file the reader refuses: hints and hover on every line --explain decodes, before
               the refused line and behind it where the lines read in place
  fixes        every quick fix applied gives a clean file; the rewrite of lines 4 to 11
  robustness   malformed messages, unknown methods, a huge and a binary document, a client
               that goes away mid-message: errors or a clean end, never a crash or a hang
  hostile      input no editor sends: nesting without end, numbers no position can be, lone
               surrogates, a Content-Length that lies or is more than a message can be; an
               error answer each (or the text taken), and the server goes on
  recover      a Content-Length too short or too long, then good messages: a parse error for the
               bad one only, every later one answered; a change of broken UTF-8 taken; a message
               of a million values refused under a memory limit
  settings     a document takes the .kemcheckrc of its folder as the command line does, read
               again at each change (its max-problems cuts no list: every problem is shown);
               one that cannot be taken is shown, and the check goes on
  cases        every file of kemcheck's tables of hand slips and edits (tests/check/cases), in
               one session, without a settings file and under three: each file's diagnostics
               are kemcheck --json's problems for the same text, and its quick fixes the fixes
               --json lists
  neovim       a real client: headless Neovim with the server configured as editors/README.md
               shows it, a hand-edited file opened, its diagnostics read back; then two edits
               typed, sent as ranges, and the diagnostics of the buffer read back
"""

import json
import os
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check"))
import kemcases  # noqa: E402
import kemtest  # noqa: E402
from kemtest import ENV, WRAPPER, expect, play, write  # noqa: E402

TIMEOUT = 60
LINES = kemtest.VALID_TWO_SIDED_LINES


def text_with(changes=None):
    lines = list(LINES)
    for number, line in (changes or {}).items():
        lines[number - 1] = line
    return "".join(line + "\r\n" for line in lines)


class Client:
    """An editor's side of the protocol: requests with ids, notifications, and what the
    server sends, read by a thread so that no pipe fills up."""

    def __init__(self, kemcheck, cwd):
        self.proc = subprocess.Popen(WRAPPER + [kemcheck, "--lsp"], cwd=cwd, env=ENV,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.messages, self.next_id = [], 1
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        out = self.proc.stdout
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    with self.cond:
                        self.messages.append(None)
                        self.cond.notify_all()
                    return
                line = line.rstrip(b"\r\n")
                if not line:
                    break
                name, _, value = line.partition(b":")
                if name.lower() == b"content-length":
                    length = int(value)
            body = out.read(length)
            with self.cond:
                self.messages.append(json.loads(body))
                self.cond.notify_all()

    def raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params=None):
        ident = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": ident, "method": method, "params": params or {}})
        return self.wait(lambda m: m.get("id") == ident and "method" not in m)

    def wait(self, match, timeout=TIMEOUT):
        with self.cond:
            while True:
                for k, m in enumerate(self.messages):
                    if m is None:
                        raise kemtest.Failure("the server ended while a message was awaited")
                    if match(m):
                        del self.messages[k]
                        return m
                if not self.cond.wait(timeout):
                    raise kemtest.Failure("no answer within %d s" % timeout)

    def diagnostics(self, uri):
        return self.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics" and
                         m["params"]["uri"] == uri)["params"]

    def initialize(self, encodings=None):
        caps = {"general": {"positionEncodings": encodings}} if encodings else {}
        result = self.request("initialize", {"processId": None, "rootUri": None,
                                             "capabilities": caps})
        self.notify("initialized", {})
        return result["result"]

    def finish(self):
        """shutdown and exit: the server ends with status 0."""
        self.request("shutdown")
        self.notify("exit", None)
        self.proc.stdin.close()
        return self.proc.wait(TIMEOUT)


def json_problems(kemcheck, workdir, text):
    write(os.path.join(workdir, "T.KEM"), text.encode("utf-8"))
    result = kemtest.run(kemcheck, ["--json", "T.KEM"], workdir, timeout=TIMEOUT)
    return json.loads(result.stdout)[0]["problems"]


def check_protocol(kemcheck, workdir):
    client = Client(kemcheck, workdir)
    caps = client.initialize()
    expect(caps["capabilities"]["positionEncoding"] == "utf-16" and
           caps["capabilities"]["textDocumentSync"]["change"] == 2, "capabilities: %r" % caps)
    # Hand-edited files, each against kemcheck --json for the same bytes.
    edits = [
        {},
        {10: "0 9 4 1 3 1254 0", 6: "80:00:01:01:01:01:01:01 x"},
        {5: "FLEX"},
        {10: "O 4 4 1 3 1254 0"},
        {12: '"Caf\u00e9 \u6771\u4eac', 6: "80:00:01:01:01:21:01:01"},
        {2: "\u00e9" * 40 + "\u6771" * 10 + "\U0001F600" * 5},  # a long line: its column lies behind them
    ]
    for k, changes in enumerate(edits):
        uri = "file:///tmp/edit%d.KEM" % k
        text = text_with(changes)
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "kem", "version": 1, "text": text}})
        got = client.diagnostics(uri)
        expected = [p for p in json_problems(kemcheck, workdir, text) if p["severity"] != "note"]
        diags = got["diagnostics"]
        expect(len(diags) == len(expected), "%r: %r against %r" % (changes, diags, expected))
        for d, p in zip(diags, expected):
            line = (p["line"] or 1) - 1
            expect(d["code"] == p["code"] and d["message"] == p["message"] and
                   d["severity"] == (1 if p["severity"] == "error" else 2) and
                   d["range"]["start"]["line"] == line and d["source"] == "kemcheck",
                   "%r: %r against %r" % (changes, d, p))
            if p["column"]:
                # The column counts bytes; the protocol's characters count UTF-16 units.
                prefix = text.split("\r\n")[line].encode()[:p["column"] - 1].decode()
                expect(d["range"]["start"]["character"] == len(prefix.encode("utf-16-le")) // 2,
                       "%r: the column of %r" % (changes, d))
    # A note goes with its problem.
    uri = "file:///tmp/gap.KEM"
    text = text_with({10: "0 9 0 1 3 1254 0"}).replace("80:00:01:01:01:01:03:21\r\n", "")
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text}})
    diags = client.diagnostics(uri)["diagnostics"]
    expect(diags and diags[0]["relatedInformation"] and
           "line" in diags[0]["relatedInformation"][0]["message"], "the note: %r" % diags)
    # A note of a valid file explains no problem: it is information of its own, not a part of
    # the warning before it.
    uri_end = "file:///tmp/end.KEM"
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri_end, "languageId": "kem", "version": 1,
        "text": text_with({6: "80:00:01:01:01:01:01:01 x"}) + "\r\n"}})
    diags = client.diagnostics(uri_end)["diagnostics"]
    expect([(d["code"], d["severity"], d["range"]["start"]["line"], d["relatedInformation"])
            for d in diags] == [("ignored-text", 2, 5, []), ("empty-lines-at-end", 3, 13, [])],
           "the note of a valid file: %r" % diags)
    # A change updates them; the version is given back; closing clears them.
    client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                             "contentChanges": [{"text": text_with()}]})
    got = client.diagnostics(uri)
    expect(got["diagnostics"] == [] and got["version"] == 2, "after the change: %r" % got)
    client.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
    expect(client.diagnostics(uri)["diagnostics"] == [], "after close")
    expect(client.finish() == 0, "exit status after shutdown")


def edited(text, start, end, new, unit):
    """The editor's text after replacing the range from start to end (line, character) by new."""
    lines = text.split("\n")

    def offset(line, character):
        if line >= len(lines):
            return len(text)
        before = sum(len(l) + 1 for l in lines[:line])
        body = lines[line][:-1] if lines[line].endswith("\r") else lines[line]
        if unit == "utf-8":
            return before + len(body.encode()[:character].decode("utf-8", "ignore"))
        units = 0
        for k, c in enumerate(body):
            if units >= character:
                return before + k
            units += 2 if ord(c) > 0xFFFF else 1
        return before + len(body)
    return text[:offset(*start)] + new + text[offset(*end):]


def check_incremental(kemcheck, workdir):
    for unit in ("utf-16", "utf-8"):
        client = Client(kemcheck, workdir)
        caps = client.initialize(["utf-8"] if unit == "utf-8" else None)
        expect(caps["capabilities"]["textDocumentSync"]["change"] == 2, "capabilities: %r" % caps)
        uri = "file:///tmp/typed.KEM"
        text = text_with({5: "FLEXIBLE \u00e9\U0001F600\u6771\u4eac",
                          12: '"Caf\u00e9 \U0001F600 \u6771\u4eac done'})
        client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                                "version": 1, "text": text}})
        client.diagnostics(uri)
        wide = 12 if unit == "utf-16" else 15  # behind the emoji, in each unit
        # (why, [(start, end, new text), ...] of one notification)
        steps = [
            ("a figure typed over", [((9, 2), (9, 3), "9")]),
            ("a character typed between wide ones", [((4, wide), (4, wide), "!")]),
            ("a word added behind the identifier, then one more", [((5, 23), (5, 23), " x"),
                                                                   ((5, 25), (5, 25), "y")]),
            ("a line deleted", [((6, 0), (7, 0), "")]),
            ("the line put back, and a comment broken in two",
             [((6, 0), (6, 0), "80:00:01:01:01:01:03:21\r\n"), ((11, 4), (11, 4), "\r\n\"")]),
            ("a character past the line's end is its end", [((9, 2), (9, 3), "4"),
                                                             ((4, 500), (4, 500), " Z")]),
            ("a line past the last is the end", [((400, 0), (400, 9), "trailing")]),
            ("a range over lines replaced", [((9, 0), (10, 3), "0 4 4 1 3 1254 0\r\n0 5")]),
            ("the whole text, without a range", None),
        ]
        for version, (why, changes) in enumerate(steps, 2):
            if changes is None:
                text = text_with({10: "0 4 x 1 3 1254 0"})
                sent = [{"text": text}]
            else:
                sent = []
                for start, end, new in changes:
                    text = edited(text, start, end, new, unit)
                    sent.append({"range": {"start": {"line": start[0], "character": start[1]},
                                           "end": {"line": end[0], "character": end[1]}},
                                 "text": new})
            client.notify("textDocument/didChange", {"textDocument": {"uri": uri,
                                                                      "version": version},
                                                     "contentChanges": sent})
            got = client.diagnostics(uri)
            expected = [(p["code"], p["message"], (p["line"] or 1) - 1)
                        for p in json_problems(kemcheck, workdir, text) if p["severity"] != "note"]
            shown = [(d["code"], d["message"], d["range"]["start"]["line"])
                     for d in got["diagnostics"]]
            expect(got["version"] == version and shown == expected,
                   "%s (%s): %r against %r" % (why, unit, shown, expected))
        # Ranges that are none: refused and said once, the document keeps its text.
        for version, (start, end) in enumerate([((9, 5), (9, 2)), ((-1, 0), (9, 2)),
                                                ((9, 0), (9, 1.5))], 20):
            client.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": version},
                "contentChanges": [{"range": {"start": {"line": start[0], "character": start[1]},
                                              "end": {"line": end[0], "character": end[1]}},
                                    "text": "zzz"}]})
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 30},
                                                 "contentChanges": [{"range": {
                                                     "start": {"line": 9, "character": 4},
                                                     "end": {"line": 9, "character": 5}},
                                                     "text": "4"}]})
        text = edited(text, (9, 4), (9, 5), "4", unit)
        got = client.diagnostics(uri)
        expect(got["version"] == 30 and got["diagnostics"] == [],
               "the change after the refused ones (%s): %r" % (unit, got))
        shown = [m["params"]["message"] for m in client.messages
                 if m and m.get("method") == "window/showMessage"]
        expect(len(shown) == 3 and "ends before it begins" in shown[0] and
               "negative" in shown[1] and "whole number" in shown[2] and
               all(uri in m for m in shown), "the refusals said (%s): %r" % (unit, shown))
        expect(client.finish() == 0, "exit status")


def check_fields(kemcheck, workdir):
    client = Client(kemcheck, workdir)
    client.initialize(["utf-8"])
    uri = "file:///tmp/lab.KEM"
    text = text_with()
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text}})
    client.diagnostics(uri)
    hints = client.request("textDocument/inlayHint", {
        "textDocument": {"uri": uri},
        "range": {"start": {"line": 9, "character": 0}, "end": {"line": 9, "character": 99}}})
    labels = [h["label"] for h in hints["result"]]
    expect(labels == ["processor model", "clock: 5 MHz", "bit-rate: 78K", "medium: twisted pair",
                      "firmware revision", "internal memory", "external memory"],
           "hints of side A's parameter line: %r" % labels)
    positions = [h["position"]["character"] for h in hints["result"]]
    expect(positions == [1, 3, 5, 7, 9, 14, 16], "where the hints stand: %r" % positions)
    hints = client.request("textDocument/inlayHint", {
        "textDocument": {"uri": uri},
        "range": {"start": {"line": 5, "character": 0}, "end": {"line": 7, "character": 0}}})
    labels = [h["label"] for h in hints["result"]]
    expect(labels[:3] == ["firmware kind: flexible router", "transceiver: Twisted Pair 78 (TW-A2)",
                          "model: version 1, memory 0, clock bit 0"] and "#1" in labels,
           "identifier and buffer hints: %r" % labels)
    hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                  "position": {"line": 9, "character": 2}})
    expect(hover["result"]["contents"]["value"] == "side A figure 2, clock code: 4, 5 MHz",
           "hover on the clock: %r" % hover)
    hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                  "position": {"line": 11, "character": 3}})
    expect(hover["result"]["contents"]["value"] == "comment 1 of 2", "hover on a comment: %r" % hover)
    symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
    names = [s["name"] for s in symbols]
    expect(names[:11] == ["header", "notice", "time line", "empty line", "firmware",
                          "side A identifier", "side B identifier", "side A buffer values",
                          "side B buffer values", "side A parameters", "side B parameters"] and
           names[11] == "comments" and len(symbols[9]["children"]) == 7, "symbols: %r" % names)
    expect(client.finish() == 0, "exit status")


def check_refused(kemcheck, workdir):
    import re
    client = Client(kemcheck, workdir)
    client.initialize(["utf-8"])
    # (why, the changes, the lines whose fields are shown, how many hints)
    cases = [
        ("a file the reader takes", {}, [6, 7, 8, 9, 10, 11], 50),
        ("a sixteenth buffer value: every other line reads in place",
         {8: "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 9"}, [6, 7, 9, 10, 11], 35),
        ("a refused identifier and a parameter line that does not read behind it",
         {6: "80:00:01:01:01:01:0G:01", 11: "0 5 x 1 3 1254 0"}, [7, 8, 9, 10], 40),
        ("side B's identifier missing: the slip explains it, the lines before it are shown",
         {7: None}, [6], 3),
    ]
    for k, (why, changes, lines, count) in enumerate(cases):
        text = "".join(changes.get(n, line) + "\r\n" for n, line in enumerate(LINES, 1)
                       if changes.get(n, line) is not None)
        uri = "file:///tmp/refused%d.KEM" % k
        client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                                "version": 1, "text": text}})
        client.diagnostics(uri)
        hints = client.request("textDocument/inlayHint", {
            "textDocument": {"uri": uri},
            "range": {"start": {"line": 0, "character": 0},
                      "end": {"line": 30, "character": 0}}})["result"]
        shown = sorted({h["position"]["line"] + 1 for h in hints})
        expect(shown == lines and len(hints) == count,
               "%s: hints on lines %r, %d of them" % (why, shown, len(hints)))
        # The command line's --explain decodes the same lines, and says the same of each field.
        write(os.path.join(workdir, "T.KEM"), text.encode())
        # (Its lines end in CR LF on Windows, as every report there does.)
        explained = kemtest.run(kemcheck, ["--explain", "T.KEM"], workdir,
                                timeout=TIMEOUT).stdout.decode().replace("\r\n", "\n")
        decoded = sorted(int(m.group(1)) for m in re.finditer(
            r"^  line (\d+) +side [AB] (identifier|buffer values|parameters)( +[0-9A-F:]+|,.*)?$",
            explained, re.M))
        expect(decoded == lines, "%s: --explain decodes lines %r:\n%s" % (why, decoded, explained))
        clocks = [h["tooltip"].split("clock code: ")[1] for h in hints
                  if h["label"].startswith("clock: ")]
        figures = ["%s, %s" % f for f in re.findall(r"^ +figure 2  clock code +(\d+)  (.*)$",
                                                     explained, re.M)]
        expect(clocks == figures, "%s: the clocks %r, --explain %r" % (why, clocks, figures))
        if 10 in lines:
            hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                          "position": {"line": 9, "character": 2}})
            expect(hover["result"]["contents"]["value"] ==
                   "side A figure 2, clock code: 4, 5 MHz", "%s: hover %r" % (why, hover))
        # Hover on a line as a whole: its name where it reads, nothing on the refused line.
        names = {}
        for n in (2, 5, 8):
            hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                          "position": {"line": n - 1,
                                                                       "character": 0}})
            names[n] = hover["result"] and hover["result"]["contents"]["value"]
        expect(names[2] == "notice (not read)" and
               (names[5] == "firmware" and (8 in lines) == bool(names[8])),
               "%s: hover on lines 2, 5 and 8: %r" % (why, names))
    expect(client.finish() == 0, "exit status")


def apply_edits(text, edits):
    """The text with the edits made (positions in UTF-8 bytes), an edit over lines included."""
    data = text.encode()
    starts = [0]
    for line in data.split(b"\r\n")[:-1]:
        starts.append(starts[-1] + len(line) + 2)

    def offset(position):
        return starts[position["line"]] + position["character"]
    for e in sorted(edits, key=lambda e: (e["range"]["start"]["line"],
                                          e["range"]["start"]["character"]), reverse=True):
        data = (data[:offset(e["range"]["start"])] + e["newText"].encode() +
                data[offset(e["range"]["end"]):])
    return data.decode()


def check_fixes(kemcheck, workdir):
    client = Client(kemcheck, workdir)
    client.initialize(["utf-8"])
    for k, changes in enumerate([{6: "80:00:01:01:01:21:01:01 junk"}, {5: " FLEXIBLE"},
                                 {10: "1 4 4 1 3 1254 0 7", 7: "80 :00:01:01:01:01:03:21"}]):
        uri = "file:///tmp/fix%d.KEM" % k
        text = text_with(changes)
        client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                                "version": 1, "text": text}})
        client.diagnostics(uri)
        for version in range(2, 10):
            actions = client.request("textDocument/codeAction", {
                "textDocument": {"uri": uri},
                "range": {"start": {"line": 0, "character": 0}, "end": {"line": 20, "character": 0}},
                "context": {"diagnostics": []}})["result"]
            quick = [a for a in actions if a.get("isPreferred")]
            if not quick:
                break
            text = apply_edits(text, quick[0]["edit"]["changes"][uri])
            client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                     "contentChanges": [{"text": text}]})
            client.diagnostics(uri)
        expect(text == text_with(), "%r: fixed into %r" % (changes, text.split("\r\n")))
        expect(json_problems(kemcheck, workdir, text) == [], "%r: problems left" % changes)
    # A buffer line repeated: the quick fix that shows the slip deletes the repeat, an edit over
    # two lines that leaves the file as it was before the slip.
    uri = "file:///tmp/slip.KEM"
    text = "".join(line + "\r\n" for line in LINES[:8] + LINES[7:])
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text}})
    shown = client.diagnostics(uri)["diagnostics"]
    expect([(d["code"], d["range"]["start"]["line"]) for d in shown] == [("line-too-many", 8)],
           "the slip's diagnostics: %r" % shown)
    actions = client.request("textDocument/codeAction", {
        "textDocument": {"uri": uri},
        "range": {"start": {"line": 8, "character": 0}, "end": {"line": 8, "character": 0}},
        "context": {"diagnostics": []}})["result"]
    quick = [a for a in actions if a.get("isPreferred")]
    expect([a["title"] for a in quick] == ["Delete the repeated line 9"] and
           apply_edits(text, quick[0]["edit"]["changes"][uri]) == text_with(),
           "the slip's quick fix: %r" % actions)
    # Lines 4 to 11 in another form than kemforge's: one action writes them as kemforge does.
    uri = "file:///tmp/form.KEM"
    text = text_with({10: "0  04 4 1 3 1254 0", 5: "flexible"})
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text}})
    client.diagnostics(uri)
    actions = client.request("textDocument/codeAction", {
        "textDocument": {"uri": uri},
        "range": {"start": {"line": 4, "character": 0}, "end": {"line": 9, "character": 0}},
        "context": {"diagnostics": []}})["result"]
    rewrite = [a for a in actions if a["title"].startswith("Rewrite lines 4 to 11")]
    expect(len(rewrite) == 1 and apply_edits(text, rewrite[0]["edit"]["changes"][uri]) ==
           text_with(), "the rewrite: %r" % actions)
    expect(client.finish() == 0, "exit status")


def check_robustness(kemcheck, workdir):
    client = Client(kemcheck, workdir)
    # Before initialize a request is refused; then the server works.
    got = client.request("textDocument/hover", {})
    expect(got["error"]["code"] == -32002, "before initialize: %r" % got)
    client.initialize()
    for data, code in ((b"Content-Length: 5\r\n\r\n{bad}", -32700),
                       (b"Content-Length: 2\r\n\r\n[]", -32600),
                       (b"Content-Length: x\r\n\r\n", -32600),
                       (b"X-Other: 1\r\n\r\n", -32600)):
        client.raw(data)
        got = client.wait(lambda m: "error" in m and m.get("id") is None)
        expect(got["error"]["code"] == code, "%r: %r" % (data, got))
    got = client.request("no/such/method")
    expect(got["error"]["code"] == -32601, "an unknown method: %r" % got)
    got = client.request("textDocument/hover", {"textDocument": {"uri": "file:///none"},
                                                "position": {"line": 0, "character": 0}})
    expect(got["error"]["code"] == -32602, "a document not open: %r" % got)
    got = client.request("textDocument/hover", {"textDocument": 5})
    expect(got["error"]["code"] == -32602, "params of the wrong type: %r" % got)
    client.notify("no/such/notification", {})
    # A document of binary bytes and one of 50 MB: diagnostics, not a crash.
    binary = "".join(chr(c) for c in range(256)) * 100
    client.notify("textDocument/didOpen", {"textDocument": {"uri": "file:///bin.KEM",
                                                            "languageId": "kem", "version": 1,
                                                            "text": binary}})
    expect(client.diagnostics("file:///bin.KEM")["diagnostics"], "the binary document")
    big = text_with() + '"comment\r\n' * 1000000
    client.notify("textDocument/didOpen", {"textDocument": {"uri": "file:///big.KEM",
                                                            "languageId": "kem", "version": 1,
                                                            "text": big}})
    expect(client.diagnostics("file:///big.KEM", )["diagnostics"] == [], "the 10 MB document")
    expect(client.finish() == 0, "exit status")
    # exit without shutdown: status 1; the input ending: status 1; a message cut short.
    for tail in (b"", b"Content-Length: 100\r\n\r\n{\"jsonrpc\"", b"Content-Len"):
        client = Client(kemcheck, workdir)
        client.initialize()
        client.raw(tail)
        client.proc.stdin.close()
        expect(client.proc.wait(TIMEOUT) == 1, "the input ending after %r" % tail)
    client = Client(kemcheck, workdir)
    client.initialize()
    client.notify("exit", None)
    expect(client.proc.wait(TIMEOUT) == 1, "exit without shutdown")
    # --lsp takes no file.
    result = kemtest.run(kemcheck, ["--lsp", "x"], workdir, timeout=TIMEOUT)
    expect(result.returncode == 3, "--lsp with a file: %d" % result.returncode)


def nested(depth, inner="0"):
    return "[" * depth + inner + "]" * depth


def check_hostile(kemcheck, workdir):
    client = Client(kemcheck, workdir)
    client.initialize()
    uri = "file:///T.KEM"
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text_with()}})
    client.diagnostics(uri)
    too_deep = "the message holds arrays and objects nested deeper than 64 levels"
    # (why, the message's bytes, the error code, its message): each answered with id null.
    framed = [
        ("an id nested 80,000 deep",
         '{"jsonrpc":"2.0","id":%s,"method":"shutdown"}' % nested(80000), -32600, too_deep),
        ("params nested 300,000 deep, before anything else",
         '{"jsonrpc":"2.0","method":"initialized","params":%s}' % nested(300000), -32600,
         too_deep),
        ("nesting in a notification's params",
         '{"jsonrpc":"2.0","method":"x","params":{"a":%s}}' % nested(65), -32600, too_deep),
    ]
    for why, body, code, message in framed:
        data = body.encode()
        client.raw(b"Content-Length: %d\r\n\r\n" % len(data) + data)
        got = client.wait(lambda m: "error" in m and m.get("id") is None)
        expect(got["error"] == {"code": code, "message": message}, "%s: %r" % (why, got))
    # As deep as a message may be: taken.
    got = client.request("no/such/method", {"a": json.loads(nested(62))})
    expect(got["error"]["code"] == -32601, "nesting within the bound: %r" % got)
    # Numbers that no position or version can be: invalid params, never a cast.
    position = {"textDocument": {"uri": uri}}
    for why, method, params in (
            ("a line of 1e300", "textDocument/hover", {"position": {"line": 1e300,
                                                                    "character": 0}}),
            ("a character of -1e300", "textDocument/hover", {"position": {"line": 0,
                                                                          "character": -1e300}}),
            ("a line of 2**31", "textDocument/hover", {"position": {"line": 2 ** 31,
                                                                    "character": 0}}),
            ("a line of 1.5", "textDocument/hover", {"position": {"line": 1.5, "character": 0}}),
            ("a line that is a text", "textDocument/hover", {"position": {"line": "1",
                                                                          "character": 0}}),
            ("a code action range of 1e300", "textDocument/codeAction",
             {"range": {"start": {"line": -1e300, "character": 0},
                        "end": {"line": 1e300, "character": 0}}, "context": {"diagnostics": []}}),
            ("an inlay range of -2**63", "textDocument/inlayHint",
             {"range": {"start": {"line": -2 ** 63, "character": 0},
                        "end": {"line": 3, "character": 0}}})):
        got = client.request(method, dict(position, **params))
        expect(got.get("error", {}).get("code") == -32602, "%s: %r" % (why, got))
    got = client.request("textDocument/hover", dict(position, position={"line": 4.0,
                                                                        "character": 0}))
    expect("result" in got, "a line of 4.0 is line 4: %r" % got)
    # A didOpen whose version no number can be opens nothing; a later one still works.
    client.notify("textDocument/didOpen", {"textDocument": {"uri": "file:///V.KEM",
                                                            "languageId": "kem",
                                                            "version": 1e300, "text": "x"}})
    got = client.request("textDocument/documentSymbol", {"textDocument": {"uri": "file:///V.KEM"}})
    expect(got.get("error", {}).get("code") == -32602, "a version of 1e300: %r" % got)
    # A lone surrogate, high or low, anywhere in the text: the replacement character; a pair
    # stays the character it makes.
    line12 = r'\"a \\ud800 b \ud83d\ude00 c \udc00 \ud800'
    body = ('{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":'
            '{"uri":"file:///S.KEM","languageId":"kem","version":3,"text":"%s"}}}' % (
                json.dumps(text_with())[1:-1] + line12)).encode()
    client.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    published = client.diagnostics("file:///S.KEM")
    expect(published["version"] == 3 and published["diagnostics"] == [],
           "lone surrogates: %r" % published)
    got = client.request("textDocument/documentSymbol", {"textDocument": {"uri": "file:///S.KEM"}})
    comments = [s for s in got["result"] if s["name"] == "comments"]
    # The comment's UTF-16 length: the escaped backslash and its text, two units for the pair.
    expect(comments and comments[0]["range"]["end"]["character"] ==
           len('"a \\ud800 b ') + 2 + len(" c \ufffd \ufffd"), "the text taken: %r" % got)
    # Content-Length headers no length can be read from: refused, and the next message taken.
    for header in (b"Content-Length: 12 34", b"Content-Length: 1 2", b"Content-Length: -5",
                   b"Content-Length: 9999999999999"):
        client.raw(header + b"\r\n\r\n")
        got = client.wait(lambda m: "error" in m and m.get("id") is None)
        expect(got["error"]["code"] == -32600, "%r: %r" % (header, got))
    expect(client.request("no/such/method")["error"]["code"] == -32601, "after the headers")
    # A message larger than the server takes: read past, refused, the server goes on.
    huge = b"x" * (16 * 1024 * 1024 + 1)
    client.raw(b"Content-Length: %d\r\n\r\n" % len(huge) + huge)
    got = client.wait(lambda m: "error" in m and m.get("id") is None)
    expect(got["error"] == {"code": -32600, "message": "a message larger than the server takes"},
           "17 MB: %r" % got)
    expect(client.finish() == 0, "exit status")
    # A length that promises more than ever comes costs only what came: under a memory limit
    # too small for the length, the input's end ends the server as usual.
    if not WRAPPER and not os.environ.get("KEMFORGE_NO_MEMORY_LIMIT") and os.name == "posix":
        for length in (16 * 1024 * 1024, 512 * 1024 * 1024):
            data = b"Content-Length: %d\r\n\r\n" % length + b'{"jsonrpc":"2.0"' + b" " * 74
            result = subprocess.run(["sh", "-c", 'ulimit -v 60000; exec "$0" --lsp', kemcheck],
                                    input=data, cwd=workdir, env=ENV, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=TIMEOUT)
            expect(result.returncode == 1 and result.stderr == b"",
                   "a Content-Length of %d and 90 bytes: %d %r" % (length, result.returncode,
                                                                    result.stderr))


def check_recover(kemcheck, workdir):
    client = Client(kemcheck, workdir)
    client.initialize(["utf-8"])
    # A length too short by a few bytes or by most of the body, too long by a few bytes (into the
    # next header's name) or by more than the next message: the bad message gets a parse error,
    # and every message after it is answered as if nothing had happened.
    for delta in (-3, -40, 5, 30, 200):
        body = json.dumps({"jsonrpc": "2.0", "id": 1000 + delta, "method": "no/such/method",
                           "params": {"a": "b" * 50}}).encode()
        # Sent at once, as an editor sends what the user does: a length too long waits for
        # the bytes it promises.
        ids = [client.next_id + k for k in range(3)]
        client.next_id += 3
        good = [json.dumps({"jsonrpc": "2.0", "id": i, "method": "no/such/method"}).encode()
                for i in ids]
        client.raw(b"".join([b"Content-Length: %d\r\n\r\n" % (len(body) + delta) + body] +
                            [b"Content-Length: %d\r\n\r\n" % len(g) + g for g in good]))
        answers = [client.wait(lambda m, i=i: m.get("id") == i) for i in ids]
        expect([a["error"]["code"] for a in answers] == [-32601] * 3,
               "%+d bytes: the messages after it: %r" % (delta, answers))
        bad = [m for m in client.messages if m and "error" in m]
        expect(len(bad) == 1 and bad[0]["error"]["code"] == -32700 and bad[0]["id"] is None,
               "%+d bytes: the bad message's answer: %r" % (delta, bad))
        client.messages.clear()
    # A message framed right whose bytes are no JSON, though they hold a header and a message:
    # passed over as it stands, one parse error, and the messages after it answered.
    body = b'{"a": 1}}Content-Length: 5\r\n\r\n{bad}'
    client.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    answers = [client.request("no/such/method") for _ in range(2)]
    bad = [m for m in client.messages if m and "error" in m]
    expect([a["error"]["code"] for a in answers] == [-32601] * 2 and len(bad) == 1 and
           bad[0]["error"]["code"] == -32700, "a framed body holding a header: %r %r" % (
               answers, bad))
    client.messages.clear()
    # A change holding a lone surrogate as an editor keeps it in 8-bit form, or a byte of another
    # code page: the replacement character, and the change taken.
    uri = "file:///tmp/broken.KEM"
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "kem",
                                                            "version": 1, "text": text_with()}})
    client.diagnostics(uri)
    for version, broken in ((2, b"\xed\xa0\x80"), (3, b"\xe9")):
        text = json.dumps(text_with({6: "80:00:01:01:01:01:01:01 x@"})).encode()
        text = text.replace(b"x@", b"x" + broken)
        body = (b'{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":'
                b'{"uri":"%s","version":%d},"contentChanges":[{"text":%s}]}}' % (
                    uri.encode(), version, text))
        client.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        got = client.diagnostics(uri)
        codes = [d["code"] for d in got["diagnostics"]]
        expect(got["version"] == version and codes == ["ignored-text"],
               "%r in a change: %r" % (broken, got))
        # The squiggle covers all the ignored text, not its first word.
        line6 = "80:00:01:01:01:01:01:01 x" + "\ufffd" * (3 if version == 2 else 1)
        expect(got["diagnostics"][0]["range"]["start"]["character"] == 24 and
               got["diagnostics"][0]["range"]["end"]["character"] == len(line6.encode()),
               "the range of %r: %r" % (line6, got["diagnostics"][0]["range"]))
    # A change whose params cannot be taken is said, not dropped in silence.
    client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 1e300},
                                             "contentChanges": [{"text": text_with()}]})
    shown = client.wait(lambda m: m.get("method") == "window/showMessage")["params"]
    expect(shown["type"] == 1 and shown["message"].startswith(
        "kemcheck: textDocument/didChange was not taken: invalid params: version "),
        "a change of version 1e300: %r" % shown)
    text = text_with({10: "0 4 4 1 3 1254 0 seven  eight\t "})
    client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 4},
                                             "contentChanges": [{"text": text}]})
    got = client.diagnostics(uri)["diagnostics"]
    expect([(d["code"], d["range"]["start"]["character"], d["range"]["end"]["character"])
            for d in got] == [("ignored-text", 17, 29)], "words behind the figures: %r" % got)
    expect(client.finish() == 0, "exit status")
    # A message of a million empty objects, within the bound of bytes: an error answer, under a
    # memory limit far below what its values would take.
    if not WRAPPER and not os.environ.get("KEMFORGE_NO_MEMORY_LIMIT") and os.name == "posix":
        init = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                           "params": {"capabilities": {}}}).encode()
        many = b'{"jsonrpc":"2.0","id":2,"method":"x","params":[' + b"{}," * 1000000 + b"{}]}"
        data = b"".join(b"Content-Length: %d\r\n\r\n" % len(m) + m for m in (init, many))
        result = subprocess.run(["sh", "-c", 'ulimit -v 100000; exec "$0" --lsp', kemcheck],
                                input=data, cwd=workdir, env=ENV, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
        expect(result.returncode == 1 and result.stderr == b"" and
               b"the message holds more than 65536 values" in result.stdout,
               "a million values: %d %r %r" % (result.returncode, result.stdout[-300:],
                                               result.stderr))


NEOVIM_SETUP = """
local kemcheck, file, out = KEMCHECK, FILE, OUT
vim.cmd("edit " .. vim.fn.fnameescape(file))
vim.bo.filetype = "kem"
local client = vim.lsp.start_client({ name = "kemcheck", cmd = { kemcheck, "--lsp" } })
vim.lsp.buf_attach_client(0, client)
local ok = vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 50)
local seen = {}
for _, d in ipairs(vim.diagnostic.get(0)) do
  table.insert(seen, { lnum = d.lnum, col = d.col, severity = d.severity, message = d.message })
end
table.sort(seen, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
-- Typed as a user types: the clock fixed, then a word behind the firmware word, each sent as
-- the range it changes.
vim.api.nvim_buf_set_text(0, 9, 2, 9, 3, { "4" })
vim.api.nvim_buf_set_text(0, 4, 8, 4, 8, { " \\195\\169!" })
local changed = vim.wait(20000, function()
  local lines = {}
  for _, d in ipairs(vim.diagnostic.get(0)) do lines[d.lnum] = true end
  return lines[4] == true and lines[9] == nil
end, 50)
local after = {}
for _, d in ipairs(vim.diagnostic.get(0)) do
  table.insert(after, { lnum = d.lnum, col = d.col, severity = d.severity, message = d.message })
end
vim.fn.writefile({ vim.fn.json_encode({ waited = ok, diagnostics = seen, changed = changed,
  after = after, lines = vim.api.nvim_buf_get_lines(0, 0, -1, false),
  sync = vim.lsp.get_client_by_id(client).server_capabilities.textDocumentSync.change }) }, out)
vim.cmd("qa!")
"""


def check_settings(kemcheck, workdir):
    import pathlib
    site = os.path.join(workdir, "site", "below")
    os.makedirs(site, exist_ok=True)
    settings = os.path.join(workdir, "site", ".kemcheckrc")
    path = os.path.join(site, "T.KEM")
    uri = pathlib.Path(path).as_uri()
    text = text_with({10: "1 4 4 1 3 1254 0", 6: "80:00:01:01:01:01:01:01 x"})
    write(path, text.encode("utf-8"))

    def codes_of(diagnostics):
        return [d["code"] for d in diagnostics["diagnostics"]]

    def command_line():
        result = kemtest.run(kemcheck, ["--json", "T.KEM"], site, timeout=TIMEOUT)
        return [p["code"] for p in json.loads(result.stdout)[0]["problems"] if p["severity"] != "note"]

    client = Client(kemcheck, workdir)
    client.initialize()
    version = 1
    # Each state of the settings file, the document changed after it: the editor shows what the
    # command line gives.
    for content, codes in [(b"exclude=processor-model\n", ["ignored-text"]),
                           (b"# nothing left out\n", ["processor-model", "ignored-text"]),
                           # The list of a terminal is cut short; an editor shows every problem
                           # at its place, as JSON keeps them all.
                           (b"max-problems=1\n", ["processor-model", "ignored-text"]),
                           (b"severity=error\n", []),
                           (b"exclude=ignored-text,processor-model\n", [])]:
        write(settings, content)
        expect(sorted(command_line()) == sorted(codes), "%r: the command line gives %r" %
               (content, command_line()))
        if version == 1:
            client.notify("textDocument/didOpen", {"textDocument": {
                "uri": uri, "languageId": "kem", "version": 1, "text": text}})
        else:
            client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                     "contentChanges": [{"text": text}]})
        got = codes_of(client.diagnostics(uri))
        expect(sorted(got) == sorted(codes), "%r: the editor shows %r" % (content, got))
        version += 1
    # A settings file that cannot be taken: said once, as the command line says it, and the
    # document checked without it.
    write(settings, b"exclude=no-such-code\n")
    refused = kemtest.run(kemcheck, ["T.KEM"], site, timeout=TIMEOUT)
    expect(refused.returncode == 3, "the command line took the settings: %r" % refused.stdout)
    for k in range(2):
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version + k},
                                                 "contentChanges": [{"text": text}]})
        got = codes_of(client.diagnostics(uri))
        expect(sorted(got) == ["ignored-text", "processor-model"], "refused settings: %r" % got)
    shown = [m for m in client.messages if m and m.get("method") == "window/showMessage"]
    expect(len(shown) == 1 and shown[0]["params"]["type"] == 1 and
           ".kemcheckrc:1:" in shown[0]["params"]["message"] and
           shown[0]["params"]["message"] in "kemcheck: " + refused.stderr.decode(),
           "the refusal shown: %r, the command line: %r" % (shown, refused.stderr))
    expect(client.finish() == 0, "exit status")


def hand_slip_files():
    """(why, bytes) of every file of kemcheck's tables of hand edits and slips: the files of
    cases/hand_edits, fixes, not_fixed, warnings and errors, and every slip of cases/slips and
    slips_at_the_end in each file the slips check makes of it."""
    import run_check  # the slips check's files and edits, only where they are needed
    files = []
    for table in ("hand_edits", "fixes", "not_fixed", "warnings", "errors"):
        files += [("%s/%s" % (table, case.name), case.data()) for case in kemcases.cases(table, ".*")]
    for sides, platform, golden in run_check.SLIP_FILES:
        lines = kemtest.read(os.path.join(kemcases.DIALOGUE_CASES, golden + ".golden")).decode(
            "latin-1").split("\r\n")[:-1]
        tables = []
        if not any(line.startswith('"') for line in lines[11:]):
            if sides == "one" and platform == "core":
                tables.append((golden + " as written", list(lines),
                               run_check.slip_rows("slips_at_the_end")))
            lines += ['"first comment', '"second comment']
        tables.append((golden, lines, run_check.slip_rows("slips")))
        for name, base, rows in tables:
            for slip, n, _ in rows:
                if slip == "broken" and len(base[n - 1]) < 2:
                    continue
                changed = list(base)
                run_check.SLIP_EDITS[slip](n)(changed)
                files.append(("%s, %s line %d" % (name, slip, n),
                              "".join(line + "\r\n" for line in changed).encode("latin-1")))
    return files


# The notes of a valid file (see kemcheck(1)): what kemforge never writes, no problem's cause.
NOTES_OF_THEIR_OWN = {"empty-lines-at-end", "joined-sides"}


def utf16_column(line, column):
    """The protocol's character of kemcheck's column (from 1, in bytes) in a line of text."""
    return len(line.encode()[:column - 1].decode("utf-8", "replace").encode("utf-16-le")) // 2


def check_cases(kemcheck, workdir):
    import pathlib
    files = hand_slip_files()
    # Without a settings file, and under settings that leave out codes (a slip's note among
    # them, so that the warnings it stands for come back), show only some, and show errors only
    # (max-problems, which JSON does not follow, is not followed by the editor either).
    folders = [("none", None),
               ("excluded", b"exclude=lines-swapped,ignored-text,processor-model\n"),
               ("included", b"include=line-too-many,unknown-code,wrong-medium,line-missing-above,"
                            b"lines-run-together,digit-mistyped\nexclude=unknown-code\n"),
               ("errors", b"severity=error\nexclude=line-broken\nmax-problems=1\n")]
    client = Client(kemcheck, workdir)
    client.initialize()
    differences, fixes = [], 0
    for folder, settings in folders:
        where = os.path.join(workdir, folder)
        os.makedirs(where)
        if settings is not None:
            write(os.path.join(where, ".kemcheckrc"), settings)
        # An editor sends text: bytes that are no UTF-8 reach the server as the replacement
        # character, so kemcheck reads the text the editor sends.
        texts = [data.decode("utf-8", "replace") for _, data in files]
        names = ["C%03d.KEM" % k for k in range(len(files))]
        for name, text in zip(names, texts):
            write(os.path.join(where, name), text.encode())
        reports = json.loads(kemtest.run(kemcheck, ["--json"] + names, where,
                                         timeout=TIMEOUT).stdout)
        expect(len(reports) == len(files), "%s: %d reports" % (folder, len(reports)))
        for (why, _), name, text, report in zip(files, names, texts, reports):
            why = "%s (%s)" % (why, folder)
            uri = pathlib.Path(os.path.join(where, name)).as_uri()
            lines = [line.rstrip("\r") for line in text.split("\n")]

            def position(line, column):
                text_of = lines[line - 1] if line - 1 < len(lines) else ""
                return {"line": line - 1,
                        "character": utf16_column(text_of, column) if column else 0}
            # Each problem a diagnostic (1 error, 2 warning, 3 note); a note behind a problem
            # goes with that one's diagnostic, as related information, but for the notes of a
            # valid file, which explain no problem.
            expected = []
            for p in report["problems"]:
                at = position(p["line"] or 1, p["column"])
                if p["severity"] == "note" and expected and p["code"] not in NOTES_OF_THEIR_OWN:
                    expected[-1][1].append((at, p["message"]))
                else:
                    severity = {"error": 1, "warning": 2, "note": 3}[p["severity"]]
                    expected.append(((at, severity, p["code"], p["message"]), []))
            client.notify("textDocument/didOpen", {"textDocument": {
                "uri": uri, "languageId": "kem", "version": 1, "text": text}})
            shown = [((d["range"]["start"], d["severity"], d["code"], d["message"]),
                      [(r["location"]["range"]["start"], r["message"])
                       for r in d["relatedInformation"]])
                     for d in client.diagnostics(uri)["diagnostics"]]
            if shown != expected:
                differences.append("%s: the editor shows %r, kemcheck --json %r" % (
                    why, shown, expected))
            # The quick fixes are the fixes --json lists: the same range and text (each "\n" the
            # document's line end), titled by the fix's description.
            wanted = []
            for p in report["problems"]:
                f = p["fix"]
                if f:
                    wanted.append((f["description"][:1].upper() + f["description"][1:], p["code"],
                                   position(f["line"], f["column"]),
                                   position(f.get("end_line", f["line"]), f["end_column"]),
                                   f["replacement"].replace("\n", "\r\n")))
            fixes += len(wanted)
            actions = client.request("textDocument/codeAction", {
                "textDocument": {"uri": uri},
                "range": {"start": {"line": 0, "character": 0},
                          "end": {"line": len(lines) + 1, "character": 0}},
                "context": {"diagnostics": []}})["result"]
            offered = []
            for a in actions:
                if not a["title"].startswith("Rewrite lines 4 to 11"):
                    edit, = a["edit"]["changes"][uri]
                    offered.append((a["title"], a["diagnostics"][0]["code"],
                                    edit["range"]["start"], edit["range"]["end"], edit["newText"]))
            if offered != wanted:
                differences.append("%s: the quick fixes %r, kemcheck --json %r" % (
                    why, offered, wanted))
            client.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
            client.diagnostics(uri)
    expect(not differences, "%d differences:\n%s" % (len(differences), "\n".join(differences)))
    expect(fixes > 0, "no fix offered in the tables")
    expect(client.finish() == 0, "exit status")


def check_neovim(kemcheck, workdir):
    if WRAPPER:
        raise kemtest.Skip("Neovim runs the server on this system, not under an emulator")
    nvim = shutil.which("nvim")
    if nvim is None:
        raise kemtest.Skip("Neovim is missing (Debian: neovim)")
    text = text_with({10: "0 9 4 1 3 1254 0", 6: "80:00:01:01:01:21:01:01 x",
                      12: '"Caf\u00e9 \u6771\u4eac'})
    path = os.path.join(workdir, "HAND.KEM")
    write(path, text.encode("utf-8"))
    setup = os.path.join(workdir, "init.lua")
    out = os.path.join(workdir, "seen.json")
    lua = NEOVIM_SETUP.replace("KEMCHECK", json.dumps(os.path.abspath(kemcheck))).replace(
        "FILE", json.dumps(path)).replace("OUT", json.dumps(out))
    write(setup, lua.encode())
    env = dict(ENV, HOME=workdir, XDG_CONFIG_HOME=workdir, XDG_DATA_HOME=workdir,
               XDG_STATE_HOME=workdir)
    subprocess.run([nvim, "--headless", "--clean", "-u", setup], cwd=workdir, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   timeout=TIMEOUT)
    expect(os.path.exists(out), "Neovim wrote nothing")
    seen = json.loads(open(out, encoding="utf-8").read())
    expected = [{"lnum": p["line"] - 1, "col": p["column"] - 1, "message": p["message"],
                 "severity": 1 if p["severity"] == "error" else 2}
                for p in json_problems(kemcheck, workdir, text) if p["severity"] != "note"]
    expect(seen["waited"] and sorted(seen["diagnostics"], key=lambda d: (d["lnum"], d["col"])) ==
           sorted(expected, key=lambda d: (d["lnum"], d["col"])),
           "Neovim shows %r, kemcheck says %r" % (seen, expected))
    # After two edits sent as ranges, what Neovim shows is what kemcheck says of its buffer.
    typed = "".join(line + "\r\n" for line in seen["lines"])
    expected = [{"lnum": p["line"] - 1, "col": p["column"] - 1, "message": p["message"],
                 "severity": 1 if p["severity"] == "error" else 2}
                for p in json_problems(kemcheck, workdir, typed) if p["severity"] != "note"]
    expect(seen["sync"] == 2 and seen["changed"] and
           seen["lines"][4] == "FLEXIBLE \u00e9!" and seen["lines"][9] == "0 4 4 1 3 1254 0" and
           sorted(seen["after"], key=lambda d: (d["lnum"], d["col"])) ==
           sorted(expected, key=lambda d: (d["lnum"], d["col"])),
           "after the edits Neovim shows %r, kemcheck says %r" % (seen, expected))


CHECKS = {name[len("check_"):]: f for name, f in globals().items() if name.startswith("check_")}


def main():
    kemtest.list_checks(CHECKS)
    kemcheck, name = sys.argv[1], sys.argv[2]
    check = CHECKS[name]
    return play(lambda workdir: check(kemcheck, workdir), "kemcheck-lsp-")


if __name__ == "__main__":
    sys.exit(main())
