#!/usr/bin/env python3
"""Summarise the DIF structure of a raw DV file (IEC 61834-2, SMPTE 314M).

For each frame: its offset and size, and whether every DIF block carries the ID
its place in the sequence calls for. For the first frame: the header bytes, and
the packs found in the subcode, VAUX and AAUX areas of every DIF sequence, with
how many VAUX source packs (0x60) each sequence holds.

    python3 tools/dv_inspect.py FILE [--packs]
"""
import sys

BLOCK = 80
SEQ_BLOCKS = 150


def expected_ids():
    """(section type, block number) of the 150 blocks of a DIF sequence."""
    ids = [(0, 0), (1, 0), (1, 1), (2, 0), (2, 1), (2, 2)]
    for a in range(9):
        ids.append((3, a))
        ids.extend((4, a * 15 + v) for v in range(15))
    return ids


EXPECTED = expected_ids()


def is_frame_start(d, pos):
    if pos + 8 * BLOCK > len(d):
        return False
    for i, (sct, dbn) in enumerate(EXPECTED[:8]):
        b = d[pos + i * BLOCK:pos + i * BLOCK + 3]
        if b[0] >> 5 != sct or b[1] >> 4 != 0 or b[2] != dbn:
            return False
        if i == 0 and (b[1] >> 2) != 1:
            return False
    return True


def frames(d):
    starts = [p for p in range(0, len(d) - 8 * BLOCK + 1)
              if d[p] >> 5 == 0 and is_frame_start(d, p)]
    for i, s in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(d)
        yield s, end - s


def check_frame(d, start, size):
    """Count of blocks whose ID differs from the standard order."""
    bad = 0
    for n in range(size // BLOCK):
        b = d[start + n * BLOCK:start + n * BLOCK + 3]
        sct, dbn = EXPECTED[n % SEQ_BLOCKS]
        if b[0] >> 5 != sct or b[2] != dbn:
            bad += 1
    return bad


def packs_of_sequence(seq):
    out = {"subcode": [], "vaux": [], "aaux": []}
    for n in range(SEQ_BLOCKS):
        b = seq[n * BLOCK:(n + 1) * BLOCK]
        sct = b[0] >> 5
        if sct == 1:
            for k in range(6):
                out["subcode"].append(b[3 + k * 8 + 3:3 + k * 8 + 8].hex())
        elif sct == 2:
            for k in range(15):
                out["vaux"].append(b[3 + k * 5:3 + k * 5 + 5].hex())
        elif sct == 3:
            out["aaux"].append(b[3:8].hex())
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    d = open(sys.argv[1], "rb").read()
    show_packs = "--packs" in sys.argv
    print(f"{sys.argv[1]}: {len(d)} bytes")
    first = None
    for start, size in frames(d):
        print(f"  frame at {start}: {size} bytes, {check_frame(d, start, size)} blocks out of order")
        if first is None:
            first = (start, size)
    if first is None:
        print("  no frame start")
        return 1
    start, size = first
    h = d[start:start + BLOCK]
    print(f"  header: id {h[:3].hex()} data {h[3:8].hex()} -> DSF {h[3] >> 7}, APT {h[4] & 7}, "
          f"TF1..3 {h[5] >> 7}{h[6] >> 7}{h[7] >> 7}")
    for s in range(size // (SEQ_BLOCKS * BLOCK)):
        seq = d[start + s * SEQ_BLOCKS * BLOCK:start + (s + 1) * SEQ_BLOCKS * BLOCK]
        ident = seq[1]
        p = packs_of_sequence(seq)
        vs = sum(1 for x in p["vaux"] if x.startswith("60"))
        print(f"  sequence {s}: Dseq {ident >> 4} FSC {(ident >> 3) & 1} ID1.2 {(ident >> 2) & 1}: "
              f"{vs} VAUX 0x60 packs")
        if show_packs:
            for area in ("subcode", "vaux", "aaux"):
                print(f"    {area}: {' '.join(p[area])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
