#!/usr/bin/env python3
"""Writes the seed corpus of the ASF fuzz target (fuzz/asf_fuzz.cpp) into
tests/fixtures/containers/asf_fuzz. Run from the top of the repository. Each seed is
three header bytes (road and flags, block size, generated file; see
fuzz/Asf_Fuzz_Input.h) and then the data."""
from fuzz_seed_writer import write_seeds

# The fixtures fed to the parser or through an analysis instance, with and without
# delivery, next-packet mode and a jump back.
ROADS = [('x.wmv', 0x08, 0), ('x.wma', 0x01, 7), ('mp3.asf', 0x09, 13), ('x.wmv', 0x2D, 64), ('mp3.asf', 0x18, 0)]

if __name__ == '__main__':
    write_seeds('tests/fixtures/containers/asf_fuzz', ROADS, (0x02, 0x0B, 0x2A, 0x4F, 0x1E))
