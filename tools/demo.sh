#!/usr/bin/env bash
# Runs brantel's batch mode on the shipped example: builds brantel alone (what that needs
# is installed first: tools/install-deps.sh native; no test library), copies it with the
# example DDR configuration file and two images into a scratch folder, remembers the DDR
# file, writes set-up DDR_CONFIG_0003 into both images and shows the bytes that changed.
# The copy remembers beside itself (an empty BrantelCfg.ini there makes it a portable
# copy): the user's own settings are never read or written.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" native

build=$top/build/demo
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF \
    -DBRANTEL_BENCH=OFF >/dev/null
cmake --build "$build" --target brantel -j"$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/brantel-demo.XXXXXX")
cp "$build/src/brantel" "$top/examples/ddr_config.ini" \
   "$top/examples/u-boot.bin" "$top/examples/spl.bin" "$work/"
: >"$work/BrantelCfg.ini"
cd "$work"
echo "== in $work"
set -x
./brantel use ddr_config.ini
./brantel u-boot.bin,spl.bin,DDR_CONFIG_0003,
{ rc=$?; set +x; } 2>/dev/null
echo "== exit code $rc; the set-up that was written:"
./brantel show DDR_CONFIG_0003
echo "== what changed in the images:"
for f in u-boot.bin spl.bin; do
    echo "-- $f: $(cmp -l "$top/examples/$f" "$f" | wc -l) bytes changed"
done
echo "-- u-boot.bin bytes 16..79:"
od -A d -t x1 -j 16 -N 64 u-boot.bin
echo "-- spl.bin bytes 3840..3903:"
od -A d -t x1 -j 3840 -N 64 spl.bin
