#!/usr/bin/env bash
# cmake/build_commit.cmake, the commit --version names, on the kinds of source tree a
# build meets: a git checkout of the builder's, the same with a tracked file changed, a
# checkout of another owner (which git itself refuses as of dubious ownership; as root
# alone, who may give it away), and exported sources without .git.
# Usage: build_commit_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$(dirname "$0")/../package/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$source_dir" rev-parse HEAD >/dev/null 2>&1 || { echo "SKIP: $source_dir is no git checkout"; exit 0; }

said() { # TREE: the commit text the script writes for TREE
    rm -f "$work/out.h"
    cmake -DSOURCE="$1" -DOUTPUT="$work/out.h" -P "$source_dir/cmake/build_commit.cmake" ||
        { echo "(cmake failed)"; return; }
    sed -n 's/^#define BRANTEL_BUILD_COMMIT "\(.*\)"$/\1/p' "$work/out.h"
}

clone=$work/clone
git clone -q --no-local "$source_dir" "$clone"
hash=$(git -C "$clone" rev-parse --short=12 HEAD)
[ "$(said "$clone")" = " (commit $hash)" ] || fail "own checkout: '$(said "$clone")'"

echo changed >>"$clone/README.md"
[ "$(said "$clone")" = " (commit $hash, modified)" ] || fail "changed checkout: '$(said "$clone")'"
git -C "$clone" checkout -q -- README.md

if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$clone"
    git -C "$clone" rev-parse HEAD >/dev/null 2>&1 &&
        fail "git reads a checkout of another owner: the case checks nothing here"
    [ "$(said "$clone")" = " (commit $hash)" ] || fail "checkout of another owner: '$(said "$clone")'"
else
    echo "SKIP: a checkout of another owner (needs root)"
fi

mkdir "$work/exported"
git -C "$source_dir" archive HEAD | tar -x -C "$work/exported"
[ -z "$(said "$work/exported")" ] || fail "exported sources: '$(said "$work/exported")'"

finish build_commit_test
