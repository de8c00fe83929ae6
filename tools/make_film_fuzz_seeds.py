#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/film_fuzz.cpp: the TIFF, DPX, Cineon and OpenEXR
fixtures of tests/fixtures/image_archive/film behind the three bytes of
fuzz/Film_Fuzz_Input.h (mode, block size, choice), and the generated pictures of
Film_Fuzz::Base_Picture with no edit.

    python3 tools/make_film_fuzz_seeds.py OUT_DIR
"""
import os
import sys

# fixture, mode, block size, choice (mode bit 2 speed 1, bit 3 frame delivery, bit 4 next
# packet, bit 5 a fed run of the parser the choice names with a jump back).
FIXTURES = [
    ("lzw.tif", 0x00, 0, 0), ("be.tif", 0x04, 97, 0), ("two.tif", 0x20, 13, 0),
    ("fax.tif", 0x00, 3, 0), ("pb.tif", 0x24, 0, 0), ("be16.dpx", 0x00, 0, 1),
    ("le10.dpx", 0x2C, 200, 1), ("im.dpx", 0x04, 0, 1), ("x.cin", 0x30, 64, 1),
    ("zip16.exr", 0x00, 0, 2), ("rle.exr", 0x2C, 251, 2),
]
# generated choice, mode, block size byte (97 times larger).
GENERATED = [(0, 0x02, 0), (1, 0x26, 1), (2, 0x0E, 0), (3, 0x22, 2), (4, 0x16, 1)]


def main():
    out = sys.argv[1]
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "image_archive",
                        "film")
    os.makedirs(out, exist_ok=True)
    for name, mode, block, choice in FIXTURES:
        with open(os.path.join(here, name), "rb") as f:
            data = f.read()
        with open(os.path.join(out, "seed_%s_%02X" % (name.replace(".", "_"), mode)), "wb") as f:
            f.write(bytes([mode, block, choice]) + data)
    for choice, mode, block in GENERATED:
        # With no edit bytes the picture is fed as it is.
        with open(os.path.join(out, "seed_generated%d_%02X" % (choice, mode)), "wb") as f:
            f.write(bytes([mode, block, choice]))


if __name__ == "__main__":
    main()
