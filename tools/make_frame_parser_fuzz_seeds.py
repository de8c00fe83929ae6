#!/usr/bin/env python3
"""Writes the seed corpus of the frame parsers fuzz target (fuzz/frame_parsers_fuzz.cpp):
byte 0 chooses the class, then blocks behind 2-byte big-endian lengths. Run from the top
of the repository; the folder is the first argument (tests/fixtures/video/frame_parsers_fuzz
by default)."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/video/frame_parsers_fuzz"
os.makedirs(out, exist_ok=True)


def read(name):
    return open(os.path.join("tests/fixtures/video", name), "rb").read()


def write(name, choice, blocks):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([choice]) + b"".join(struct.pack(">H", len(b)) + b for b in blocks))


mov = read("prores.mov")
at = mov.find(b"icpf") - 4
write("seed_prores", 0, [mov[at:at + 400]])  # the frame header and the start of the frame
# The same without the frame size and "icpf" (Matroska's form), then a block that has them.
write("seed_prores_headless", 0x40, [mov[at + 8:at + 400], mov[at:at + 400]])
ivf = read("vp8.ivf")
frames, p = [], 32
while p + 12 <= len(ivf) and len(frames) < 6:
    size = struct.unpack("<I", ivf[p:p + 4])[0]
    p += 12
    frames.append(ivf[p:p + size][:300])
    p += size
write("seed_vp8", 1, frames)
theora = read("theora.raw")
write("seed_theora", 2, [theora[:42], theora[42:200]])
write("seed_fraps", 3, [bytes([2, 0, 0, 0x40]) + bytes(28)])
write("seed_lagarith", 4, [bytes([10, 1, 2, 3])])
