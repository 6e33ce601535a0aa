#!/usr/bin/env python3
"""Makes the Windows installer from the ZIP, with the same files:

    make_msi.py [--per-user] ZIP VERSION OUT.msi [HOMEPAGE]

It installs the ZIP's folder as Program Files\\kemforge for every user of the machine, adds that
folder to the system's PATH (taken out again on removal), and puts the README, the manual pages,
the file format, the problem codes and the page (when the ZIP has it) in the Start menu. Apps &
features shows the program's icon, its folder and HOMEPAGE as its help link, and offers Remove
and Repair (there is nothing to choose, so no Modify).

With --per-user it makes the installer for one user, which needs no administrator rights: the
same files in the user's own programs folder (%LOCALAPPDATA%\\Programs\\kemforge), that folder
on the user's PATH, the user's Start menu, and nothing written for the machine. It is another
product than the machine's (codes of its own), so the two never replace one another. As Windows
Installer asks of what it puts in a user's profile, every component there is known to be installed
by a value under HKCU\\Software\\kemforge, not by its file (the same files of another user, or of
a roaming profile, tell nothing of this user's install), and every folder it makes in the profile
is removed again with the product, once empty: a roaming profile carries no empty folder along.

Every code in it comes from the ZIP's bytes, so two installers of one ZIP are the same bytes.
The package and product codes change with the ZIP: an installer of a rebuilt ZIP of the same
version replaces the installed one and its files, as a newer version does; an older version is
refused. Every file carries the time its ZIP entry has, and the programs their version."""

import calendar
import hashlib
import os
import struct
import shutil
import subprocess
import sys
import tempfile
import uuid
import zipfile
from xml.sax.saxutils import quoteattr

# Never changes: it tells Windows that every version is the same product.
UPGRADE_CODE = "6F0B2C1E-5A7D-4E8B-9C3F-2D41A6E5B7C9"
UPGRADE_CODE_USER = "B83D1F47-2C6A-4E95-8D0B-7A1C3E5F9264"
# The root of the codes made from names (of a version, of a file).
NAMESPACE = uuid.UUID("0C3F5E2A-8B14-4D6E-A7C9-1E2F3A4B5C6D")


class Scope:
    """Where an installer puts things: for the machine, or for the user who runs it."""

    def __init__(self, per_user):
        self.per_user = per_user
        self.install_scope = "perUser" if per_user else "perMachine"
        self.upgrade_code = UPGRADE_CODE_USER if per_user else UPGRADE_CODE
        self.registry_root = "HKCU" if per_user else "HKLM"
        # The Environment table's name: '*' is the machine's variable, without it the user's.
        self.path_name = "=-PATH" if per_user else "=-*PATH"
        # A component's code must name one place: the user's copy has codes of its own.
        self.prefix = "user " if per_user else ""

    def code(self, name):
        return code(self.prefix + name)

    def folders(self, inner, components):
        """The installer's folder inside the place its scope installs into."""
        if self.per_user:
            # %LOCALAPPDATA%\Programs may be made by this installer: it goes again when the last
            # program in it does (it is removed only when empty).
            components.append("programs_folder")
            return ('      <Directory Id="LocalAppDataFolder">\n'
                    '        <Directory Id="UserProgramsFolder" Name="Programs">\n'
                    '          <Component Id="programs_folder" Guid=%s Win64="yes">\n'
                    '            <RemoveFolder Id="programs_removed" On="uninstall"/>\n'
                    '            %s\n'
                    '          </Component>\n'
                    '%s\n'
                    '        </Directory>\n'
                    '      </Directory>' % (quoteattr(self.code("programs folder")),
                                            self.key_value("Software\\kemforge", "programs folder"), inner))
        return '      <Directory Id="ProgramFiles64Folder">\n%s\n      </Directory>' % inner

    def key_value(self, key, name):
        """The registry value that tells a component is installed, the machine's or the user's."""
        return ('<RegistryValue Root="%s" Key=%s Name=%s Type="integer" Value="1" KeyPath="yes"/>'
                % (self.registry_root, quoteattr(key), quoteattr(name)))


# What the Start menu shows: file in the folder, name of the shortcut.
MENU = [
    ("README.txt", "kemforge README"),
    ("kemforge.1.txt", "kemforge manual"),
    ("kemcheck.1.txt", "kemcheck manual"),
    ("file-format.md", "KEM file format"),
    ("kemforge.html", "kemforge in the browser"),
]


