#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/mxf_fuzz into a folder (default
tests/fixtures/mxf/fuzz). The first three bytes of an input are the mode, the block
size and the generated stream; see fuzz/Mxf_Fuzz_Input.h."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/mxf/fuzz"
os.makedirs(out, exist_ok=True)


def fixture(name):
    return open(os.path.join("tests/fixtures/mxf", name), "rb").read()


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(data))


for base in range(11):
    write("seed_generated_%d" % base, [0x02, 0, base])            # whole, parse speed 0.5
    write("seed_generated_full_%d" % base, [0x0E, 0, base])       # parse speed 1, frames
    write("seed_generated_blocks_%d" % base, [0x06, 3, base])     # blocks of 291 bytes
    write("seed_generated_jump_%d" % base, [0x12, 0, base])       # a jump back half way
    write("seed_generated_pull_%d" % base, [0x42, 5, base])       # next-packet mode
write("seed_generated_edits", [0x02, 1, 0, 0, 0, 0, 40, 0x1F, 2, 1, 0x23, 0x45, 0x60, 4, 0, 0x30, 0, 0])
# The start of each fixture (partition pack, primer, header metadata, the first content
# packages) and its end (footer partition, index, random index pack).
for name in ("dv25-pcm.mxf", "dv25-atom.mxf", "pcm-atom.mxf", "mpeg2-lgop.mxf", "d10-imx50.mxf", "dv25-dvaudio.mxf"):
    data = fixture(name)
    stem = name.split(".")[0]
    write("seed_head_%s" % stem, [0x00, 0, 0] + list(data[:7200]))
    write("seed_head_blocks_%s" % stem, [0x04, 61, 0] + list(data[:7200]))
    write("seed_tail_%s" % stem, [0x00, 0, 0] + list(data[-1600:]))
    write("seed_head_frames_%s" % stem, [0x0C, 0, 0] + list(data[:16000]))  # frames, speed 1
# AVC essence, whose frames go to the AVC parser.
avc = open("tests/fixtures/video/avc.mxf", "rb").read()
write("seed_head_avc", [0x00, 0, 0] + list(avc[:12000]))
lgop = fixture("mpeg2-lgop.mxf")
write("seed_engine_head", [0x01, 0, 0] + list(lgop[:7200]))
write("seed_engine_pull", [0x21, 97, 0] + list(lgop[:7200]))
write("seed_child_head", [0x03, 0, 0] + list(lgop[:7200]))
# Seeks half way (mode bit 7 with the jump bit): the method is the generated stream
# modulo 4, the value comes from the block byte.
for base in range(11):
    write("seed_generated_seek_%d" % base, [0x92, 3, base])
    write("seed_generated_seek_frames_%d" % base, [0x9A, 2, base])
write("seed_seek_pcm_clip", [0x98, 2, 3] + list(fixture("pcm-atom.mxf")[:16000]))
write("seed_seek_lgop_frame", [0x90, 5, 3] + list(lgop[:16000]))
