#!/usr/bin/env python3
"""Writes the seed corpus of the AAC fuzz target into tests/fixtures/audio/aac-fuzz (the
head of each input is described in fuzz/Aac_Fuzz_Input.h). Run from the top of the
repository."""

import os

d = 'tests/fixtures/audio/aac-fuzz'
fx = 'tests/fixtures/audio'
os.makedirs(d, exist_ok=True)
# The generated streams (mode bit 1) without edits, in the mode that reads them (fed
# directly whole), in mode 0 as a child in blocks of 97 bytes, and pushed through an
# analysis instance.
modes = [4, 4, 4, 5, 3, 1, 1, 1, 1]
for choice, mode in enumerate(modes):
    open(f'{d}/seed_generated_{choice}', 'wb').write(bytes([0x02 | mode << 4, 0, choice]))
    open(f'{d}/seed_generated_{choice}_child_blocks', 'wb').write(bytes([0x03, 1, choice]))
    open(f'{d}/seed_generated_{choice}_push', 'wb').write(bytes([0x62, 1, choice]))
# The heads of the raw fixtures: in mode 0 directly whole, and as a child in blocks of
# 13 bytes in their own mode.
for name, n, mode in [('aac-lc.aac', 4096, 4), ('aac-id3.aac', 4096, 4), ('aac-quad.aac', 4096, 4),
                      ('aac.latm', 4096, 5), ('aac-short.aac', 4096, 4), ('aac-51.aac', 4096, 4)]:
    data = open(f'{fx}/{name}', 'rb').read()[:n]
    base = name.replace('.', '_').replace('-', '_')
    open(f'{d}/seed_{base}', 'wb').write(bytes([0x00, 0, 0]) + data)
    open(f'{d}/seed_{base}_child_13', 'wb').write(bytes([0x01 | mode << 4, 13, 0]) + data)
