#!/usr/bin/env python3
"""Writes the seed corpus of the FLV fuzz target (fuzz/flv_fuzz.cpp) into
tests/fixtures/containers/flv_fuzz. Run from the top of the repository. Each seed is
three header bytes (road and flags, block size, generated file; see
fuzz/Flv_Fuzz_Input.h) and then the data."""
import os

OUT = 'tests/fixtures/containers/flv_fuzz'
FIXTURES = 'tests/fixtures/containers'


def write(name, data):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(bytes(data))


def main():
    os.makedirs(OUT, exist_ok=True)
    # The fixtures, their first 16000 bytes, fed to the parser or through an analysis
    # instance, with and without delivery, parse speed 1, next-packet mode and a jump back.
    roads = [('s.flv', 0x08, 0), ('h.flv', 0x01, 7), ('h.flv', 0x0C, 13), ('s.flv', 0x2D, 64), ('h.flv', 0x18, 0)]
    for i, (name, mode, block) in enumerate(roads):
        with open(os.path.join(FIXTURES, name), 'rb') as f:
            write('seed_fixture_%d' % i, [mode, block, 0] + list(f.read()[:16000]))
    # The generated files undamaged in several modes, and with a few edits.
    for choice in range(3):
        for mode in (0x02, 0x0B, 0x2A, 0x0F, 0x1E):
            write('seed_generated_%d_%02X' % (choice, mode), [mode, 1 + choice * 3, choice])
        write('seed_generated_%d_edits' % choice,
              [0x0A, 0, choice, 0, 0, 0, 200, 0x7F, 1, 0, 0, 90, 0xFF, 2, 0, 1, 10, 4])


if __name__ == '__main__':
    main()
