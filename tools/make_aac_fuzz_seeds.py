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
modes = [4, 4, 4, 5, 3, 1, 1, 1, 1, 1, 1, 4, 4]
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
# LC configurations (AudioSpecificConfig: type 2, the rate index, the channels) followed
# by the raw blocks of the ffmpeg fixtures (their ADTS headers removed, blocks of at most
# 255 bytes kept), read in mode 1 and then, after the configuration, in mode 2.
def adts_blocks(data):
    at, blocks = 0, []
    while at + 7 <= len(data) and data[at] == 0xFF and (data[at + 1] & 0xF6) == 0xF0:
        length = (data[at + 3] & 3) << 11 | data[at + 4] << 3 | data[at + 5] >> 5
        if length < 7 or at + length > len(data):
            break
        header = 7 if data[at + 1] & 1 else 9
        blocks.append((data[at + 2], data[at + 3], data[at + header:at + length]))
        at += length
    return blocks
for name in ['aac-22k.aac', 'aac-short.aac']:
    blocks = adts_blocks(open(f'{fx}/{name}', 'rb').read())
    b2, b3 = blocks[0][0], blocks[0][1]
    profile, index, channels = (b2 >> 6) + 1, (b2 >> 2) & 15, (b2 & 1) << 2 | b3 >> 6
    asc = (profile << 11 | index << 7 | channels << 3).to_bytes(2, 'big')
    units = bytes([len(asc)]) + asc
    for _, _, block in [b for b in blocks if len(b[2]) <= 255][:12]:
        units += bytes([len(block)]) + block
    base = name.replace('.', '_').replace('-', '_')
    open(f'{d}/seed_config_then_{base}', 'wb').write(bytes([0x10, 0, 0]) + units)
