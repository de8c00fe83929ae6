#!/usr/bin/env python3
"""Lists the packets of an MPEG transport stream: every section start of the PSI PIDs
(offset, PID, table_id, section_length, version, table_id_extension), the packet count
of each PID, and the first and last PCR of each PCR PID with their packet offsets.

    python3 tools/tsinfo.py FILE [PREFIX [SUFFIX]]

PREFIX 4 reads BDAV packets, SUFFIX 16 the 188+16 form."""
import sys


def main():
    path = sys.argv[1]
    prefix = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    suffix = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    data = open(path, "rb").read()
    size = prefix + 188 + suffix
    offset = 0
    while offset + size * 3 < len(data) and not all(data[offset + prefix + k * size] == 0x47 for k in range(3)):
        offset += 1
    counts, pcrs = {}, {}
    section_pids = {0, 1}
    while offset + size <= len(data):
        p = data[offset + prefix:offset + prefix + 188]
        pid = (p[1] & 0x1F) << 8 | p[2]
        start = p[1] & 0x40
        at = 4
        if p[3] & 0x20:
            length = p[4]
            if 7 <= length <= 183 and p[5] & 0x10:
                b = p[6:12]
                base = b[0] << 25 | b[1] << 17 | b[2] << 9 | b[3] << 1 | b[4] >> 7
                pcrs.setdefault(pid, []).append((offset, base * 300 + ((b[4] & 1) << 8 | b[5])))
            at = 5 + length
        counts[pid] = counts.get(pid, 0) + 1
        if start and (pid < 0x20 or pid in section_pids) and at < 188:
            s = at + 1 + p[at]
            if s + 7 < 188:
                table_id = p[s]
                if table_id == 0x00:
                    for i in range(s + 8, s + 3 + ((p[s + 1] & 0x0F) << 8 | p[s + 2]) - 4, 4):
                        if i + 4 <= 188:
                            section_pids.add((p[i + 2] & 0x1F) << 8 | p[i + 3])
                print("offset %d pid 0x%X table 0x%02X length %d version %d extension 0x%X"
                      % (offset, pid, table_id, (p[s + 1] & 0x0F) << 8 | p[s + 2], p[s + 5] >> 1 & 0x1F,
                         p[s + 3] << 8 | p[s + 4]))
        offset += size
    print("packets: " + ", ".join("0x%X: %d" % (pid, n) for pid, n in sorted(counts.items())))
    for pid, values in sorted(pcrs.items()):
        print("PCR 0x%X: first %d at %d, last %d at %d, %d in all"
              % (pid, values[0][1], values[0][0], values[-1][1], values[-1][0], len(values)))


if __name__ == "__main__":
    main()
