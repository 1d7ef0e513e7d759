#!/usr/bin/env bash
# Installs what building and testing Brantel needs on Debian, when it is missing:
# the native tool chain and test libraries, the mingw-w64 cross compiler, Wine, Xvfb and
# the tools the window tests drive it with (and read the screen's cursor through);
# ncurses and tmux for the terminal interface (and PIL to draw its pictures);
# what makes and checks the packages (NSIS, dpkg, lintian, man, the shells' completions).
set -euo pipefail

packages=(
    cmake g++ make git python3
    googletest libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix
    wine wine64 xvfb xdotool x11-apps libxfixes3 imagemagick fonts-wqy-microhei
    libncurses-dev tmux python3-pil fonts-dejavu-core
    nsis lintian dpkg-dev fakeroot file man-db groff-base bash-completion zsh
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
# With the recommended packages: Wine's own fonts, X libraries and the `wine` launcher
# come with them.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
