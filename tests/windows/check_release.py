#!/usr/bin/env python3
"""Checks the release files of a Windows build folder (after cpack -G ZIP and the target
release):

    check_release.py BUILD_FOLDER VERSION

SHA256SUMS names the ZIP and the installer with their true sums; the scoop manifest and the
three winget manifests give the version, those sums and the fields each package manager
requires, of the kinds their schemas give (the schemas themselves are not at hand offline)."""

import glob
import hashlib
import json
import os
import re
import subprocess
import sys

import yaml

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def main():
    build, version = sys.argv[1:3]
    zip_name = "kemforge-%s-win64.zip" % version
    msi_name = "kemforge-%s-win64.msi" % version
    sums = {}
    with open(os.path.join(build, "SHA256SUMS"), encoding="ascii") as text:
        for line in text:
            match = re.fullmatch(r"([0-9a-f]{64})  (\S+)\n", line)
            expect(match is not None, "SHA256SUMS: a line %r" % line)
            if match:
                sums[match.group(2)] = match.group(1)
    expect(sorted(sums) == sorted([zip_name, msi_name]), "SHA256SUMS names %s" % sorted(sums))
    for name, digest in sums.items():
        with open(os.path.join(build, name), "rb") as data:
            expect(hashlib.sha256(data.read()).hexdigest() == digest, "SHA256SUMS: %s's sum" % name)

    with open(os.path.join(build, "packaging", "scoop", "kemforge.json"), encoding="utf-8") as text:
        scoop = json.load(text)
    for field, kind in (("version", str), ("description", str), ("homepage", str), ("license", str),
                        ("url", str), ("hash", str), ("bin", list), ("extract_dir", str)):
        expect(isinstance(scoop.get(field), kind), "scoop: %s is not a %s" % (field, kind.__name__))
    expect(scoop.get("version") == version, "scoop: version %r" % scoop.get("version"))
    expect(scoop.get("hash") == sums.get(zip_name), "scoop: the hash is not the ZIP's")
    expect(str(scoop.get("url")).startswith("https://") and scoop["url"].endswith("/" + zip_name),
           "scoop: url %r" % scoop.get("url"))
    expect(scoop.get("extract_dir") == zip_name[:-4], "scoop: extract_dir %r" % scoop.get("extract_dir"))
    expect(scoop.get("bin") == ["kemforge.exe", "kemcheck.exe"], "scoop: bin %r" % scoop.get("bin"))
    expect(set(scoop) <= {"version", "description", "homepage", "license", "url", "hash", "bin",
                          "extract_dir", "checkver", "autoupdate", "notes", "architecture"},
           "scoop: fields it does not know: %s" % sorted(scoop))

    manifests = {}
    for path in glob.glob(os.path.join(build, "packaging", "winget", version, "*.yaml")):
        with open(path, encoding="utf-8") as text:
            first = text.readline()
            expect(first.startswith("# yaml-language-server: $schema="), "%s: no schema line" % path)
            text.seek(0)
            manifest = yaml.safe_load(text)
        manifests[manifest.get("ManifestType")] = manifest
        expect(manifest.get("PackageIdentifier") == "kemforge.kemforge", "%s: identifier" % path)
        expect(manifest.get("PackageVersion") == version, "%s: version %r" % (path, manifest.get("PackageVersion")))
        expect(re.fullmatch(r"1\.\d+\.0", str(manifest.get("ManifestVersion"))) is not None,
               "%s: ManifestVersion" % path)
    expect(sorted(manifests) == ["defaultLocale", "installer", "version"],
           "winget: manifests of the types %s" % sorted(manifests))
    locale = manifests.get("defaultLocale", {})
    for field in ("PackageLocale", "Publisher", "PackageName", "License", "ShortDescription"):
        expect(isinstance(locale.get(field), str) and locale[field], "winget: no %s" % field)
    expect(manifests.get("version", {}).get("DefaultLocale") == locale.get("PackageLocale"),
           "winget: the default locale is not the locale manifest's")
    installer = manifests.get("installer", {})
    entries = installer.get("Installers", [])
    expect(len(entries) == 1, "winget: %d installers" % len(entries))
    for entry in entries:
        expect(entry.get("Architecture") == "x64", "winget: architecture")
        expect(str(entry.get("InstallerUrl")).startswith("https://") and
               entry["InstallerUrl"].endswith("/" + msi_name), "winget: url %r" % entry.get("InstallerUrl"))
        expect(entry.get("InstallerSha256") == sums.get(msi_name, "").upper(),
               "winget: the sum is not the installer's")
        # The code Windows lists the installed program under, as the installer holds it.
        table = subprocess.run(["msiinfo", "export", os.path.join(build, msi_name), "Property"],
                               capture_output=True, text=True, check=True).stdout
        expect("ProductCode\t%s\n" % entry.get("ProductCode") in table, "winget: ProductCode")
    expect(installer.get("InstallerType") == "msi", "winget: InstallerType")
    for message in failures:
        print("release: " + message)
    if not failures:
        print("release: SHA256SUMS, the scoop and the winget manifests agree with the files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
