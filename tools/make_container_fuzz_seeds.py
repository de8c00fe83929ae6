#!/usr/bin/env python3
"""Writes the seed inputs of the Ogg and RealMedia fuzz targets (fuzz/ogg_fuzz.cpp,
fuzz/rm_fuzz.cpp) into tests/fixtures/containers/fuzz. The first byte of each input
chooses the road, the second the block size (fuzz/Container_Fuzz_Input.h)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.path.join(here, '..', 'tests', 'fixtures', 'containers')
out = os.path.join(fixtures, 'fuzz')


def write(name, road, block, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([road, block]) + data)


def crc(page):
    value = 0
    for byte in page:
        value ^= byte << 24
        for _ in range(8):
            value = ((value << 1) ^ 0x04C11DB7) if value & 0x80000000 else value << 1
            value &= 0xFFFFFFFF
    return value


def page(serial, granule, flags, sequence, packets, last_open=False):
    lacing, payload = b'', b''
    for i, packet in enumerate(packets):
        left = len(packet)
        while left >= 255:
            lacing += b'\xff'
            left -= 255
        if not (last_open and i == len(packets) - 1):
            lacing += bytes([left])
        payload += packet
    head = b'OggS' + bytes([0, flags]) + struct.pack('<QIII', granule, serial, sequence, 0) + bytes([len(lacing)])
    body = bytearray(head + lacing + payload)
    body[22:26] = struct.pack('<I', crc(body))
    return bytes(body)


def lace(n):
    return b'\xff' * (n // 255) + bytes([n % 255])


vorbis = b'\x01vorbis' + bytes(23)
comment = b'\x03vorbis' + struct.pack('<I', 4) + b'test' + struct.pack('<II', 1, 5) + b'A=b c\x01'
setup = b'\x05vorbis' + bytes(20)
ogm_video = b'\x01video\0\0\0DIVX' + struct.pack('<IQQIIHHII', 56, 400000, 1, 1, 65536, 24, 0, 320, 240)
ogm_audio = b'\x01audio\0\0\x000055' + struct.pack('<IQQIIHHHHI', 56, 10000000, 44100, 1, 65536, 16, 0, 5, 4, 16000)
for name in ['o.ogg', 'tv.ogv', 'o.opus', 'sp.spx', 'f.oga']:
    data = open(os.path.join(fixtures, name), 'rb').read()
    write('ogg_seed_' + name, 0, 0, data[:12000])
write('ogg_seed_vorbis_pages', 0, 2, page(7, 0, 2, 0, [vorbis]) + page(7, 0, 0, 1, [comment, setup])
      + page(7, 441000, 4, 2, [b'\x09' * 20]))
write('ogg_seed_long_packet', 0, 3, page(7, 0, 2, 0, [vorbis]) + page(7, 2**64 - 1, 0, 1, [b'\x05' * 510], True)
      + page(7, 2**64 - 1, 1, 2, []) + page(7, 0, 1, 3, [b'\x05' * 90]) + page(7, 9, 4, 4, [b'\x09']))
write('ogg_seed_ogm', 0, 1, page(7, 0, 2, 0, [ogm_video]) + page(9, 0, 2, 0, [ogm_audio]) + page(7, 10, 4, 1, [b'\x09'])
      + page(9, 441000, 4, 1, [b'\x08' * 30]))
magics = [b'CELT    ', b'CMML\0\0\0\0', b'BBCD\0', b'\x7fFLAC', b'\x8bJNG\r\n\x1a\n', b'\x80kate\0\0\0', b'KW-DIRAC',
          b'MggMIDI\0', b'OpusHead', b'PCM     ', b'\x89PNG\r\n\x1a\n', b'Speex   ', b'\x80theora', b'YUV4MPEG',
          b'\x01text\0\0\0', b'fLaC', b'fishead\0\3\0', b'fisbone\0\x2c\0\0\0']
write('ogg_seed_magics', 0, 0, b''.join(page(i + 1, 0, 2, 0, [m + bytes(40)]) for i, m in enumerate(magics))
      + page(1, 5, 4, 1, [b'\x09']))
sized = b''.join(struct.pack('>H', len(p)) + p for p in (vorbis, comment, setup))
write('ogg_seed_sized', 1, 0, sized)
write('ogg_seed_xiph', 2, 0, bytes([2]) + lace(len(vorbis)) + lace(len(comment)) + vorbis + comment + setup)
write('ogg_seed_xiph_overrun', 2, 0, bytes([2, 30, 200]) + b'OpusHead' + bytes(80))


def chunk(cid, body):
    return cid + struct.pack('>I', 8 + len(body)) + body


rm = open(os.path.join(fixtures, 'r.rm'), 'rb').read()
write('rm_seed_r.rm', 0, 0, rm[:12000])
write('rm_seed_rv', 1, 0, rm[0xAC:0xCE])
write('rm_seed_ra', 2, 0, rm[0x120:0x169])
write('rm_seed_flv', 3, 2, rm[:4000])


def prop(ptype, name, value, subs=b'', count=None, entries=0):
    size = 28 + len(name) + 4 + len(value) + 8 * entries + len(subs)
    n = entries if count is None else count
    return (struct.pack('>IIIIIII', size, ptype, 0, 0, 0, n, len(name)) + name + struct.pack('>I', len(value)) + value
            + bytes(8 * entries) + subs)


tree = prop(1, b'Track', b'', prop(1, b'Comments', b'', prop(1, b'Title', b'x') + prop(4, b'N', b'\1\0\0\0'),
                                   entries=2), entries=1)
rmf = chunk(b'.RMF', struct.pack('>HII', 0, 0, 4))
indx = chunk(b'INDX', struct.pack('>HIHI', 0, 0xFFFFFFFF, 0, 0) + bytes(14))
tag = b'TAG' + bytes(125)
write('rm_seed_rjmd', 0, 0, rmf + b'RJMD' + bytes(4) + tree + indx + tag)
deep = b''.join(struct.pack('>IIIIIII', (40 - i) * 42, 1, 0, 0, 0, 1, 1) + b'a' + struct.pack('>I', 1) + b'v' + bytes(8)
                for i in range(40))
write('rm_seed_rjmd_deep', 0, 3, rmf + b'RJMD' + bytes(4) + deep)


# ---- Matroska (fuzz/matroska_fuzz.cpp): bit 0 of the first byte demux, bit 1 speed 1 ----

def vint(value, length=0):
    if length == 0:
        length = 1
        while length < 8 and value >= (1 << (7 * length)) - 1:
            length += 1
    b = bytearray(value.to_bytes(length, 'big'))
    b[0] |= 0x80 >> (length - 1)
    return bytes(b)


def ebml_id(value):
    n = 1
    while n < 8 and value >> (8 * n):
        n += 1
    return value.to_bytes(n, 'big')


def el(eid, payload):
    return ebml_id(eid) + vint(len(payload)) + payload


def uint(eid, value, n=0):
    if n == 0:
        n = 1
        while n < 8 and value >> (8 * n):
            n += 1
    return el(eid, value.to_bytes(n, 'big'))


def text(eid, value):
    return el(eid, value.encode())


def track(number, kind, codec, more=b''):
    return el(0xAE, uint(0xD7, number) + uint(0x73C5, number + 1000) + uint(0x83, kind) + text(0x86, codec) + more)


def simple_block(number, relative, flags, lacing=b'', frames=b''):
    return el(0xA3, vint(number) + relative.to_bytes(2, 'big', signed=True) + bytes([flags]) + lacing + frames)


for name, road, block in (('m.mkv', 0, 0), ('vp.webm', 0, 5), ('mm.mkv', 2, 0)):
    data = open(os.path.join(fixtures, name), 'rb').read()
    write('mk_seed_' + name, road, block, data[:12000])
m = open(os.path.join(fixtures, 'm.mkv'), 'rb').read()
write('mk_seed_m_demux', 1, 3, m[:12000])
mm = open(os.path.join(fixtures, 'mm.mkv'), 'rb').read()
write('mk_seed_mm_tail', 0, 6, mm[:4000] + mm[-8000:])

strip = el(0x6D80, el(0x6240, el(0x5034, uint(0x4254, 3) + el(0x4255, b'\0\0\0\1'))))
extensible = bytes.fromhex('fffe020044ac000010b102000400100016001000030000000100000000001000800000aa00389b71')
tracks = el(0x1654AE6B, track(1, 1, 'V_MPEG4/ISO/AVC', el(0xE0, uint(0xB0, 320, 2) + uint(0xBA, 240)) + strip)
            + track(2, 2, 'A_AAC/MPEG4/LC/SBR', el(0xE1, el(0xB5, b'\x47\x3b\x80\x00') + uint(0x9F, 2)))
            + track(3, 2, 'A_MS/ACM', el(0x63A2, extensible)))
blocks = (simple_block(1, 0, 0x80, b'', b'\1' * 20) + simple_block(2, -5, 0x82, b'\2\xff\x0a', b'\3' * 300)
          + simple_block(2, 5, 0x86, b'\2' + vint(10) + b'\xbf', b'\4' * 60) + simple_block(2, 9, 0x84, b'\3', b'\5' * 40))
group = el(0xA0, uint(0x9B, 40) + el(0xA1, vint(1) + (40).to_bytes(2, 'big') + b'\0' + b'\6' * 10))
cluster = el(0x1F43B675, uint(0xE7, 100) + blocks + group + bytes(30))
tags = el(0x1254C367, el(0x7373, el(0x63C0, uint(0x63C5, 1001)) + el(0x67C8, text(0x45A3, 'ARTIST') + text(0x4487, 'x')
                                                                     + el(0x67C8, text(0x45A3, 'URL') + text(0x4487, 'y')))))
chapters = el(0x1043A770, el(0x45B9, el(0xB6, uint(0x91, 0) + el(0x80, text(0x85, 'Intro') + text(0x437C, 'eng')))
                             + el(0xB6, uint(0x91, 5))))
attachments = el(0x1941A469, el(0x61A7, text(0x467E, 'cover') + el(0x465C, b'\xff' * 10)))
info = el(0x1549A966, uint(0x2AD7B1, 1000000, 3) + el(0x4489, b'\x45\x1c\x40\x00') + el(0x4461, bytes(8)) + text(0x7BA9, 'T'))
segment = info + tracks + chapters + attachments + tags + cluster
document = (el(0x1A45DFA3, text(0x4282, 'matroska') + uint(0x4287, 4) + uint(0x4285, 2))
            + ebml_id(0x18538067) + vint(len(segment), 8) + segment)
write('mk_seed_writer', 1, 0, document)
write('mk_seed_writer_split', 3, 2, document)

# ProRes in Matroska: frames stored without their size and "icpf" (V_PRORES); a document
# of the writer's elements with the first frame header of prores.mov so stored, and the
# head of prores.mkv.
mov = open(os.path.join(here, '..', 'tests', 'fixtures', 'video', 'prores.mov'), 'rb').read()
frame = mov[mov.find(b'icpf') - 4:][:400]
prores_tracks = el(0x1654AE6B, track(1, 1, 'V_PRORES', el(0xE0, uint(0xB0, 320, 2) + uint(0xBA, 240))))
prores_cluster = el(0x1F43B675, uint(0xE7, 0) + simple_block(1, 0, 0x80, b'', frame[8:])
                    + simple_block(1, 40, 0x80, b'', frame))
prores_segment = info + prores_tracks + prores_cluster
prores_document = (el(0x1A45DFA3, text(0x4282, 'matroska') + uint(0x4287, 4) + uint(0x4285, 2))
                   + ebml_id(0x18538067) + vint(len(prores_segment), 8) + prores_segment)
write('mk_seed_prores_writer', 0, 0, prores_document)
write('mk_seed_prores_writer_split', 1, 7, prores_document)
prores = open(os.path.join(here, '..', 'tests', 'fixtures', 'video', 'prores.mkv'), 'rb').read()
write('mk_seed_prores', 0, 0, prores[:12000])
