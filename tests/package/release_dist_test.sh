#!/usr/bin/env bash
# tools/release.sh and the folder DIST it writes into: a folder holding anything but
# the release's own files (a folder of downloads, the checkout itself), or a file, is
# refused before anything is built, and is left as it was.
# Usage: release_dist_test.sh SOURCE_DIR
set -u
source_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$source_dir" rev-parse HEAD >/dev/null 2>&1 || { echo "SKIP: $source_dir is no git checkout"; exit 0; }

# release.sh releases a clean checkout: a clone of the commit.
clone=$work/clone
git clone -q --shared "$source_dir" "$clone"
listing() { (cd "$1" && find . -path ./.git -prune -o -printf '%p %s %T@\n' | sort); }

while IFS='|' read -r name make; do
    name=$(echo $name)
    rm -rf "$work/dist"
    eval "$make"
    dist=${dist:-$work/dist}
    before=$(listing "$dist" 2>/dev/null; cat "$dist" 2>/dev/null | md5sum)
    out=$(DIST=$dist JOBS=1 timeout 60 "$clone/tools/release.sh" 2>&1)
    rc=$?
    [ "$rc" -ne 0 ] || fail "$name: release.sh exited 0"
    grep -qF "$dist" <<<"$out" || fail "$name: the refusal does not name $dist: $out"
    grep -q '^=== release' <<<"$out" && fail "$name: release.sh began building"
    [ "$(listing "$dist" 2>/dev/null; cat "$dist" 2>/dev/null | md5sum)" = "$before" ] ||
        fail "$name: $dist changed"
    unset dist
done <<'CASES'
a folder of downloads    | mkdir "$work/dist"; echo photo >"$work/dist/photo.jpg"; echo sums >"$work/dist/SHA256SUMS"
a hidden file            | mkdir "$work/dist"; echo x >"$work/dist/.keep"
the checkout itself      | dist=$clone
a file                   | echo notes >"$work/dist"
CASES
[ -z "$(git -C "$clone" status --porcelain)" ] || fail "the checkout changed: $(git -C "$clone" status --short)"

finish release_dist_test
