#!/usr/bin/env python3
"""Repacks a DTS stream of 16-bit big-endian words into 14-bit words (each sign-extended
to 16 bits), big- or little-endian, as DtsTest::Repack_14 of the tests does: the last
group of 7 bytes is completed with zeros.

    python3 tools/dts_repack14.py IN OUT be|le
"""
import sys

data = open(sys.argv[1], 'rb').read()
order = 'little' if sys.argv[3] == 'le' else 'big'
data += b'\0' * ((-len(data)) % 7)
out = bytearray()
for g in range(0, len(data), 7):
    v = int.from_bytes(data[g:g + 7], 'big')
    for w in range(4):
        word = (v >> (42 - 14 * w)) & 0x3FFF
        if word & 0x2000:
            word |= 0xC000
        out += word.to_bytes(2, order)
open(sys.argv[2], 'wb').write(out)
