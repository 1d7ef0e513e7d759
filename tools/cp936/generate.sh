#!/usr/bin/env bash
# generate.sh [OUTPUT]: writes the code page 936 table of src/text/gbk.cpp
# (src/text/cp936_table.cpp unless OUTPUT is given) from the system's own conversion:
# cp936_dump.cpp, built with the Windows cross compiler, asks MultiByteToWideChar and
# WideCharToMultiByte for every byte and every pair of code page 936 under Wine (or
# Windows). Needs g++-mingw-w64-x86-64-posix, wine and python3. The table is committed;
# run this only to make it again (the Windows unit tests compare it with the system).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../src/text/cp936_table.cpp}
work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/cp936_dump.exe" "$here/cp936_dump.cpp"
wine "$work/cp936_dump.exe" >"$work/dump.txt" 2>/dev/null
python3 - "$work/dump.txt" "$out" <<'PY'
import sys

single = [None] * 256
double = {}
for line in open(sys.argv[1]):
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "R":
        sys.exit("generate.sh: U+%s does not convert back to the bytes it comes from; "
                 "the table would need its exceptions" % parts[1])
    code = int(parts[1], 16)
    if len(parts[0]) == 2:
        single[int(parts[0], 16)] = code
    else:
        double[(int(parts[0][:2], 16), int(parts[0][2:], 16))] = code

leads = sorted({lead for lead, _ in double})
if leads != list(range(0x81, 0xFF)):
    sys.exit("generate.sh: the lead bytes are not 81-FE")
if any(t < 0x40 or t == 0x7F or t > 0xFE for _, t in double):
    sys.exit("generate.sh: a trail byte outside 40-7E, 80-FE")
for b in range(0x80):
    if single[b] != b:
        sys.exit("generate.sh: byte %02X is not ASCII" % b)

def rows(values):
    for i in range(0, len(values), 12):
        yield "    " + " ".join("0x%04X," % v for v in values[i:i + 12])

with open(sys.argv[2], "w", newline="\n") as f:
    f.write("// Code page 936 as Windows converts it: made by tools/cp936/generate.sh from the\n"
            "// system's MultiByteToWideChar; do not edit. 0 is no character.\n"
            "#include \"text/gbk.h\"\n\n"
            "namespace text::cp936 {\n\n")
    f.write("// The bytes 80-FF that are a character alone (81-FE are lead bytes).\n")
    f.write("const std::uint16_t kSingleHigh[128] = {\n")
    f.write("\n".join(rows([single[b] or 0 for b in range(0x80, 0x100)])) + "\n};\n\n")
    f.write("// Lead byte L (81-FE) with trail byte T (40-FE): [(L - 0x81) * 191 + T - 0x40].\n")
    f.write("const std::uint16_t kPairs[126 * 191] = {\n")
    values = [double.get((l, t), 0) for l in range(0x81, 0xFF) for t in range(0x40, 0xFF)]
    f.write("\n".join(rows(values)) + "\n};\n\n")
    f.write("}  // namespace text::cp936\n")
print("generate.sh: %d pairs, %d single bytes above 7F into %s"
      % (len(double), sum(1 for b in range(0x80, 0x100) if single[b]), sys.argv[2]))
PY
