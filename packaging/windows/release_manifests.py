#!/usr/bin/env python3
"""Writes what the Windows package managers and a downloader need beside the release files:

    release_manifests.py VERSION URL HOMEPAGE OUT ZIP MSI USER_MSI

SHA256SUMS beside the ZIP and the two installers (as sha256sum -c reads it), CHANGES.txt and
LICENSE.txt beside them too (the ZIP's own, which the release publishes with them, so that
winget can link to them), and under OUT a scoop manifest for the ZIP (scoop/kemforge.json) and
the three winget manifests for the installers, the machine's and the user's (winget/VERSION/).
URL is the address the release files are downloaded from."""

import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

DESCRIPTION = "create, join and check router description (.KEM) files"
PUBLISHER = "the kemforge developers"
WINGET_ID = "kemforge.kemforge"
WINGET_SCHEMA = "1.6.0"


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def product_code(msi):
    """The installer's ProductCode, as Windows lists it among the installed programs."""
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True,
                           text=True).stdout
    for line in table.splitlines():
        name, _, value = line.partition("\t")
        if name == "ProductCode":
            return value
    sys.exit("%s has no ProductCode" % msi)


def release_notes(changes, version):
    """The section of CHANGES.txt for VERSION, without its heading: what winget shows."""
    text = changes.replace("\r\n", "\n")
    match = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(version), text, re.M | re.S)
    if not match:
        sys.exit("CHANGES.txt has no section \"## %s\": add what this version brings" % version)
    return match.group(1).strip()


def yaml_block(text, indent="  "):
    """TEXT as a YAML literal block, every line kept as it is."""
    return "|-\n" + "\n".join((indent + line).rstrip() for line in text.split("\n"))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    version, url, homepage, out, zip_path, msi, user_msi = sys.argv[1:8]
    url = url.rstrip("/")
    zip_name, msi_name, user_msi_name = (os.path.basename(path) for path in (zip_path, msi, user_msi))
    sums = {os.path.basename(path): sha256(path) for path in (zip_path, msi, user_msi)}
    release = os.path.dirname(os.path.abspath(zip_path))
    write(os.path.join(release, "SHA256SUMS"),
          "".join("%s  %s\n" % (sums[name], name) for name in sorted(sums)))
    # The ZIP's changelog and licence, as they are in it, published beside it.
    top = zip_name[:-len(".zip")]
    with zipfile.ZipFile(zip_path) as archive:
        changes = archive.read(top + "/CHANGES.txt")
        licence = archive.read(top + "/licenses/kemforge.txt")
    for name, data in (("CHANGES.txt", changes), ("LICENSE.txt", licence)):
        with open(os.path.join(release, name), "wb") as copy:
            copy.write(data)
    notes = release_notes(changes.decode("utf-8"), version)

    scoop = {
        "version": version,
        "description": "kemforge and kemcheck: " + DESCRIPTION,
        "homepage": homepage,
        "license": "MIT",
        "url": "%s/%s" % (url, zip_name),
        "hash": sums[zip_name],
        "extract_dir": zip_name[:-len(".zip")],
        "bin": ["kemforge.exe", "kemcheck.exe"],
        # scoop finds a newer version on the homepage by the name of its ZIP, and the address
        # of its files as this version's, with the version in place of this one.
        "checkver": {"url": homepage, "regex": r"kemforge-([\d.]+)-win64\.zip"},
    }
    if version in url:
        scoop["autoupdate"] = {
            "url": "%s/%s" % (url.replace(version, "$version"), zip_name.replace(version, "$version")),
            "extract_dir": zip_name[:-len(".zip")].replace(version, "$version"),
        }
    write(os.path.join(out, "scoop", "kemforge.json"), json.dumps(scoop, indent=4) + "\n")

    head = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n"
    folder = os.path.join(out, "winget", version)
    write(os.path.join(folder, WINGET_ID + ".yaml"), (head % ("version", WINGET_SCHEMA)) + """
PackageIdentifier: {id}
PackageVersion: "{version}"
DefaultLocale: en-US
ManifestType: version
ManifestVersion: {schema}
""".format(id=WINGET_ID, version=version, schema=WINGET_SCHEMA))
    write(os.path.join(folder, WINGET_ID + ".installer.yaml"), (head % ("installer", WINGET_SCHEMA)) + """
PackageIdentifier: {id}
PackageVersion: "{version}"
MinimumOSVersion: 10.0.0.0
InstallerType: msi
UpgradeBehavior: install
Commands:
  - kemforge
  - kemcheck
Installers:
  - Architecture: x64
    Scope: machine
    InstallerUrl: {url}/{msi}
    InstallerSha256: {sha}
    ProductCode: "{product}"
  - Architecture: x64
    Scope: user
    InstallerUrl: {url}/{user_msi}
    InstallerSha256: {user_sha}
    ProductCode: "{user_product}"
ManifestType: installer
ManifestVersion: {schema}
""".format(id=WINGET_ID, version=version, url=url, msi=msi_name, sha=sums[msi_name].upper(),
           product=product_code(msi), user_msi=user_msi_name, user_sha=sums[user_msi_name].upper(),
           user_product=product_code(user_msi), schema=WINGET_SCHEMA))
    write(os.path.join(folder, WINGET_ID + ".locale.en-US.yaml"),
          (head % ("defaultLocale", WINGET_SCHEMA)) + """
PackageIdentifier: {id}
PackageVersion: "{version}"
PackageLocale: en-US
Publisher: {publisher}
PackageName: kemforge
PackageUrl: {homepage}
License: MIT
LicenseUrl: {url}/LICENSE.txt
ShortDescription: {description}
Moniker: kemforge
Tags:
  - kem
  - router
  - router-description
  - kemcheck
ReleaseNotes: {notes}
ReleaseNotesUrl: {url}/CHANGES.txt
ManifestType: defaultLocale
ManifestVersion: {schema}
""".format(id=WINGET_ID, version=version, publisher=PUBLISHER, description=DESCRIPTION,
           homepage=homepage, url=url, notes=yaml_block(notes), schema=WINGET_SCHEMA))
    return 0


if __name__ == "__main__":
    sys.exit(main())
