#!/usr/bin/env python3
"""Writes the seed corpus of the AES3 fuzz target into tests/fixtures/audio/aes3-fuzz (the
head of each input is described in fuzz/Aes3_Fuzz_Input.h). Run from the top of the
repository."""

import os

d = 'tests/fixtures/audio/aes3-fuzz'
fx = 'tests/fixtures/audio'
os.makedirs(d, exist_ok=True)
# The generated streams (mode bit 1) undamaged on each road: pushed whole, directly in
# blocks of 97 bytes with a jump back, as a child with creator settings, in MXF element
# mode (elements of 388 bytes) and in SMPTE 302M mode with cutting.
for choice in range(11):
    open(f'{d}/seed_generated_{choice}_push', 'wb').write(bytes([0x02, 0, choice]))
    open(f'{d}/seed_generated_{choice}_direct_jump', 'wb').write(bytes([0x92, 1, choice]))
    open(f'{d}/seed_generated_{choice}_child', 'wb').write(bytes([0x13, 2, choice]))
for choice in (7,):
    open(f'{d}/seed_generated_{choice}_mxf', 'wb').write(bytes([0x22, 4, choice]))
    open(f'{d}/seed_generated_{choice}_mxf_16', 'wb').write(bytes([0x63, 4, choice]))
for choice in (8, 9, 10):
    open(f'{d}/seed_generated_{choice}_302m', 'wb').write(bytes([0x32, 0, choice]))
    open(f'{d}/seed_generated_{choice}_302m_cut_short', 'wb').write(bytes([0x7B, 0, choice]))
# The heads of the spdif fixtures, fed directly whole and pushed in blocks of 13 bytes.
for name in ['ac3', 'eac3', 'mp2', 'aac', 'dts']:
    data = open(f'{fx}/{name}.spdif', 'rb').read()[:16384]
    open(f'{d}/seed_{name}_spdif', 'wb').write(bytes([0x10, 0, 0]) + data)
    open(f'{d}/seed_{name}_spdif_push_13', 'wb').write(bytes([0x00, 13, 0]) + data)
