#!/usr/bin/env python3
"""ddr_block.py FILE SECTION: writes to standard output the 64-byte register block that
SECTION of the DDR configuration file FILE should give, worked out from the INI text
alone: the sixteen register values (decimal or 0x hex), little-endian, in block order,
0 for a missing one. For tests that check the bytes a product wrote."""
import struct
import sys

KEYS = ["DDR_MODE", "DDR_MRS", "DDR_PR0_0", "DDR_PR0_1", "DDR_PR1_0", "DDR_PR1_1",
        "DDR_PR2_0", "DDR_PR2_1", "DDR_PR3_0", "DDR_PR3_1", "DDR_PR133_0", "DDR_PR133_1",
        "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"]

values, inside = {}, False
for line in open(sys.argv[1], encoding="latin-1"):
    line = line.strip()
    if line.startswith("["):
        inside = line == "[" + sys.argv[2] + "]"
    elif inside and "=" in line:
        key, value = (part.strip() for part in line.split("=", 1))
        if key in KEYS:
            values.setdefault(key, int(value, 0))
sys.stdout.buffer.write(b"".join(struct.pack("<I", values.get(k, 0)) for k in KEYS))
