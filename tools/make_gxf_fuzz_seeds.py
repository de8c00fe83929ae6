#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/gxf_fuzz into a folder (default
tests/fixtures/gxf/fuzz). The first three bytes of an input are the mode, the block
size and the generated stream or seek; see fuzz/Gxf_Fuzz_Input.h."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/gxf/fuzz"
os.makedirs(out, exist_ok=True)


def fixture(name):
    return open(os.path.join("tests/fixtures/gxf", name), "rb").read()


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(data))


for base in range(3):
    write("seed_generated_%d" % base, [0x02, 0, base])             # whole, parse speed 0.5
    write("seed_generated_frames_%d" % base, [0x0E, 0, base])      # parse speed 1, frames
    write("seed_generated_blocks_%d" % base, [0x06, 3, base])      # blocks of 291 bytes
    write("seed_generated_pull_%d" % base, [0x4E, 5, base])        # next-packet mode
    write("seed_generated_merge_%d" % base, [0x86, 0, base])       # mono tracks merged
for seek in (0x00, 0x09, 0x12, 0x23, 0x1B, 0x04):                  # each method, and unknown
    write("seed_generated_seek_%02x" % seek, [0x1E, 0, seek])
write("seed_generated_edits", [0x02, 1, 0, 0, 0, 0, 40, 0x1F, 2, 1, 0x23, 0x45, 0x60, 4, 0, 0x30, 0, 0])
# The start of each fixture: the map, the field locator table, the UMF packet and the
# first media packets, cut at 12000 bytes.
for name in ("dv25.gxf", "mpeg2.gxf", "dv25-2a.gxf"):
    stem = name.split(".")[0]
    data = fixture(name)[:12000]
    write("seed_head_%s" % stem, [0x0C, 0, 0] + list(data))
    write("seed_head_blocks_%s" % stem, [0x04, 61, 0] + list(data))
mpeg2 = fixture("mpeg2.gxf")
write("seed_engine_head", [0x01, 0, 0] + list(mpeg2[:12000]))
write("seed_engine_pull", [0x2D, 97, 0] + list(mpeg2[:12000]))
# The UMF data of the MPEG-2 fixture and a time-code payload to the sub-parsers alone.
umf_at = 4372
length = struct.unpack(">I", mpeg2[umf_at + 6:umf_at + 10])[0]
write("seed_umf", [0x13, 0, 0] + list(mpeg2[umf_at + 21:umf_at + length]))
payload = bytearray(4096)
payload[0:8] = bytes([2, 1, 9, 5, 9, 5, 3, 2])
payload[4032] = 1
write("seed_time_code", [0x03, 0, 2] + list(payload))
