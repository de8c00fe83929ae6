#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/mpeg4v_fuzz into a folder (default
tests/fixtures/video/mpeg4v_fuzz) from the MPEG-4 Visual fixtures. The first two bytes
of an input are the mode and the block size; see fuzz/Mpeg4v_Fuzz_Input.h."""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/video/mpeg4v_fuzz"
os.makedirs(out, exist_ok=True)


def read(name):
    return open(os.path.join("tests/fixtures/video", name), "rb").read()


def write(name, mode, block, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([mode, block]) + data)


def head(stream, vops):
    """The stream up to its `vops`-th VOP start code after the first."""
    count = 0
    i = 0
    while True:
        i = stream.find(b"\x00\x00\x01\xb6", i + 1)
        if i < 0:
            return stream
        count += 1
        if count > vops:
            return stream[:i]


def element(code, body):
    return b"\x00\x00\x01" + bytes([code]) + body


m4v = read("m4v.m4v")
xvid = read("xvid.m4v")
ilqp = read("m4v-ilqp.m4v")
mp4 = read("m4v.mp4")
esds = mp4.find(b"esds")
dsi = mp4[mp4.find(b"\x00\x00\x01\xb0", esds):mp4.find(b"\x06\x80\x80\x80", esds)]
sample = head(m4v[m4v.find(b"\x00\x00\x01\xb6"):], 1)[:1500]

# Through an analysis instance, whole and in blocks, with frames delivered.
write("seed_push_m4v", 0x80, 0, head(m4v, 8))
write("seed_push_blocks_delivered", 0xA4, 61, head(m4v, 4))
# A top-level parser: interlaced quarter-pel, with cutting, a jump back, budget 1.
write("seed_top_ilqp", 0x83, 0, head(ilqp, 4))
write("seed_top_cut_jump", 0xA7, 97, head(ilqp, 3))
write("seed_top_xvid_budget", 0x53, 0, head(xvid, 3))
# A container's child: the decoder-specific information of the MP4 fixture, then
# samples; synchronised as MXF makes it, on VOPs alone.
write("seed_child_dsi", 0x11, 0, dsi + sample)
write("seed_child_dsi_cut", 0x31, 200, dsi + sample)
write("seed_child_mxf_vops", 0x06, 0, sample + sample)
# User data texts the build tables look up, and a camera block.
camera = (b"CamTim: 2010-03-04 Thu 05:06:07\r\nFrmRate: 30\r\nTimStamp: 123456\r\n"
          b"CamPos: P01001200340056M\r\nAlmEvent: 0000000000000001\r\nOther: value\r\n")
headers = m4v[:m4v.find(b"\x00\x00\x01\xb2")]
write("seed_top_user_data", 0x83, 0,
      headers + element(0xB2, b"DivX503b1393p") + element(0xB2, b"build 1234")
      + element(0xB2, b"XviD build=2009/01/01") + element(0xB2, camera) + sample)
# Without a fixed VOP rate and B-VOPs read after the P-VOP they are shown before: the
# step between VOP times gives the rate and the last VOP's duration.
ntsc = read("m4v-ntsc.m4v")
write("seed_top_vop_step", 0x03, 0, ntsc)
write("seed_push_vop_step", 0x00, 43, ntsc)
