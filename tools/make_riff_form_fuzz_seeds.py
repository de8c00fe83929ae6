#!/usr/bin/env python3
"""Writes seed inputs of the RIFF fuzz target (fuzz/riff_fuzz.cpp) for the smaller RIFF
forms: CDDA, QLCM, standard MIDI files, SMV, the W3DI trailer, rcrd, CMP4, PAL, menu,
RMP3, CMJP, INDX, RMID, RDIB and RMMP. The first three bytes choose the road, the block
size and the flags (fuzz/Riff_Fuzz_Input.h).

usage: make_riff_form_fuzz_seeds.py [DIR]
Without DIR, the kept seeds (road 0) go to tests/fixtures/containers/fuzz as
riff_seed_form_*; with DIR, every form on roads 0, 1 and 2 goes to DIR.
"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
fx = os.path.join(here, '..', 'tests', 'fixtures', 'containers') + '/'
kept = len(sys.argv) < 2
out = fx + 'fuzz' if kept else sys.argv[1]
os.makedirs(out, exist_ok=True)
def rd(n): return open(fx+n,'rb').read()
def chunk(i, b, big=False): return i + struct.pack('>I' if big else '<I', len(b)) + b + (b'\0' if len(b)&1 and not big else b'')
def lst(i, t, b): return chunk(i, t + b)
def wave(s): return lst(b'RIFF', b'WAVE', chunk(b'fmt ', struct.pack('<HHIIHH', 1, 2, 8000, 32000, 4, 16)) + chunk(b'data', s))
forms = {}
forms['cdda'] = lst(b'RIFF', b'CDDA', chunk(b'fmt ', struct.pack('<HHIII', 1, 3, 0x12345678, 1, 2) + bytes([0,2,0,0, 0,0,4,0])))
guid = bytes([0x8D,0xD4,0x89,0xE6,0x76,0x90,0xB5,0x46,0x91,0xEF,0x73,0x6A,0x51,0x00,0xCE,0xB4])
q = bytes([1,0]) + guid + struct.pack('<H', 1) + b'EVRC'.ljust(80, b'\0') + struct.pack('<HHHHHI', 8500, 34, 160, 8000, 16, 2) + struct.pack('<II', 0x400, 0x401) + b'\0'*20
forms['qlcm'] = lst(b'RIFF', b'QLCM', chunk(b'fmt ', q) + chunk(b'data', b'\0'*40))
forms['midi'] = chunk(b'MThd', struct.pack('>HHH', 1, 2, 96), True) + chunk(b'MTrk', bytes([0,0x90,0x40,0x7f]), True) + chunk(b'MTrk', bytes([0,0xff,0x2f,0]), True)
def smv(ver, bs, count, nblocks):
    num = (lambda v: struct.pack('>I', v)[1:]) if ver == b'1' else (lambda v: struct.pack('<I', v)[:3])
    h = (b'SMV0\0' + ver + b'\0'*3 + num(64) + num(48) + b'\0'*6 + num(bs) + num(15) + num(count)).ljust(51, b'\0')
    jpg = rd('c.jpg')
    blk = (struct.pack('<I', len(jpg))[:3] + jpg).ljust(bs + 3, b'\0')
    return h + blk * nblocks
forms['smv2'] = smv(b'2', 297, 3, 4)
forms['smv1'] = smv(b'1', 297, 30, 1)
texts = b''.join(t + b'\0' for t in (b'Song', b'Band', b'Record', b'Other', b'Rock', b'Fine')) + struct.pack('<I', 7)
forms['w3di'] = wave(bytes(400)) + texts + struct.pack('<I', len(texts) + 8) + b'W3DI'
def fld(p): return lst(b'LIST', b'fld ', chunk(b'finf', b'\0'*4) + lst(b'LIST', b'anc ', chunk(b'pos ', b'\0'*12) + chunk(b'pyld', p)))
forms['rcrd'] = lst(b'RIFF', b'rcrd', chunk(b'desc', struct.pack('<I', 2) + b'\0'*16) + fld(bytes(range(20))) + fld(bytes(30)))
forms['cmp4'] = lst(b'RIFF', b'CMP4', b'Clip 1')
forms['pal_menu'] = lst(b'RIFF', b'PAL ', chunk(b'data', b'\0'*8)) + lst(b'RIFF', b'menu', chunk(b'menu', b'\0'*4))
forms['rmp3'] = lst(b'RIFF', b'RMP3', lst(b'LIST', b'INFO', chunk(b'INAM', b'Tone\0')) + chunk(b'data', rd('a.mp3')))
forms['cmjp'] = lst(b'RIFF', b'PAL ', chunk(b'data', b'\0'*8)) + lst(b'RIFF', b'CMJP', rd('c.jpg'))
ix = chunk(b'ix00', struct.pack('<HBBI4s', 2, 0, 1, 2, b'00dc') + struct.pack('<QI', 0, 0) + b'\0'*48)
forms['indx'] = lst(b'RIFF', b'INDX', ix + chunk(b'abcd', b'\0'*6))
forms['rmid'] = lst(b'RIFF', b'RMID', chunk(b'data', forms['midi']))
forms['rdib'] = lst(b'RIFF', b'RDIB', chunk(b'data', b'\0'*40))
forms['rmmp'] = lst(b'RIFF', b'RMMP', chunk(b'cftc', b'\0'*12))
KEPT = ('cdda', 'qlcm', 'midi', 'smv2', 'w3di', 'rcrd', 'cmp4', 'rmp3', 'indx')
for name, data in forms.items():
    if kept:
        if name in KEPT:
            open(os.path.join(out, 'riff_seed_form_' + name), 'wb').write(bytes([0, 0, 0x02]) + data)
        continue
    for prefix in (bytes([0, 0, 0x02]), bytes([1, 3, 0x01]), bytes([2, 5, 0x00])):
        open(os.path.join(out, 'riff_form_%s_%d' % (name, prefix[0])), 'wb').write(prefix + data)
