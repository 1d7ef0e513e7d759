#!/usr/bin/env bash
# Draws the pictures of `brantel pick` in docs/: the list of the example DDR file, and
# the question before a write. Runs the native build's brantel in a tmux window of its
# own, captures the window with its colours and renders it (tools/render_terminal.py).
#
#     tools/pick-screenshots.sh        (after cmake --build build/native)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe="$top/build/native/src/brantel"
[ -x "$exe" ] || { echo "pick-screenshots: build $exe first" >&2; exit 1; }

work=$(mktemp -d)
socket="brantel-shots-$$"
cleanup() {
    tmux -L "$socket" kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

cp "$exe" "$top"/examples/* "$work/"
printf 'set -g status off\nset -g default-terminal tmux-256color\nset -g escape-time 0\n' \
    >"$work/tmux.conf"
columns=80 rows=24
# Debian's Python, which has python3-pil.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

# Waits until the window shows TEXT.
wait_for() {
    for _ in $(seq 200); do
        if tmux -L "$socket" capture-pane -p | grep -qF "$1"; then return 0; fi
        sleep 0.05
    done
    echo "pick-screenshots: '$1' did not show" >&2
    tmux -L "$socket" capture-pane -p >&2
    exit 1
}

shot() {  # NAME
    tmux -L "$socket" capture-pane -p -e -N >"$work/$1.txt"
    "$python" "$top/tools/render_terminal.py" "$work/$1.txt" "$top/docs/$1.png" "$columns" "$rows"
    echo "docs/$1.png"
}

tmux -u -L "$socket" -f "$work/tmux.conf" new-session -d -x "$columns" -y "$rows" \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
    "cd '$work' && ./brantel pick --config ddr_config.ini --first u-boot.bin --second spl.bin"
wait_for "DDR 器件列表"
tmux -L "$socket" send-keys Down Down Down Down
sleep 0.3
shot brantel-pick
tmux -L "$socket" send-keys Enter
wait_for "(y/n)"
shot brantel-pick-write
tmux -L "$socket" send-keys n q
