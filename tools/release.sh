#!/usr/bin/env bash
# Builds every release artifact of the checked-out commit into dist/: the Debian package
# brantel_VERSION_amd64.deb, the Linux tarball brantel-VERSION-x86_64-linux.tar.gz, the
# Windows zip Brantel-VERSION-win64.zip and the installer Brantel-VERSION-setup.exe, with
# SHA256SUMS. The sources are the commit itself (git archive of HEAD, built in a fresh
# temporary tree), so nothing of a working tree or an earlier build gets in; a tree with
# uncommitted changes is refused. The artifacts are a function of the commit alone: the
# time stamps are the commit's time (SOURCE_DATE_EPOCH), the time zone, locale and umask
# are fixed, and the packages take nothing of the folder or file system they are built
# in (tools/check-reproducible.sh checks that).
# Usage: tools/release.sh   (JOBS=N builds with N jobs; default: one per processor;
#                            DIST=DIR puts the artifacts into DIR instead of dist/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh"

if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
    echo "release: the tree has changes that are not committed; commit them first" >&2
    git status --short >&2
    exit 1
fi
commit=$(git rev-parse --short HEAD)
jobs=${JOBS:-$(nproc)}
dist=${DIST:-$top/dist}
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir "$src"
git archive --format=tar HEAD | tar -x -C "$src"
common=(-DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF -DBRANTEL_BENCH=OFF)

echo "=== release of $commit: Linux"
cmake -S "$src" -B "$work/native" "${common[@]}" >/dev/null
cmake --build "$work/native" -j"$jobs" --target deb tarball >/dev/null

echo "=== release of $commit: Windows"
cmake -S "$src" -B "$work/mingw" "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build "$work/mingw" -j"$jobs" >/dev/null
cmake --build "$work/mingw" -j"$jobs" --target zip installer >/dev/null

version=$(sed -n 's/^#define BRANTEL_VERSION_STRING "\(.*\)"$/\1/p' "$src/src/version.h")
artifacts=("brantel_${version}_amd64.deb" "brantel-${version}-x86_64-linux.tar.gz"
           "Brantel-${version}-win64.zip" "Brantel-${version}-setup.exe")
rm -rf "$dist"
mkdir -p "$dist"
cp "$work/native/${artifacts[0]}" "$work/native/${artifacts[1]}" \
   "$work/mingw/${artifacts[2]}" "$work/mingw/${artifacts[3]}" "$dist/"
(cd "$dist" && sha256sum "${artifacts[@]}" >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "=== $dist (version $version, commit $commit):"
(cd "$dist" && ls -l "${artifacts[@]}" SHA256SUMS)
