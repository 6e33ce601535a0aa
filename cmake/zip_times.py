#!/usr/bin/env python3
"""Rewrites a ZIP so that two ZIPs of the same files are the same bytes:

    zip_times.py ZIP EPOCH

Every entry keeps its name, order, bytes and permissions, and gets the time EPOCH (seconds
since 1970, as UTC); the extra fields that hold the packing machine's access and change times
and its user and group are left out."""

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
            entry.external_attr = info.external_attr
            entry.create_system = 3  # the permissions are POSIX ones
            entry.compress_type = zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED
            new.writestr(entry, data, compresslevel=9)
    os.replace(fixed, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
