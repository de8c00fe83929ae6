#!/usr/bin/env python3
"""Writes the seed corpus of the detection fuzz target (fuzz/Detector_Fuzz_Input.h) into
tests/fixtures/engine/detector_fuzz: one small fixture of each family, cut to at most
24 KiB, behind a mode byte that picks the block size and the settings. Run from the top
of the repository."""
import os

FIXTURES = "tests/fixtures"
OUT = os.path.join(FIXTURES, "engine", "detector_fuzz")
LIMIT = 24 * 1024

# (fixture, mode byte): bits 0-2 the block size, 3 size not announced, 4 next-packet
# mode with frames delivered, 5 parse speed 1.
SEEDS = [
    ("dv/pal_25m_3frames.dv", 0x00), ("mpeg4/a.mp4", 0x01), ("mpeg4/a-frag.mp4", 0x16),
    ("mxf/mpeg2-lgop.mxf", 0x07), ("containers/g.avi", 0x02), ("containers/v.avi", 0x25),
    ("mpeg_systems/t.ts", 0x03), ("mpeg_systems/p.mpg", 0x34), ("mpeg_systems/b.m2ts", 0x0A),
    ("audio/s.eac3", 0x00), ("audio/aac.latm", 0x02), ("audio/mlp.mlp", 0x06),
    ("video/vc3.dnxhd", 0x00), ("text/a.scc", 0x01), ("image_archive/g.tga", 0x02),
    ("image_archive/film/im.dpx", 0x07), ("image_archive/film/raw.exr", 0x00),
    ("image_archive/film/lzw.tif", 0x00), ("gxf/mpeg2.gxf", 0x03), ("lxf/dv25-v1.lxf", 0x12),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    written = 0
    for name, mode in SEEDS:
        path = os.path.join(FIXTURES, name)
        if not os.path.isfile(path):
            print("missing", path)
            continue
        data = open(path, "rb").read()[:LIMIT]
        stem = os.path.basename(name).replace("-", "_").replace(".", "_")
        with open(os.path.join(OUT, "seed_%02x_%s" % (mode, stem)), "wb") as out:
            out.write(bytes([mode]) + data)
        written += 1
    # An empty input and one byte: every candidate undecided when the input ends.
    for mode, data in ((0x00, b""), (0x08, b"\x47")):
        with open(os.path.join(OUT, "seed_%02x_tiny%d" % (mode, len(data))), "wb") as out:
            out.write(bytes([mode]) + data)
        written += 1
    print(written, "seeds in", OUT)


if __name__ == "__main__":
    main()
