#!/usr/bin/env python3
"""List the packets of a GXF file (SMPTE 360M).

One line per packet: its offset, type and length. The map packet's material tags and
track descriptions, the media packet header and the field locator table are decoded.

    python3 tools/gxf_inspect.py FILE [--all]

Without --all, runs of media packets of one track are folded after the first three.
"""
import struct
import sys

NAMES = {0xBC: "map", 0xBF: "media", 0xFB: "eos", 0xFC: "flt", 0xFD: "umf"}


def tags(d, p, end):
    while p + 2 <= end:
        tag, length = d[p], d[p + 1]
        yield tag, d[p + 2:p + 2 + length]
        p += 2 + length


def show_map(body):
    print("    marker/version %02X" % body[0])
    p = 2
    n = struct.unpack(">H", body[p:p + 2])[0]
    p += 2
    for tag, v in tags(body, p, p + n):
        if tag == 0x40:
            print("    material name %r" % v.decode("latin-1"))
        elif len(v) == 4:
            print("    material %02X = %d" % (tag, struct.unpack(">I", v)[0]))
        else:
            print("    material %02X %s" % (tag, v.hex()))
    p += n
    n = struct.unpack(">H", body[p:p + 2])[0]
    p += 2
    end = p + n
    while p + 4 <= end:
        ttype, tid, tlen = body[p], body[p + 1], struct.unpack(">H", body[p + 2:p + 4])[0]
        print("    track type %d (byte %02X) id %d (byte %02X)" % (ttype & 0x7F, ttype, tid & 0x3F, tid))
        for tag, v in tags(body, p + 4, p + 4 + tlen):
            if tag == 0x4C:
                print("      %02X %r" % (tag, v.decode("latin-1")))
            elif len(v) == 4:
                print("      %02X = %d" % (tag, struct.unpack(">I", v)[0]))
            else:
                print("      %02X %s" % (tag, v.hex()))
        p += 4 + tlen


def main():
    d = open(sys.argv[1], "rb").read()
    everything = "--all" in sys.argv
    p = 0
    last = None
    run = 0
    while p + 16 <= len(d):
        if d[p:p + 5] != b"\0\0\0\0\1" or d[p + 14:p + 16] != b"\xE1\xE2":
            print("%10d  no packet start" % p)
            return
        ptype = d[p + 5]
        length = struct.unpack(">I", d[p + 6:p + 10])[0]
        body = d[p + 16:p + length]
        key = (ptype, body[1] & 0x3F if ptype == 0xBF and len(body) > 1 else None)
        run = run + 1 if key == last else 0
        last = key
        if everything or run < 3:
            line = "%10d  %02X %-5s %8d" % (p, ptype, NAMES.get(ptype, "?"), length)
            if ptype == 0xBF and len(body) >= 16:
                line += "  media type %d track %d field %d" % (body[0], body[1] & 0x3F,
                                                               struct.unpack(">I", body[2:6])[0])
            print(line)
            if ptype == 0xBC:
                show_map(body)
            elif ptype == 0xFC and len(body) >= 8:
                per, count = struct.unpack("<II", body[:8])
                entries = struct.unpack("<%dI" % min(count, (len(body) - 8) // 4), body[8:8 + 4 * min(count, (len(body) - 8) // 4)])
                print("    fields per entry %d, %d entries: %s" % (per, count, " ".join(map(str, entries[:60]))))
            elif ptype == 0xFD and len(body) >= 5:
                umf = body[5:]
                print("    umf %d bytes, length field %d" % (len(umf), struct.unpack("<H", umf[:2])[0] if len(umf) >= 2 else -1))
        elif run == 3:
            print("%10s  ..." % "")
        if length == 0:
            return
        p += length


if __name__ == "__main__":
    main()
