#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/image_archive_fuzz.cpp from the fixtures of
tests/fixtures/image_archive: each file behind the three bytes that choose its parser
(index in Parser_Names of fuzz/Image_Archive_Fuzz_Input.h), the block size and the mode.

    python3 tools/make_image_archive_fuzz_seeds.py OUT_DIR
"""
import os
import sys

PARSERS = ["Bmp", "Gif", "Ico", "PCX", "Psd", "Tga", "7z", "Ace",
           "Bzip2", "Elf", "Gzip", "Iso9660", "Mz", "Rar", "Tar", "Zip"]

# fixture, parser, block size, mode (bit 0 speed 1, bit 1 next packet, bit 2 size
# unknown, bit 3 fed straight with a jump back); files above 64 KiB are cut.
SEEDS = [
    ("v5.bmp", "Bmp", 0, 0), ("v3.bmp", "Bmp", 7, 8), ("x.gif", "Gif", 13, 0),
    ("x87.gif", "Gif", 0, 1), ("x.ico", "Ico", 3, 0), ("t2.tga", "Tga", 0, 0),
    ("f.tga", "Tga", 64, 8), ("g.tga", "Tga", 0, 4), ("mono.pcx", "PCX", 0, 0),
    ("x.psd", "Psd", 0, 2), ("a.7z", "7z", 0, 0), ("s.png.bz2", "Bzip2", 0, 0),
    ("x.o", "Elf", 5, 0), ("s.png.gz", "Gzip", 0, 1), ("a.iso", "Iso9660", 0, 0),
    ("a.tar", "Tar", 0, 0), ("a.zip", "Zip", 0, 0), ("c.zip", "Zip", 11, 8),
]


def main():
    out = sys.argv[1]
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "image_archive")
    os.makedirs(out, exist_ok=True)
    for name, parser, block, mode in SEEDS:
        with open(os.path.join(here, name), "rb") as f:
            data = f.read()[:65536 + 1024]
        seed = bytes([PARSERS.index(parser), block, mode]) + data
        with open(os.path.join(out, "seed_" + name.replace(".", "_")), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