def code(name):
    return str(uuid.uuid5(NAMESPACE, name)).upper()


def ident(prefix, path):
    """An identifier MSI accepts (letters, digits, '_' and '.'), one for each path."""
    return prefix + "_" + code(path).replace("-", "")


def unpack(zip_path, into):
    """The ZIP's files under into, with their entry times; the ZIP's top folder."""
    with zipfile.ZipFile(zip_path) as archive:
        for info in archive.infolist():
            archive.extract(info, into)
            when = calendar.timegm(info.date_time + (0, 0, -1))
            os.utime(os.path.join(into, info.filename), (when, when))
        tops = {info.filename.split("/")[0] for info in archive.infolist()}
    if len(tops) != 1:
        sys.exit("the ZIP has %d top folders, not one" % len(tops))
    return os.path.join(into, tops.pop())


def file_version(version):
    """The version the programs' resources give (FILEVERSION), in the File table's form."""
    parts = version.split(".")
    return ".".join((parts[:2] + ["0", "0"])[:2] + ["0", "0"])


def directory_xml(scope, folder, relative, lines, components, depth):
    pad = "  " * depth
    # The folder's removal, for the user's profile: in the first component placed in it.
    removal = ['<RemoveFolder Id=%s On="uninstall"/>' % quoteattr(ident("rmdir", relative))] if scope.per_user else []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        rel = relative + "/" + name if relative else name
        if os.path.isdir(path):
            lines.append("%s<Directory Id=%s Name=%s>" % (pad, quoteattr(ident("dir", rel)), quoteattr(name)))
            directory_xml(scope, path, rel, lines, components, depth + 1)
            lines.append("%s</Directory>" % pad)
            continue
        component = ident("cmp", rel)
        components.append(component)
        file_id = ident("file", rel)
        if scope.per_user:
            # Keyed by the user's registry, not by the file: a component's code names its key,
            # so these have codes of their own.
            guid, file_key = scope.code("file %s by the registry" % rel), ""
            inside = removal + [scope.key_value("Software\\kemforge\\files", rel.replace("/", "\\"))]
            removal = []
        else:
            guid, file_key, inside = scope.code("file " + rel), ' KeyPath="yes"', []
        lines.append("%s<Component Id=%s Guid=%s Win64=\"yes\">" % (pad, quoteattr(component), quoteattr(guid)))
        lines.append("%s  <File Id=%s Name=%s Source=%s%s/>" %
                     (pad, quoteattr(file_id), quoteattr(name), quoteattr(rel), file_key))
        lines.extend("%s  %s" % (pad, line) for line in inside)
        lines.append("%s</Component>" % pad)
    if removal:  # a folder of folders alone: a component of its own removes it
        component = ident("cmpdir", relative)
        components.append(component)
        lines.append("%s<Component Id=%s Guid=%s Win64=\"yes\">" %
                     (pad, quoteattr(component), quoteattr(scope.code("folder " + relative))))
        lines.append("%s  %s" % (pad, removal[0]))
        lines.append("%s  %s" % (pad, scope.key_value("Software\\kemforge\\folders", relative.replace("/", "\\"))))
        lines.append("%s</Component>" % pad)


def menu_xml(scope, top, components):
    """The Start menu's folder: a shortcut to each text, to the codes folder, and to the page."""
    lines = ['<Component Id="menu" Guid=%s Win64="yes">' % quoteattr(scope.code("start menu"))]
    for target, title in MENU:
        if not os.path.exists(os.path.join(top, target)):
            continue
        shortcut = '<Shortcut Id=%s Name=%s ' % (quoteattr(ident("menu", target)), quoteattr(title))
        if target.endswith(".md"):  # Windows opens no .md by itself: Notepad shows it
            shortcut += 'Target="[SystemFolder]notepad.exe" Arguments=%s/>' % quoteattr(
                '"[#%s]"' % ident("file", target))
        else:
            shortcut += 'Target=%s/>' % quoteattr("[#%s]" % ident("file", target))
        lines.append("  " + shortcut)
    lines.append('  <Shortcut Id="menu_codes" Name="kemcheck problem codes" Target="[INSTALLDIR]codes"/>')
    lines.append('  <RemoveFolder Id="menu_removed" On="uninstall"/>')
    # A shortcut's component needs a key of its own to tell that it is installed: the machine's
    # or the user's, as the install is.
    lines.append("  " + scope.key_value("Software\\kemforge", "menu"))
    lines.append("</Component>")
    components.append("menu")
    return "\n".join("          " + line for line in lines)


