#!/usr/bin/env bash
# Packs a Debian package again so that its bytes depend on its files alone:
# Installed-Size counts each file's size (in KiB, rounded up) and one KiB per folder
# (CPack adds the folders' sizes on the build's file system, which differ from one file
# system to another); dpkg-deb puts the entries in sorted order, owned by root, and takes
# SOURCE_DATE_EPOCH for the time stamps when it is set.
# Usage: repack.sh IN.deb OUT.deb
set -euo pipefail
in=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
dpkg-deb -R "$in" "$work/root"
size=$(cd "$work/root" && find . -path ./DEBIAN -prune -o ! -path . -printf '%y %s\n' |
       awk '$1 == "f" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib + 0 }')
sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/root/DEBIAN/control"
grep -q "^Installed-Size: $size\$" "$work/root/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz -b "$work/root" "$out" >/dev/null
