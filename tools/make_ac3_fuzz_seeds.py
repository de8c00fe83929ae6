#!/usr/bin/env python3
"""Writes the seed corpus of the AC-3 fuzz target into tests/fixtures/audio/ac3-fuzz (the
head of each input is described in fuzz/Ac3_Fuzz_Input.h). Run from the top of the
repository."""

import os

d = 'tests/fixtures/audio/ac3-fuzz'
fx = 'tests/fixtures/audio'
os.makedirs(d, exist_ok=True)
# The generated streams (mode bit 1) without edits: fed directly whole, pushed in
# blocks of 97 bytes, and directly with the RIFF settings, cutting and a jump back.
for choice in range(10):
    open(f'{d}/seed_generated_{choice}', 'wb').write(bytes([0x03, 0, choice]))
    open(f'{d}/seed_generated_{choice}_push_blocks', 'wb').write(bytes([0x02, 1, choice]))
    open(f'{d}/seed_generated_{choice}_riff_cut_jump', 'wb').write(bytes([0xE3, 1, choice]))
# The heads of the raw fixtures, fed directly whole and pushed in blocks of 13 bytes.
for name, n in [('ac3-51.ac3', 4608), ('ac3-51-swab.ac3', 4608), ('eac3-2.ec3', 2304),
                ('truehd.thd', 4096), ('mlp.mlp', 4096)]:
    data = open(f'{fx}/{name}', 'rb').read()[:n]
    base = name.split('.')[0].replace('-', '_')
    open(f'{d}/seed_{base}', 'wb').write(bytes([0x01, 0, 0]) + data)
    open(f'{d}/seed_{base}_push_13', 'wb').write(bytes([0x00, 13, 0]) + data)
# The configuration boxes of ac3.mp4 and eac3.mp4 with two frames after them.
ac3 = open(f'{fx}/ac3-51.ac3', 'rb').read()[:3072]
eac3 = open(f'{fx}/eac3-2.ec3', 'rb').read()[:1536]
open(f'{d}/seed_dac3', 'wb').write(bytes([0x11, 0, 0, 0x00, 3, 0x10, 0x3D, 0xC0]) + ac3)
open(f'{d}/seed_dec3', 'wb').write(bytes([0x11, 0, 0, 0x01, 5, 0x06, 0x00, 0x20, 0x04, 0x00]) + eac3)
open(f'{d}/seed_dec3_seven_entries', 'wb').write(bytes([0x11, 0, 0, 0x01, 5, 0x06, 0x07, 0x20, 0x04, 0x00]))
