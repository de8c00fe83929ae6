#!/usr/bin/env python3
"""Writes the seed corpus of the caption and subtitle fuzz targets into
tests/fixtures/text/fuzz (the heads of the inputs are described in
fuzz/Text_Fuzz_Input.h): files_* for text_files_fuzz, streams_* for
subtitle_streams_fuzz. Run from the top of the repository."""

import os
import struct

d = 'tests/fixtures/text/fuzz'
fx = 'tests/fixtures/text'
os.makedirs(d, exist_ok=True)


def n19():
    gsi = bytearray(b' ' * 1024)
    gsi[3:11] = b'STL25.01'
    gsi[14:16] = b'09'
    gsi[230:236] = b'130705'
    gsi[251:255] = b'4023'
    blocks = b''
    for time_in, time_out in [((10, 0, 0, 12), (10, 0, 2, 0)), ((10, 5, 0, 0), (10, 6, 0, 0)),
                              ((10, 19, 0, 0), (10, 20, 0, 0))]:
        tti = bytearray(b'\x8f' * 128)
        tti[0:5] = b'\0\0\0\0\0'
        tti[5:9] = bytes(time_in)
        tti[9:13] = bytes(time_out)
        blocks += bytes(tti)
    return bytes(gsi) + blocks


# Files: byte 0 the parser (0 SCC, 1 N19, 2 OtherText), byte 1 the block size code.
files = [('scc', 0, open(f'{fx}/a.scc', 'rb').read()), ('scc_upper', 0, open(f'{fx}/upper.scc', 'rb').read()),
         ('n19', 1, n19())]
for name in ['a.srt', 'u16.srt', 'a.ass', 'a.ssa', 'adobe.txt', 'a.aqt', 'captions32.txt', 'captionsinc.txt',
             'a.asc', 'cpc.txt', 'three.srt', 'three-utf16.srt', 'two.ass']:
    files.append(('text_' + name.replace('.', '_').replace('-', '_'), 2, open(f'{fx}/{name}', 'rb').read()))
for name, parser, data in files:
    open(f'{d}/files_{name}', 'wb').write(bytes([parser, 0]) + data)
    open(f'{d}/files_{name}_blocks_13', 'wb').write(bytes([parser, 4]) + data)


def prefixed(payloads):
    return b''.join(struct.pack('>H', len(p)) + p for p in payloads)


def ts_payloads(ts, pid):
    pes = []
    for at in range(0, len(ts) - 187, 188):
        p = ts[at:at + 188]
        if ((p[1] & 0x1f) << 8 | p[2]) != pid or not p[3] & 0x10:
            continue
        off = 4 + (1 + p[4] if p[3] & 0x20 else 0)
        if p[1] & 0x40:
            pes.append(bytearray())
        if pes:
            pes[-1] += p[off:]
    out = []
    for x in pes:
        length = x[4] << 8 | x[5]
        out.append(bytes(x[9 + x[8]:6 + length if length else len(x)]))
    return out


# Streams: byte 0 the parser (0 DVB, 1 Kate, 2 CMML), byte 1 the settings.
dvb = ts_payloads(open(f'{fx}/dvbsub.ts', 'rb').read(), 0x100)
open(f'{d}/streams_dvb', 'wb').write(bytes([0, 0]) + prefixed(dvb))
open(f'{d}/streams_dvb_cut', 'wb').write(bytes([0, 0x22]) + prefixed(dvb))
kate = bytearray(64)
kate[0:8] = b'\x80kate\0\0\0'
kate[32:34] = b'en'
kate[48:51] = b'SUB'
open(f'{d}/streams_kate', 'wb').write(bytes([1, 0]) + prefixed([bytes(kate[:63]), bytes(kate)]))
cmml_id = b'CMML\0\0\0\0\x03\0\0\0' + b'\xe8\x03' + bytes(6) + b'\x01' + bytes(7) + b'\0'
open(f'{d}/streams_cmml', 'wb').write(bytes([2, 0]) + prefixed(
    [cmml_id, b'<head><title>News</title></head>', b'<clip id="a" start="npt:0"/>']))
open(f'{d}/streams_cmml_header_given', 'wb').write(bytes([2, 0x01]) + prefixed(
    [b'<head><title>News</title></head>']))
