#!/usr/bin/env python3
"""Writes the seed corpus of the FLV fuzz target (fuzz/flv_fuzz.cpp) into
tests/fixtures/containers/flv_fuzz. Run from the top of the repository. Each seed is
three header bytes (road and flags, block size, generated file; see
fuzz/Flv_Fuzz_Input.h) and then the data."""
from fuzz_seed_writer import write_seeds

# The fixtures fed to the parser or through an analysis instance, with and without
# delivery, parse speed 1, next-packet mode and a jump back.
ROADS = [('s.flv', 0x08, 0), ('h.flv', 0x01, 7), ('h.flv', 0x0C, 13), ('s.flv', 0x2D, 64), ('h.flv', 0x18, 0)]

if __name__ == '__main__':
    write_seeds('tests/fixtures/containers/flv_fuzz', ROADS, (0x02, 0x0B, 0x2A, 0x0F, 0x1E))
