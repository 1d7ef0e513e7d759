#!/usr/bin/env bash
# The Windows packages of a build tree, made as a release makes them (targets zip and
# installer, by the test brantel_packages_made before this one) and used as a user uses
# them:
# - the zip (target zip) holds exactly the files the README's Install section lists,
#   and its programs carry the ASLR and DEP marks;
# - the installer (target `installer`) installs silently into a fresh Wine prefix, for
#   the user, with a Start menu entry that points at Brantel.exe beside Brantel.com and
#   the folder on the user's PATH; the installed programs are the zip's bytes; the
#   installed Brantel.com runs, and a batch run of the
#   installed Brantel.exe writes the right bytes with the file Brantel.com remembered;
#   the silent uninstall removes everything it installed and keeps the settings file,
#   unless asked to remove it too (/REMOVESETTINGS); /NOPATH leaves PATH alone.
# Usage: windows_packages_test.sh BUILD_DIR VERSION README   (needs DISPLAY)
set -u
build=$1 version=$2 readme=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No menu entries in the real home folder, no downloads for .NET or HTML.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT

# --- The zip -----------------------------------------------------------------------
zip=$build/Brantel-$version-win64.zip
if [ -f "$zip" ]; then
    # The README lists the zip's files in a block that starts with the zip's folder.
    listed=$(readme_listing "$readme" Brantel-VERSION-win64 "$version")
    held=$(python3 -c 'import sys, zipfile; [print(n) for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")]' "$zip" | sort)
    [ -n "$listed" ] || fail "zip: the README lists no files for the zip"
    [ "$listed" = "$held" ] ||
        fail "zip: holds other files than the README lists: $(diff <(echo "$listed") <(echo "$held") | tr '\n' ' ')"
    # The programs keep their ASLR (also above 4 GiB) and DEP marks.
    python3 - "$zip" "Brantel-$version-win64" <<'EOF' || fail "zip: a program lacks ASLR or DEP"
import struct, sys, zipfile
ok = True
for name in ("Brantel.exe", "Brantel.com"):
    data = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2] + "/" + name)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    flags = struct.unpack_from("<H", data, pe + 24 + 70)[0]
    for mark, bit in (("HIGH_ENTROPY_VA", 0x20), ("DYNAMIC_BASE", 0x40), ("NX_COMPAT", 0x100)):
        if not flags & bit:
            print("FAIL: %s is not marked %s" % (name, mark))
            ok = False
sys.exit(0 if ok else 1)
EOF
    python3 -c 'import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$zip" \
        "Brantel-$version-win64/copyright.txt" >"$work/copyright.txt"
    carries_licence "$work/copyright.txt" || fail "zip: copyright.txt is not the MIT licence of LICENSE"
else
    fail "zip: $zip was not made"
fi

# --- The installer -----------------------------------------------------------------
setup=$build/Brantel-$version-setup.exe
[ -f "$setup" ] || { fail "installer: $setup was not made"; exit 1; }

# The programs and the installer carry the copyright line in their version blocks.
for exe in "$build/src/Brantel.exe" "$build/src/Brantel.com" "$setup"; do
    python3 - "$exe" <<'EOF' || fail "$(basename "$exe"): no LegalCopyright 'Copyright 2026 The Brantel authors'"
import re, sys
utf16 = lambda text: text.encode("utf-16-le")
data = open(sys.argv[1], "rb").read()
sys.exit(0 if re.search(re.escape(utf16("LegalCopyright\0")) + b"(?:\0\0)*" +
                        re.escape(utf16("Copyright 2026 The Brantel authors\0")), data) else 1)
EOF
done

wineboot -i >/dev/null 2>&1
wineserver -w
user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
home=$WINEPREFIX/drive_c/users/$user
dir=$home/AppData/Local/Programs/Brantel
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brantel"
installed=(Brantel.exe Brantel.com README.md copyright.txt changelog.txt examples/ddr_config.ini
           examples/u-boot.bin examples/spl.bin Uninstall.exe)

