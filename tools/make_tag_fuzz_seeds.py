#!/usr/bin/env python3
"""Seeds of the tag fuzz target (fuzz/tags_fuzz.cpp, input layout in
fuzz/Tags_Fuzz_Input.h): the generated tags undamaged, whole and in blocks, and the tags
cut out of the audio fixtures as raw inputs of their parser.

    tools/make_tag_fuzz_seeds.py tests/fixtures/audio tests/fixtures/audio/tags_fuzz
"""
import os
import sys

fixtures, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def read(name):
    with open(os.path.join(fixtures, name), "rb") as f:
        return f.read()


for choice in range(10):
    write("seed_generated_%d_whole" % choice, bytes([0x02, 0, choice]))
    write("seed_generated_%d_blocks" % choice, bytes([0x03, 1, choice]))

# Byte 0 bits 4-6: 0 ID3v2, 1 ID3v1, 2 APE.
for name in ("ff23.mp3", "ff24.mp3", "lame-tags.mp3", "cover.mp3"):
    data = read(name)
    size = (data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F)
    base = name.split(".")[0]
    write("seed_id3v2_" + base, bytes([0x00, 7, 0]) + data[: size + 10])
    write("seed_id3v1_" + base, bytes([0x10, 3, 0]) + data[-128:])
data = read("ape.wv")
footer = data[-32:]
version = int.from_bytes(footer[8:12], "little")
size = int.from_bytes(footer[12:16], "little") + (32 if version == 2000 else 0)
write("seed_ape_wv", bytes([0x20, 5, 0]) + data[-size:])
