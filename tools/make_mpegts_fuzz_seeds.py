#!/usr/bin/env python3
"""Writes the seed corpus of the transport-stream fuzz targets (fuzz/Mpegts_Fuzz_Input.h)
into tests/fixtures/mpeg_systems/fuzz/stream and .../section, from the fixtures and from
sections built here. Run from the top of the repository."""
import os
import struct

FIXTURES = "tests/fixtures/mpeg_systems"


def crc32_mpeg(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def long_section(table_id, extension, version, body):
    length = 5 + len(body) + 4
    head = bytes([table_id, 0xB0 | (length >> 8), length & 0xFF]) + struct.pack(">H", extension)
    head += bytes([0xC1 | (version << 1), 0, 0]) + body
    return head + struct.pack(">I", crc32_mpeg(head))


def descriptor(tag, payload):
    return bytes([tag, len(payload)]) + payload


def pat(tsid, version, programs):
    return long_section(0x00, tsid, version, b"".join(struct.pack(">HH", p, 0xE000 | pid) for p, pid in programs))


def pmt(program, version, pcr_pid, info, streams):
    body = struct.pack(">HH", 0xE000 | pcr_pid, 0xF000 | len(info)) + info
    for stream_type, pid, es_info in streams:
        body += bytes([stream_type]) + struct.pack(">HH", 0xE000 | pid, 0xF000 | len(es_info)) + es_info
    return long_section(0x02, program, version, body)


def packets(pid, sections, counter=[0]):
    data = b"\x00" + sections
    out = b""
    first = True
    while data or first:
        chunk, data = data[:184], data[184:]
        header = bytes([0x47, (0x40 if first else 0) | (pid >> 8), pid & 0xFF, 0x10 | (counter[0] & 0x0F)])
        counter[0] += 1
        out += header + chunk + b"\xFF" * (184 - len(chunk))
        first = False
    return out


def pcr_packet(pid, pcr):
    base, ext = divmod(pcr, 300)
    pcr_bytes = struct.pack(">IH", base >> 1, ((base & 1) << 15) | 0x7E00 | ext)
    return bytes([0x47, pid >> 8, pid & 0xFF, 0x20, 183, 0x10]) + pcr_bytes + b"\xFF" * 176


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    stream = os.path.join(FIXTURES, "fuzz", "stream")
    section = os.path.join(FIXTURES, "fuzz", "section")

    def fixture(name, size):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            return f.read(size)

    t = fixture("t.ts", 16 * 188 * 6)
    forms = {
        "seed_t": (0x00, 0, t),
        "seed_h": (0x04, 61, fixture("h.ts", 16 * 188 * 6)),
        "seed_b": (0x01, 0, fixture("b.m2ts", 16 * 192 * 6)),
        "seed_two": (0x20, 7, fixture("two.ts", 16 * 188 * 6)),
        "seed_nit": (0x10, 0, fixture("nit.ts", 16 * 188 * 6)),
        "seed_t204": (0x02, 0, b"".join(t[i:i + 188] + bytes(16) for i in range(0, len(t), 188))),
        "seed_garbage": (0x08, 13, bytes(100) + t),
    }
    programs = [(1, 0x100), (0, 0x10), (2, 0x200)]
    built = packets(0, pat(1, 0, programs)) + packets(0x100, pmt(1, 0, 0x101, descriptor(0x05, b"HDMV"),
                                                               [(0x02, 0x101, descriptor(0x0A, b"fra\0")),
                                                                (0x20, 0x102, b""), (0x86, 0x103, b"")]))
    built += pcr_packet(0x101, 100) + pcr_packet(0x101, (600 << 32) - 300) + b"".join(packets(0, pat(1, v, programs)) for v in range(4))
    built += bytes([0x47, 0x1F, 0xFF, 0x10]) + bytes(184)
    forms["seed_built"] = (0x00, 0, built)
    for name, (mode, block, data) in forms.items():
        write(stream, name, bytes([mode, block]) + data)

    # Seeking (bit 6; bit 7 an index set by the harness): the seek is in the last 6 bytes,
    # method, stream (0 any, else PID 256) and a 4-byte value.
    t100 = fixture("t.ts", 100 * 188)
    b100 = fixture("b.m2ts", 100 * 192)
    seeks = {
        "seed_seek_time_indexed": (0xC0, 251, t100, 2, 1, 1000),
        "seed_seek_frame_indexed_next_packet": (0xC8, 251, t100, 3, 0, 30),
        "seed_seek_time_measured": (0x40, 199, t100, 2, 0, 1500),
        "seed_seek_permyriad_speed1": (0x44, 97, t100, 1, 0, 5000),
        "seed_seek_offset_bdav": (0xC1, 211, b100, 0, 1, 9000),
        "seed_seek_other_method": (0xC0, 251, t100, 4, 0, 0),
    }
    for name, (mode, block, data, method, pid, value) in seeks.items():
        write(stream, name, bytes([mode, block]) + data + bytes([method, pid]) + struct.pack(">I", value))

    def payloads(*parts):
        return b"".join(struct.pack(">H", len(p)) + p for p in parts)

    es = [(0x02, 0x101, descriptor(0x0A, b"fra\0") + descriptor(0x02, b"")), (0x1B, 0x102, descriptor(0x6A, b"\x00"))]
    sections = {
        "seed_pat_pmt": (0x00, 0, payloads(b"\x00" + pat(1, 0, programs), b"\x00" + pmt(1, 0, 0x101, b"", es))),
        "seed_two_versions": (0x02, 5, payloads(b"\x00" + pat(1, 0, [(1, 0x100)]), b"\x00" + pmt(1, 0, 0x101, b"", es),
                                                b"\x00" + pmt(1, 1, 0x101, b"", es[:1]), b"\x00" + pat(2, 0, [(7, 0x700)]))),
        "seed_stuffing": (0x08, 0, payloads(b"\x02\xAA\xBB" + pat(1, 0, [(1, 0x100)]) + b"\xFF" * 20)),
        "seed_cat_sdt": (0x04, 0, payloads(b"\x00" + long_section(0x01, 0xFFFF, 0, descriptor(0x09, b"\x4B\x13\xE1\x00")),
                                           b"\x00" + long_section(0x42, 1, 0, b"\x00\x01\xFF" + b"\x00\x01\xFC\x80\x00"))),
        "seed_psm": (0x01, 0, payloads(b"\x80\x01\x00\x00\x00\x11\xEA\xFD\x00\x03\x80\x01\x95\x03\xC0\x00\x06"
                                       b"\x0A\x04eng\x00\x12\x34\x56\x78")),
    }
    for name, (mode, block, data) in sections.items():
        write(section, name, bytes([mode, block]) + data)


if __name__ == "__main__":
    main()
