#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/vc1_h263_fuzz into a folder (default
tests/fixtures/video/vc1_h263_fuzz): every road of each parser on the generated streams
(choices 0 to 4) and the heads of the H.263 fixtures as they are. The first three bytes
of an input are the road and flags, the block size and the choice; see
fuzz/Vc1_H263_Fuzz_Input.h."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/video/vc1_h263_fuzz"
os.makedirs(out, exist_ok=True)


def write(name, mode, block, choice, data=b""):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([mode, block, choice]) + data)


GENERATED, SPEED_1, DEMUX = 0x02, 0x04, 0x08
# VC-1: choices 0 to 2 (the header mode gets the 4-byte header, choice 2).
for road, flag in ((0, 0), (0, 0x40), (1, 0x40), (2, 0)):
    for choice in (0, 1):
        write(f"seed_vc1_road{road}_{flag:02x}_{choice}", (road << 4) | flag | GENERATED | DEMUX, 1, choice)
write("seed_vc1_header_mode", (3 << 4) | GENERATED, 0, 2)
write("seed_vc1_speed1_cut", (1 << 4) | GENERATED | SPEED_1 | DEMUX, 0, 1)
# H.263: choices 3 and 4.
for road in (0, 1, 2):
    for choice in (3, 4):
        write(f"seed_h263_road{road}_{choice}", 1 | (road << 4) | GENERATED, 1, choice)
for name in ("h263.h263", "h263-25.h263"):
    data = open(os.path.join("tests/fixtures/video", name), "rb").read()[:6000]
    write(f"seed_{name}", 1, 97, 0, data)
    write(f"seed_{name}_pushed", 1 | (1 << 4), 13, 0, data)
# A custom picture format (CPFMT), and the written VC-1 fixtures as they are.
data = open(os.path.join("tests/fixtures/video", "h263p-320.h263"), "rb").read()[:6000]
write("seed_h263p-320.h263", 1, 97, 0, data)
for name in ("vc1-40.vc1", "vc1-ar15.vc1"):
    data = open(os.path.join("tests/fixtures/video", name), "rb").read()
    write(f"seed_{name}", 1 << 4, 0, 0, data)
    write(f"seed_{name}_pushed", 0, 7, 0, data)
