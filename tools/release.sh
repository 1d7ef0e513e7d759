#!/usr/bin/env bash
# Builds every release artifact of the checked-out commit into dist/: the Debian package
# brantel_VERSION_amd64.deb, the Windows zip Brantel-VERSION-win64.zip and the installer
# Brantel-VERSION-setup.exe, with SHA256SUMS. The sources are the commit itself (git
# archive of HEAD, built in a fresh temporary tree), so nothing of a working tree or an
# earlier build gets in; a tree with uncommitted changes is refused.
# Usage: tools/release.sh   (JOBS=N builds with N jobs; default: one per processor)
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir "$src"
git archive --format=tar HEAD | tar -x -C "$src"
common=(-DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF -DBRANTEL_BENCH=OFF)

echo "=== release of $commit: Linux"
cmake -S "$src" -B "$work/native" "${common[@]}" >/dev/null
cmake --build "$work/native" -j"$jobs" >/dev/null
(cd "$work" && cpack -G DEB --config "$work/native/CPackConfig.cmake" -B "$work/out" >/dev/null)

echo "=== release of $commit: Windows"
cmake -S "$src" -B "$work/mingw" "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build "$work/mingw" -j"$jobs" >/dev/null
(cd "$work" && cpack -G ZIP --config "$work/mingw/CPackConfig.cmake" -B "$work/out" >/dev/null)
cmake --build "$work/mingw" --target installer >/dev/null

version=$(sed -n 's/^#define BRANTEL_VERSION_STRING "\(.*\)"$/\1/p' "$src/src/version.h")
artifacts=("brantel_${version}_amd64.deb" "Brantel-${version}-win64.zip" "Brantel-${version}-setup.exe")
rm -rf "$top/dist"
mkdir -p "$top/dist"
cp "$work/out/${artifacts[0]}" "$work/out/${artifacts[1]}" "$work/mingw/${artifacts[2]}" "$top/dist/"
(cd "$top/dist" && sha256sum "${artifacts[@]}" >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "=== dist/ (version $version, commit $commit):"
(cd "$top/dist" && ls -l "${artifacts[@]}" SHA256SUMS)
