#!/usr/bin/env bash
# Installs on Debian what a set of Brantel's work needs, when it is missing; with no set
# named, every set (what tools/test-all.sh runs). The sets:
#   native   building brantel: the tool chain, CMake, python3, ncurses
#   test     the native tests: GoogleTest and Google Benchmark, clang for the fuzz
#            targets, tmux for the terminal tests (and PIL to draw its pictures; the
#            locale sources from which they make a GBK locale), what checks the
#            packages (lintian, man, the shells' completions)
#   windows  Brantel.exe and Brantel.com: the mingw-w64 cross compiler, Wine, Xvfb and
#            the tools the window tests drive it with (and read the screen's cursor
#            through), and NSIS for the installer
#   release  what makes the packages (dpkg-dev, fakeroot)
# Usage: tools/install-deps.sh [native] [test] [windows] [release]
set -euo pipefail

declare -A sets=(
    [native]="cmake g++ make git python3 libncurses-dev"
    [test]="googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev tmux python3-pil
            locales fonts-dejavu-core lintian dpkg-dev file man-db groff-base bash-completion zsh"
    [windows]="g++-mingw-w64-x86-64-posix wine wine64 xvfb xdotool x11-apps libxfixes3
               imagemagick fonts-wqy-microhei nsis"
    [release]="dpkg-dev fakeroot file"
)
chosen=("$@")
[ ${#chosen[@]} -ne 0 ] || chosen=(native test windows release)

packages=()
for set in "${chosen[@]}"; do
    if [ -z "${sets[$set]+set}" ]; then
        echo "install-deps: no set '$set'; the sets are native, test, windows and release" >&2
        exit 2
    fi
    # shellcheck disable=SC2206 # the names are words
    packages+=(${sets[$set]})
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

echo "install-deps: installing ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
# With the recommended packages: Wine's own fonts, X libraries and the `wine` launcher
# come with them.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
