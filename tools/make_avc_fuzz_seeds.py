#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/video_fuzz into a folder (default
tests/fixtures/video/fuzz) from the AVC fixtures. The first two bytes of an input are
the mode and the block size; see fuzz/Video_Fuzz_Input.h."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/video/fuzz"
os.makedirs(out, exist_ok=True)
avc = open("tests/fixtures/video/avc.h264", "rb").read()
mbaff = open("tests/fixtures/video/avc-mbaff.h264", "rb").read()


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(data))


def units(stream):
    """The NAL units of an Annex B byte stream, without their start codes."""
    starts = []
    i = 0
    while True:
        i = stream.find(b"\x00\x00\x01", i)
        if i < 0:
            break
        starts.append(i + 3)
        i += 3
    result = []
    for n, start in enumerate(starts):
        end = starts[n + 1] - 3 if n + 1 < len(starts) else len(stream)
        while end > start and stream[end - 1] == 0:
            end -= 1
        result.append(stream[start:end])
    return result


def length_prefixed(stream, size, limit):
    data = b""
    for unit in units(stream)[:limit]:
        if len(unit) < 1 << (8 * size):  # units too long for the field are left out
            data += len(unit).to_bytes(size, "big") + unit
    return data


def annex_b(units_list):
    return b"".join(b"\x00\x00\x00\x01" + unit for unit in units_list)


def with_captions(stream):
    """An SEI NAL unit with ATSC A/53 cc_data before the first slice of each picture."""
    result = []
    for n, unit in enumerate(units(stream)):
        if unit[0] & 0x1F in (1, 5) and len(unit) > 1 and unit[1] & 0x80:
            cc = bytes([0xB5, 0x00, 0x31]) + b"GA94" + bytes([0x03, 0x41, 0xFF, 0xFC, n & 0x7F, 0x80, 0xFF])
            result.append(bytes([0x06, 0x04, len(cc)]) + cc + b"\x80")
        result.append(unit)
    return annex_b(result)


gop = open("tests/fixtures/video/avc-gop.h264", "rb").read()
slices = open("tests/fixtures/video/avc-slices.h264", "rb").read()
head = avc[:2000]  # parameter sets, SEI and the start of the first picture
write("seed_engine_whole", [0x00, 0] + list(avc))
write("seed_engine_blocks_demux", [0xA0, 97] + list(avc))
write("seed_engine_undecodable", [0x40, 0] + list(head))
write("seed_top_blocks", [0x03, 13] + list(head))
write("seed_top_mbaff", [0x83, 0] + list(mbaff[:3000]))
write("seed_child_stream", [0x02, 0] + list(head))
write("seed_child_whole_buffers", [0x22, 64] + list(head))
for size in range(1, 5):
    write("seed_child_length_%d" % size, [0x01 | (size - 1) << 2, 0] + list(length_prefixed(avc, size, 4))[:1500])
write("seed_child_no_length_size", [0x11, 0] + list(length_prefixed(avc, 4, 3)))
# Slices, SEI and captions: a picture of four slices, closed groups with captions
# delivered in display order (demux "all"), a jump back that resets the picture order,
# and a frame target of 2.
captions = with_captions(gop[:12000])
write("seed_top_slices", [0x03, 0] + list(slices))
write("seed_top_captions_demux", [0xA3, 0] + list(captions))
write("seed_top_captions_jump", [0x87, 200] + list(captions))
write("seed_top_low_target", [0x0B, 31] + list(gop[:6000]))
write("seed_engine_captions", [0x20, 0] + list(captions[:8000]))
write("seed_child_captions", [0x02, 45] + list(captions[:8000]))

# MPEG-1/2 video (bit 4 of the mode byte; bit 2 walks the macroblocks): the heads of
# the raw-stream fixtures, through an analysis instance, a top-level parser and a child.
tff = open("tests/fixtures/video/m2v-tff.m2v", "rb").read()
m1v = open("tests/fixtures/video/m1v.m1v", "rb").read()
m422 = open("tests/fixtures/video/m2v-422.m2v", "rb").read()
hdv = open("tests/fixtures/video/hdv.m2v", "rb").read()
write("seed_mpegv_engine", [0x10, 0] + list(tff[:12000]))
write("seed_mpegv_engine_macroblocks", [0x14, 0] + list(m422[:14000]))
write("seed_mpegv_engine_demux", [0xB0, 97] + list(m1v[:12000]))
write("seed_mpegv_top_macroblocks", [0x97, 13] + list(tff[:12000]))
write("seed_mpegv_child", [0x12, 0] + list(hdv[:12000]))
write("seed_mpegv_child_whole_macroblocks", [0x36, 64] + list(m422[:14000]))

