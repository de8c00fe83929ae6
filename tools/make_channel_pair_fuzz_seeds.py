#!/usr/bin/env python3
"""Writes the seed corpus of the channel-pair fuzz target into
tests/fixtures/audio/channel-pair-fuzz (the head of each input is described in
fuzz/Channel_Pair_Fuzz_Input.h). Run from the top of the repository."""

import math
import os

d = 'tests/fixtures/audio/channel-pair-fuzz'
os.makedirs(d, exist_ok=True)


def write(name, data):
    with open(f'{d}/{name}', 'wb') as f:
        f.write(bytes(data))


# The generated streams without edits, in each creator's settings, with frame cutting,
# a reset half-way and channel 0 deleted half-way; and with a few edits.
for choice in range(3):
    for mode in (0x02, 0x03, 0x12, 0x0A, 0x46, 0x82, 0x22):
        write(f'seed_generated_{choice}_{mode:02X}', [mode, 1 + choice * 5, choice])
    write(f'seed_generated_{choice}_edits', [0x02, 3, choice, 0, 0, 0, 200, 0x7F, 1, 0, 0, 90, 0xFF, 2, 0, 1, 10, 4])


def blocks(first, second, size, step):
    """The two channels as the target reads them: a length byte (times step + 1) and the
    bytes, channel 0 and channel 1 in turn."""
    out = []
    unit = size // (step + 1)
    at = 0
    while at < len(first) or at < len(second):
        for track in (first, second):
            part = track[at:at + unit * (step + 1)]
            out += [len(part) // (step + 1)] + list(part[:len(part) // (step + 1) * (step + 1)])
        at += unit * (step + 1)
    return out


def split(interleaved, sample):
    first, second = bytearray(), bytearray()
    for at in range(0, len(interleaved) - 2 * sample + 1, 2 * sample):
        first += interleaved[at:at + sample]
        second += interleaved[at + sample:at + 2 * sample]
    return bytes(first), bytes(second)


# The AC-3 fixture's first three frames as SMPTE 337M bursts in 16-bit little-endian
# words stored as 24-bit samples (the form of ac3pair.mxf), raw, in the GXF and MXF
# settings.
ac3 = open('tests/fixtures/audio/ac3-51.ac3', 'rb').read()[:3 * 1536]
bursts = bytearray()
for at in range(0, len(ac3), 1536):
    burst = bytearray([0x72, 0xF8, 0x1F, 0x4E, 0x01, 0x00, 0x00, 0x30])
    frame = ac3[at:at + 1536]
    for i in range(0, len(frame), 2):
        burst += bytes([frame[i + 1], frame[i]])
    burst += bytes(6144 - len(burst))
    bursts += burst
le24 = bytearray()
for i in range(0, len(bursts), 2):
    le24 += bytes([0, bursts[i], bursts[i + 1]])
first, second = split(bytes(le24), 3)
write('seed_ac3pair_gxf', [0x00, 23, 0] + blocks(first, second, 3072, 23))
write('seed_ac3pair_mxf', [0x01, 23, 3] + blocks(first, second, 3072, 23))
write('seed_ac3pair_mxf_odd', [0x01, 4, 3] + blocks(first, second, 1000, 4))

# A 1 kHz sine at 48 kHz in 24-bit little-endian samples, two channels (as pcmpair.mxf).
pcm = bytearray()
for n in range(2400):
    v = int(8000000 * math.sin(2 * math.pi * 1000 * n / 48000)) & 0xFFFFFF
    pcm += bytes([v & 0xFF, (v >> 8) & 0xFF, v >> 16]) * 2
first, second = split(bytes(pcm), 3)
write('seed_pcmpair_gxf', [0x00, 11, 0] + blocks(first, second, 1440, 11))
write('seed_pcmpair_mp4', [0x10, 11, 0] + blocks(first, second, 1440, 11))
