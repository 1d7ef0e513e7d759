#!/usr/bin/env bash
# The Windows packages of a build tree, made as a release makes them and used as a user
# uses them:
# - the zip (cpack) holds exactly the files the README's Install section lists;
# - the installer (target `installer`) installs silently into a fresh Wine prefix, for
#   the user, with a Start menu entry that points at Brantel.exe beside Brantel.com and
#   the folder on the user's PATH; the installed Brantel.com runs, and a batch run of the
#   installed Brantel.exe writes the right bytes with the file Brantel.com remembered;
#   the silent uninstall removes everything it installed and keeps the settings file,
#   unless asked to remove it too (/REMOVESETTINGS); /NOPATH leaves PATH alone.
# Usage: windows_packages_test.sh BUILD_DIR VERSION README   (needs DISPLAY)
set -u
build=$1 version=$2 readme=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No menu entries in the real home folder, no downloads for .NET or HTML.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# --- The zip -----------------------------------------------------------------------
(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/zip" >/dev/null) ||
    fail "zip: cpack failed"
zip=$work/zip/Brantel-$version-win64.zip
if [ -f "$zip" ]; then
    # The README lists the zip's files in a block that starts with the zip's folder.
    listed=$(awk -v top="Brantel-VERSION-win64/" '
        /^    / && $1 == top { inside = 1; dir = top; next }
        inside && /^        / { print dir $1; next }
        inside { exit }' "$readme" | sed "s/VERSION/$version/" | sort)
    held=$(python3 -c 'import sys, zipfile; [print(n) for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")]' "$zip" | sort)
    [ -n "$listed" ] || fail "zip: the README lists no files for the zip"
    [ "$listed" = "$held" ] ||
        fail "zip: holds other files than the README lists: $(diff <(echo "$listed") <(echo "$held") | tr '\n' ' ')"
else
    fail "zip: $zip was not made"
fi

# --- The installer -----------------------------------------------------------------
cmake --build "$build" --target installer >"$work/makensis.log" 2>&1 ||
    { cat "$work/makensis.log"; fail "installer: makensis failed"; }
setup=$build/Brantel-$version-setup.exe
[ -f "$setup" ] || { fail "installer: $setup was not made"; exit 1; }

wineboot -i >/dev/null 2>&1
wineserver -w
user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
home=$WINEPREFIX/drive_c/users/$user
dir=$home/AppData/Local/Programs/Brantel
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brantel"
installed=(Brantel.exe Brantel.com README.md examples/ddr_config.ini examples/u-boot.bin
           examples/spl.bin Uninstall.exe)

user_path() { wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' | awk '$1 == "Path" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
windows_dir='C:\users\'"$user"'\AppData\Local\Programs\Brantel'

install() { # [OPTION]
    timeout 120 wine "$setup" /S "$@" || fail "installer: /S $* exited with $?"
    wineserver -w
}
uninstall() { # [OPTION]; the uninstaller goes on in a copy of itself, so wait for it
    timeout 120 wine "$dir/Uninstall.exe" /S "$@" || fail "uninstall: /S $* exited with $?"
    wineserver -w
}

wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools' /f >/dev/null 2>&1
install
for f in "${installed[@]}"; do
    [ -f "$dir/$f" ] || fail "install: $f is not in the user's programs folder"
done
[ -f "$menu/Brantel.lnk" ] || fail "install: no Start menu entry"
# The entry's target, as the shortcut file holds it (ANSI or UTF-16).
target=$(python3 - "$menu/Brantel.lnk" <<'EOF'
import re, sys
data = open(sys.argv[1], "rb").read()
found = re.findall(rb"[A-Za-z]:\\[ -~]*?Brantel\.exe", data)
found += [m.decode("utf-16-le").encode() for m in
          re.findall(rb"(?:[A-Za-z]\x00:\x00\\\x00)(?:[ -~]\x00)*?B\x00r\x00a\x00n\x00t\x00e\x00l\x00\.\x00e\x00x\x00e\x00", data)]
print(found[0].decode() if found else "")
EOF
)
[ "$target" = "$windows_dir\\Brantel.exe" ] ||
    fail "install: the Start menu entry points at '$target', not at $windows_dir\\Brantel.exe"
target_dir=$WINEPREFIX/drive_c/$(printf '%s' "${target%\\*}" | cut -c4- | tr '\\' /)
[ -f "$target_dir/Brantel.exe" ] && [ -f "$target_dir/Brantel.com" ] ||
    fail "install: Brantel.exe and Brantel.com are not both where the Start menu entry points"
[ "$(user_path)" = "C:\\tools;$windows_dir" ] ||
    fail "install: the user's PATH is '$(user_path)', not 'C:\\tools;$windows_dir'"

out=$(cd "$work" && timeout 60 wine "$dir/Brantel.com" --version 2>&1 | tr -d '\r')
[ "$out" = "brantel $version" ] || fail "installed Brantel.com --version said '$out'"
# Typed in a console, "brantel" is found on the user's PATH, and as .COM comes before
# .EXE in PATHEXT it is the console tool that answers.
out=$(cd "$work" && timeout 60 wine cmd /c "brantel --version" 2>&1 | tr -d '\r')
[ "$out" = "brantel $version" ] || fail "'brantel --version' in a console said '$out'"

# A batch write through the installed Brantel.exe, with the file the installed
# Brantel.com remembered.
mkdir -p "$work/images"
cp "$dir/examples/u-boot.bin" "$dir/examples/spl.bin" "$work/images/"
(cd "$work/images" && timeout 60 wine "$dir/Brantel.com" use "$(printf 'Z:%s' "$dir/examples/ddr_config.ini" | tr / '\\')" >/dev/null) ||
    fail "installed Brantel.com use failed"
[ -f "$dir/BrantelCfg.ini" ] || fail "installed Brantel.com wrote no BrantelCfg.ini beside itself"
(cd "$work/images" && timeout 60 wine "$dir/Brantel.exe" u-boot.bin,spl.bin,DDR_CONFIG_0003,) ||
    fail "installed Brantel.exe: the batch run failed"
python3 "$here/../support/ddr_block.py" "$dir/examples/ddr_config.ini" DDR_CONFIG_0003 >"$work/expected"
cmp -s <(tail -c +17 "$work/images/u-boot.bin" | head -c 64) "$work/expected" ||
    fail "installed Brantel.exe: wrong block at byte 16"
cmp -s <(tail -c +3841 "$work/images/spl.bin" | head -c 64) "$work/expected" ||
    fail "installed Brantel.exe: wrong block at byte 3840"

uninstall
for f in "${installed[@]}"; do
    [ ! -e "$dir/$f" ] || fail "uninstall: $f is still there"
done
[ ! -e "$menu" ] || fail "uninstall: the Start menu entry is still there"
[ -f "$dir/BrantelCfg.ini" ] || fail "uninstall: the settings file the tool wrote is gone"
[ "$(ls -A "$dir" 2>/dev/null)" = "BrantelCfg.ini" ] ||
    fail "uninstall: the folder holds more than the settings file: $(ls -A "$dir" | tr '\n' ' ')"
[ "$(user_path)" = 'C:\tools' ] || fail "uninstall: the user's PATH is '$(user_path)'"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantel' >/dev/null 2>&1 &&
    fail "uninstall: the uninstall entry is still in the registry"

# Again without PATH, and this time the settings file goes too.
install /NOPATH
[ "$(user_path)" = 'C:\tools' ] || fail "install /NOPATH: the user's PATH is '$(user_path)'"
[ -f "$dir/BrantelCfg.ini" ] || fail "install over a kept settings file removed it"
uninstall /REMOVESETTINGS
[ ! -e "$dir" ] || fail "uninstall /REMOVESETTINGS: $dir is still there: $(ls -A "$dir" | tr '\n' ' ')"

if [ $failures -ne 0 ]; then
    echo "windows_packages_test: $failures failure(s)"
    exit 1
fi
echo "windows_packages_test: all cases passed"