# The user's PATH through registry files, whole at any length: "TYPE VALUE" or "absent".
reg_file=$work/path.reg
path_value() {
    local try
    for try in 1 2 3; do
        rm -f "$reg_file"
        wine regedit /e "$(winepath -w "$reg_file")" 'HKEY_CURRENT_USER\Environment' >/dev/null 2>&1
        [ -s "$reg_file" ] && break
    done
    [ -s "$reg_file" ] || { echo "no export of HKCU\Environment"; return; }
    python3 "$here/../support/env_path_reg.py" read "$reg_file"
}
set_path() { # TYPE VALUE (TYPE absent: no Path value)
    python3 "$here/../support/env_path_reg.py" write "$1" "$2" "$reg_file"
    wine regedit /s "$(winepath -w "$reg_file")" >/dev/null 2>&1
}
user_path() { path_value | sed 's/^[A-Z_]* //'; }
windows_dir='C:\users\'"$user"'\AppData\Local\Programs\Brantel'

install() { # [OPTION...]; the exit status expected is $want_rc's (default 0)
    local rc=0
    timeout 120 wine "$setup" /S "$@" || rc=$?
    [ "$rc" = "${want_rc:-0}" ] || fail "installer: /S $* exited with $rc, not ${want_rc:-0}"
    wineserver -w
}
uninstall() { # [OPTION]; the uninstaller goes on in a copy of itself, so wait for it
    timeout 120 wine "${from:-$dir}/Uninstall.exe" /S "$@" || fail "uninstall: /S $* exited with $?"
    wineserver -w
}

wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools' /f >/dev/null 2>&1
install
for f in "${installed[@]}"; do
    [ -f "$dir/$f" ] || fail "install: $f is not in the user's programs folder"
done
[ -f "$menu/Brantel.lnk" ] || fail "install: no Start menu entry"
# The programs the installer put in are the zip's, byte for byte.
for f in Brantel.exe Brantel.com; do
    python3 -c 'import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$zip" \
        "Brantel-$version-win64/$f" | cmp -s - "$dir/$f" ||
        fail "install: $f is not the same bytes as the zip's"
done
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
got=$(user_path)
[ "$got" = "C:\\tools;$windows_dir" ] ||
    fail "install: the user's PATH is '$got', not 'C:\\tools;$windows_dir'"

out=$(cd "$work" && timeout 60 wine "$dir/Brantel.com" --version 2>&1 | tr -d '\r')
is_version_line "$out" "$version" || fail "installed Brantel.com --version said '$out'"
# Typed in a console, "brantel" is found on the user's PATH, and as .COM comes before
# .EXE in PATHEXT it is the console tool that answers.
out=$(cd "$work" && timeout 60 wine cmd /c "brantel --version" 2>&1 | tr -d '\r')
is_version_line "$out" "$version" || fail "'brantel --version' in a console said '$out'"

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
got=$(user_path)
[ "$got" = 'C:\tools' ] || fail "uninstall: the user's PATH is '$got'"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantel' >/dev/null 2>&1 &&
    fail "uninstall: the uninstall entry is still in the registry"

# Again without PATH, and this time the settings file goes too.
install /NOPATH
got=$(user_path)
[ "$got" = 'C:\tools' ] || fail "install /NOPATH: the user's PATH is '$got'"
[ -f "$dir/BrantelCfg.ini" ] || fail "install over a kept settings file removed it"
uninstall /REMOVESETTINGS
[ ! -e "$dir" ] || fail "uninstall /REMOVESETTINGS: $dir is still there: $(ls -A "$dir" | tr '\n' ' ')"

