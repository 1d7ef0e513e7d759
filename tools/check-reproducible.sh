#!/usr/bin/env bash
# Checks that a release is a function of the commit alone: releases the checked-out
# commit (tools/release.sh) from two clones, one in a folder of the build tree and one on
# another file system (/dev/shm, a tmpfs), each with its temporary build trees on its own
# file system, and compares the two SHA256SUMS. Prints both side by side; exits 1 when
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

for place in "${places[@]}"; do
    echo "=== release of ${commit:0:12} in $place ($(stat -f -c %T "$place"))"
    git clone -q --shared --no-checkout "$top" "$place/clone"
    git -C "$place/clone" checkout -q --detach "$commit"
    mkdir "$place/tmp"
    TMPDIR=$place/tmp DIST=$place/dist "$place/clone/tools/release.sh" >"$place/release.log" 2>&1 ||
        { cat "$place/release.log"; echo "check-reproducible: the release in $place failed" >&2; exit 1; }
done

a=${places[0]}/dist/SHA256SUMS b=${places[1]}/dist/SHA256SUMS
echo "=== SHA256SUMS: $(stat -f -c %T "${places[0]}") | $(stat -f -c %T "${places[1]}")"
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
