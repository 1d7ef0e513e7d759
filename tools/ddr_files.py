#!/usr/bin/env python3
"""Seeded generator of DDR configuration files for the differential test of the products
(tools/compare-readings.py): plausible UTF-8 files with Chinese names and LF or CRLF line
ends, GBK files (with the user-defined areas, lone lead bytes, ']' trail bytes), files
in code page 1252, and hostile files whose lead bytes stand before line breaks, '=', ']',
quotes, blanks and NULs. The same seed gives the same files.

    ddr_files.py SEED COUNT FOLDER   writes FOLDER/ddr-NNN.ini and prints, one line per
                                     file, its name and the sections it names
"""
import random
import sys

REGISTERS = ["DDR_MODE", "DDR_MRS", "DDR_PR0_0", "DDR_PR0_1", "DDR_PR1_0", "DDR_PR1_1",
             "DDR_PR2_0", "DDR_PR2_1", "DDR_PR3_0", "DDR_PR3_1", "DDR_PR133_0", "DDR_PR133_1",
             "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"]

# Chinese words of names and comments; in UTF-8 several end in a byte that is a lead
# byte of code page 936 (低功耗 ends in 97, 中 in AD).
WORDS = ["低功耗", "默认", "中", "板子", "第一", "高速", "测试", "内存", "双通道", "频率",
         "稳定", "调试版", "旧板", "新", "工程样品"]
LATIN = ["DDR3 85°", "Müller", "café", "x16 ±5%", "Größe", "naïve", "señal"]
# Pairs of GBK's user-defined areas and bytes that pair with syntax in code page 936.
GBK_EXTRA = [b"\xaa\xa1", b"\xf8\xa1", b"\xa1\x40", b"\xfe\xfe", b"\x81\x5d"]
LEADS = [b"\x81", b"\x97", b"\xad", b"\xb0", b"\xc3", b"\xd6", b"\xfe"]


def value(rng):
    v = rng.randrange(0, 1 << 32)
    form = rng.randrange(6)
    if form == 0:
        return "0x%X" % v
    if form == 1:
        return str(v % 5000)
    if form == 2:
        return '"0x%x"' % v
    if form == 3:
        return "0x%08x ; note" % v
    if form == 4:
        return "-%d" % rng.randrange(100)
    return "0b101"


def name_text(rng, kind):
    if kind == "latin":
        return rng.choice(LATIN)
    if rng.random() < 0.3:
        return "DDR%d %dMB" % (rng.choice([2, 3, 4]), rng.choice([64, 128, 256, 512]))
    words = "".join(rng.choice(WORDS) for _ in range(rng.randint(1, 2)))
    return words if rng.random() < 0.5 else "DDR3 " + words


def word(rng, kind):
    return rng.choice(LATIN if kind == "latin" else WORDS)


def encode(text, kind):
    if kind == "latin":
        return text.encode("cp1252")
    if kind == "gbk":
        return text.encode("gbk")
    return text.encode("utf-8")


def plausible(rng, kind):
    """A file as an editor saves it: sections with names, registers and comments."""
    eol = b"\n" if (kind == "utf8" and rng.random() < 0.7) or rng.random() < 0.3 else b"\r\n"
    out = []
    sections = rng.sample(range(1, 9), rng.randint(2, 5))
    if rng.random() < 0.5:
        out.append(b"; " + encode(word(rng, kind) + " DDR", kind) + eol)
    for number in sorted(sections):
        out.append(b"[DDR_CONFIG_%04d]" % number)
        if rng.random() < 0.2:
            out.append(b" ; " + encode(word(rng, kind), kind))
        out.append(eol)
        name = encode(name_text(rng, kind), kind)
        if kind == "gbk" and rng.random() < 0.3:
            name += rng.choice(GBK_EXTRA)
        out.append(b"DDR_NAME=" + name + eol)
        for key in rng.sample(REGISTERS, rng.randint(3, 16)):
            out.append(key.encode() + b"=" + value(rng).encode() + eol)
            if rng.random() < 0.1:
                out.append(b"; " + encode(word(rng, kind), kind) + eol)
    return b"".join(out), sections


def hostile(rng):
    """Lines whose bytes read otherwise in code page 936: lead bytes before syntax."""
    out = []
    sections = rng.sample(range(1, 9), rng.randint(2, 5))
    eols = [b"\n", b"\r\n", b"\r"]
    for number in sorted(sections):
        eol = rng.choice(eols)
        header = b"[DDR_CONFIG_%04d]" % number
        if rng.random() < 0.2:
            header += b" ; " + rng.choice(LEADS) + b"]"
        out.append(header + eol)
        for key in ["DDR_NAME"] + rng.sample(REGISTERS, rng.randint(2, 8)):
            text = value(rng).encode() if key != "DDR_NAME" else b"n" + rng.choice(LEADS)
            r = rng.random()
            if r < 0.15:
                line = key.encode() + rng.choice(LEADS) + b"=" + text
            elif r < 0.3:
                line = key.encode() + b"=" + text + rng.choice(LEADS)
            elif r < 0.4:
                line = key.encode() + b'="' + text + rng.choice(LEADS) + b'"'
            elif r < 0.45:
                line = key.encode() + b"=" + text + rng.choice(LEADS) + b"\0x"
            elif r < 0.5:
                line = key.encode() + b"=" + text + rng.choice(LEADS) + b" "
            else:
                line = key.encode() + b"=" + text
            out.append(line + rng.choice(eols))
        if rng.random() < 0.3:
            out.append(b";" + rng.choice(LEADS) + rng.choice(eols))
    return b"".join(out), sections


def generate(seed, count):
    rng = random.Random(seed)
    kinds = ["utf8", "utf8", "gbk", "latin", "hostile"]
    for i in range(count):
        kind = kinds[i % len(kinds)]
        data, sections = hostile(rng) if kind == "hostile" else plausible(rng, kind)
        yield data, sorted(sections)


def main():
    seed, count, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    for i, (data, sections) in enumerate(generate(seed, count)):
        name = "ddr-%03d.ini" % i
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
        print(name, " ".join("DDR_CONFIG_%04d" % s for s in sections))


if __name__ == "__main__":
    main()
