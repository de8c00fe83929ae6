#!/usr/bin/env python3
"""Writes the seed corpus of the audio fuzz target into tests/fixtures/audio/fuzz (the
head of each input is described in fuzz/Audio_Fuzz_Input.h). Run from the top of the
repository."""

d = 'tests/fixtures/audio/fuzz'
fx = 'tests/fixtures/audio'
# The generated streams (mode bit 1) without edits.
for choice in range(10):
    open(f'{d}/seed_generated_{choice}', 'wb').write(bytes([0x03, 0, choice]))
    open(f'{d}/seed_generated_{choice}_push_blocks', 'wb').write(bytes([0x02, 1, choice]))
open(f'{d}/seed_generated_0_riff_jump', 'wb').write(bytes([0x33, 1, 0]))
# The heads of the raw fixtures, fed directly whole and pushed in blocks of 13 bytes.
for name, n in [('dts-51.dts', 4096), ('dts-51-le.dts', 4096), ('dts-51-14be.dts', 4700),
                ('dts-51-14le.dts', 4700)]:
    data = open(f'{fx}/{name}', 'rb').read()[:n]
    base = name.replace('.dts', '').replace('-', '_')
    open(f'{d}/seed_{base}', 'wb').write(bytes([0x01, 0, 0]) + data)
    open(f'{d}/seed_{base}_push_13', 'wb').write(bytes([0x00, 13, 0]) + data)
