#!/usr/bin/env python3
"""Writes the seed inputs of the RIFF fuzz target (fuzz/riff_fuzz.cpp) into
tests/fixtures/containers/fuzz. The first three bytes of each input choose the road, the
block size and the flags (fuzz/Riff_Fuzz_Input.h)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.path.join(here, '..', 'tests', 'fixtures', 'containers')
out = os.path.join(fixtures, 'fuzz')

# Flags: 1 parse speed 1, 2 frame delivery, 4 next-packet mode, 8/16/24 demux rates.
SPEED1, DEMUX, PULL, RATE100, RATE_HALF, RATE_HIGH = 1, 2, 4, 8, 16, 24


def write(name, road, block, flags, data):
    with open(os.path.join(out, 'riff_seed_' + name), 'wb') as f:
        f.write(bytes([road, block, flags]) + data)


def chunk(cid, body, big=False, pad=True, size=None):
    n = len(body) if size is None else size
    head = cid + (struct.pack('>I', n) if big else struct.pack('<I', n))
    return head + body + (b'\0' if pad and len(body) % 2 else b'')


def fmt(tag=1, channels=2, rate=48000, byte_rate=192000, block=4, bits=16, extension=None):
    body = struct.pack('<HHIIHH', tag, channels, rate, byte_rate, block, bits)
    if extension is not None:
        body += struct.pack('<H', len(extension)) + extension
    return chunk(b'fmt ', body)


def wave(chunks):
    return chunk(b'RIFF', b'WAVE' + chunks)


def samples(n):
    return bytes((i * 7) & 0xFF for i in range(n))


guid_tail = bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
w64_tail = bytes([0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A])


def w64_chunk(cid, body):
    data = cid + w64_tail + struct.pack('<Q', 24 + len(body)) + body
    return data + b'\0' * (-len(data) % 8)


for name in ['a.wav', 'a-rf64.wav', 'a.w64', 'a6.wav', 'af.wav', 'bext.wav', 'mp3.wav', 'vorb.wav', 'a.aiff',
             'a-sowt.aifc']:
    data = open(os.path.join(fixtures, name), 'rb').read()[:12000]
    write(name, 0, 5, SPEED1 | DEMUX, data)
    write('pull_' + name, 0, 6, SPEED1 | DEMUX | PULL | RATE100, data)
write('straight_a.wav', 1, 7, DEMUX, open(os.path.join(fixtures, 'a.wav'), 'rb').read()[:12000])
write('child_a.aiff', 2, 0, SPEED1, open(os.path.join(fixtures, 'a.aiff'), 'rb').read()[:4000])
write('damaged_wave', 3, 3, SPEED1 | DEMUX, bytes([1, 0, 0, 5, 0x41, 2, 0, 1, 0, 9]))
write('damaged_aiff', 4, 4, SPEED1 | DEMUX, bytes([0, 0, 0, 30, 0xFF]))
# Seeks: method, 8-byte value, then the file.
a_wav = open(os.path.join(fixtures, 'a.wav'), 'rb').read()[:20000]
write('seek_time', 5, 5, SPEED1 | DEMUX | RATE_HIGH, bytes([2]) + struct.pack('>Q', 10500) + a_wav)
write('seek_frame', 5, 6, SPEED1 | DEMUX | RATE_HALF, bytes([3]) + struct.pack('>Q', 3) + a_wav)
write('seek_permyriad', 5, 6, DEMUX, bytes([1]) + struct.pack('>Q', 5000) + a_wav)
# Header cases: sizes 0 and all ones, RF64, odd chunks without pad, a zero id, Wave64,
# the W3DI trailer, the format extensions.
write('riff_size_0', 1, 3, SPEED1, b'RIFF\0\0\0\0WAVE' + fmt() + chunk(b'data', samples(100)))
rf64_body = b'WAVE' + chunk(b'ds64', struct.pack('<QQQI', 1000, 100, 25, 0)) + fmt() + \
    chunk(b'data', samples(100), size=0xFFFFFFFF)
write('rf64', 1, 2, SPEED1 | DEMUX, b'RF64' + struct.pack('<I', 0xFFFFFFFF) + rf64_body)
write('odd_unpadded', 1, 1, SPEED1, wave(fmt() + chunk(b'odd ', b'abc', pad=False) + chunk(b'odd ', b'abc', pad=False)
                                         + chunk(b'data', samples(100))))
write('zero_id', 1, 0, 0, b'\0\0\0\0' + wave(fmt()))
w64 = b'riff' + bytes([0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0])
w64_body = w64_chunk(b'fmt ', struct.pack('<HHIIHHH', 1, 2, 48000, 192000, 4, 16, 0)) + w64_chunk(b'data', samples(96))
write('wave64', 1, 4, SPEED1, w64 + struct.pack('<Q', 40 + len(w64_body)) + b'wave' + w64_tail + w64_body)
trailer = b'\x11' * 8 + struct.pack('<I', 16) + b'W3DI'
write('w3di', 1, 3, SPEED1, wave(fmt() + chunk(b'data', samples(40))) + trailer)
ext = struct.pack('<HI', 24, 0x3F) + struct.pack('<I', 1) + guid_tail
write('extensible', 1, 5, SPEED1 | DEMUX, wave(fmt(0xFFFE, 6, 48000, 864000, 18, 24, ext) + chunk(b'data', samples(200))))
vorbis = bytes([2, 30, 20]) + b'\x01vorbis' + bytes(23) + b'\x03vorbis' + bytes(13) + b'\x05vorbis' + bytes(10)
write('vorbis_packets', 1, 6, SPEED1, wave(fmt(0x566F, 2, 44100, 0, 4, 16, vorbis) + chunk(b'data', samples(50))))
write('mp3_extension', 1, 6, SPEED1 | DEMUX, wave(fmt(0x55, 2, 44100, 16000, 1, 0, bytes(12))
                                                  + chunk(b'fact', struct.pack('<I', 1000)) + chunk(b'data', samples(300))))
write('aac_config', 1, 6, SPEED1, wave(fmt(0xFF, 2, 44100, 16000, 1, 0, bytes([0x12, 0x10])) + chunk(b'data', samples(30))))
comm = struct.pack('>HIH', 2, 100, 16) + bytes([0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0]) + b'sowt' + b'\x00\x00'
write('aifc_nan_rate', 1, 2, SPEED1 | DEMUX, chunk(b'FORM', b'AIFC' + chunk(b'FVER', bytes(4), True) + chunk(b'COMM', comm, True)
                                                   + chunk(b'COMT', struct.pack('>HIHH', 1, 0, 0, 3) + b'abc\0', True)
                                                   + chunk(b'SSND', bytes(8) + samples(40), True), True))

# AVI: the fixtures through the engine (their headers and first chunks), the damaged good
# AVI and OpenDML files of roads 6 and 7, and small AVI cases fed straight.
for name in ['v.avi', 'dv.avi', 'raw.avi', 'g.avi']:
    data = open(os.path.join(fixtures, name), 'rb').read()[:16000]
    write(name, 0, 5, SPEED1 | DEMUX, data)
    write('half_' + name, 0, 7, 0, data)
write('damaged_avi', 6, 3, SPEED1 | DEMUX, bytes([0, 0, 1, 60, 0x30, 1, 0, 2, 0, 0xFF]))
write('damaged_avi_half', 6, 5, 0, bytes([3, 0, 0, 90, 0x7F]))
write('damaged_opendml', 7, 4, SPEED1 | DEMUX, bytes([2, 0, 0, 40, 0xFF, 0xFF]))
write('damaged_opendml_half', 7, 0, 0, bytes([1, 0, 1, 10, 0x00]))


def avi_file(hdrl, movi_chunks, index=b'', after=b''):
    return chunk(b'RIFF', b'AVI ' + chunk(b'LIST', b'hdrl' + hdrl) + chunk(b'LIST', b'movi' + movi_chunks) + index + after)


def strh(kind, handler, scale, rate, length, sample_size=0):
    return chunk(b'strh', kind + handler + bytes(12) + struct.pack('<IIIIIII', scale, rate, 0, length, 0, 0, sample_size)
                 + bytes(8))


def bitmap(code, bits=24, width=64, height=48):
    return struct.pack('<IiiHH', 40, width, height, 1, bits) + code + bytes(20)


avih = chunk(b'avih', struct.pack('<10I', 40000, 0, 0, 0x10, 3, 0, 2, 0, 64, 48) + bytes(16))
video = chunk(b'LIST', b'strl' + strh(b'vids', b'H264', 1001, 30000, 3) + chunk(b'strf', bitmap(b'H264') + bytes([1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x1F, 1, 0, 2, 0x68, 0xEE])))
audio = chunk(b'LIST', b'strl' + strh(b'auds', b'\1\0\0\0', 1, 16000, 3) + chunk(b'strf', struct.pack('<HHIIHH', 0x2001, 2, 48000, 16000, 4, 16)))
movi = chunk(b'00dc', samples(30)) + chunk(b'01wb', samples(20)) + chunk(b'ix01', struct.pack('<HBBI4sQI', 2, 0, 1, 1, b'01wb', 0, 0) + struct.pack('<II', 100, 20))
index = chunk(b'idx1', struct.pack('<4sIII', b'00dc', 0x10, 4, 30) + struct.pack('<4sIII', b'01wb', 0, 42, 20))
write('avi_avc_dts', 1, 5, SPEED1 | DEMUX, avi_file(avih + video + audio, movi, index))
write('avi_half', 1, 3, 0, avi_file(avih + video + audio, movi, index))
rec = chunk(b'LIST', b'rec ' + chunk(b'00db', samples(11)) + chunk(b'01wb', samples(7)))
tdat = chunk(b'LIST', b'Tdat' + chunk(b'tc_A', b'01:00:00:00') + chunk(b'tc_O', b'01:00:00.00'))
gmet = chunk(b'GMET', b'title:x\nurl:http://a:1/b\n')
vprp = chunk(b'vprp', bytes(20) + struct.pack('<HH', 9, 16) + bytes(8) + struct.pack('<I', 0xFFFFFFFF))
strl = chunk(b'LIST', b'strl' + strh(b'vids', b'DIB ', 1, 25, 2) + chunk(b'strf', bitmap(b'\0\0\0\0', 32, 8, -8)) + vprp
             + chunk(b'indx', struct.pack('<HBBI4s', 4, 0, 0, 0xFFFFFFFF, b'00db') + bytes(12)))
write('avi_rec_tdat', 1, 2, SPEED1, avi_file(avih + strl, rec, b'', tdat + gmet + chunk(b'JUNK', b'INFOISFT\xff')))
write('avi_huge_strh', 1, 4, SPEED1, avi_file(avih + chunk(b'LIST', b'strl' + strh(b'vids', b'DIB ', 0xFFFFFFFF, 1, 0xFFFFFFFF)
                                                            + chunk(b'strf', bitmap(b'MJPG'))), b''))
