"""The report forms other tools read, SARIF and checkstyle: valid under their schema, and the
same problems as the JSON."""

import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import kemtest  # noqa: E402
from kemtest import expect, read, write  # noqa: E402
from common import CRLF, file_with, run  # noqa: E402


# ---- SARIF and checkstyle: the same problems as the JSON, in forms other tools read ----

# The SARIF 2.1.0 schema as its standards body publishes it (its id:
# https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json),
# kept beside this runner byte for byte.
SARIF_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sarif-schema-2.1.0.json")


def report_files(workdir):
    """Files with errors, warnings, notes, fixes, text that is not ASCII before a column, control
    bytes in a message; the names to check them by, a name that needs percent-encoding and one
    that names a folder with '\\' among them."""
    files = {
        "GOOD.KEM": file_with(),
        "ODD.KEM": file_with({10: "0 9 4 1 3 1254 0"}),
        "BAD.KEM": file_with({5: "FLEX"}),
        # Side B's identifier line deleted: an error, the note that explains it, and a warning.
        "GAP.KEM": file_with({11: "0 9 0 1 3 1254 0"}).replace(
            b"80:00:01:01:01:01:03:21\r\n", b""),
        # Certain fixes: an identifier byte to set, text the reader ignores to remove.
        "FIX.KEM": file_with({6: "80:00:01:01:01:00:01:01", 10: "0 4 4 1 3 1254 0 7"}),
        # Two-byte and three-byte characters in a fix, and before the column of a problem.
        "WIDE.KEM": file_with({5: "FLEXIBLE \xc3\xa9\xe2\x82\xac x"}),
        "LONG.KEM": file_with({2: "\xc3\xa9" * 60}),
        "CTRL.KEM": file_with({5: "FLEX\x1b[2J\x07<&\">'\xe9"}),
        "Sp ace#1.KEM": file_with({10: "0 9 4 1 3 1254 0"}),
        # A buffer line repeated: a note alone, whose fix takes whole lines.
        "SLIP.KEM": file_with().replace(b"9 9 \r\n", b"9 9 \r\n" * 2, 1),
    }
    os.mkdir(os.path.join(workdir, "Sub"))
    files[os.path.join("Sub", "IN.KEM")] = file_with({5: "REPEAT"})
    for name, data in files.items():
        write(os.path.join(workdir, name), data)
    return ["good", "odd", "bad", "gap", "fix", "wide", "long", "ctrl", "Sp ace#1", "Sub\\in",
            "slip", "none"]


def json_reports(kemcheck, args, workdir):
    result = run(kemcheck, ["--json"] + args, workdir)
    return result.returncode, json.loads(result.stdout)


def file_line(workdir, name, line):
    """Line `line` of the file of that name (bytes) as its bytes, without the line end."""
    data = read(os.path.join(os.fsencode(workdir), name.replace(b"\\", b"/")))
    return data.split(b"\n")[line - 1].replace(b"\r", b"")


def characters(data):
    """How many characters bytes are: each UTF-8 character one, each byte that is none one."""
    return len(data.decode("utf-8", "surrogateescape"))


