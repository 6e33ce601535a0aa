#!/usr/bin/env python3
"""Proof that check_msi_rules.py finds what it looks for: each case breaks one rule in a copy of
a release's installers and the check must name that fault, and only it; the installers as they
are pass.

    check_msi_rules_test.py USER.msi MACHINE.msi"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_msi_rules  # noqa: E402


def ids(msi):
    """The rows the cases break, found by what they hold."""
    files = check_msi_rules.table(msi, "File", "File")
    exe = next(row for row in files.values() if row["FileName"].split("|")[-1] == "kemforge.exe")
    component = check_msi_rules.table(msi, "Component", "Component")[exe["Component_"]]
    folders = {check_msi_rules.target_name(row["DefaultDir"]): name
               for name, row in check_msi_rules.table(msi, "Directory", "Directory").items()}
    return {"exe": exe["File"], "cmp": exe["Component_"], "reg": component["KeyPath"],
            "menu_reg": check_msi_rules.table(msi, "Component", "Component")["menu"]["KeyPath"],
            "codes": folders["codes"], "examples": folders["examples"]}


# What is broken, in which installer, by which queries, and what the check must say.
CASES = [
    ("a component of the profile keyed by its file", "user",
     ["UPDATE `Component` SET `Attributes` = 256, `KeyPath` = '{exe}' WHERE `Component` = '{cmp}'"],
     "is keyed by its file {exe}, not by a value of HKCU"),
    ("a component of the profile keyed by a value of the machine", "user",
     ["UPDATE `Registry` SET `Root` = 2 WHERE `Registry` = '{reg}'"],
     "is keyed by HKLM\\Software\\kemforge\\files, not by a value of HKCU"),
    ("a component keyed by the value another one writes", "user",
     ["UPDATE `Component` SET `KeyPath` = '{menu_reg}' WHERE `Component` = '{cmp}'"],
     "component {cmp}, in the user's profile at [LocalAppDataFolder]\\Programs\\kemforge, "
     "is keyed by a value that component menu writes"),
    ("a key path the Registry table lacks", "user",
     ["DELETE FROM `Registry` WHERE `Registry` = '{reg}'"],
     "is keyed by the registry row '{reg}', which the Registry table lacks"),
    ("a folder of the programs without its removal", "user",
     ["DELETE FROM `RemoveFile` WHERE `DirProperty` = '{codes}'"],
     "folder [LocalAppDataFolder]\\Programs\\kemforge\\codes ({codes}), made in the user's profile, is not removed"),
    ("the user's Programs folder without its removal", "user",
     ["DELETE FROM `RemoveFile` WHERE `DirProperty` = 'UserProgramsFolder'"],
     "folder [LocalAppDataFolder]\\Programs (UserProgramsFolder)"),
    ("the Start menu's folder removed on installing only", "user",
     ["UPDATE `RemoveFile` SET `InstallMode` = 1 WHERE `DirProperty` = 'MenuDir'"],
     "folder [ProgramMenuFolder]\\kemforge (MenuDir)"),
    ("a removal of files, not of the folder", "user",
     ["UPDATE `RemoveFile` SET `FileName` = '*.answers' WHERE `DirProperty` = '{examples}'"],
     "folder [LocalAppDataFolder]\\Programs\\kemforge\\examples ({examples})"),
    ("a removal by a component the installer lacks", "user",
     ["UPDATE `RemoveFile` SET `Component_` = 'nothing' WHERE `DirProperty` = 'INSTALLDIR'"],
     "folder [LocalAppDataFolder]\\Programs\\kemforge (INSTALLDIR)"),
    # Without ALLUSERS the machine's Start menu is the user's: its HKLM key no longer fits.
    ("the machine's installer without ALLUSERS", "machine",
     ["DELETE FROM `Property` WHERE `Property` = 'ALLUSERS'"],
     "component menu, in the user's profile at [ProgramMenuFolder]\\kemforge, "
     "is keyed by HKLM\\Software\\kemforge, not by a value of HKCU"),
]


def main():
    installers = {"user": sys.argv[1], "machine": sys.argv[2]}
    failed = []
    for scope, msi in installers.items():
        found = check_msi_rules.check(msi)
        if found:
            failed.append("the %s installer as built: %s" % (scope, found))
    work = tempfile.mkdtemp()
    try:
        for number, (what, scope, queries, expected) in enumerate(CASES):
            names = ids(installers["user"]) if scope == "user" else {}
            broken = os.path.join(work, "case%d.msi" % number)
            shutil.copyfile(installers[scope], broken)
            command = ["msibuild", broken]
            for query in queries:
                command += ["-q", query.format(**names)]
            subprocess.run(command, check=True)
            found = check_msi_rules.check(broken)
            message = expected.format(**names)
            if len(found) != 1 or message not in found[0]:
                failed.append("%s: the check said %s, not once %r" % (what, found or "nothing", message))
    finally:
        shutil.rmtree(work)
    for failure in failed:
        print("msi rules test: " + failure)
    if not failed:
        print("msi rules test: each of %d broken installers fails the check for its fault" % len(CASES))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
