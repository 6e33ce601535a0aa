#!/usr/bin/env python3
"""Checks the release files of a Windows build folder (after cpack -G ZIP and the target
release):

    check_release.py BUILD_FOLDER VERSION

SHA256SUMS names the ZIP and the two installers (the machine's, one user's) with their true
sums; the scoop manifest and the three winget manifests are valid against the schemas those
package managers publish (kept in schemas/ beside this script, see its README.md), name no field
their schema lacks, and give the version, those sums and the addresses of the files; winget's
licence and release notes are the ZIP's licence and changelog, published beside it, and the
notes are the changelog's section of this version; both installers keep Windows Installer's rules
for what goes into a user's profile (check_msi_rules.py)."""

import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

import jsonschema
import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_msi_rules  # noqa: E402

SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schemas")
# The schema of each winget manifest, by the ManifestType it gives.
WINGET_SCHEMAS = {
    "version": "manifest.version.1.6.0.json",
    "defaultLocale": "manifest.defaultLocale.1.6.0.json",
    "installer": "manifest.installer.1.6.0.json",
}

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def load_schema(name):
    with open(os.path.join(SCHEMAS, name), encoding="utf-8") as text:
        return json.load(text)


def validate(label, document, schema):
    """Every way DOCUMENT breaks SCHEMA, each as a failure naming where in the document."""
    # The draft by the schema's own $schema line; its spelling varies ("http:", a trailing '#'),
    # so look for the draft's name in it.
    drafts = {"draft-07": jsonschema.Draft7Validator, "2020-12": jsonschema.Draft202012Validator}
    kinds = [kind for draft, kind in drafts.items() if draft in schema.get("$schema", "")]
    expect(len(kinds) == 1, "%s: a schema of the draft %r" % (label, schema.get("$schema")))
    if len(kinds) != 1:
        return
    kinds[0].check_schema(schema)
    validator = kinds[0](schema, format_checker=jsonschema.FormatChecker())
    for error in sorted(validator.iter_errors(document), key=lambda error: list(error.absolute_path)):
        where = "/".join(str(step) for step in error.absolute_path) or "the top"
        failures.append("%s: at %s, %s" % (label, where, error.message))


def known_fields(label, document, schema, definitions):
    """The winget schemas let any field through, but winget reads only those they name."""
    fields = schema.get("properties", {})
    expect(set(document) <= set(fields), "%s: fields its schema does not name: %s"
           % (label, sorted(set(document) - set(fields))))
    if "Installers" in fields:
        entry = schema[definitions]["Installer"]["properties"]
        for number, installer in enumerate(document.get("Installers") or []):
            expect(set(installer) <= set(entry), "%s: installer %d names fields its schema does not: %s"
                   % (label, number, sorted(set(installer) - set(entry))))