def wxs(scope, top, version, digest, homepage):
    lines, components = [], []
    directory_xml(scope, top, "", lines, components, 5)
    menu = menu_xml(scope, top, components)
    install_folder = ('        <Directory Id="INSTALLDIR" Name="kemforge">\n%s\n        </Directory>'
                      % "\n".join(lines))
    files = scope.folders(install_folder, components)
    refs = "\n".join("      <ComponentRef Id=%s/>" % quoteattr(c) for c in components)
    return """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product}" Name="kemforge" Language="1033" Version="{version}"
           Manufacturer="the kemforge developers" UpgradeCode="{upgrade}">
    <Package Id="{package}" InstallerVersion="500" Compressed="yes" InstallScope="{scope}"
             Manufacturer="the kemforge developers"
             Description="kemforge {version}: create, join and check router description files"/>
    <MajorUpgrade DowngradeErrorMessage="A newer kemforge is already installed."/>
    <Media Id="1" Cabinet="kemforge.cab" EmbedCab="yes"/>
    <Icon Id="kemforge.exe" SourceFile="kemforge.exe"/>
    <Property Id="ARPPRODUCTICON" Value="kemforge.exe"/>
    <Property Id="ARPHELPLINK" Value={homepage}/>
    <Property Id="ARPURLINFOABOUT" Value={homepage}/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <CustomAction Id="SetInstallLocation" Property="ARPINSTALLLOCATION" Value="[INSTALLDIR]"/>
    <InstallExecuteSequence>
      <Custom Action="SetInstallLocation" After="CostFinalize"/>
    </InstallExecuteSequence>
    <Directory Id="TARGETDIR" Name="SourceDir">
{files}
      <Directory Id="ProgramMenuFolder">
        <Directory Id="MenuDir" Name="kemforge">
{menu}
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1">
{refs}
    </Feature>
  </Product>
</Wix>
""".format(product=scope.code("product %s %s" % (version, digest)),
           package=scope.code("package %s %s" % (version, digest)), upgrade=scope.upgrade_code,
           scope=scope.install_scope, version=msi_version(version),
           files=files, menu=menu, refs=refs, homepage=quoteattr(homepage))


