#!/usr/bin/env bash
# compare-products.sh BRANTEL BRANTEL_EXE [BRANTEL_COM]: runs the native brantel and
# Brantel.exe (and Brantel.com, the command-line tool for the Windows console; both under
# Wine, WINEPREFIX set by the caller) on the same DDR file and images, batch run by batch
# run, and fails when the images they write differ in any byte. The DDR file holds the
# value forms where the products' profile readers could part ways. With Brantel.com it
# also runs the same commands through brantel and Brantel.com and fails when their exit
# codes, output or messages differ (paths aside).
set -uo pipefail
native=$1 windows=$2 console=${3:-}
products=(native windows)
[ -n "$console" ] && products+=(console)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ddr='; value forms of the profile readers
[DDR_CONFIG_0001]
DDR_NAME = "One"
DDR_MODE = 0x1F
DDR_MRS=0X1F
DDR_PR0_0 =  -1
DDR_PR0_1=4294967296
DDR_PR1_0= 0o17 ; note
DDR_PR1_1=0b101
DDR_PR2_0="12"
DDR_PR2_1=010
DDR_PR3_0=12abc
DDR_PR3_1=
DDR_PR133_0
DDR_PR133_1=99999999999999999999
DDR_PHY_CTRL=0xdeadBEEF
DDR_PHY_ADDR=+7
DDR_DDRC_WIDTH=000000000000000000000000000001
ddr_ddrc_size=258
[ddr_config_0002]
DDR_MODE=2
[DDR_CONFIG_0002]
DDR_MODE=3
  [ DDR_CONFIG_0003 ]  trailing text
	DDR_MODE	=	258	
