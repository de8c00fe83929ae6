#!/usr/bin/env python3
"""List the KLV triplets of an MXF file (SMPTE 377M, 336M).

One line per triplet: its offset, key, header size and value length. Partition packs,
the random index pack and index table segments are decoded; --sets also lists the
local tags of every local set.

    python3 tools/mxf_inspect.py FILE [--sets]
"""
import struct
import sys

PREFIX = b"\x06\x0e\x2b\x34"


def ber(d, p):
    b = d[p]
    if b < 0x80:
        return b, 1
    n = b & 0x7F
    if n == 0 or n > 8:
        return None, 1
    return int.from_bytes(d[p + 1:p + 1 + n], "big"), 1 + n


def local_set(v):
    q = 0
    while q + 4 <= len(v):
        tag, length = struct.unpack(">HH", v[q:q + 4])
        yield tag, v[q + 4:q + 4 + length]
        q += 4 + length


def describe(key, v, sets):
    out = []
    if key[4:7] == b"\x02\x05\x01" and key[8:13] == bytes.fromhex("0d01020101") and key[13] in (2, 3, 4):
        f = struct.unpack(">HHIQQQQQIQI", v[:64])
        kind = {2: "header", 3: "body", 4: "footer"}[key[13]]
        out.append("  %s partition, status %d: previous %d footer %d header bytes %d index bytes %d "
                   "body offset %d body SID %d" % (kind, key[14], f[4], f[5], f[6], f[7], f[9], f[10]))
    elif key[4:7] == b"\x02\x05\x01" and key[12:15] == bytes([1, 0x11, 1]):
        entries = [struct.unpack(">IQ", v[i:i + 12]) for i in range(0, len(v) - 4, 12)]
        out.append("  random index pack: %s, length %d" % (entries, struct.unpack(">I", v[-4:])[0]))
    elif key[4:7] == b"\x02\x53\x01" and key[12:15] == bytes([1, 0x10, 1]):
        for tag, value in local_set(v):
            if tag == 0x3F0A:
                n, size = struct.unpack(">II", value[:8])
                flags = [value[8 + i * size + 2] for i in range(n)]
                offsets = [struct.unpack(">Q", value[8 + i * size + 3:8 + i * size + 11])[0] for i in range(n)]
                out.append("  index entries: %d of %d bytes, flags %s, offsets %s" %
                           (n, size, ["%02X" % x for x in flags], offsets))
            else:
                out.append("  index tag %04X = %s" % (tag, value.hex()))
    elif sets and key[4:6] == b"\x02\x53":
        for tag, value in local_set(v):
            out.append("  tag %04X = %s" % (tag, value[:40].hex()))
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 1
    sets = "--sets" in sys.argv[2:]
    d = open(sys.argv[1], "rb").read()
    p = 0
    while p + 17 <= len(d):
        if d[p:p + 4] != PREFIX:
            q = d.find(PREFIX, p + 1)
            print("%d: no key, %d bytes skipped" % (p, (q if q >= 0 else len(d)) - p))
            if q < 0:
                break
            p = q
            continue
        key = d[p:p + 16]
        length, size = ber(d, p + 16)
        header = 16 + size
        if length is None:
            print("%d %s: indefinite length" % (p, key.hex()))
            break
        print("%d %s header %d length %d" % (p, key.hex(), header, length))
        for line in describe(key, d[p + header:p + header + length], sets):
            print(line)
        p += header + length
    return 0


if __name__ == "__main__":
    sys.exit(main())