def stream_places(data, wanted):
    """Where the bytes of one stream of a compound file (an MSI is one) lie in the file: a list
    of (offset, length), in the stream's order."""
    sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini = 1 << struct.unpack_from("<H", data, 0x20)[0]
    first_dir, cutoff, first_minifat = struct.unpack_from("<I4xII", data, 0x30)
    fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))
    next_difat, difat_count = struct.unpack_from("<II", data, 0x44)
    for _ in range(difat_count):
        entries = struct.unpack_from("<%dI" % (sector // 4), data, (next_difat + 1) * sector)
        fat_sectors += entries[:-1]
        next_difat = entries[-1]
    fat = []
    for number in fat_sectors:
        if number < 0xFFFFFFFA:
            fat += struct.unpack_from("<%dI" % (sector // 4), data, (number + 1) * sector)

    def chain(start):
        while start < 0xFFFFFFFA:
            yield start
            start = fat[start]

    directory = b"".join(data[(n + 1) * sector:(n + 2) * sector] for n in chain(first_dir))
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    root_start = struct.unpack_from("<I", entries[0], 116)[0]
    for entry in entries:
        length = struct.unpack_from("<H", entry, 64)[0]
        if entry[:max(length - 2, 0)].decode("utf-16-le", "replace") != wanted:
            continue
        start, size = struct.unpack_from("<II", entry, 116)
        if size >= cutoff:
            return [((n + 1) * sector, sector) for n in chain(start)], size
        minifat = b"".join(data[(n + 1) * sector:(n + 2) * sector] for n in chain(first_minifat))
        mini_next = struct.unpack("<%dI" % (len(minifat) // 4), minifat)
        holders = list(chain(root_start))
        places = []
        while start < 0xFFFFFFFA:
            where = start * mini
            places.append(((holders[where // sector] + 1) * sector + where % sector, mini))
            start = mini_next[start]
        return places, size
    sys.exit("the installer has no stream %r" % wanted)


def fix_summary(path, epoch, revision):
    """wixl writes the time of the build and a new random code into the installer's summary:
    the time of the files and the version's own code take their place, in the same bytes."""
    with open(path, "rb") as source:
        data = bytearray(source.read())
    places, size = stream_places(data, "\x05SummaryInformation")
    stream = bytearray(b"".join(data[at:at + length] for at, length in places)[:size])
    section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    filetime = (epoch + 11644473600) * 10_000_000
    for index in range(count):
        pid, offset = struct.unpack_from("<II", stream, section + 8 + 8 * index)
        at = section + offset
        kind = struct.unpack_from("<I", stream, at)[0]
        if pid in (12, 13) and kind == 64:  # created, last saved: FILETIME
            struct.pack_into("<Q", stream, at + 4, filetime)
        elif pid == 9 and kind == 30:  # the package's code, "{...}" and a NUL
            length = struct.unpack_from("<I", stream, at + 4)[0]
            text = ("{%s}" % revision).encode("ascii") + b"\0"
            if len(text) != length:
                sys.exit("the installer's package code has %d bytes, not %d" % (length, len(text)))
            stream[at + 8:at + 8 + length] = text
    done = 0
    for at, length in places:
        piece = stream[done:done + length]
        data[at:at + len(piece)] = piece
        done += length
    with open(path, "wb") as out:
        out.write(data)


def msi_version(version):
    parts = version.split(".")
    return ".".join((parts + ["0", "0"])[:3])


def main():
    arguments = sys.argv[1:]
    scope = Scope("--per-user" in arguments)
    arguments = [argument for argument in arguments if argument != "--per-user"]
    zip_path, version, out = os.path.abspath(arguments[0]), arguments[1], os.path.abspath(arguments[2])
    homepage = arguments[3] if len(arguments) > 3 else "https://example.org/kemforge"
    with open(zip_path, "rb") as data:
        digest = hashlib.sha256(data.read()).hexdigest()
    work = tempfile.mkdtemp()
    try:
        top = unpack(zip_path, os.path.join(work, "files"))
        source = os.path.join(work, "kemforge.wxs")
        with open(source, "w", encoding="utf-8") as text:
            text.write(wxs(scope, top, version, digest, homepage))
        subprocess.run(["wixl", "-a", "x64", "-o", out, source], check=True, cwd=top)
        # wixl writes no Environment table: the folder joins the front of the system's PATH
        # ("=-*": set on installing, taken out on removing, the machine's own variable; the
        # user's without '*') with kemforge.exe, so that a new console finds both programs. At the front, because the
        # removal of a value at the end leaves its ';' behind with some installers (wine's),
        # and an upgrade, which removes the old version first, then gave ";;": the folder holds
        # no program of the system's names and no DLL, so nothing of the system's is hidden.
        exes = [name for name in sorted(os.listdir(top)) if name.endswith(".exe")]
        queries = [
            "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
            "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, "
            "`Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)",
            "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
            "VALUES ('PathEntry', '%s', '[INSTALLDIR];[~]', '%s')" % (scope.path_name,
                                                                     ident("cmp", "kemforge.exe")),
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
            "VALUES ('RemoveEnvironmentStrings', 3300)",
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
            "VALUES ('WriteEnvironmentStrings', 5200)",
            # What wixl leaves out of MajorUpgrade: the installed product of this very version
            # (another build of it) is replaced too, not installed beside it.
            # (Attributes is part of the row's key: the row is written anew.)
            "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'",
            "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) "
            "VALUES ('{%s}', '%s', 513, 'WIX_UPGRADE_DETECTED')" % (scope.upgrade_code,
                                                                    msi_version(version)),
            # The folder shown in Apps & features is known once the costs are.
            "UPDATE `InstallExecuteSequence` SET `Sequence` = 1001 "
            "WHERE `Action` = 'SetInstallLocation'",
        ]
        for name in exes:
            # The programs' version, which their resources give: a versioned file is replaced
            # by a newer version and never by an older one; only unversioned files have a hash.
            queries.append("UPDATE `File` SET `Version` = '%s', `Language` = '1033' WHERE `File` = '%s'"
                           % (file_version(version), ident("file", name)))
            queries.append("DELETE FROM `MsiFileHash` WHERE `File_` = '%s'" % ident("file", name))
        command = ["msibuild", out]
        for query in queries:
            command += ["-q", query]
        subprocess.run(command, check=True)
        fix_summary(out, int(os.path.getmtime(os.path.join(top, "kemforge.exe"))),
                    scope.code("package %s %s" % (version, digest)))
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