DDR_MRS=1
DDR_MRS=2
[DDR_CONFIG_0004
DDR_MODE=4'
failed=0

# Makes FOLDER/native, FOLDER/windows (and FOLDER/console): each with a copy of its
# program, the DDR file (its bytes on standard input), two images and a tool settings
# file that remembers the DDR file.
prepare() { # FOLDER
    local folder=$1 product
    mkdir -p "$folder/native"
    cat >"$folder/native/ddr.ini"
    for product in "${products[@]}"; do
        mkdir -p "$folder/$product"
        [ "$product" = native ] || cp "$folder/native/ddr.ini" "$folder/$product/ddr.ini"
        head -c 4096 /dev/zero | tr '\0' '\125' >"$folder/$product/a.bin"
        head -c 8192 /dev/zero | tr '\0' '\252' >"$folder/$product/b.bin"
    done
    cp "$native" "$folder/native/brantel"
    cp "$windows" "$folder/windows/Brantel.exe"
    [ -n "$console" ] && cp "$console" "$folder/console/Brantel.com"
    printf '[BrantelCfgFile]\r\nPath=%s\r\n' "$folder/native/ddr.ini" >"$folder/native/BrantelCfg.ini"
    for product in "${products[@]}"; do
        [ "$product" = native ] && continue
        printf '[BrantelCfgFile]\r\nPath=Z:%s\r\n' \
            "$(printf '%s' "$folder/$product/ddr.ini" | tr / '\\')" >"$folder/$product/BrantelCfg.ini"
    done
}

# The batch run "a.bin,b.bin,SECTION," by every product in FOLDER (Wine with the
# environment ENV...; brantel and Brantel.com with the options in the array cli_options);
# fails when a product fails or an image differs from brantel's.
cli_options=()
write_section() { # FOLDER SECTION [ENV...]
    local folder=$1 section=$2 product image
    shift 2
    (cd "$folder/native" && ./brantel "a.bin,b.bin,$section," "${cli_options[@]}") || {
        echo "compare-products: brantel failed for $section${*:+ ($*)}"
        failed=1
    }
    (cd "$folder/windows" && env "$@" wine Brantel.exe "a.bin,b.bin,$section,") || {
        echo "compare-products: Brantel.exe failed for $section${*:+ ($*)}"
        failed=1
    }
    if [ -n "$console" ]; then
        (cd "$folder/console" && env "$@" wine Brantel.com "a.bin,b.bin,$section," "${cli_options[@]}") || {
            echo "compare-products: Brantel.com failed for $section${*:+ ($*)}"
            failed=1
        }
    fi
    for product in "${products[@]}"; do
        [ "$product" = native ] && continue
        for image in a.bin b.bin; do
            if ! cmp -s "$folder/native/$image" "$folder/$product/$image"; then
                echo "compare-products: $image of $product differs after $section${*:+ ($*)}"
                cmp -l "$folder/native/$image" "$folder/$product/$image" | head -5
                failed=1
            fi
        done
    done
}

# A section the DDR file does not have: brantel and Brantel.com refuse it (exit 1, the
# images untouched); so does Brantel.exe, in a message box that waits for its user (its
# end-to-end tests answer it): its images stay as they were while it waits.
missing_section() { # FOLDER SECTION
    local folder=$1 section=$2 before rc
    before=$(cat "$folder/native/a.bin" "$folder/native/b.bin" | md5sum)
    (cd "$folder/native" && ./brantel "a.bin,b.bin,$section," 2>/dev/null)
    rc=$?
    if [ $rc -ne 1 ] || [ "$(cat "$folder/native/a.bin" "$folder/native/b.bin" | md5sum)" != "$before" ]; then
        echo "compare-products: brantel did not refuse the missing $section (exit $rc)"
        failed=1
    fi
    if [ -n "$console" ]; then
        before=$(cat "$folder/console/a.bin" "$folder/console/b.bin" | md5sum)
        (cd "$folder/console" && wine Brantel.com "a.bin,b.bin,$section," 2>/dev/null)
        rc=$?
        if [ $rc -ne 1 ] || [ "$(cat "$folder/console/a.bin" "$folder/console/b.bin" | md5sum)" != "$before" ]; then
            echo "compare-products: Brantel.com did not refuse the missing $section (exit $rc)"
            failed=1
        fi
    fi
    before=$(cat "$folder/windows/a.bin" "$folder/windows/b.bin" | md5sum)
    (cd "$folder/windows" && exec wine Brantel.exe "a.bin,b.bin,$section,") &
    local exe=$!
    sleep 3
    if ! kill -0 "$exe" 2>/dev/null; then
        echo "compare-products: Brantel.exe ended without its message for the missing $section"
        failed=1
    fi
    kill "$exe" 2>/dev/null
    wait "$exe" 2>/dev/null
    if [ "$(cat "$folder/windows/a.bin" "$folder/windows/b.bin" | md5sum)" != "$before" ]; then
        echo "compare-products: Brantel.exe wrote for the missing $section"
        failed=1
    fi
}

printf '%s\n' "$ddr" | sed 's/$/\r/' | prepare "$work"
for section in DDR_CONFIG_0001 DDR_CONFIG_0002 DDR_CONFIG_0003; do
    write_section "$work" "$section"
done
# Both wrote at all: the blocks are not the pattern the images started with.
if [ "$(head -c 80 "$work/native/a.bin" | tail -c 64 | tr -d '\125' | wc -c)" -eq 0 ]; then
    echo "compare-products: nothing was written"
    failed=1
fi

for section in DDR_CONFIG_0004 DDR_CONFIG_0005; do
    missing_section "$work" "$section"
done

# The commands: the same exit code, output and messages from brantel and Brantel.com. The
# folder's path is written in each system's form, so it is replaced by DIR, and Windows
# separators by '/'.
if [ -n "$console" ]; then
    # The usage of Brantel.com has a paragraph of its own about the console, left out;
    # each system words the cause of a missing file its own way.
    normalize() { # PRODUCT FILE [FOLDER OF THE PRODUCTS]
        local dir=${3:-$work}/$1
        [ "$1" = console ] && dir="Z:$(printf '%s' "$dir" | tr / '\\')"
        tr -d '\r' <"$2" | DIR=$dir perl -0pe '
            my $d = $ENV{DIR}; (my $j = $d) =~ s/\\/\\\\/g;
            s/\Q$j\E/DIR/g; s/\Q$d\E/DIR/g;
            s/\nBrantel\.com is this tool.*?UTF-8 bytes\.\n(Standard output is [^\n]*\n)?//s;
            s/No such file or directory|File not found/NO SUCH FILE/g;' |
            if [ "$1" = console ]; then sed 's/DIR\\\\/DIR\//g; s/DIR\\/DIR\//g'; else cat; fi
    }
    # Runs each line of standard input (arguments separated by tabs) through brantel and
    # Brantel.com in FOLDER/native and FOLDER/console; Wine with the environment ENV...
    compare_commands() { # FOLDER [ENV...]
        local folder=$1 line
        shift
        while IFS= read -r line; do
            [ -n "$line" ] || continue
            IFS=$'\t' read -r -a args <<<"$line"
            (cd "$folder/native" && ./brantel "${args[@]}" >"$work/n.out" 2>"$work/n.err"; echo $? >"$work/n.rc")
            (cd "$folder/console" && env "$@" wine Brantel.com "${args[@]}" >"$work/c.out" 2>"$work/c.err"; echo $? >"$work/c.rc")
            if ! cmp -s "$work/n.rc" "$work/c.rc" ||
               ! cmp -s <(normalize native "$work/n.out" "$folder") <(normalize console "$work/c.out" "$folder") ||
               ! cmp -s <(normalize native "$work/n.err" "$folder") <(normalize console "$work/c.err" "$folder"); then
                echo "compare-products: brantel and Brantel.com differ for: ${args[*]} ${*:+($*)}"
                echo "  exit codes $(cat "$work/n.rc") and $(cat "$work/c.rc")"
                diff <(normalize native "$work/n.out" "$folder"; normalize native "$work/n.err" "$folder") \
                     <(normalize console "$work/c.out" "$folder"; normalize console "$work/c.err" "$folder") | head -10
                failed=1
            fi
        done
    }
    compare_commands "$work" <<'EOF'
list
show	DDR_CONFIG_0001
show	One	--json
show	DDR_CONFIG_0009
check
read	a.bin
read	b.bin	--second
write	DDR_CONFIG_0003	--first	a.bin	--second	b.bin	--dry-run
write	DDR_CONFIG_0001	--first	a.bin	--verify
write	DDR_CONFIG_0001	--first	missing.bin
write	DDR_CONFIG_0001
write	Nope	--first	a.bin
list	--bogus
--bogus
--version
,,DDR_CONFIG_0001,
missing.bin,,DDR_CONFIG_0001,
a.bin,b.bin
a.bin,b.bin,DDR_CONFIG_9,
set	DDR_CONFIG_0002	DDR_MODE=5	--dry-run
set	DDR_CONFIG_0002	DDR_MODE=0x15	DDR_MRS=7	--name	Two
set	DDR_CONFIG_0007	DDR_PR0_0=1
import	a.bin	--section	DDR_CONFIG_0010	--name	Ten
diff	ddr.ini	ddr.ini
list
EOF
    # set and import rewrote each product's DDR file: the same bytes.
    grep -qa '^DDR_NAME=Ten' "$work/native/ddr.ini" || {
        echo "compare-products: import wrote nothing into the DDR file"
        failed=1
    }
    if ! cmp -s "$work/native/ddr.ini" "$work/console/ddr.ini"; then
        echo "compare-products: the DDR files brantel and Brantel.com edited differ"
        diff <(tr -d '\r' <"$work/native/ddr.ini") <(tr -d '\r' <"$work/console/ddr.ini") | head -10
        failed=1
    fi
fi

# GBK files as a Chinese Windows reads them (code page 936: LC_ALL=zh_CN.UTF-8 under
# Wine), where a lead byte takes the next byte whatever it is: a ']' trail byte ends the
# comment after the first header, and the second name ends in a lone lead byte before an
# LF line end, which takes the DDR_MODE line into the name. Read byte by byte (as on a
# Western Windows) both set-ups read otherwise, so brantel and Brantel.com refuse them
# unless --encoding gbk chooses the reading of a Chinese Windows; the third reads alike.
gbk=$work/gbk
printf '%b' '[DDR_CONFIG_0001] ; \xB0\xE5\xD7\xD3\x81\x5D\nDDR_NAME=\xB5\xDA\xD2\xBB\n' \
    'DDR_MODE=0x20\nDDR_MRS=0x21\n[DDR_CONFIG_0002]\nDDR_NAME=\xB5\xDA\xC3\nDDR_MODE=0x30\n' \
    'DDR_MRS=0x31\n[DDR_CONFIG_0003]\nDDR_NAME=\xC8\xFD\nDDR_MODE=0x40\n' | prepare "$gbk"
# Refused without a chosen reading, in either code page: exit 1, nothing written.
for env in LC_ALL=C LC_ALL=zh_CN.UTF-8; do
    for section in DDR_CONFIG_0001 DDR_CONFIG_0002; do
        before=$(cat "$gbk/native/a.bin" "$gbk/console/a.bin" | md5sum)
        (cd "$gbk/native" && ./brantel "a.bin,b.bin,$section," 2>/dev/null)
        rc=$?
        if [ -n "$console" ]; then
            (cd "$gbk/console" && env "$env" wine Brantel.com "a.bin,b.bin,$section," 2>/dev/null)
            rc=$rc$?
        fi
        if [ "$rc" != "1${console:+1}" ] || [ "$(cat "$gbk/native/a.bin" "$gbk/console/a.bin" | md5sum)" != "$before" ]; then
            echo "compare-products: $section of the GBK file was not refused without --encoding ($env: exit $rc)"
            failed=1
        fi
    done
done
cli_options=(--encoding gbk)
for section in DDR_CONFIG_0001 DDR_CONFIG_0002 DDR_CONFIG_0003; do
    write_section "$gbk" "$section" LC_ALL=zh_CN.UTF-8
    # The block is the one Windows reads: its DDR_MODE, not the 64 zero bytes of a
    # section that is not found.
    case $section in
        DDR_CONFIG_0001) mode=20000000 ;;
        DDR_CONFIG_0002) mode=00000000 ;;
        *) mode=40000000 ;;
    esac
    written=$(od -An -tx1 -j16 -N4 "$gbk/native/a.bin" | tr -d ' \n')
    if [ "$written" != "$mode" ]; then
        echo "compare-products: brantel wrote DDR_MODE $written for $section of the GBK file"
        failed=1
    fi
