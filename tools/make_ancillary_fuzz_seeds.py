#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/ancillary_fuzz.cpp (layout in fuzz/Ancillary_Fuzz_Input.h)
into tests/fixtures/text/fuzz/ as ancillary-seed-*.bin.

    python3 tools/make_ancillary_fuzz_seeds.py
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "text", "fuzz")


def record(payload, flags=0):
    return bytes([flags]) + struct.pack(">H", len(payload)) + bytes(payload)


def head(mode, aspect, rate):
    return bytes([mode]) + struct.pack("<d", aspect) + struct.pack("<d", rate)


def cdp(entries, sequence=0, time_code=True, services=(), future=b"", checksum_off=False):
    flags = (0x80 if time_code else 0) | 0x40 | (0x34 if services else 0) | 0x03
    out = bytearray([0x96, 0x69, 0, 0x3F, flags, sequence >> 8, sequence & 0xFF])
    if time_code:
        out += bytes([0xD0, 0x80, 0x00, 0x05])
    out += bytes([0x72, 0xE0 | len(entries)])
    for cc_type, a, b in entries:
        out += bytes([0xFC | cc_type, a, b])
    if services:
        out += bytes([0x73, 0xD0 | len(services)])
        for i, language in enumerate(services):
            out += bytes([0x81 + i]) + language + bytes([0xC1 + i, 0x3F, 0xFF])
    out += future
    out += bytes([0x74, sequence >> 8, sequence & 0xFF, 0])
    out[2] = len(out)
    out[-1] = (-sum(out[:-1]) + (1 if checksum_off else 0)) & 0xFF
    return bytes(out)


def anc(did, sdid, words, flag=False, ten_bit=False, checksum=True):
    values = ([0x000, 0x3FF, 0x3FF] if flag else []) + [did, sdid, len(words)] + list(words)
    if checksum:
        values.append(sum(values[3 if flag else 0:]) & 0x1FF)
    out = bytearray()
    for v in values:
        out.append(v & 0xFF)
        if ten_bit:
            out.append((v >> 8) & 3)
    return bytes(out)


ROLL_UP = [(0, 0x94, 0x25), (0, 0x94, 0x25), (0, 0xC8, 0xE9)]
OPENING_2 = [(1, 0x94, 0x20), (1, 0xC8, 0xE9), (1, 0x94, 0x2F)]
# A DTVCC packet for service 1: define window 0, "Hi", display window 0.
SERVICE_1 = [(3, 0x06, 0x2B), (2, 0x98, 0x18), (2, 0x41, 0x0A), (2, 0x01, 0x1F), (2, 0x09, ord("H")),
             (2, ord("i"), 0x89), (2, 0x01, 0x00)]
AFD = bytes([0x4C, 0, 0, 0xF0, 0xC0, 0x10, 0xC2, 0x30])


def seeds():
    caption = [cdp(ROLL_UP, 0), cdp(OPENING_2, 1), cdp(SERVICE_1, 2, services=[b"eng"]), cdp([], 3, future=b"\x80\x03abc")]
    yield "fed-at-once", head(0x00, 16 / 9, 25) + b"".join(record(anc(0x61, 0x01, p), 1) for p in caption)
    yield "held-then-flushed", head(0x00, 4 / 3, 29.97) + b"".join(record(anc(0x61, 0x01, p)) for p in caption) \
        + record(b"", 1)
    yield "gxf-ten-bit", head(0x03, 16 / 9, 25) + b"".join(
        record(anc(0x61, 0x01, p, ten_bit=True) + anc(0x41, 0x05, AFD, ten_bit=True), 1 | 4) for p in caption)
    yield "lxf-sync", head(0x1A, 0, 0) + record(b"\x01\x02\x03" + b"".join(anc(0x61, 0x01, p, flag=True) for p in caption)
                                             + b"\x00\xff" + anc(0x41, 0x05, AFD, flag=True))
    yield "afd-and-reset", head(0x00, 16 / 9, 25) + record(anc(0x41, 0x05, AFD)) + record(anc(0x41, 0x05, AFD), 8) \
        + record(anc(0x61, 0x01, caption[0]), 2) + record(anc(0x41, 0x05, AFD), 4)
    yield "hold-nan-rate", head(0x04, float("nan"), float("inf")) + record(anc(0x61, 0x01, caption[0]), 1) \
        + record(b"", 1)
    yield "direct-cdp-afd", head(0x20, 16 / 9, 0) + record(caption[0], 1) + record(caption[1], 2 | 4) \
        + record(cdp(ROLL_UP, 4, checksum_off=True), 3) + record(bytes([0x41, 0xF8]), 1 | 4)
    atom = struct.pack(">I", len(caption[2]) + 8) + b"ccdp" + caption[2]
    yield "direct-final-cut", head(0xA0, 1.7777777910232544, 0) + record(atom, 1) + record(bytes([0x80, 0xC1, 0x23]), 2)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, "ancillary-seed-%s.bin" % name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