def uri_path(uri):
    """The file name a SARIF URI names, as bytes."""
    expect(re.fullmatch(r"(file://)?(/[A-Za-z]:)?([A-Za-z0-9._~/-]|%[0-9A-F]{2})*", uri),
           "not a percent-encoded URI reference: %r" % uri)
    if uri.startswith("file://"):
        uri = uri[len("file://"):]
    return re.sub(rb"%([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), uri.encode())


def name_bytes(report):
    return bytes.fromhex(report["file_bytes"]) if "file_bytes" in report else report[
        "file"].encode()


def check_sarif(kemforge, kemcheck, workdir):
    """--format=sarif: a log valid under the published schema, whose results are the problems of
    the JSON (code, level, line, column in characters, fix), with a rule a problem code that says
    what the manual page says."""
    try:
        import jsonschema
    except ImportError:
        raise kemtest.Skip("Python's jsonschema is missing (Debian: python3-jsonschema)")
    with open(SARIF_SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    expect(schema["title"].startswith("Static Analysis Results Format (SARIF) Version 2.1.0"),
           "schema: %r" % schema["title"])
    validator = jsonschema.validators.validator_for(schema)(schema)
    names = report_files(workdir)
    if not CRLF:  # a POSIX build: a name that is not UTF-8, a name from the root
        write(os.path.join(os.fsencode(workdir), b"M\xfcLLER.KEM"), file_with({5: "FLEX"}))
        names += [os.fsdecode(b"m\xfcller"), os.path.join(workdir, "ODD.KEM")]

    def sarif(args):
        result = run(kemcheck, ["--format=sarif"] + args, workdir)
        log = json.loads(result.stdout)
        errors = sorted(validator.iter_errors(log), key=str)
        expect(not errors, "%r: not valid SARIF: %s" % (args, errors[:3]))
        return result.returncode, log

    status, log = sarif(names)
    json_status, reports = json_reports(kemcheck, names, workdir)
    expect(status == json_status == 1, "exit status %d, JSON's %d" % (status, json_status))
    expect(log["version"] == "2.1.0" and len(log["runs"]) == 1, "the log: %r" % log.keys())
    run_ = log["runs"][0]
    expect(run_["columnKind"] == "unicodeCodePoints", "columnKind: %r" % run_.get("columnKind"))
    driver = run_["tool"]["driver"]
    expect(driver["name"] == "kemcheck" and driver["version"] == "1.7" and
           "informationUri" not in driver, "driver: %r" % driver)
    rules = driver["rules"]

    # The rules are the manual page's codes, in its order, with its words.
    page = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man",
                             "kemcheck.1")).decode()
    listed = re.findall(r"^\.TP\n\.B ([a-z0-9-]+)\n\((error|warning|note)\) (.*?)(?=^\.TP|\Z)",
                        page.split(".SH PROBLEM CODES")[1].split(".SH")[0], re.M | re.S)
    expect([r["id"] for r in rules] == [code for code, _, _ in listed],
           "rules and the manual page's codes differ: %r" % [r["id"] for r in rules])
    for rule, (code, severity, words) in zip(rules, listed):
        words = " ".join(words.split()).replace("\\(lq", '"').replace("\\(rq", '"').replace(
            "\\-", "-")
        described = rule.get("fullDescription", rule["shortDescription"])["text"]
        expect(rule["defaultConfiguration"]["level"] == severity and described == words and
               words.startswith(rule["shortDescription"]["text"]),
               "rule %s: %r, the manual page: (%s) %r" % (code, rule, severity, words))

    # Each result is a problem of the JSON, file by file in order, with the same place and fix.
    expected, got = [], []
    for report in reports:
        for p in report["problems"]:
            line, column = p["line"], p["column"]
            if column is not None:
                column = characters(file_line(workdir, name_bytes(report), line)[:column - 1]) + 1
            fix = p["fix"]
            if fix is not None:
                # A fix of whole lines ends on its own line, and its line ends are the file's.
                last = fix.get("end_line", fix["line"])
                text = file_line(workdir, name_bytes(report), fix["line"])
                end_text = file_line(workdir, name_bytes(report), last)
                fix = (fix["line"], last, characters(text[:fix["column"] - 1]) + 1,
                       characters(end_text[:fix["end_column"] - 1]) + 1,
                       fix["replacement"].replace("\n", "\r\n"), fix["description"])
            expected.append((name_bytes(report), p["code"], p["severity"], line, column,
                             p["message"], fix))
    for result in run_["results"]:
        location = result["locations"][0]["physicalLocation"]
        region = location.get("region", {})
        fix = None
        for f in result.get("fixes", []):
            change = f["artifactChanges"][0]
            replacement = change["replacements"][0]
            deleted = replacement["deletedRegion"]
            expect(change["artifactLocation"] == location["artifactLocation"], "%r" % f)
            fix = (deleted["startLine"], deleted.get("endLine", deleted["startLine"]),
                   deleted["startColumn"], deleted["endColumn"],
                   replacement["insertedContent"]["text"], f["description"]["text"])
        expect(rules[result["ruleIndex"]]["id"] == result["ruleId"], "ruleIndex: %r" % result)
        got.append((uri_path(location["artifactLocation"]["uri"]), result["ruleId"],
                    result["level"], region.get("startLine"), region.get("startColumn"),
                    result["message"]["text"], fix))
    for name in set(e[0] for e in expected):
        # A relative name is as the JSON gives it ('\' as '/'), one from the root a file: URI.
        pass
    expected = [(e[0].replace(b"\\", b"/"),) + e[1:] for e in expected]
    expect(got == expected, "SARIF and JSON differ:\n%s" % "\n".join(
        "%r\n%r" % pair for pair in zip(got, expected) if pair[0] != pair[1]) or
        "%d results, %d problems" % (len(got), len(expected)))
    levels = set(r["level"] for r in run_["results"])
    expect(levels == {"error", "warning", "note"} and any("fixes" in r for r in run_["results"]),
           "not every kind met: %r" % levels)
    # The columns count characters: line 2 of LONG.KEM is too long from its 99th byte on, the
    # 50th 'é'; the fix of WIDE.KEM ends behind a 'é' and a '€'.
    placed = dict((r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] + " " +
                   r["ruleId"], r) for r in run_["results"])
    # A region ends where the word at its column ends (the end of line 2 of LONG.KEM, its 60th
    # character), or, where a fix covers its column, where the fix's deleted region ends.
    expect(placed["LONG.KEM long-line"]["locations"][0]["physicalLocation"]["region"] ==
           {"startLine": 2, "startColumn": 50, "endColumn": 61},
           "LONG.KEM: %r" % placed["LONG.KEM long-line"])
    wide = placed["WIDE.KEM ignored-text"]["fixes"][0]["artifactChanges"][0]["replacements"][0]
    expect(wide["deletedRegion"] == {"startLine": 5, "startColumn": 9, "endColumn": 14},
           "WIDE.KEM's fix: %r" % wide)
    expect(placed["WIDE.KEM ignored-text"]["locations"][0]["physicalLocation"]["region"] ==
           {"startLine": 5, "startColumn": 10, "endColumn": 14},
           "WIDE.KEM's region: %r" % placed["WIDE.KEM ignored-text"])
    for r in run_["results"]:
        region = r["locations"][0]["physicalLocation"].get("region", {})
        # (An empty line's region is empty: it ends where it begins.)
        expect("startColumn" not in region or region["endColumn"] >= region["startColumn"],
               "a region without its end: %r" % r)
    # Each rule's help is the page on its code where kemcheck is installed, as the language
    # server names it to an editor; the source tree holds every one.
    for rule in rules:
        uri = rule.get("helpUri", "")
        expect(re.match(r"^file:///.*/codes/%s\.md$" % re.escape(rule["id"]), uri) and
               # (the page named as the system names files: with '\\' on Windows)
               rule["help"]["text"].replace("\\", "/").endswith("/codes/%s.md" % rule["id"]) and
               rule["help"]["text"].startswith(rule["shortDescription"]["text"]),
               "rule %s: help %r, %r" % (rule["id"], rule.get("help"), uri))
        expect(os.path.exists(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                           "docs", "codes", rule["id"] + ".md")),
               "no page on %s in docs/codes" % rule["id"])
    # A note points back at the problem it explains.
    note = next(r for r in run_["results"] if r["level"] == "note")
    before = run_["results"][run_["results"].index(note) - 1]
    expect(note["relatedLocations"][0]["physicalLocation"] ==
           before["locations"][0]["physicalLocation"], "the note's related location: %r" % note)
    # A name with a blank and a '#', one with a folder written with '\', a file not opened, a
    # name from the root.
    uris = [r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
            for r in run_["results"]]
    for uri in ("Sp%20ace%231.KEM", "Sub/IN.KEM", "none.KEM"):
        expect(uri in uris, "no result for %s: %r" % (uri, sorted(set(uris))))
    if not CRLF:
        expect("M%FCLLER.KEM" in uris and "file://" + workdir + "/ODD.KEM" in uris,
               "names: %r" % sorted(set(uris)))

    # --severity=error leaves out the warnings as the JSON does; --max-problems cuts nothing;
    # files without problems give no results, and an empty log is valid too.
    status, log = sarif(["--severity=error", "odd", "gap"])
    expect(status == 1 and [(r["ruleId"], r["level"]) for r in log["runs"][0]["results"]] ==
           [("identifier-form", "error"), ("line-missing-above", "note")],
           "--severity=error: %r" % log["runs"][0]["results"])
    status, log = sarif(["--max-problems=1", "gap"])
    expect(len(log["runs"][0]["results"]) == 3, "--max-problems: %r" % log["runs"][0]["results"])
    status, log = sarif(["good"])
    expect(status == 0 and log["runs"][0]["results"] == [], "a good file: %r" % log)
    # The same options as the JSON: --color=always colours nothing, --answers takes none.
    coloured = run(kemcheck, ["--format=sarif", "--color=always", "odd"], workdir).stdout
    expect(b"\033" not in coloured, "colour in SARIF")
    for args in (["--format=sarif", "--answers", "good"], ["--format=sarife", "good"]):
        result = run(kemcheck, args, workdir)
        expect(result.returncode == 3 and not result.stdout, "%r: %r" % (args, result.stderr))
    expect(b"sarif, checkstyle or diff" in run(kemcheck, ["--format=x", "good"], workdir).stderr,
           "the usage error lists the forms")


