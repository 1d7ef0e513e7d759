#!/usr/bin/env bash
# Builds every release artifact of the checked-out commit into dist/: the Debian packages
# brantel_VERSION_amd64.deb and brantel_VERSION_arm64.deb, the Linux tarballs
# brantel-VERSION-x86_64-linux.tar.gz and brantel-VERSION-aarch64-linux.tar.gz (their
# brantel built by zig's C++ compiler against glibc 2.28, packaging/CMakeLists.txt), the
# Windows zip Brantel-VERSION-win64.zip and the installer Brantel-VERSION-setup.exe, with
# SHA256SUMS. The sources are the commit itself (git archive of HEAD, built in a fresh
# temporary tree), so nothing of a working tree or an earlier build gets in; a tree with
# uncommitted changes is refused. The artifacts are a function of the commit alone: the
# time stamps are the commit's time (SOURCE_DATE_EPOCH), the time zone, locale and umask
# are fixed, and the packages take nothing of the folder or file system they are built
# in, nor anything of the builder's settings: the builds run in an environment of their
# own (no DEB_* variable, no compiler flags, no per-user dpkg or git configuration; the
# hardening flags are the project's own, in CMakeLists.txt), and the sources are archived
# with LF line ends whatever git's autocrlf says (tools/check-reproducible.sh checks all
# of that).
# DIST gets the artifacts and SHA256SUMS alone: a folder that holds anything else is
# refused before anything is built, and one that holds only files of these names gets
# them replaced.
# Usage: tools/release.sh   (JOBS=N builds with N jobs; default: one per processor;
#                            DIST=DIR puts the artifacts into DIR instead of dist/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh" native windows release

if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
    echo "release: the tree has changes that are not committed; commit them first" >&2
    git status --short >&2
    exit 1
fi
commit=$(git rev-parse --short HEAD)
jobs=${JOBS:-$(nproc)}
dist=${DIST:-$top/dist}
version=$(git show HEAD:src/version.h | sed -n 's/^#define BRANTEL_VERSION_STRING "\(.*\)"$/\1/p')
artifacts=("brantel_${version}_amd64.deb" "brantel_${version}_arm64.deb"
           "brantel-${version}-x86_64-linux.tar.gz" "brantel-${version}-aarch64-linux.tar.gz"
           "Brantel-${version}-win64.zip" "Brantel-${version}-setup.exe")

# DIST holds nothing but what this release writes, or it is refused as it is.
if [ -e "$dist" ] && [ ! -d "$dist" ]; then
    echo "release: DIST $dist is not a folder" >&2
    exit 1
fi
if [ -d "$dist" ]; then
    others=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' |
             grep -vxF -f <(printf '%s\n' "${artifacts[@]}" SHA256SUMS) || true)
    if [ -n "$others" ]; then
        echo "release: DIST $dist holds files that are not this release's; give an empty or new folder:" >&2
        sed 's/^/  /' <<<"$others" | head -10 >&2
        exit 1
    fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The builds' environment: the tools and the temporary folder alone, with a home of
# their own; the time stamps are the commit's.
mkdir "$work/home"
clean_env=(env -i "PATH=$PATH" "HOME=$work/home" "TMPDIR=${TMPDIR:-/tmp}"
           "SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)" TZ=UTC LC_ALL=C
           GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null)
# zig's cache of the C++ runtime it builds for each processor: the builder's own, kept
# between releases (what it holds is the same for every build).
zig_cache=${XDG_CACHE_HOME:-$HOME/.cache}/brantel-zig
umask 022

src=$work/src
mkdir "$src"
"${clean_env[@]}" git -c core.autocrlf=false -c core.eol=lf -c tar.umask=022 \
    archive --format=tar HEAD | tar -x --no-same-owner --no-same-permissions -C "$src"
common=(-DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF -DBRANTEL_BENCH=OFF)
cmake=("${clean_env[@]}" cmake)

echo "=== release of $commit: Linux"
"${cmake[@]}" -S "$src" -B "$work/native" "${common[@]}" -DBRANTEL_ZIG_CACHE="$zig_cache" >/dev/null
"${cmake[@]}" --build "$work/native" -j"$jobs" --target deb tarball >/dev/null

echo "=== release of $commit: Windows"
"${cmake[@]}" -S "$src" -B "$work/mingw" "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
"${cmake[@]}" --build "$work/mingw" -j"$jobs" >/dev/null
"${cmake[@]}" --build "$work/mingw" -j"$jobs" --target zip installer >/dev/null

# The artifacts and their sums side by side in the work tree first, then into DIST, each
# file replaced whole.
mkdir "$work/dist"
cp "$work/native/${artifacts[0]}" "$work/native/${artifacts[1]}" \
   "$work/native/${artifacts[2]}" "$work/native/${artifacts[3]}" \
   "$work/mingw/${artifacts[4]}" "$work/mingw/${artifacts[5]}" "$work/dist/"
(cd "$work/dist" && sha256sum "${artifacts[@]}" >SHA256SUMS)
mkdir -p "$dist"
for f in "${artifacts[@]}" SHA256SUMS; do
    cp "$work/dist/$f" "$dist/.$f.new"
    mv -f "$dist/.$f.new" "$dist/$f"
done
(cd "$dist" && sha256sum -c --quiet SHA256SUMS)
echo "=== $dist (version $version, commit $commit):"
(cd "$dist" && ls -l "${artifacts[@]}" SHA256SUMS)
