#!/usr/bin/env bash
# tools/demo.sh as a new user runs it: it builds brantel without the test libraries
# (configured with them hidden from CMake), writes set-up 3 of the example into copies of
# the two images (64 bytes each, at 16 and 3840), and leaves the user's own remembered
# settings file as it was.
# Usage: demo_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$(dirname "$0")/../package/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A hand build with -DBRANTEL_TESTS=OFF finds no test library and configures.
cmake -S "$source_dir" -B "$work/build" -DBRANTEL_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$work/configure.log" 2>&1 || fail "-DBRANTEL_TESTS=OFF needs a test library: $(grep -A3 'Error' "$work/configure.log" | head -8)"

mkdir -p "$work/config/brantel" "$work/home" "$work/tmp"
printf '[BrantelCfgFile]\nPath=/home/me/board.ini\n' >"$work/config/brantel/BrantelCfg.ini"
cp "$work/config/brantel/BrantelCfg.ini" "$work/settings.before"
HOME=$work/home XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp timeout 600 \
    "$source_dir/tools/demo.sh" >"$work/demo.log" 2>&1 || fail "demo.sh failed: $(tail -20 "$work/demo.log")"
cmp -s "$work/settings.before" "$work/config/brantel/BrantelCfg.ini" ||
    fail "demo.sh changed the user's settings file: $(cat "$work/config/brantel/BrantelCfg.ini")"
[ -z "$(ls -A "$work/home")" ] || fail "demo.sh wrote into the home folder: $(ls -A "$work/home")"
grep -q '^== exit code 0;' "$work/demo.log" || fail "demo.sh: the batch run failed: $(cat "$work/demo.log")"
grep -qE '^-- u-boot.bin: [1-9][0-9]? bytes changed' "$work/demo.log" &&
    grep -qE '^-- spl.bin: [1-9][0-9]? bytes changed' "$work/demo.log" ||
    fail "demo.sh: the images did not change: $(grep '^--' "$work/demo.log")"

finish demo_test