# --- PATH at every length and shape ------------------------------------------------
# Each row: the user's Path value before the install, after it, a value it is then given
# (none: left as it is), and after the uninstall (none: no Path value). {N}: a PATH of N
# characters of entries C:\p\0001;C:\p\0002;...; {DIR}: the folder. A PATH longer than
# the installer's own strings (1023 characters) is kept whole; the installer adds its own
# entry alone, and the uninstaller takes out every entry of the folder alone. The folder
# is on PATH already when an entry names it quoted, padded with blanks, with a trailing
# backslash or through %LOCALAPPDATA%. The last column: the installer's exit status (3:
# PATH left alone).
long_path() {
    python3 -c 'import sys
n = int(sys.argv[1])
s = ";".join("C:\\p\\%04d" % i for i in range(1, n // 8 + 2))
print(s[:n - 1] + "x")' "$1"
}
expand() {
    local text n
    text=$(echo $1)
    text=${text//\{DIR\}/$windows_dir}
    while [[ $text =~ \{([0-9]+)\} ]]; do
        n=${BASH_REMATCH[1]}
        text=${text//\{$n\}/$(long_path "$n")}
    done
    printf '%s' "$text"
}
while IFS='|' read -r name type before installed grown uninstalled want_rc; do
    name=$(echo $name) type=$(echo $type) want_rc=$(echo $want_rc)
    before=$(expand "$before") installed=$(expand "$installed")
    grown=$(expand "$grown") uninstalled=$(expand "$uninstalled")
    set_path "$type" "$before"
    want=absent
    [ "$type" = absent ] || want="$type $before"
    [ "$(path_value)" = "$want" ] || { fail "PATH $name: the test could not set the value"; continue; }
    install
    [ "$type" = absent ] && type=REG_EXPAND_SZ
    got=$(path_value)
    [ "$got" = "$type $installed" ] ||
        fail "PATH $name: after the install it is ${#got} characters '${got:0:60}...${got: -60}', not $type '${installed:0:60}...${installed: -60}'"
    [ -z "$grown" ] || set_path "$type" "$grown"
    uninstall
    want=absent
    [ -z "$uninstalled" ] || want="$type $uninstalled"
    got=$(path_value)
    [ "$got" = "$want" ] ||
        fail "PATH $name: after the uninstall it is ${#got} characters '${got:0:60}...${got: -60}', not '${want:0:60}...${want: -60}'"
done <<'CASES'
short             |REG_EXPAND_SZ|C:\tools          |C:\tools;{DIR}        |                    |C:\tools  |0
978 characters    |REG_EXPAND_SZ|{978}             |{978};{DIR}           |                    |{978}
979 characters    |REG_EXPAND_SZ|{979}             |{979};{DIR}           |                    |{979}
1023 characters   |REG_EXPAND_SZ|{1023}            |{1023};{DIR}          |                    |{1023}
1024 characters   |REG_EXPAND_SZ|{1024}            |{1024};{DIR}          |                    |{1024}
8000 characters   |REG_EXPAND_SZ|{8000}            |{8000};{DIR}          |                    |{8000}
holds the folder  |REG_EXPAND_SZ|{1200};{DIR};C:\x |{1200};{DIR};C:\x     |                    |{1200};{DIR};C:\x
ends in ;         |REG_EXPAND_SZ|C:\tools;         |C:\tools;{DIR};       |                    |C:\tools;
absent            |absent       |                  |{DIR}                 |                    |
REG_SZ            |REG_SZ       |C:\tools          |C:\tools;{DIR}        |                    |C:\tools
grew after install|REG_EXPAND_SZ|C:\tools          |C:\tools;{DIR}        |{2000};{DIR};C:\y   |{2000};C:\y
too long to add   |REG_EXPAND_SZ|{32750}           |{32750}               |                    |{32750}    |3
quoted            |REG_EXPAND_SZ|C:\tools;"{DIR}"  |C:\tools;"{DIR}"      |                    |C:\tools;"{DIR}"
blanks, backslash |REG_EXPAND_SZ|C:\tools; {DIR}\ ;C:\x|C:\tools; {DIR}\ ;C:\x|                |C:\tools; {DIR}\ ;C:\x
through a variable|REG_EXPAND_SZ|C:\tools;%LOCALAPPDATA%\Programs\Brantel|C:\tools;%LOCALAPPDATA%\Programs\Brantel| |C:\tools;%LOCALAPPDATA%\Programs\Brantel
every entry goes  |REG_EXPAND_SZ|C:\tools          |C:\tools;{DIR}        |"{DIR}";C:\tools;{DIR};%LOCALAPPDATA%\Programs\Brantel\;C:\y|C:\tools;C:\y
CASES
unset want_rc

# --- Folders ---------------------------------------------------------------------
# The helper's message is one line without a line end (the installer shows it as it is);
# a folder holding ';' is refused, PATH left alone: the install goes on and exits 3.
out=$(timeout 60 wine "$build/package-stage/userpath.exe" add 'C:\Tools;old\Brantel' 2>/dev/null)
rc=$?
[ "$rc" = 2 ] || fail "userpath add 'C:\Tools;old\Brantel' exited with $rc, not 2"
[[ $out == "PATH left alone: "*";"* ]] || fail "userpath add 'C:\Tools;old\Brantel' said '$out'"
[[ $out == *$'\r'* || $out == *$'\n'* ]] && fail "userpath's message holds a line end: $(printf '%s' "$out" | od -c | tail -3)"
set_path REG_EXPAND_SZ 'C:\tools'
semicolon='C:\Tools;old\Brantel'
want_rc=3 install "/D=$semicolon"
from=$WINEPREFIX/drive_c/Tools\;old/Brantel
[ -f "$from/Brantel.com" ] || fail "install /D=$semicolon: no Brantel.com there"
[ "$(user_path)" = 'C:\tools' ] || fail "install /D=$semicolon: the user's PATH is '$(user_path)'"
uninstall
[ ! -e "$from" ] || fail "uninstall of $semicolon: the folder is still there"
unset from

# A folder the ANSI code page (1252 here) cannot hold: refused, nothing installed.
cyrillic=$WINEPREFIX/drive_c/users/$user/Программы
rc=0
LC_ALL=C.UTF-8 timeout 120 wine "$setup" /S "/D=C:\users\$user\Программы\Brantel" || rc=$?
wineserver -w
[ "$rc" = 2 ] || fail "install into Программы: exited with $rc, not 2"
[ ! -e "$cyrillic/Brantel/Brantel.com" ] || fail "install into Программы: it installed"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantel' >/dev/null 2>&1 &&
    fail "install into Программы: an uninstall entry was written"
[ "$(user_path)" = 'C:\tools' ] || fail "install into Программы: the user's PATH is '$(user_path)'"

# An install into another folder takes the earlier one away, with its PATH entry; its
# settings file comes along.
other='C:\Tools\Brantel'
other_dir=$WINEPREFIX/drive_c/Tools/Brantel
install
echo '[remembered]' >"$dir/BrantelCfg.ini"
install "/D=$other"
[ -f "$other_dir/Brantel.com" ] || fail "install into $other: no Brantel.com there"
[ ! -e "$dir" ] || fail "install into $other: the earlier folder is still there: $(ls -A "$dir" | tr '\n' ' ')"
[ "$(cat "$other_dir/BrantelCfg.ini" 2>/dev/null)" = '[remembered]' ] ||
    fail "install into $other: the earlier settings file did not come along"
[ "$(user_path)" = "C:\tools;$other" ] || fail "install into $other: the user's PATH is '$(user_path)'"
from=$other_dir uninstall /REMOVESETTINGS
[ ! -e "$other_dir" ] || fail "uninstall of $other: the folder is still there"
[ "$(user_path)" = 'C:\tools' ] || fail "uninstall of $other: the user's PATH is '$(user_path)'"

# --- Versions --------------------------------------------------------------------
# Over a newer version: a silent install refuses (exit 2) unless told /DOWNGRADE.
install /NOPATH
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantel' /v DisplayVersion \
    /t REG_SZ /d 99.0.0 /f >/dev/null 2>&1
rm "$dir/README.md"
want_rc=2 install /NOPATH
[ ! -e "$dir/README.md" ] || fail "install over 99.0.0: it installed without /DOWNGRADE"
install /NOPATH /DOWNGRADE
[ -f "$dir/README.md" ] || fail "install /DOWNGRADE over 99.0.0: it did not install"
uninstall

finish windows_packages_test
