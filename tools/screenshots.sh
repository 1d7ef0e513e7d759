#!/usr/bin/env bash
# Draws the pictures of the Windows tool in docs/: the main dialog with the example DDR
# file, and the About box opened from the system menu. Runs Brantel.exe of the mingw
# build under Wine on a virtual X display, in a Wine desktop window (which draws the
# caption bars), in the Chinese code page so the GBK texts show.
#
#     tools/screenshots.sh        (after cmake --build build/mingw)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe="$top/build/mingw/src/Brantel.exe"
[ -x "$exe" ] || { echo "screenshots: build $exe first" >&2; exit 1; }

export WINEPREFIX="$top/build/screens/wineprefix" WINEDEBUG=-all LC_ALL=zh_CN.UTF-8
work=$(mktemp -d)
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
desktop_pid=
cleanup() {
    if [ -n "$desktop_pid" ]; then kill "$desktop_pid" >/dev/null 2>&1 || true; fi
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true
# Wine's own fonts (Marlett draws the caption buttons; without it the close button shows
# the letter "r") come with Wine, but this Wine looks for them in a folder beside its data
# folder that does not exist ("<data>/../fonts" taken as one name); the prefix's Fonts
# folder is always searched, so they go there.
for dir in /usr/share/wine/fonts /usr/lib/wine/fonts; do
    if [ -f "$dir/marlett.ttf" ]; then
        cp -n "$dir"/* "$WINEPREFIX/drive_c/windows/Fonts/"
        break
    fi
done
# Caption bars in a font that has the Chinese characters.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d "WenQuanYi Micro Hei" /f \
    >/dev/null 2>&1

cp "$exe" "$top"/examples/* "$work/"
printf '[BrantelCfgFile]\r\nPath=C:\\brantel\\ddr_config.ini\r\n' >"$work/BrantelCfg.ini"
ln -sfn "$work" "$WINEPREFIX/drive_c/brantel"

size=520x330
mkdir -p "$top/docs"
cat >"$work/shot" <<SHOT
#!/bin/sh
exec import -window root -crop $size+0+0 +repage "$top/docs/brantel-\$1.png"
SHOT
chmod +x "$work/shot"

(cd "$work" && exec wine explorer /desktop=brantel,$size Brantel.exe u-boot.bin,spl.bin,) \
    >/dev/null 2>&1 &
desktop_pid=$!
# The dialog is drawn when its caption bar (near the top left) differs from the corner
# of the desktop (both are the black root window before the desktop is drawn).
pixel() { import -window root -crop "1x1+$1+$2" +repage txt:- 2>/dev/null | tail -1 | awk '{print $3}'; }
for _ in $(seq 1 120); do
    sleep 0.5
    [ "$(pixel 60 45)" != "$(pixel 5 5)" ] && break
done
sleep 1
# A click into the path field activates the dialog (it is centred in the desktop); a
# click on the caption bar's icon opens the system menu, whose last item opens the
# About box.
xdotool mousemove 420 238 sleep 0.3 click 1 sleep 0.5 mousemove 500 320 sleep 0.3
"$work/shot" main
xdotool mousemove 57 45 sleep 0.3 click 1 sleep 0.6 key Up sleep 0.3 key Return sleep 1
"$work/shot" about
echo "screenshots: docs/brantel-main.png docs/brantel-about.png"
