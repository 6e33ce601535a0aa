#!/usr/bin/env python3
"""Checks in an installer's tables what Windows Installer's own validation asks of what goes
into a user's profile, which wixl does not check:

    check_msi_rules.py INSTALLER.msi...

- Every component placed in the profile tells that it is installed by a value of the user's
  registry: its Attributes has the registry key path bit, and its KeyPath is a row of the
  Registry table under HKCU that the component writes itself. A file there is no sign of this
  user's install (another user's profile, or a roaming one, can hold the same file).
- Every folder the installer makes in the profile has a row of the RemoveFile table that
  removes it (no file name: the folder, once empty) when the product goes, so that a roaming
  profile does not carry it along after the product is gone.

The profile is the folders Windows gives each user. With ALLUSERS=1 the installer puts the Start
menu, the desktop, the roaming application data and the like in those of all users instead: in a
package for the machine these are not the profile."""

import os
import subprocess
import sys
import tempfile

# The folders of the user's own, whoever installs.
PROFILE = {"LocalAppDataFolder", "PersonalFolder", "FavoritesFolder", "MyPicturesFolder", "NetHoodFolder",
           "PrintHoodFolder", "RecentFolder", "SendToFolder"}
# Those that are all users' in an install for the machine (ALLUSERS=1).
PROFILE_UNLESS_MACHINE = {"AdminToolsFolder", "AppDataFolder", "DesktopFolder", "ProgramMenuFolder",
                          "StartMenuFolder", "StartupFolder", "TemplateFolder"}
REGISTRY_KEY_PATH = 4  # the bit of Component.Attributes: KeyPath names a Registry row
REMOVE_ON_UNINSTALL = 2  # the bit of RemoveFile.InstallMode
HKCU, HKCU_OR_HKLM = 1, -1  # Registry.Root: -1 is HKCU in an install for one user
ROOTS = {-1: "HKCU or HKLM", 0: "HKCR", 1: "HKCU", 2: "HKLM", 3: "HKU"}


def table(msi, name, key):
    """The rows of a table as dictionaries by column, by the value of the column key; none when
    the installer lacks the table. An installer that cannot be read stops the check."""
    msi = os.path.abspath(msi)
    held = subprocess.run(["msiinfo", "tables", msi], capture_output=True, text=True, check=True).stdout.split()
    if name not in held:
        return {}
    # msiinfo writes the streams of a table it exports into the folder it runs in.
    with tempfile.TemporaryDirectory() as scratch:
        done = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True, cwd=scratch,
                              check=True)
    lines = done.stdout.replace("\r\n", "\n").split("\n")
    columns = lines[0].split("\t")
    rows = {}
    for line in lines[3:]:
        if line:
            row = dict(zip(columns, line.split("\t")))
            rows[row[key]] = row
    return rows


def target_name(default_dir):
    """The name a Directory row gives its folder on the target: "short|long:source" form."""
    target = default_dir.split(":")[0]
    return target.split("|")[-1]


def check(msi):
    """Every way MSI breaks the rules, one message each."""
    failures = []
    machine = table(msi, "Property", "Property").get("ALLUSERS", {}).get("Value") == "1"
    roots = PROFILE if machine else PROFILE | PROFILE_UNLESS_MACHINE
    directories = table(msi, "Directory", "Directory")

    def place(name):
        """The profile folder a directory is in (or is), and its path from there; None outside."""
        steps, seen = [], set()
        while name in directories and name not in seen:
            if name in roots:
                return name, "\\".join(["[%s]" % name] + steps[::-1])
            seen.add(name)
            folder = target_name(directories[name]["DefaultDir"])
            if folder != ".":
                steps.append(folder)
            name = directories[name]["Directory_Parent"]
        return None

    registry = table(msi, "Registry", "Registry")
    components = table(msi, "Component", "Component")
    for name, component in sorted(components.items()):
        where = place(component["Directory_"])
        if where is None:
            continue
        said = "%s: component %s, in the user's profile at %s," % (msi, name, where[1])
        key = component["KeyPath"]
        if not int(component["Attributes"] or 0) & REGISTRY_KEY_PATH:
            failures.append("%s is keyed by %s, not by a value of HKCU" % (said, "its file " + key if key else
                                                                            "its folder"))
        elif key not in registry:
            failures.append("%s is keyed by the registry row %r, which the Registry table lacks" % (said, key))
        else:
            value = registry[key]
            root = int(value["Root"])
            if root != HKCU and not (root == HKCU_OR_HKLM and not machine):
                failures.append("%s is keyed by %s\\%s, not by a value of HKCU" %
                                (said, ROOTS.get(root, root), value["Key"]))
            if value["Component_"] != name:
                failures.append("%s is keyed by a value that component %s writes" % (said, value["Component_"]))

    removals = table(msi, "RemoveFile", "FileKey").values()
    removed = {row["DirProperty"] for row in removals
               if not row["FileName"] and int(row["InstallMode"]) & REMOVE_ON_UNINSTALL and
               row["Component_"] in components}
    for name in sorted(directories):
        where = place(name)
        if where is None or name in roots or target_name(directories[name]["DefaultDir"]) == ".":
            continue
        if name not in removed:
            failures.append("%s: folder %s (%s), made in the user's profile, is not removed with the product "
                            "(a RemoveFile row without a file name, on removal)" % (msi, where[1], name))
    return failures


def main():
    failures = [failure for msi in sys.argv[1:] for failure in check(msi)]
    for failure in failures:
        print("msi rules: " + failure)
    if not failures:
        print("msi rules: %s key their components of the user's profile by HKCU and remove its folders" %
              " and ".join(os.path.basename(msi) for msi in sys.argv[1:]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
