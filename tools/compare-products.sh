#!/usr/bin/env bash
# compare-products.sh BRANTEL BRANTEL_EXE: runs the native brantel and Brantel.exe
# (under Wine; WINEPREFIX set by the caller) on the same DDR file and images, batch run
# by batch run, and fails when the images they write differ in any byte. The DDR file
# holds the value forms where the two products' profile readers could part ways.
set -uo pipefail
native=$1 windows=$2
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
for product in native windows; do
    mkdir -p "$work/$product"
    printf '%s\n' "$ddr" | sed 's/$/\r/' >"$work/$product/ddr.ini"
    head -c 4096 /dev/zero | tr '\0' '\125' >"$work/$product/a.bin"
    head -c 8192 /dev/zero | tr '\0' '\252' >"$work/$product/b.bin"
done
cp "$native" "$work/native/brantel"
cp "$windows" "$work/windows/Brantel.exe"
printf '[BrantelCfgFile]\r\nPath=%s\r\n' "$work/native/ddr.ini" >"$work/native/BrantelCfg.ini"
printf '[BrantelCfgFile]\r\nPath=Z:%s\r\n' "$(printf '%s' "$work/windows/ddr.ini" | tr / '\\')" \
    >"$work/windows/BrantelCfg.ini"

for section in DDR_CONFIG_0001 DDR_CONFIG_0002 DDR_CONFIG_0003 DDR_CONFIG_0004 DDR_CONFIG_0005; do
    (cd "$work/native" && ./brantel "a.bin,b.bin,$section,") || {
        echo "compare-products: brantel failed for $section"
        failed=1
    }
    (cd "$work/windows" && wine Brantel.exe "a.bin,b.bin,$section,") || {
        echo "compare-products: Brantel.exe failed for $section"
        failed=1
    }
    for image in a.bin b.bin; do
        if ! cmp -s "$work/native/$image" "$work/windows/$image"; then
            echo "compare-products: $image differs after $section"
            cmp -l "$work/native/$image" "$work/windows/$image" | head -5
            failed=1
        fi
    done
done
# Both wrote at all: the blocks are not the pattern the images started with.
if [ "$(head -c 80 "$work/native/a.bin" | tail -c 64 | tr -d '\125' | wc -c)" -eq 0 ]; then
    echo "compare-products: nothing was written"
    failed=1
fi
[ $failed -eq 0 ] && echo "compare-products: brantel and Brantel.exe wrote the same bytes"
exit $failed
