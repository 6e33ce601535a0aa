#!/usr/bin/env python3
"""Writes what the Windows package managers and a downloader need beside the release files:

    release_manifests.py VERSION URL HOMEPAGE OUT ZIP MSI

SHA256SUMS beside the ZIP and the installer (as sha256sum -c reads it), and under OUT a scoop
manifest for the ZIP (scoop/kemforge.json) and the three winget manifests for the installer
(winget/VERSION/). URL is the address the release files are downloaded from."""

import hashlib
import json
import os
import subprocess
import sys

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


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    version, url, homepage, out, zip_path, msi = sys.argv[1:7]
    url = url.rstrip("/")
    zip_name, msi_name = os.path.basename(zip_path), os.path.basename(msi)
    sums = {name: sha256(path) for name, path in ((zip_name, zip_path), (msi_name, msi))}
    write(os.path.join(os.path.dirname(os.path.abspath(zip_path)), "SHA256SUMS"),
          "".join("%s  %s\n" % (sums[name], name) for name in sorted(sums)))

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
Scope: machine
UpgradeBehavior: install
Commands:
  - kemforge
  - kemcheck
Installers:
  - Architecture: x64
    InstallerUrl: {url}/{msi}
    InstallerSha256: {sha}
    ProductCode: "{product}"
ManifestType: installer
ManifestVersion: {schema}
""".format(id=WINGET_ID, version=version, url=url, msi=msi_name, sha=sums[msi_name].upper(),
           product=product_code(msi), schema=WINGET_SCHEMA))
    write(os.path.join(folder, WINGET_ID + ".locale.en-US.yaml"),
          (head % ("defaultLocale", WINGET_SCHEMA)) + """
PackageIdentifier: {id}
PackageVersion: "{version}"
PackageLocale: en-US
Publisher: {publisher}
PackageName: kemforge
PackageUrl: {homepage}
License: MIT
ShortDescription: {description}
Moniker: kemforge
Tags:
  - kem
  - router
  - router-description
  - kemcheck
ManifestType: defaultLocale
ManifestVersion: {schema}
""".format(id=WINGET_ID, version=version, publisher=PUBLISHER, description=DESCRIPTION,
           homepage=homepage, schema=WINGET_SCHEMA))
    return 0


if __name__ == "__main__":
    sys.exit(main())