def check_checkstyle(kemforge, kemcheck, workdir):
    """--format=checkstyle: well-formed XML whatever a name or a message holds, a <file> element a
    file, and an <error> element a problem of the JSON."""
    import xml.etree.ElementTree as ElementTree
    names = report_files(workdir)
    if not CRLF:  # names Windows does not allow, and one that is not UTF-8
        write(os.path.join(workdir, 'a<&">\x1b.KEM'), file_with({5: "FLEX"}))
        write(os.path.join(os.fsencode(workdir), b"M\xfcLLER.KEM"), file_with({5: "FLEX"}))
        names += ['a<&">\x1b', os.fsdecode(b"m\xfcller")]
    result = run(kemcheck, ["--format=checkstyle"] + names, workdir)
    json_status, reports = json_reports(kemcheck, names, workdir)
    expect(result.returncode == json_status == 1, "exit status %d" % result.returncode)
    expect(result.stdout.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<checkstyle '
                                    b'version="4.3">\n') and result.stdout.endswith(
        b"</checkstyle>\n"), "the document's frame: %r" % result.stdout[:80])
    try:
        root = ElementTree.fromstring(result.stdout)
    except ElementTree.ParseError as error:
        raise kemtest.Failure("not well-formed XML: %s: %r" % (error, result.stdout))
    expect(root.tag == "checkstyle", "root: %r" % root.tag)
    files = root.findall("file")

    def shown(text):
        """A JSON text as the XML gives it: control bytes and bytes that are not UTF-8 as \\xHH
        (the JSON has U+FFFD for the latter; in these files each stands for 0xe9 or 0xfc)."""
        out = ""
        for c in text:
            if c == "\ufffd":
                out += "\\x??"
            elif ord(c) < 0x20 and c not in "\t" or c == "\x7f":
                out += "\\x%02x" % ord(c)
            else:
                out += c
        return out

    def same(xml_text, json_text):
        return re.fullmatch(re.escape(shown(json_text)).replace(r"\\x\?\?", r"\\x(e9|fc)"),
                            xml_text) is not None

    expect(len(files) == len(reports), "%d <file> elements for %d files" % (len(files),
                                                                          len(reports)))
    for element, report in zip(files, reports):
        expect(same(element.get("name"), report["file"]),
               "name %r for %r" % (element.get("name"), report["file"]))
        errors = element.findall("error")
        expect(len(errors) == len(report["problems"]), "%s: %d errors for %d problems" % (
            report["file"], len(errors), len(report["problems"])))
        for error, p in zip(errors, report["problems"]):
            want = {"severity": {"note": "info"}.get(p["severity"], p["severity"]),
                    "source": "kemcheck." + p["code"]}
            if p["line"] is not None:
                want["line"] = str(p["line"])
            if p["column"] is not None:
                want["column"] = str(p["column"])
            attributes = dict(error.attrib)
            message = attributes.pop("message")
            expect(attributes == want and same(message, p["message"]),
                   "%s: %r, JSON %r" % (report["file"], error.attrib, p))
    by_name = dict((f.get("name"), f) for f in files)
    expect(by_name["GOOD.KEM"].findall("error") == [], "GOOD.KEM has errors")
    ctrl = by_name["CTRL.KEM"].find("error").get("message")
    expect(ctrl.endswith('"FLEX\\x1b[2J\\x07<&">\'\\xe9"'), "CTRL.KEM's message: %r" % ctrl)
    if not CRLF:
        expect('a<&">\\x1b.KEM' in by_name and "M\\xfcLLER.KEM" in by_name,
               "names: %r" % sorted(by_name))
    # --severity=error leaves out the warnings, --max-problems cuts nothing.
    for args, count in ((["--severity=error", "odd", "gap"], 2), (["--max-problems=1", "gap"], 3)):
        root = ElementTree.fromstring(run(kemcheck, ["--format=checkstyle"] + args,
                                          workdir).stdout)
        expect(len(root.findall("file/error")) == count, "%r: %r" % (
            args, [e.attrib for e in root.findall("file/error")]))
    coloured = run(kemcheck, ["--format=checkstyle", "--color=always", "odd"], workdir).stdout
    expect(b"\033" not in coloured, "colour in checkstyle")
    result = run(kemcheck, ["--format=checkstyle", "--answers", "good"], workdir)
    expect(result.returncode == 3 and not result.stdout, "--answers: %r" % result.stderr)
