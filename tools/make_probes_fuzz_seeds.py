#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz target of the small containers (fuzz/probes_fuzz.cpp).
Byte 0 chooses the parser, byte 1 the block size and flags (fuzz/Probes_Fuzz_Input.h).

usage: make_probes_fuzz_seeds.py [DIR]
Without DIR, the kept seeds (whole pushes) go to tests/fixtures/containers/fuzz as
probes_seed_*; with DIR, every seed in four flag variants goes to DIR (the fuzzer's corpus).
"""
import os
import struct
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
fx = os.path.join(here, '..', 'tests', 'fixtures', 'containers') + '/'
kept = len(sys.argv) < 2
out = fx + 'fuzz' if kept else sys.argv[1]
os.makedirs(out, exist_ok=True)
def rd(n): return open(fx+n,'rb').read()
P = {'Cdxa':0,'Swf':1,'Skm':2,'Dpg':3,'Ivf':4,'Nut':5,'Flic':6}
seeds = {}
def chunk(i, b): return i + struct.pack('<I', len(b)) + b + (b'\0' if len(b)&1 else b'')
def wave(samples):
    fmt = struct.pack('<HHIIHH', 1, 2, 8000, 32000, 4, 16)
    return chunk(b'RIFF', b'WAVE' + chunk(b'fmt ', fmt) + chunk(b'data', samples))
def sector(user, lba):
    f = lba + 150
    s = b'\x00' + b'\xff'*10 + b'\x00' + bytes([f//4500, f//75%60, f%75, 2]) + bytes([1,1,0x64,0])*2 + user
    s = s.ljust(2348, b'\0') + b'\0'*4
    return s
def cdxa(payload, n=None):
    secs = b''.join(sector(payload[i:i+2324], k) for k, i in enumerate(range(0, len(payload), 2324)))
    hdr = b'RIFF' + struct.pack('<I', len(secs)+36) + b'CDXAfmt ' + struct.pack('<I', 16) + b'\0'*6 + b'XA' + struct.pack('<Q', 1) + b'data' + struct.pack('<I', len(secs))
    return hdr + secs
def tag(code, body, long=False):
    if len(body) < 0x3f and not long: return struct.pack('<H', code<<6 | len(body)) + body
    return struct.pack('<HI', code<<6 | 0x3f, len(body)) + body
def movie(ver, tags, rate=(0, 25), frames=10):
    bits = '{:05b}'.format(16) + ''.join('{:016b}'.format(v) for v in (0, 6400, 0, 4800))
    bits += '0' * (-len(bits) % 8)
    rect = bytes(int(bits[i:i+8], 2) for i in range(0, len(bits), 8))
    body = rect + bytes(rate) + struct.pack('<H', frames) + tags + tag(0, b'')
    return b'FWS' + bytes([ver]) + struct.pack('<I', len(body)+8) + body
def cws(m): return b'CWS' + m[3:8] + zlib.compress(m[8:])
swf_tags = tag(14, struct.pack('<HBI', 1, 0x2f, 1000) + b'\0'*10) + tag(45, bytes([0, 0x2f]) + struct.pack('<H', 1152) + b'\0\0') \
    + tag(60, struct.pack('<HHHHBB', 1, 10, 320, 240, 0, 2)) + tag(39, struct.pack('<HH', 2, 1) + tag(1, b'') + tag(18, bytes([0, 0xb6, 10, 0])) + tag(0, b'')) + tag(9, b'\1\2\3', True)
def skm(body): return b'DMSKM' + b'\0\0\1\xb6' + bytes([1]) + struct.pack('>I', len(body))[1:] + b'\0'*7 + body
def dpg(a, v, gap=0):
    return b'DPG0' + struct.pack('<8I', 12, 0x1800, 32000, 0, 36, len(a), 36+len(a)+gap, len(v)) + a + b'\0'*gap + v
def ivf(ver, hs, frames): return b'DKIF' + struct.pack('<HH4sHHIIII', ver, hs, b'VP80', 320, 240, 30, 1, frames, 0) + b'\0'*max(0, hs-32)
def flic(magic, speed, ax=1, ay=1):
    h = struct.pack('<IHHHHHHI', 128, magic, 100, 320, 200, 24, 0, speed).ljust(38, b'\0') + struct.pack('<HH', ax, ay)
    return h.ljust(128, b'\0')
seeds['cdxa_wave'] = ('Cdxa', cdxa(wave(bytes(range(256))*20)))
seeds['cdxa_nested'] = ('Cdxa', cdxa(cdxa(wave(bytes(3000)))))
seeds['cdxa_vcd'] = ('Cdxa', rd('vcd.cdxa')[:44+2352*8])
seeds['swf_plain'] = ('Swf', movie(6, swf_tags))
seeds['swf_v8'] = ('Swf', movie(8, swf_tags, (0x80, 0x1d)))
seeds['swf_cws'] = ('Swf', cws(movie(6, swf_tags)))
seeds['swf_fixture'] = ('Swf', rd('s.swf')[:6000])
seeds['skm'] = ('Skm', skm(rd('skm.m4v')[:3000]) )
seeds['dpg'] = ('Dpg', dpg(rd('dpg.mp2')[:2000], rd('dpg.m1v')[:2000]))
seeds['ivf'] = ('Ivf', ivf(0, 32, 50) + rd('v.ivf')[32:3000])
seeds['ivf_v1'] = ('Ivf', ivf(1, 32, 50))
seeds['nut'] = ('Nut', rd('n.nut')[:2000])
seeds['fli'] = ('Flic', flic(0xaf11, 5))
seeds['flc'] = ('Flic', flic(0xaf12, 40))
KEPT = ('cdxa_wave', 'cdxa_nested', 'swf_plain', 'swf_v8', 'swf_cws', 'skm', 'dpg', 'ivf', 'ivf_v1', 'nut', 'fli', 'flc')
for name, (p, data) in seeds.items():
    if kept:
        if name in KEPT:
            open(os.path.join(out, 'probes_seed_' + name), 'wb').write(bytes([P[p], 0]) + data)
        continue
    for flags in (0x00, 0x1b, 0x36 if len(data) < 20000 else 0x16, 0x45):
        open(os.path.join(out, 'probes_%s_%02x' % (name, flags)), 'wb').write(bytes([P[p], flags]) + data)
