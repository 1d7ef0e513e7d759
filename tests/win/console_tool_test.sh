#!/usr/bin/env bash
# Brantel.com, the command-line tool for the Windows console, run under Wine as a user
# or a build script runs it: a copy beside a copy of Brantel.exe in a temporary folder,
# the example DDR file and images, and real files for every case. Checks exit codes,
# standard output and standard error, the bytes written, the settings file shared with
# Brantel.exe, names in GBK and paths outside ASCII, and what a console shows (tmux).
# Usage: console_tool_test.sh BRANTEL.COM BRANTEL.EXE EXAMPLES_DIR (needs WINEPREFIX)
set -u
com=$1 exe=$2 examples=$3
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEDEBUG:=-all}"
export WINEDEBUG
work=$(mktemp -d)
trap 'rm -rf "$work"; tmux -L "brantel-com-$$" kill-server 2>/dev/null' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# Expected 64-byte block of SECTION in FILE, computed from the INI text alone.
expected_block() { # FILE SECTION
    python3 "$here/../support/ddr_block.py" "$1" "$2"
}

block_of() { # FILE OFFSET
    tail -c +$(($2 + 1)) "$1" | head -c 64
}

fresh() { # a folder with both programs, the examples and no settings file
    rm -rf "$work/run"
    mkdir -p "$work/run"
    cp "$com" "$work/run/Brantel.com"
    cp "$exe" "$work/run/Brantel.exe"
    cp "$examples"/* "$work/run/"
}

# Runs Brantel.com in the run folder; a message box would wait for a click forever, so
# a run that does not end within a minute counts as one (exit code 124).
com() {
    (cd "$work/run" && timeout 60 wine Brantel.com "$@" >"$work/out" 2>"$work/err")
    echo $? >"$work/rc"
}

check() { # NAME RC STDOUT-PART STDERR-PART ("" = must be empty, "*" = anything)
    local name=$1 rc=$2 out=$3 err=$4
    [ "$(cat "$work/rc")" = "$rc" ] || fail "$name: exit code $(cat "$work/rc"), expected $rc"
    case $out in
        '*') ;;
        '') [ -s "$work/out" ] && fail "$name: unexpected output: $(head -c 200 "$work/out")" ;;
        *) grep -qF -- "$out" "$work/out" || fail "$name: output lacks '$out': $(head -c 300 "$work/out")" ;;
    esac
    case $err in
        '*') ;;
        '') [ -s "$work/err" ] && fail "$name: unexpected error text: $(head -c 200 "$work/err")" ;;
        *) grep -qF -- "$err" "$work/err" || fail "$name: error text lacks '$err': $(head -c 300 "$work/err")" ;;
    esac
}

# --- Commands and their exit codes, on a remembered example file ---------------------
fresh
run=$work/run
com use ddr_config.ini
check "use" 0 "remembers $(winpath "$run")\\ddr_config.ini" ""
grep -qF "Path=$(winpath "$run")\\ddr_config.ini" "$run/BrantelCfg.ini" ||
    fail "use: BrantelCfg.ini beside Brantel.com does not hold the path: $(cat "$run/BrantelCfg.ini")"

# name|rc|stdout part|stderr part|arguments (tab-separated)
while IFS='|' read -r name rc out err args; do
    [ -n "$name" ] || continue
    IFS=$'\t' read -r -a argv <<<"$args"
    com "${argv[@]}"
    check "$name" "$rc" "$out" "$err"
done <<'EOF'
version|0|brantel 1.||--version
help|0|usage: brantel FIRST,SECOND,SECTION,||--help
help says the output mode|0|Standard output is redirected now: UTF-8 bytes.||--help
help after a command|0|usage: brantel||list	--help
list|0|DDR_CONFIG_0003  DDR2 128MB 533MHz x16||list
list names in UTF-8|0|DDR_CONFIG_0012  DDR3 256MB 800MHz x16 低功耗||list
show|0|DDR_MRS = 0x00000A73||show	DDR_CONFIG_0002
show missing section|1||has no section DDR_CONFIG_0200; write refuses it|show	DDR_CONFIG_0200
check clean file|0|||check
write dry run|0|would be written; nothing is written now.||write	DDR_CONFIG_0003	--first	u-boot.bin	--dry-run
write unknown set-up|1||no set-up 'NOPE'|write	NOPE	--first	u-boot.bin
write nothing named|1||brantel: File is  not found.|write	DDR_CONFIG_0003
write missing target|1||brantel: Could not open file.|write	DDR_CONFIG_0003	--first	missing.bin
write a device|1||brantel: Could not open file. (NUL: a character device, not a regular file)|write	DDR_CONFIG_0003	--first	NUL
write a device by its device name|1||brantel: Could not open file. (\\.\PhysicalDrive0: a device, not a regular file)|write	DDR_CONFIG_0003	--first	\\.\PhysicalDrive0
read unnamed block|1|DDR_MODE = |has no set-up with this block|read	u-boot.bin
unknown option|2||brantel: list: |list	--bogus
bad encoding|2||--encoding takes gbk, utf-8 or auto|list	--encoding	latin1
unknown option|2||brantel: unknown command or option '--bogus'|--bogus
pick is for Brantel.exe|2||Brantel.exe is the interactive way|pick
pick help on Brantel.com|0|pick is not available in this build||pick	--help
batch: no section field|2||brantel: no section field|a.bin,b.bin
batch: not a section|2||'DDR_CONFIG_1' is not a section name|a.bin,b.bin,DDR_CONFIG_1,
batch: both names empty|1||brantel: File is  not found.|,,DDR_CONFIG_0003,
batch: missing section|1||has no section DDR_CONFIG_0200; nothing is written|u-boot.bin,,DDR_CONFIG_0200,
batch: option inside the line|2||'--dry-run' stands inside the batch line|u-boot.bin,,DDR_CONFIG_0003, --dry-run
batch: dry run before the line|0|would be written; nothing is written now.||--dry-run	u-boot.bin,,DDR_CONFIG_0003,
batch: missing first file|1||brantel: Could not open file.|missing.bin,spl.bin,DDR_CONFIG_0003,
batch: the other target is named as written|1||brantel: spl.bin (byte 3840): written|missing.bin,spl.bin,DDR_CONFIG_0003,
write: the other target is named as written|1||brantel: missing.bin (byte 16): not written|write	DDR_CONFIG_0002	--first	missing.bin	--second	spl.bin
write: the written one too|1||brantel: spl.bin (byte 3840): written|write	DDR_CONFIG_0002	--first	missing.bin	--second	spl.bin
config missing|1||brantel: missing.ini: cannot read the DDR configuration file|list	--config	missing.ini
help command|0|usage: brantel set SET-UP||help	set
help command for pick|0|pick is not available in this build||help	pick
version command|0|brantel 1.||version
a command in capitals|2||brantel: unknown command 'LIST'; did you mean 'list'?|LIST
a word without a comma|2||brantel: unknown command 'u-boot.bin' (the commands are use list show check write read diff set import help version)|u-boot.bin
the nearest option|2||brantel: list: unknown option '--jsn'; did you mean '--json'?|list	--jsn
EOF

# An option that takes a value never takes the next option for it: exit 2, and neither
# a target nor the DDR file changes (no file named --dry-run either).
cp "$run/u-boot.bin" "$work/u-boot.before"
cp "$run/ddr_config.ini" "$work/ini.before"
com write DDR_CONFIG_0003 --first u-boot.bin --second --dry-run
check "an option word is no value (write)" 2 "" "brantel: write: --second needs a value, and '--dry-run' is taken for an option"
com set DDR_CONFIG_0002 DDR_MODE=1 --name --dry-run
check "an option word is no value (set)" 2 "" "brantel: set: --name needs a value, and '--dry-run' is taken"
com import u-boot.bin --section DDR_CONFIG_0004 --name --print
check "an option word is no value (import)" 2 "" "brantel: import: --name needs a value, and '--print' is taken"
cmp -s "$work/u-boot.before" "$run/u-boot.bin" || fail "an option word taken for a value: u-boot.bin changed"
cmp -s "$work/ini.before" "$run/ddr_config.ini" || fail "an option word taken for a value: ddr_config.ini changed"
[ ! -e "$run/--dry-run" ] || fail "an option word taken for a value: a file --dry-run was made"

# The help lists what Brantel.com has: every command but pick, which it does not have.
com --help
for word in use list show check write read diff set import; do
    grep -q "^       brantel $word" "$work/out" || fail "--help: no usage line for $word"
done
grep -q "pick" "$work/out" && fail "--help describes pick: $(grep pick "$work/out" | head -3)"

# A display name given as an argument is in the ANSI code page: typed in code page 936
# (a batch file in GBK, run by the command interpreter), it finds the UTF-8 name.
printf '@Brantel.com show "DDR3 256MB 800MHz x16 \xb5\xcd\xb9\xa6\xba\xc4" --json\r\n' >"$run/gbk.bat"
(cd "$run" && LC_ALL=zh_CN.UTF-8 timeout 60 wine cmd /c gbk.bat >"$work/out" 2>"$work/err")
echo $? >"$work/rc"
check "show json by a name outside ASCII (code page 936)" 0 '"name": "DDR3 256MB 800MHz x16 低功耗"' ""

# --- The batch write: the right bytes at both offsets, nothing else changed ------------
fresh
com use ddr_config.ini
cp "$run/u-boot.bin" "$work/u-boot.before"
cp "$run/spl.bin" "$work/spl.before"
com u-boot.bin,spl.bin,DDR_CONFIG_0003,
check "batch write" 0 "" ""
expected_block "$run/ddr_config.ini" DDR_CONFIG_0003 >"$work/expected"
cmp -s <(block_of "$run/u-boot.bin" 16) "$work/expected" || fail "batch write: wrong block at byte 16"
cmp -s <(block_of "$run/spl.bin" 3840) "$work/expected" || fail "batch write: wrong block at byte 3840"
[ "$(cmp -l "$work/u-boot.before" "$run/u-boot.bin" | awk '$1 <= 16 || $1 > 80' | wc -l)" -eq 0 ] ||
    fail "batch write: bytes outside the block of u-boot.bin changed"
com read spl.bin --second
check "read back" 0 "matches DDR_CONFIG_0003 (DDR2 128MB 533MHz x16)" ""
com write DDR_CONFIG_0005 --first u-boot.bin --verify
check "write --verify" 0 "u-boot.bin: the block at byte 16 is DDR_CONFIG_0005" ""
expected_block "$run/ddr_config.ini" DDR_CONFIG_0005 >"$work/expected5"
cmp -s <(block_of "$run/u-boot.bin" 16) "$work/expected5" || fail "write: wrong block at byte 16"

# Brantel.exe loads the file Brantel.com remembered: its batch run writes the same bytes.
cp "$work/u-boot.before" "$run/u-boot.bin"
(cd "$run" && timeout 60 wine Brantel.exe u-boot.bin,,DDR_CONFIG_0003, </dev/null >"$work/exe.out" 2>&1) ||
    fail "Brantel.exe: the batch run with the file Brantel.com remembered failed"
cmp -s <(block_of "$run/u-boot.bin" 16) "$work/expected" ||
    fail "Brantel.exe: wrong block with the file Brantel.com remembered"

# --- GBK names and paths outside ASCII -------------------------------------------------
fresh
printf '[DDR_CONFIG_0001]\r\nDDR_NAME=\xb5\xcd\xb9\xa6\xba\xc4\r\nDDR_MODE=1\r\n[DDR_CONFIG_0002]\r\nDDR_NAME=A\xffB\r\nDDR_MODE=2\r\n' \
    >"$run/gbk.ini"
while IFS='|' read -r name rc out args; do
    [ -n "$name" ] || continue
    IFS=$'\t' read -r -a argv <<<"$args"
    com "${argv[@]}"
    check "$name" "$rc" "$out" ""
done <<'EOF'
gbk names|0|DDR_CONFIG_0001  低功耗|list	--config	gbk.ini
gbk byte that starts no character|0|DDR_CONFIG_0002  A�B|list	--config	gbk.ini
gbk names read as utf-8|0|DDR_CONFIG_0001  �|list	--config	gbk.ini	--encoding	utf-8
EOF
# A name given with --name arrives in the ANSI code page (936 here, from a batch file in
# GBK): it is written into the GBK file (named relative to the current folder) as GBK,
# and printed in UTF-8.
printf '@Brantel.com set DDR_CONFIG_0002 --name "\xd6\xd0\xce\xc4" --config gbk.ini\r\n' >"$run/name.bat"
(cd "$run" && LC_ALL=zh_CN.UTF-8 timeout 60 wine cmd /c name.bat >"$work/out" 2>"$work/err")
echo $? >"$work/rc"
check "set --name outside ASCII (code page 936)" 0 '-> "中文"' ""
grep -qaF "$(printf 'DDR_NAME=\xd6\xd0\xce\xc4\r')" "$run/gbk.ini" ||
    fail "set --name outside ASCII: the file does not hold the name in GBK"
printf '@Brantel.com import u-boot.bin --print --section DDR_CONFIG_0009 --name "\xd6\xd0\xce\xc4"\r\n' >"$run/name.bat"
(cd "$run" && LC_ALL=zh_CN.UTF-8 timeout 60 wine cmd /c name.bat >"$work/out" 2>"$work/err")
echo $? >"$work/rc"
check "import --print --name outside ASCII (code page 936)" 0 "DDR_NAME=中文" ""
# A folder whose name has a character of the ANSI code page beyond ASCII: the path goes
# into the settings file in that code page and comes out right, in UTF-8.
mkdir -p "$run/café"
cp "$run/ddr_config.ini" "$run/café/ddr.ini"
com use café/ddr.ini
check "use, path outside ASCII" 0 "remembers $(winpath "$run")\\café\\ddr.ini" ""
grep -qaF "$(printf 'caf\xe9')" "$run/BrantelCfg.ini" ||
    fail "use, path outside ASCII: the settings file is not in the ANSI code page"
com list
check "list, remembered path outside ASCII" 0 "DDR_CONFIG_0001  DDR2 64MB" ""
cp "$run/spl.bin" "$run/café/spl.bin"
com ",café\\spl.bin,DDR_CONFIG_0003,"
check "batch write, target outside ASCII" 0 "" ""
cmp -s <(block_of "$run/café/spl.bin" 3840) "$work/expected" ||
    fail "batch write, target outside ASCII: wrong block"
# Redirected, every name is printed in UTF-8, converted from the ANSI code page: the
# heading of read and its JSON, the note of a write that makes a file grow, and the
# system's cause of a file that cannot be read (code page 936 here).
com read "café\\spl.bin" --second
check "read, a name outside ASCII" 0 "café\\spl.bin: block at byte 3840" ""
com read "café\\spl.bin" --second --json
check "read --json, a name outside ASCII" 0 '{"file": "café\\spl.bin", "offset": 3840' ""
head -c 40 "$run/spl.bin" >"$run/café/short.bin"
com write DDR_CONFIG_0003 --first "café\\short.bin"
check "write, a name outside ASCII that grows" 0 "*" "café\\short.bin grew from 40 to 80 bytes"
(cd "$run" && LC_ALL=zh_CN.UTF-8 timeout 60 wine Brantel.com list --config missing.ini \
    >"$work/out" 2>"$work/err")
echo $? >"$work/rc"
check "a file that cannot be read (code page 936)" 1 "" "missing.ini: cannot read the DDR configuration file: "
iconv -f UTF-8 -t UTF-8 "$work/err" >/dev/null 2>&1 ||
    fail "a file that cannot be read (code page 936): the cause is not UTF-8: $(od -c "$work/err" | head -3)"

# An argument the ANSI code page (1252 here) cannot hold reaches the program as '?' or a
# look-alike letter: refused, naming it, before any file is read or written (a name
# would be written as '???', a path would name another file: ā.bin is a.bin).
fresh
com use ddr_config.ini
cp "$run/ddr_config.ini" "$run/a.ini"
cp "$run/ddr_config.ini" "$work/ddr_before.ini"
cp "$run/BrantelCfg.ini" "$work/cfg_before.ini"
cp "$run/u-boot.bin" "$run/a.bin"
cp "$run/u-boot.bin" "$work/a_before.bin"
while IFS='|' read -r name lost args; do
    [ -n "$name" ] || continue
    IFS=$'\t' read -r -a argv <<<"$args"
    com "${argv[@]}"
    check "$name" 2 "" "the argument '$lost' has characters the code page of this system cannot hold"
    cmp -s "$run/ddr_config.ini" "$work/ddr_before.ini" || fail "$name: the DDR file changed"
    cmp -s "$run/a.bin" "$work/a_before.bin" || fail "$name: a.bin changed"
    cmp -s "$run/BrantelCfg.ini" "$work/cfg_before.ini" ||
        fail "$name: the settings file changed: $(cat "$run/BrantelCfg.ini")"
done <<'EOF'
set --name outside the code page|低功耗|set	DDR_CONFIG_0002	--name	低功耗
set --name= outside the code page|--name=低功耗|set	DDR_CONFIG_0002	--name=低功耗
import --name outside the code page|低功耗|import	u-boot.bin	--section	DDR_CONFIG_0009	--name	低功耗
write to a path outside the code page|ā.bin|write	DDR_CONFIG_0003	--first	ā.bin
use of a path outside the code page|ā.ini|use	ā.ini
batch line with a path outside the code page|,ā.bin,DDR_CONFIG_0003,|,ā.bin,DDR_CONFIG_0003,
EOF
# A name the code page holds is written as before.
com set DDR_CONFIG_0002 --name café
check "set --name inside the code page" 0 '-> "café"' ""

# --- The two readings of a file, in code pages 1252 and 936 ---------------------------
# Brantel.com reads as Brantel.exe beside it (its ANSI code page) and refuses to write a
# set-up that the other reading gives another block; --encoding chooses the reading.
fresh
printf '[DDR_CONFIG_0001]\nDDR_NAME=\xe4\xbd\x8e\xe5\x8a\x9f\xe8\x80\x97\nDDR_MODE=1\nDDR_MRS=2\n' >"$run/name.ini"
printf '[DDR_CONFIG_0001]\r\nDDR_NAME=DDR3 85\xb0\nDDR_MODE=0x10\n' >"$run/degree.ini"
printf '[DDR_CONFIG_0001]\nDDR_NAME=\xb5\xda\xc3\nDDR_MODE=1\nDDR_MRS=2\nDDR_MRS=3\nDDR_BOGUS=1\n' >"$run/lines.ini"
printf '[DDR_CONFIG_0001]\r\nDDR_NAME=A\xaa\xa1\xd6\xd0Z\r\nDDR_MODE=1\r\n' >"$run/uda.ini"
printf '[DDR_CONFIG_0001]\r\nDDR_NAME=\xc4\xac\xc6\xb5\r\nDDR_MODE=1\r\n' >"$run/moupin.ini"
head -c 4096 /dev/zero >"$run/a.bin"
for cp in C zh_CN.UTF-8; do
    while IFS='|' read -r name rc out err args; do
        [ -n "$name" ] || continue
        IFS=$'\t' read -r -a argv <<<"$args"
        LC_ALL=$cp com "${argv[@]}"
        check "$name ($cp)" "$rc" "$out" "$err"
    done <<'EOF'
UTF-8 name before LF refused|1||reads two ways: the byte 0x97 at the end of line 2 takes the line break after it with it in code page 936, so the next line joins it; DDR_MODE is 0x00000001 read byte by byte, absent (0) on a Windows in code page 936|a.bin,,DDR_CONFIG_0001,	--config	name.ini
UTF-8 name before LF refused by write|1||--encoding gbk (code page 936|write	DDR_CONFIG_0001	--first	a.bin	--config	name.ini
degree sign before LF refused|1||DDR_MODE is 0x00000010 read byte by byte, absent (0) on a Windows in code page 936|a.bin,,DDR_CONFIG_0001,	--config	degree.ini
show warns|0|DDR_MODE = 0x|reads two ways: the byte 0x97 at the end of line 2|show	DDR_CONFIG_0001	--config	name.ini
check names the line|1|lines.ini:2: the byte 0xC3 at the end of line 2|*|check	--config	lines.ini
check numbers the lines after it|1|lines.ini:5: duplicate key DDR_MRS in [DDR_CONFIG_0001] (first at line 4)|*|check	--config	lines.ini	--encoding	gbk
check numbers the lines after it|1|lines.ini:6: unknown key DDR_BOGUS|*|check	--config	lines.ini	--encoding	gbk
user-defined area|0|DDR_CONFIG_0001  A中Z|*|list	--config	uda.ini
GBK that is valid UTF-8|0|DDR_CONFIG_0001  ĬƵ|give --encoding gbk|list	--config	moupin.ini
GBK that is valid UTF-8 checked|1|"kind": "gbk-as-utf8"|*|check	--config	moupin.ini	--json
GBK chosen|0|DDR_CONFIG_0001  默频||list	--config	moupin.ini	--encoding	gbk
EOF
    # A chosen reading writes what that reading gives, whatever the code page.
    for choice in utf-8:01 gbk:00; do
        head -c 4096 /dev/zero >"$run/a.bin"
        LC_ALL=$cp com a.bin,,DDR_CONFIG_0001, --config name.ini --encoding "${choice%%:*}"
        check "--encoding ${choice%%:*} ($cp)" 0 "" "*"
        [ "$(block_of "$run/a.bin" 16 | head -c 1 | od -An -tx1 | tr -d ' ')" = "${choice##*:}" ] ||
            fail "--encoding ${choice%%:*} ($cp): DDR_MODE $(block_of "$run/a.bin" 16 | head -c 4 | od -An -tx1)"
    done
done

# --- Edits: the file's own line ends, the file named, parallel edits all kept ----------
fresh
printf '[DDR_CONFIG_0001]\nDDR_NAME=One\nDDR_MODE=1\n[DDR_CONFIG_0002]\nDDR_NAME=Two\n' >"$run/lf.ini"
com set DDR_CONFIG_0001 DDR_MRS=5 --config lf.ini
check "set on an LF file" 0 "changed lf.ini:" ""
[ "$(cat "$run/lf.ini")" = "$(printf '[DDR_CONFIG_0001]\nDDR_NAME=One\nDDR_MODE=1\nDDR_MRS=5\n[DDR_CONFIG_0002]\nDDR_NAME=Two')" ] ||
    fail "set on an LF file: the file is not LF throughout: $(od -c "$run/lf.ini" | head -5)"
# Two runs that edit two set-ups of one file at once: an edit whose run says it is made
# is in the file; a run that is refused says so with exit code 1. (Under Wine a replace
# leaves the name without a file for a moment, so a run that loads then may be refused.)
for round in 1 2 3 4 5 6; do
    printf '[DDR_CONFIG_0001]\r\nDDR_MODE=1\r\n[DDR_CONFIG_0002]\r\nDDR_MODE=2\r\n' >"$run/race.ini"
    (cd "$run" && timeout 60 wine Brantel.com set DDR_CONFIG_0001 DDR_MRS=$round --config race.ini >/dev/null 2>&1) &
    first=$!
    (cd "$run" && timeout 60 wine Brantel.com set DDR_CONFIG_0002 DDR_MRS=$round --config race.ini >/dev/null 2>&1) &
    second=$!
    wait $first
    rc1=$?
    wait $second
    rc2=$?
    landed=$(grep -c "^DDR_MRS=$round" "$run/race.ini")
    for rc in $rc1 $rc2; do
        [ "$rc" = 0 ] || [ "$rc" = 1 ] || fail "parallel sets, round $round: exit code $rc"
    done
    [ "$landed" -ge $(( (rc1 == 0) + (rc2 == 0) )) ] ||
        fail "parallel sets, round $round: an edit that was reported made is lost: $(cat "$run/race.ini")"
done

# --- What a console shows: wide characters, in a terminal (tmux) ---------------------
if command -v tmux >/dev/null; then
    fresh
    tmux -L "brantel-com-$$" new-session -d -s c -x 160 -y 50 \
        "cd '$run' && WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all wine Brantel.com list --config ddr_config.ini; \
         WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all wine Brantel.com --help | tail -1; \
         WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all wine Brantel.com --help; echo done-marker; sleep 60"
    for _ in $(seq 1 300); do
        tmux -L "brantel-com-$$" capture-pane -p -t c -S -200 >"$work/screen" 2>/dev/null
        grep -q '^done-marker' "$work/screen" && break
        sleep 0.2
    done
    grep -qF 'DDR_CONFIG_0012  DDR3 256MB 800MHz x16 低功耗' "$work/screen" ||
        fail "console: the name is not shown right: $(grep 0012 "$work/screen")"
    grep -qF 'Standard output is a console now: wide characters.' "$work/screen" ||
        fail "console: --help on the console does not say it writes wide characters"
    grep -qF 'Standard output is redirected now: UTF-8 bytes.' "$work/screen" ||
        fail "console: --help into a pipe does not say it writes UTF-8 bytes"
else
    fail "tmux is missing"
fi

if [ $failures -ne 0 ]; then
    echo "console_tool_test: $failures failure(s)"
    exit 1
fi
echo "console_tool_test: all cases passed"