# MPEG video user data: one element after each picture's coding extension (as the
# user-data test does), its payload from the picture's display index.
def splice_user_data(stream, payload):
    starts = []
    i = 0
    while True:
        i = stream.find(b"\x00\x00\x01", i)
        if i < 0 or i + 3 >= len(stream):
            break
        starts.append(i)
        i += 3
    out = bytearray()
    copied = 0
    pictures = group_first = display = 0
    after_picture = False
    for n, at in enumerate(starts):
        end = starts[n + 1] if n + 1 < len(starts) else len(stream)
        code = stream[at + 3]
        if code == 0xB8:
            group_first = pictures
        elif code == 0x00 and at + 5 < len(stream):
            display = group_first + ((stream[at + 4] << 2) | (stream[at + 5] >> 6))
            pictures += 1
            after_picture = True
        elif code == 0xB5 and at + 4 < len(stream) and stream[at + 4] >> 4 == 8 and after_picture:
            after_picture = False
            out += stream[copied:end] + b"\x00\x00\x01\xB2" + bytes(payload(display))
            copied = end
    out += stream[copied:]
    return bytes(out)


def mixed_user_data(display):
    kinds = [
        b"GA94\x03\xC1\xFF\xFC" + bytes([0x20 + display % 64, 0x80, 0xFF]),
        b"\x03\x81" + bytes([0x20 + display % 64]) + b"\x55\xAA",
        b"CC\x01\xF8\x8A" + bytes([0x20 + display % 64]) + b"\xFF",
        b"DTG1\x41\xFA",
        b"GA94\x06\xC1\x23",
        b"  encoded by TMPGEnc (ver. 2.5)",
    ]
    return kinds[display % len(kinds)]


a53 = splice_user_data(tff, lambda d: b"GA94\x03\xC1\xFF\xFC" + bytes([0x20 + d % 64, 0x80, 0xFF]))
scte20 = splice_user_data(tff, lambda d: b"\x03\x81" + bytes([0x20 + d % 64]) + b"\x55\xAA")
mixed = splice_user_data(tff, mixed_user_data)
write("seed_mpegv_top_a53_all", [0x33, 0] + list(a53[:16000]))
write("seed_mpegv_child_scte20", [0x12, 37] + list(scte20[:16000]))
write("seed_mpegv_engine_user_data_all", [0x30, 0] + list(mixed[:16000]))
write("seed_mpegv_top_user_data_jump", [0x97, 101] + list(mixed[:16000]))

# A configuration record first (mode 1 with bit 4 and a record form in bits 2-3), then the
# first units of avc.h264 behind 4-byte lengths: the record's size is the byte before it.
avc_units = units(avc)
sps = next(u for u in avc_units if u[0] & 0x1F == 7)
pps = next(u for u in avc_units if u[0] & 0x1F == 8)
samples = b"".join(len(u).to_bytes(4, "big") + u for u in avc_units if u[0] & 0x1F not in (7, 8))[:4000]


def record(versioned):
    body = bytes([sps[1], 0, sps[3], 0xFF, 0xE1]) + len(sps).to_bytes(2, "big") + sps
    body += b"\x01" + len(pps).to_bytes(2, "big") + pps
    return (b"\x01" if versioned else b"") + body


for name, mode, versioned in [("seed_record_whole", 0x15, True), ("seed_record_avcc", 0x19, False),
                              ("seed_record_duplicate", 0x1D, True), ("seed_record_duplicate_flv", 0x3D, True)]:
    rec = record(versioned)
    write(name, [mode, 7, len(rec)] + list(rec) + list(samples))

# The only picture parameter set damaged: the start code after it broken (the SEI joins
# it), or its last byte changed; the slices stay unread and the sequence parameter set
# describes the stream at the input end.
after_pps = avc.find(b"\0\0\1", avc.find(b"\0\0\1\x68") + 4)
joined = bytearray(avc)
joined[after_pps + 1] = 2
tail = bytearray(avc)
tail[after_pps - 1] = 0x80
write("seed_top_pps_joined", [0x03, 0] + list(joined))
write("seed_engine_pps_tail", [0x00, 29] + list(tail))