def main():
    build, version = sys.argv[1:3]
    zip_name = "kemforge-%s-win64.zip" % version
    msi_name = "kemforge-%s-win64.msi" % version
    user_msi_name = "kemforge-%s-win64-user.msi" % version
    msi_names = {"machine": msi_name, "user": user_msi_name}
    sums = {}
    with open(os.path.join(build, "SHA256SUMS"), encoding="ascii") as text:
        for line in text:
            match = re.fullmatch(r"([0-9a-f]{64})  (\S+)\n", line)
            expect(match is not None, "SHA256SUMS: a line %r" % line)
            if match:
                sums[match.group(2)] = match.group(1)
    expect(sorted(sums) == sorted([zip_name, msi_name, user_msi_name]), "SHA256SUMS names %s" % sorted(sums))
    for name, digest in sums.items():
        with open(os.path.join(build, name), "rb") as data:
            expect(hashlib.sha256(data.read()).hexdigest() == digest, "SHA256SUMS: %s's sum" % name)

    with open(os.path.join(build, "packaging", "scoop", "kemforge.json"), encoding="utf-8") as text:
        scoop = json.load(text)
    validate("scoop", scoop, load_schema("schema.json"))
    expect(scoop.get("version") == version, "scoop: version %r" % scoop.get("version"))
    expect(scoop.get("hash") == sums.get(zip_name), "scoop: the hash is not the ZIP's")
    expect(str(scoop.get("url")).startswith("https://") and scoop["url"].endswith("/" + zip_name),
           "scoop: url %r" % scoop.get("url"))
    expect(scoop.get("extract_dir") == zip_name[:-4], "scoop: extract_dir %r" % scoop.get("extract_dir"))
    expect(scoop.get("bin") == ["kemforge.exe", "kemcheck.exe"], "scoop: bin %r" % scoop.get("bin"))
    # A newer version's files, as scoop's autoupdate makes their names from this one's (where the
    # address of the files holds the version).
    update = scoop.get("autoupdate", {"url": scoop.get("url"), "extract_dir": scoop.get("extract_dir")})
    expect((version in scoop.get("url", "")) == ("autoupdate" in scoop), "scoop: autoupdate %r" % update)
    expect(update.get("url", "").replace("$version", version) == scoop.get("url") and
           update.get("extract_dir", "").replace("$version", version) == scoop.get("extract_dir"),
           "scoop: autoupdate %r" % update)
    expect(re.fullmatch(scoop.get("checkver", {}).get("regex", "^$"), zip_name) is not None,
           "scoop: checkver %r does not find the ZIP's name" % scoop.get("checkver"))

    manifests = {}
    for path in glob.glob(os.path.join(build, "packaging", "winget", version, "*.yaml")):
        with open(path, encoding="utf-8") as text:
            first = text.readline()
            text.seek(0)
            manifest = yaml.safe_load(text)
        manifests[manifest.get("ManifestType")] = manifest
        name = WINGET_SCHEMAS.get(manifest.get("ManifestType"))
        expect(name is not None, "%s: ManifestType %r" % (path, manifest.get("ManifestType")))
        if name is None:
            continue
        schema = load_schema(name)
        validate(path, manifest, schema)
        known_fields(path, manifest, schema, "$defs" if "$defs" in schema else "definitions")
        # The first line, which editors follow to the schema, names it (aka.ms ignores case).
        expect(first.rstrip("\n").lower() == ("# yaml-language-server: $schema=" + schema["$id"]).lower(),
               "%s: the schema line %r" % (path, first))
        expect(manifest.get("ManifestVersion") == schema["properties"]["ManifestVersion"]["default"],
               "%s: ManifestVersion %r, not that of the schema held" % (path, manifest.get("ManifestVersion")))
        expect(manifest.get("PackageIdentifier") == "kemforge.kemforge", "%s: identifier" % path)
        expect(manifest.get("PackageVersion") == version, "%s: version %r" % (path, manifest.get("PackageVersion")))
    expect(sorted(manifests) == ["defaultLocale", "installer", "version"],
           "winget: manifests of the types %s" % sorted(manifests))
    locale = manifests.get("defaultLocale", {})
    expect(locale.get("Moniker") == "kemforge", "winget: Moniker %r" % locale.get("Moniker"))
    expect(manifests.get("version", {}).get("DefaultLocale") == locale.get("PackageLocale"),
           "winget: the default locale is not the locale manifest's")
    # The licence and the release notes: files published beside the ZIP, the very ones it holds.
    top = zip_name[:-len(".zip")]
    with zipfile.ZipFile(os.path.join(build, zip_name)) as archive:
        published = {"LICENSE.txt": archive.read(top + "/licenses/kemforge.txt"),
                     "CHANGES.txt": archive.read(top + "/CHANGES.txt")}
    for field, name in (("LicenseUrl", "LICENSE.txt"), ("ReleaseNotesUrl", "CHANGES.txt")):
        address = str(locale.get(field))
        expect(address.startswith("https://") and address.endswith("/" + name), "winget: %s %r" % (field, address))
        with open(os.path.join(build, name), "rb") as data:
            expect(data.read() == published[name], "winget: %s beside the ZIP is not the ZIP's" % name)
    changes = published["CHANGES.txt"].decode("utf-8").replace("\r\n", "\n")
    section = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(version), changes, re.M | re.S)
    expect(section is not None, "CHANGES.txt has no section for %s" % version)
    if section:
        expect(locale.get("ReleaseNotes") == section.group(1).strip(),
               "winget: ReleaseNotes are not the section of %s in CHANGES.txt" % version)
    installer = manifests.get("installer", {})
    entries = installer.get("Installers", [])
    expect(sorted(str(entry.get("Scope")) for entry in entries) == ["machine", "user"],
           "winget: installers of the scopes %s" % [entry.get("Scope") for entry in entries])
    for entry in entries:
        name = msi_names.get(entry.get("Scope"), "")
        expect(entry.get("Architecture") == "x64", "winget: architecture")
        expect(str(entry.get("InstallerUrl")).startswith("https://") and
               entry["InstallerUrl"].endswith("/" + name), "winget: url %r" % entry.get("InstallerUrl"))
        expect(entry.get("InstallerSha256") == sums.get(name, "-").upper(),
               "winget: the sum is not the %s installer's" % entry.get("Scope"))
        if not name:
            continue
        # The code Windows lists the installed program under, as the installer holds it.
        table = subprocess.run(["msiinfo", "export", os.path.join(build, name), "Property"],
                               capture_output=True, text=True, check=True).stdout
        expect("ProductCode\t%s\n" % entry.get("ProductCode") in table, "winget: ProductCode of %s" % name)
        # The machine's installer sets ALLUSERS; the user's none, so that it needs no rights.
        expect(("ALLUSERS\t1\n" in table) == (entry.get("Scope") == "machine"),
               "winget: %s is not an installer for the %s" % (name, entry.get("Scope")))
    for name in (msi_name, user_msi_name):
        failures.extend(check_msi_rules.check(os.path.join(build, name)))
    expect(installer.get("InstallerType") == "msi", "winget: InstallerType")
    expect(installer.get("Commands") == ["kemforge", "kemcheck"], "winget: Commands %r" % installer.get("Commands"))
    for message in failures:
        print("release: " + message)
    if not failures:
        print("release: SHA256SUMS, the scoop and the winget manifests agree with the files; the installers "
              "keep the rules of the user's profile")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
