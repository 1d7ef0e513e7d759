#!/usr/bin/env bash
# The Debian package of a build tree, made as a release makes it (target deb, by the test
# brantel_packages_made before this one), checked as a user meets it: lintian reports no error and no missing hardening flag; unpacked into
# a temporary root (dpkg-deb -x) it holds the files the README names, its brantel calls
# the stack protector, runs the example batch write and writes the right bytes, its
# manual page renders, and its bash completion loads and completes a set-up name from
# the example file.
# The arm64 package is checked the same way, its brantel run under qemu-user with the arm64
# C library alone (its completion, which runs brantel, is the amd64 package's file).
# Usage: deb_test.sh BUILD_DIR VERSION ARCH   (ARCH: amd64 or arm64)
set -u
build=$1 version=$2 arch=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb=$build/brantel_${version}_${arch}.deb
[ -f "$deb" ] || { fail "$deb was not made"; exit 1; }

# lintian: errors fail; warnings are printed for the log.
lintian "$deb" >"$work/lintian.log" 2>&1
grep -v 'running with root privileges' "$work/lintian.log"
grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors"
# Built with Debian's hardening flags: lintian finds no missing one, and the binary
# calls the stack protector.
grep -E 'hardening-no-(bindnow|fortify-functions|relro|pie)' "$work/lintian.log" &&
    fail "lintian: brantel lacks hardening flags"

[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = \
  "Package: brantel Version: $version Architecture: $arch " ] ||
    fail "control: $(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')"
[ "$(dpkg-deb -f "$deb" Depends)" = "libc6 (>= 2.28)" ] ||
    fail "control: Depends is '$(dpkg-deb -f "$deb" Depends)', not 'libc6 (>= 2.28)'"
# No placeholder contact or home page: the control file names the authors alone.
dpkg-deb -f "$deb" Maintainer Homepage | grep -qi 'example' &&
    fail "control: a placeholder contact or home page: $(dpkg-deb -f "$deb" Maintainer Homepage)"

root=$work/root
dpkg-deb -x "$deb" "$root"
# (llvm-objdump reads the code of either processor)
llvm-objdump -d "$root/usr/bin/brantel" | grep -qE '(callq?|bl)[[:space:]].*<__stack_chk_fail' ||
    fail "brantel is built without the stack protector"
for f in usr/bin/brantel usr/share/man/man1/brantel.1.gz \
         usr/share/bash-completion/completions/brantel usr/share/zsh/vendor-completions/_brantel \
         usr/share/doc/brantel/README.md usr/share/doc/brantel/copyright \
         usr/share/doc/brantel/changelog.gz usr/share/doc/brantel/examples/ddr_config.ini \
         usr/share/doc/brantel/examples/u-boot.bin usr/share/doc/brantel/examples/spl.bin; do
    [ -f "$root/$f" ] || fail "the package has no /$f"
done
carries_licence "$root/usr/share/doc/brantel/copyright" ||
    fail "the package's copyright file is not the MIT licence of LICENSE"

# The example batch write, with the unpacked brantel and a private settings location.
export HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$work/run"
cp "$root/usr/share/doc/brantel/examples/"* "$work/run/"
brantel=$root/usr/bin/brantel
if [ "$arch" = arm64 ]; then
    printf '#!/bin/sh\nexec qemu-aarch64 -L /usr/aarch64-linux-gnu "%s" "$@"\n' "$brantel" >"$work/brantel"
    chmod +x "$work/brantel"
    brantel=$work/brantel
fi
is_version_line "$("$brantel" --version)" "$version" || fail "brantel --version: $("$brantel" --version)"
example_batch_write "$brantel" "$work/run"

# The manual page renders without a complaint and names the program.
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/brantel.1.gz" >"$work/man.txt" 2>"$work/man.err"
[ -s "$work/man.err" ] && fail "man -l: $(head -5 "$work/man.err")"
grep -q '^NAME' "$work/man.txt" && grep -q 'brantel' "$work/man.txt" ||
    fail "man -l: the page has no NAME section: $(head -5 "$work/man.txt")"

[ "$arch" = amd64 ] || finish "deb_test $arch"
# The bash completion, loaded from the package, completes a display name of the example.
completed=$(PATH="$root/usr/bin:$PATH" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion && source "$1" || exit 1
    cd "$2"
    COMP_WORDS=(brantel show --config ddr_config.ini "DDR3L 5")
    COMP_CWORD=4
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    $(complete -p brantel | sed "s/.*-F \([^ ]*\) .*/\1/") brantel "${COMP_WORDS[4]}" "${COMP_WORDS[3]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/brantel" "$work/run")
# (blanks come escaped, as the line takes them)
grep -qxF 'DDR3L\ 512MB\ 1066MHz\ x16' <<<"$completed" ||
    fail "bash completion: 'show --config ddr_config.ini DDR3L 5<TAB>' gave: $completed"
completed=$(PATH="$root/usr/bin:$PATH" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion && source "$1" || exit 1
    cd "$2"
    COMP_WORDS=(brantel write --config ddr_config.ini DDR_CONFIG_000)
    COMP_CWORD=4
    $(complete -p brantel | sed "s/.*-F \([^ ]*\) .*/\1/") brantel "${COMP_WORDS[4]}" "${COMP_WORDS[3]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/brantel" "$work/run")
grep -qx 'DDR_CONFIG_0003' <<<"$completed" ||
    fail "bash completion: 'write --config ddr_config.ini DDR_CONFIG_000<TAB>' gave: $completed"

finish "deb_test $arch"
