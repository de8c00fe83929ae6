#!/usr/bin/env python3
"""Writes the seed corpus of the name-resolution fuzz target (fuzz/linked_names_fuzz.cpp)
into tests/fixtures/disc/linked_fuzz/. The first byte of each input chooses the decoding
of the names and whether they are extended to numbered runs (fuzz/Linked_Names_Fuzz_Input.h);
the rest are names, split on "," and line breaks, as a list would give them."""
import os

SEEDS = {
    "seed_plain": b"\x00a.mxf",
    "seed_sub": b"\x00sub/c.mxf,sub\\c.mxf",
    "seed_spaces": b"\x00a%20b.mxf\na+b.mxf",
    "seed_moved": b"\x00old/media/e.mxf\nE:\\x\\media\\e.mxf",
    "seed_absolute": b"\x00/etc/passwd\n//server/a.mxf\n\\\\server\\a.mxf",
    "seed_climb": b"\x00../out.mxf\nsub/../../out.mxf\nup/out.mxf",
    "seed_links": b"\x00link_out.mxf\nlink_in.mxf\npasswd\nzero.mxf",
    "seed_special": b"\x00fifo.mxf\ndir.mxf\n/dev/zero",
    "seed_escapes": b"\x00%2e%2e/out.mxf\n%252e%252e/out.mxf\nfile:///etc/passwd\nfile:%2e%2e/out.mxf",
    "seed_urls": b"\x00http://127.0.0.1:9/a.mxf\nfile://localhost/etc/passwd\nsub/x://y.mxf\nFILE:///etc/passwd",
    "seed_sequence": b"\x02s1.dv",
    "seed_utf8": "\x01m\u00e9dia/a.mxf,\u00e9.mxf".encode("utf-8"),
    "seed_group": b"\x00a.mxf,sub/c.mxf,../out.mxf",
}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "disc", "linked_fuzz")
os.makedirs(out, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
