#!/usr/bin/env python3
"""Lists the packets of an MPEG program stream (or a bare PES stream): one line per
packet with its offset, stream_id (and the private_stream_1 sub-stream id), length,
PTS and DTS, then per stream the packet count and the first and last time stamps.

    python3 tools/psinfo.py FILE [--quiet]

--quiet prints the summary only."""
import sys


def time_stamp(b):
    return ((b[0] >> 1) & 7) << 30 | b[1] << 22 | (b[2] >> 1) << 15 | b[3] << 7 | b[4] >> 1


def main():
    path = sys.argv[1]
    quiet = "--quiet" in sys.argv
    data = open(path, "rb").read()
    offset = 0
    streams = {}
    while offset + 4 <= len(data):
        if data[offset:offset + 3] != b"\x00\x00\x01" or data[offset + 3] < 0xB9:
            offset += 1
            continue
        sid = data[offset + 3]
        if sid == 0xB9:
            if not quiet:
                print("%d end" % offset)
            offset += 4
            continue
        if sid == 0xBA:
            if data[offset + 4] >> 6 == 1:
                size = 14 + (data[offset + 13] & 7)
                mux = data[offset + 10] << 14 | data[offset + 11] << 6 | data[offset + 12] >> 2
            else:
                size = 12
                mux = (data[offset + 9] & 0x7F) << 15 | data[offset + 10] << 7 | data[offset + 11] >> 1
            if not quiet:
                print("%d pack mux_rate=%d" % (offset, mux))
            offset += size
            continue
        length = data[offset + 4] << 8 | data[offset + 5]
        name = "%02X" % sid
        pts = dts = None
        at = offset + 6
        if sid not in (0xBB, 0xBC, 0xBE, 0xBF, 0xF0, 0xF1, 0xF2, 0xF8, 0xFF):
            if data[at] >> 6 == 2:
                flags = data[at + 1] >> 6
                header = data[at + 2]
                if flags & 2:
                    pts = time_stamp(data[at + 3:at + 8])
                if flags == 3:
                    dts = time_stamp(data[at + 8:at + 13])
                at += 3 + header
            else:
                while data[at] == 0xFF:
                    at += 1
                if data[at] >> 6 == 1:
                    at += 2
                if data[at] >> 4 in (2, 3):
                    pts = time_stamp(data[at:at + 5])
                    if data[at] >> 4 == 3:
                        dts = time_stamp(data[at + 5:at + 10])
                        at += 10
                    else:
                        at += 5
                else:
                    at += 1
            if sid == 0xBD and at < offset + 6 + length:
                name += "-%02X" % data[at]
        if sid == 0xBB and not quiet:
            b = data[offset + 6:offset + 12]
            print("%d system_header audio_bound=%d video_bound=%d" % (offset, b[3] >> 2, b[4] & 0x1F))
        elif not quiet:
            print("%d %s length=%d pts=%s dts=%s" % (offset, name, length, pts, dts))
        s = streams.setdefault(name, [0, None, None, None, None])
        s[0] += 1
        if pts is not None:
            if s[1] is None:
                s[1] = pts
            s[2] = pts
        if dts is not None:
            if s[3] is None:
                s[3] = dts
            s[4] = dts
        offset += 6 + length if length else 4
    for name, (count, first_pts, last_pts, first_dts, last_dts) in sorted(streams.items()):
        print("stream %s packets=%d pts=%s..%s dts=%s..%s" % (name, count, first_pts, last_pts, first_dts, last_dts))


if __name__ == "__main__":
    main()
