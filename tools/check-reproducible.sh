#!/usr/bin/env bash
# Checks that a release is a function of the commit alone: releases the checked-out
# commit (tools/release.sh) from two clones, one in a folder of the build tree and one on
# another file system (/dev/shm, a tmpfs), each with its temporary build trees on its own
# file system, and compares the two SHA256SUMS. The second is built by a hostile builder:
# DEB_BUILD_OPTIONS=noopt and other DEB_* settings, a per-user dpkg configuration and
# compiler flags in the environment that would change the code, git's core.autocrlf=true
# (in the clone and in the user's configuration), another umask, locale and time zone. Prints both side by side; exits 1 when
# they differ, or when the released brantel's --version names more than the version.
# Only what is committed is checked.
# Usage: tools/check-reproducible.sh   (JOBS=N builds with N jobs, as release.sh does)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse HEAD)
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
    echo "check-reproducible: the changes not committed are not part of this check"
[ -d /dev/shm ] && [ -w /dev/shm ] || { echo "check-reproducible: /dev/shm is not writable" >&2; exit 1; }
mkdir -p "$top/build"
places=("$(mktemp -d "$top/build/reproducible.XXXXXX")" "$(mktemp -d /dev/shm/brantel-reproducible.XXXXXX)")
trap 'rm -rf "${places[@]}"' EXIT

# The hostile builder's settings, in a home of its own (its cache is the builder's, so
# that zig's C++ runtime of each processor is not built again).
hostile_home=${places[1]}/home
mkdir -p "$hostile_home/.config/dpkg"
printf 'APPEND CPPFLAGS -U_FORTIFY_SOURCE\nAPPEND CXXFLAGS -O0\n' >"$hostile_home/.config/dpkg/buildflags.conf"
printf '[core]\n\tautocrlf = true\n' >"$hostile_home/.gitconfig"
hostile=(env HOME="$hostile_home" DEB_BUILD_OPTIONS="noopt nostrip" DEB_BUILD_MAINT_OPTIONS=hardening=-all
         DEB_CXXFLAGS_APPEND=-O0 CXXFLAGS="-O0 -U_FORTIFY_SOURCE" LDFLAGS=-Wl,-z,lazy
         LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=Asia/Kathmandu
         XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}")

for i in 0 1; do
    place=${places[$i]}
    builder=(env) how="a plain builder"
    [ "$i" -eq 1 ] && builder=("${hostile[@]}") how="a hostile builder"
    echo "=== release of ${commit:0:12} in $place ($(stat -f -c %T "$place")), by $how"
    git clone -q --shared --no-checkout "$top" "$place/clone"
    git -C "$place/clone" checkout -q --detach "$commit"
    [ "$i" -eq 1 ] && git -C "$place/clone" config core.autocrlf true
    mkdir "$place/tmp"
    (
        [ "$i" -eq 1 ] && umask 077
        "${builder[@]}" TMPDIR="$place/tmp" DIST="$place/dist" "$place/clone/tools/release.sh"
    ) >"$place/release.log" 2>&1 ||
        { cat "$place/release.log"; echo "check-reproducible: the release in $place failed" >&2; exit 1; }
done

a=${places[0]}/dist/SHA256SUMS b=${places[1]}/dist/SHA256SUMS
echo "=== SHA256SUMS: $(stat -f -c %T "${places[0]}") | $(stat -f -c %T "${places[1]}"), hostile"
join -j 2 <(sort -k 2 "$a") <(sort -k 2 "$b") |
    awk '{ printf "%-40s %s %s %s\n", $1, $2, $3, ($2 == $3 ? "same" : "DIFFERENT") }'
if ! cmp -s "$a" "$b"; then
    echo "check-reproducible: the two releases of ${commit:0:12} differ" >&2
    exit 1
fi
# A release names its version alone (the commit would make it differ from a build of the
# same sources exported elsewhere).
version=$(sed -n 's/^#define BRANTEL_VERSION_STRING "\(.*\)"$/\1/p' "${places[0]}/clone/src/version.h")
tar -xzf "${places[0]}/dist/brantel-$version-x86_64-linux.tar.gz" -C "${places[0]}"
said=$("${places[0]}/brantel-$version-x86_64-linux/brantel" --version)
if [ "$said" != "brantel $version" ]; then
    echo "check-reproducible: the released brantel --version says '$said', not 'brantel $version'" >&2
    exit 1
fi
echo "check-reproducible: the two releases are the same bytes"