done
cli_options=()
if [ -n "$console" ]; then
    compare_commands "$gbk" LC_ALL=zh_CN.UTF-8 <<'EOF'
list
show	DDR_CONFIG_0001
show	DDR_CONFIG_0002	--json
check
read	a.bin
write	DDR_CONFIG_0003	--first	a.bin	--dry-run
set	DDR_CONFIG_0001	DDR_MRS=5
set	DDR_CONFIG_0001	DDR_MRS=5	--encoding	gbk
set	DDR_CONFIG_0003	DDR_MRS=6	--dry-run
list
EOF
    if ! cmp -s "$gbk/native/ddr.ini" "$gbk/console/ddr.ini"; then
        echo "compare-products: the GBK files brantel and Brantel.com edited differ"
        diff <(od -c "$gbk/native/ddr.ini") <(od -c "$gbk/console/ddr.ini") | head -10
        failed=1
    fi
fi
# Brantel.com in the default code page (1252) reads as Brantel.exe there does, byte by
# byte: the set-up that reads alike is written as Brantel.exe writes it, and with
# --encoding gbk each is written as brantel writes it with the same choice.
if [ -n "$console" ]; then
    gbk1252=$work/gbk1252
    prepare "$gbk1252" <"$gbk/windows/ddr.ini"
    write_section "$gbk1252" DDR_CONFIG_0003
    for section in DDR_CONFIG_0001 DDR_CONFIG_0002 DDR_CONFIG_0003; do
        (cd "$gbk1252/native" && ./brantel "a.bin,b.bin,$section," --encoding gbk)
        (cd "$gbk1252/console" && wine Brantel.com "a.bin,b.bin,$section," --encoding gbk)
        if ! cmp -s "$gbk1252/native/a.bin" "$gbk1252/console/a.bin" ||
           ! cmp -s "$gbk1252/native/b.bin" "$gbk1252/console/b.bin"; then
            echo "compare-products: Brantel.com in code page 1252 wrote another block for $section of the GBK file with --encoding gbk"
            failed=1
        fi
    done
fi
[ $failed -eq 0 ] && echo "compare-products: the products wrote the same bytes${console:+ and said the same}"
exit $failed
