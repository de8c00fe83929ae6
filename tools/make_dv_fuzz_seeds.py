#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/dvdif_fuzz into a folder (default
tests/fixtures/dv/fuzz). The first three bytes of an input are the mode, the block
size and the generated stream; see fuzz/Dvdif_Fuzz_Input.h."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/dv/fuzz"
os.makedirs(out, exist_ok=True)
frame = open("tests/fixtures/dv/pal_25m_3frames.dv", "rb").read()


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(data))


for base in range(8):
    write("seed_generated_%d" % base, [0x02, 0, base])           # analysis, whole input
    write("seed_generated_demux_%d" % base, [0x0E, 0, base])     # parse speed 1, frames
write("seed_generated_blocks", [0x0E, 37, 4])                      # 37-byte blocks, captions
write("seed_generated_child", [0x82, 13, 2])                       # sub-parser of a container
write("seed_generated_jump", [0x2E, 0, 0])                         # jump half way
write("seed_generated_edits", [0x0E, 0, 0, 0, 0, 0, 40, 0x1F, 2, 1, 0x23, 0x45, 0x60, 4, 0, 0x30, 0, 0])
write("seed_raw_frame_start", [0x0C, 0, 0] + list(frame[:1200]) + list(frame[144000:144800]))
packs = [0x50, 0, 0, 0x02, 0x00, 0x51, 0, 0, 0, 0, 0x60, 0, 0, 0x20, 0, 0x61, 0, 0x02, 0x90, 0,
         0x62, 0, 0x09, 0x07, 0x04, 0x63, 0x12, 0x31, 0x24, 0x10, 0x65, 0x94, 0x20, 0x80, 0x80,
         0x70, 0, 0, 0x04, 0, 0x13, 0x05, 0x10, 0, 0]
write("seed_pack_only", [0x10, 0, 0] + packs)
pairs = [0x94, 0x20, 0x94, 0x20, 0x94, 0x70, 0xC8, 0xE5, 0x01, 0x03, 0xC1, 0xC2, 0x8F, 0x10,
         0x94, 0x2F, 0x94, 0x2A, 0x17, 0x23, 0x91, 0x37, 0x92, 0x2B, 0x94, 0x2D]
write("seed_captions", [0x03, 0, 0] + pairs)
# Through an analysis instance with the DV parser forced, frames delivered in next-packet
# mode: the whole file in one block, and a frame and a half in odd blocks.
write("seed_engine_next_packet", [0x2D, 0, 0] + list(frame))
write("seed_engine_next_packet_blocks", [0x2D, 251, 0] + list(frame[:216000]))
# The command-line tool's receiver and the check of Out: each generated stream whole, one
# in 37 * 509-byte blocks, and one with 200 zero bytes inserted in frame 1.
for base in range(8):
    write("seed_tool_%d" % base, [0x07, 0, base])
write("seed_tool_blocks", [0x07, 37, 2])
write("seed_tool_insert", [0x07, 0, 0, 3, 0x00, 0x6C, 0x42, 199])
# The DV parser's whole-frame step against its per-block way (fuzz/Dvdif_Both_Ways.h):
# each longer generated stream whole, then in blocks, without frame cutting, as a
# sub-parser (with its container's times), in next-packet mode, with the transmitting
# flags ignored, with a jump, and with edits that flip the system bit of a later header
# block and drop a byte run.
for base in range(8):
    write("seed_ways_%d" % base, [0x0B, 0, base])
write("seed_ways_blocks", [0x0B, 37, 0])
write("seed_ways_describe", [0x1B, 0, 1])
write("seed_ways_child", [0x2B, 11, 2])
write("seed_ways_child_times", [0x2B, 11, 0x20])
write("seed_ways_next_packet", [0x4B, 129, 3])
write("seed_ways_flags", [0x8B, 0, 0])
write("seed_ways_jump", [0x0B, 129, 0x0E])
write("seed_ways_edits", [0x0B, 0, 0, 1, 0x01, 0x87, 0x2F, 0x80, 2, 0x00, 0xD6, 0xF0, 79])
