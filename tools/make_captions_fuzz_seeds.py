#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/captions_fuzz.cpp (layout in fuzz/Captions_Fuzz_Input.h)
into tests/fixtures/text/fuzz/ as captions-seed-*.bin.

    python3 tools/make_captions_fuzz_seeds.py
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "text", "fuzz")


def record(payload, flags=0):
    assert len(payload) < 256
    return bytes([flags, len(payload)]) + bytes(payload)


def head(mode, aspect):
    return bytes([mode]) + struct.pack("<d", aspect)


def cc_data(entries, process=True):
    out = bytes([(0xC0 if process else 0x80) | len(entries), 0xFF])
    for flags, a, b in entries:
        out += bytes([flags, a, b])
    return out + b"\xff"


def packet(blocks):
    body = b"\x00" + blocks
    if len(body) % 2:
        body += b"\x00"
    return bytes([len(body) // 2 % 64]) + body[1:]


def block(service, codes):
    if service < 7:
        return bytes([service << 5 | len(codes)]) + codes
    return bytes([7 << 5 | len(codes), service]) + codes


def packet_entries(p):
    return [(0xFF if i == 0 else 0xFE, p[i], p[i + 1]) for i in range(0, len(p) - 1, 2)]


WORDS = [(0x94, 0x20), (0x94, 0x20), (0xC8, 0xE9), (0x94, 0x2F)]
WINDOW = bytes([0x98, 0x38, 0x80, 0xFF, 0x7B, 0x3F, 0x09])  # visible, relative, right edge
CODES = WINDOW + b"Hi\x0d\x08\x10\x25\x10\x80abcd\x7f\x97\x01\x02\x03\x04\x89\x01\x8b\x01\x8c\x02"


def scte20(entries):
    bits = "0000000" + "1" + format(len(entries), "05b")
    for field, a, b in entries:
        rev = lambda x: format(x, "08b")[::-1]
        bits += "00" + format(field, "02b") + "10101" + rev(a) + rev(b) + "1"
    bits += "0000"
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {}
    side = open(os.path.join(ROOT, "tests", "fixtures", "text", "cc.side"), "rb").read()
    records = b""
    at = 0
    while at + 2 <= len(side):
        n = side[at] << 8 | side[at + 1]
        records += record(side[at + 2:at + 2 + n])
        at += 2 + n
    seeds["side"] = head(0, 4 / 3) + records
    p = packet(block(1, CODES) + block(20, b"A"))
    seeds["wide"] = head(0x14, 65535.0) + record(cc_data(packet_entries(p))) + record(cc_data([(0xFF, 0x02, 0x00)]), 0x40)
    seeds["nan"] = head(0x18, float("nan")) + record(cc_data(packet_entries(p)[:3])) + record(b"", 0x20) \
        + record(cc_data(packet_entries(p))) + record(cc_data([(0xFC, a, b) for a, b in WORDS]))
    dvd = bytes([8]) + b"".join(bytes([0xFE if i % 2 == 0 else 0xFF, a, b]) for i, (a, b) in enumerate(WORDS * 2))
    seeds["dvd"] = head(1, 0.0) + record(dvd) + record(dvd[:5])
    seeds["scte20"] = head(2, 0.0) + record(scte20([(1, a, b) for a, b in WORDS]), 0x13) \
        + record(scte20([(2, a, b) for a, b in WORDS]), 0x03) + record(scte20([(2, a, b) for a, b in WORDS]), 0x0B) \
        + record(scte20([(3, 0x94, 0x20)]), 0x02) + record(scte20([(1, 0x94, 0x20)]), 0x04)
    seeds["damaged"] = head(0x10, float("inf")) + record(cc_data([(0xFC, 0x94, 0x20), (0x7C, 0, 0)])) \
        + record(bytes([0xDF, 0xFF, 0xFC, 0x94])) + record(cc_data([(0xFC, 0x94, 0x20)], process=False)) \
        + record(cc_data(packet_entries(bytes([0x00]) + bytes(127)))) + record(b"\xc1")
    for name, data in seeds.items():
        with open(os.path.join(OUT, "captions-seed-" + name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
