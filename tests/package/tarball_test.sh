#!/usr/bin/env bash
# The Linux tarball of a build tree, made as a release makes it (target tarball, by the
# test brantel_packages_made before this one), used as on a system without dpkg: it holds exactly the files the README lists; its brantel
# needs no shared library but the C library's; run from the unpacked tree it prints its
# version, runs the example batch write with the right bytes and remembers the DDR file
# per user, never beside itself; its manual page renders and its bash completion loads.
# Usage: tarball_test.sh BUILD_DIR VERSION README EXAMPLES_DIR
set -u
build=$1 version=$2 readme=$3 examples=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

name=brantel-$version-x86_64-linux
tarball=$build/$name.tar.gz
[ -f "$tarball" ] || { fail "$tarball was not made"; exit 1; }

listed=$(readme_listing "$readme" brantel-VERSION-x86_64-linux "$version")
held=$(tar -tzf "$tarball" | grep -v '/$' | sort)
[ -n "$listed" ] || fail "the README lists no files for the tarball"
[ "$listed" = "$held" ] ||
    fail "the tarball holds other files than the README lists: $(diff <(echo "$listed") <(echo "$held") | tr '\n' ' ')"

tar -xzf "$tarball" -C "$work"
tree=$work/$name
carries_licence "$tree/copyright" || fail "the tarball's copyright file is not the MIT licence of LICENSE"
brantel=$tree/brantel
needed=$(readelf -d "$brantel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
[ "$needed" = "ld-linux-x86-64.so.2 libc.so.6 " ] || [ "$needed" = "libc.so.6 " ] ||
    fail "brantel needs more than the C library: $needed"

export HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$work/run"
cp "$examples"/* "$work/run/"
out=$("$brantel" --version 2>&1)
is_version_line "$out" "$version" || fail "brantel --version said '$out'"
example_batch_write "$brantel" "$work/run"
[ -f "$XDG_CONFIG_HOME/brantel/BrantelCfg.ini" ] || fail "use did not remember per user"
[ ! -e "$tree/BrantelCfg.ini" ] || fail "use wrote a settings file beside the unpacked brantel"

MANWIDTH=80 man --warnings -l "$tree/brantel.1" >"$work/man.txt" 2>"$work/man.err"
[ -s "$work/man.err" ] && fail "man -l: $(head -5 "$work/man.err")"
grep -q '^NAME' "$work/man.txt" || fail "man -l: the page has no NAME section"
bash --norc --noprofile -c 'source /usr/share/bash-completion/bash_completion && source "$1" &&
    complete -p brantel' _ "$tree/completions/brantel.bash" >/dev/null 2>&1 ||
    fail "the bash completion does not load"

finish tarball_test
