#!/usr/bin/env bash
# Drives a visible option tree with real X input (xdotool: mouse clicks and key presses
# on the display) and checks every item's image afterwards.
# Usage: tree_input_test.sh PROBE.exe [SCREENSHOT.png]   (needs DISPLAY and WINEPREFIX)
# With SCREENSHOT.png it also saves the tree before any input there, and the tree with
# its edit box open beside it (SCREENSHOT-editor.png).
set -u
probe=$1
screenshot=${2:-}
[ -n "${DISPLAY:-}" ] || { echo "tree_input_test: DISPLAY is not set" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "tree_input_test: xdotool is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
: "${WINEDEBUG:=-all}"; export WINEDEBUG
wine "$probe" 'Z:'"${work//\//\\}"'\done' >"$work/out" 2>"$work/err" &
pid=$!

for _ in $(seq 1 300); do
    grep -q '^ready' "$work/out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
grep -q "^ready" "$work/out" || { echo "tree_input_test: the probe never got ready" >&2; cat "$work/err" >&2; exit 1; }
sleep 0.5  # let the window be drawn

# The probe's output without the line ends' carriage returns.
output() { tr -d '\r' <"$work/out"; }
point() { output | awk -v n="$1" '$1 == "point" && $2 == n { print $3, $4 }'; }
click() { # NAME
    read -r x y <<<"$(point "$1")"
    xdotool mousemove --sync "$x" "$y" click 1
    sleep 0.4  # longer than a double-click, so every click is a single one
}

if [ -n "$screenshot" ]; then
    import -window root -crop 322x322+99+99 +repage "$screenshot"
fi

click check            # 0 -> 1
click check-disabled   # stays 4
click two              # the group's check moves to two; 7 becomes 6
xdotool key --delay 200 Down space  # caret to three, space checks it
sleep 0.5
click speed            # its edit box opens with the value
for _ in $(seq 1 50); do
    output | grep -q '^editor' && break
    sleep 0.1
done
read -r ex ey <<<"$(output | awk '$1 == "editor" { print $2, $3; exit }')"
if [ -n "${ex:-}" ]; then
    xdotool mousemove --sync "$ex" "$ey" click 1
    sleep 0.4
    xdotool key --delay 100 End 0
    sleep 0.3
    [ -n "$screenshot" ] && import -window root -crop 322x322+99+99 +repage "${screenshot%.png}-editor.png"
fi
click pictures         # the selection moves on: the value goes back into the item
touch "$work/done"
wait "$pid"
status=$?
[ $status -eq 0 ] || { echo "tree_input_test: the probe ended with $status" >&2; exit 1; }

expected="checks 8
check 1
checked 1
check-disabled 4
checked-disabled 5
radios 9
one 2
two 2
three 3
radio-disabled 6
radio-checked-disabled 6
pictures 8
edit 10
combo 11
speed 10"
failed=0
while read -r name kind; do
    actual=$(output | awk -v n="$name" '$1 == "image" && $2 == n { print $3, $4 }')
    if [ "$actual" != "$kind $kind" ]; then
        echo "tree_input_test: $name has image/selected image '$actual', expected '$kind $kind'" >&2
        failed=1
    fi
done <<<"$expected"
text=$(output | awk '$1 == "text" && $2 == "speed" { $1 = ""; $2 = ""; sub(/^  /, ""); print }')
if [ "$text" != "speed: 2000" ]; then
    echo "tree_input_test: the edited item reads '$text', expected 'speed: 2000'" >&2
    failed=1
fi
[ $failed -eq 0 ] && echo "tree_input_test: all images as expected"
exit $failed
