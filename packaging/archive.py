#!/usr/bin/env python3
"""Packs a staged folder into a release archive whose bytes depend on the files alone.

  archive.py zip|tar.gz FOLDER OUTPUT

The archive holds FOLDER itself as its top folder, entries in sorted order, every time
stamp SOURCE_DATE_EPOCH (default 2000-01-01), owner root, and modes 0755 for folders and
executables, 0644 for everything else: neither the file system, the order a folder lists
its entries in, the time of the build nor the umask gets in.
"""
import gzip
import time
import io
import os
import sys
import tarfile
import zipfile

EPOCH = int(os.environ.get("SOURCE_DATE_EPOCH", "946684800"))


def entries(folder):
    """(archive name, path on disk) of the folder and everything in it, sorted by name."""
    top = os.path.basename(os.path.normpath(folder))
    found = [(top, folder)]
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            found.append((top + "/" + os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return sorted(found)


def mode_of(path):
    if os.path.isdir(path) or os.access(path, os.X_OK):
        return 0o755
    return 0o644


def write_zip(folder, output):
    stamp = time.gmtime(max(EPOCH, 315532800))[:6]  # a zip time starts in 1980
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, path in entries(folder):
            is_dir = os.path.isdir(path)
            info = zipfile.ZipInfo(name + "/" if is_dir else name, stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = ((0o040000 if is_dir else 0o100000) | mode_of(path)) << 16
            if is_dir:
                info.external_attr |= 0x10
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    archive.writestr(info, data.read())


def write_tar_gz(folder, output):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, path in entries(folder):
            info = archive.gettarinfo(path, name)
            info.mtime = EPOCH
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.mode = mode_of(path)
            if info.isreg():
                with open(path, "rb") as data:
                    archive.addfile(info, data)
            else:
                archive.addfile(info)
    with open(output, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as gz:
            gz.write(buffer.getvalue())


if __name__ == "__main__":
    kind, folder, output = sys.argv[1:4]
    {"zip": write_zip, "tar.gz": write_tar_gz}[kind](folder, output)
