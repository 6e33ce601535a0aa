#!/usr/bin/env python3
"""Rewrites a ZIP so that two ZIPs of the same files are the same bytes:

    zip_times.py ZIP EPOCH

Every entry keeps its name, order and bytes, and gets the time EPOCH (seconds since 1970, as
UTC) and the permissions of its kind, whatever the packing machine's umask gave it: 0755 for a
folder and a program (a file its owner may run), 0644 for any other file; the extra fields that
hold the packing machine's access and change times and its user and group are left out."""

import os
import sys
import time
import zipfile


def main():
    path, epoch = sys.argv[1], int(sys.argv[2])
    when = time.gmtime(max(epoch, 315532800))[:6]  # a ZIP time begins in 1980
    with zipfile.ZipFile(path) as old:
        entries = [(info, old.read(info)) for info in old.infolist()]
    fixed = path + ".fixed"
    with zipfile.ZipFile(fixed, "w") as new:
        for info, data in entries:
            entry = zipfile.ZipInfo(info.filename, when)
            if info.is_dir():
                entry.external_attr = (0o40755 << 16) | 0x10  # and the folder bit of MS-DOS
            elif (info.external_attr >> 16) & 0o100:
                entry.external_attr = 0o100755 << 16
            else:
                entry.external_attr = 0o100644 << 16
            entry.create_system = 3  # the permissions are POSIX ones
            entry.compress_type = zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED
            new.writestr(entry, data, compresslevel=9)
    os.replace(fixed, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
