#!/usr/bin/env python3
"""Writes the seed corpus of the transport-stream fuzz targets (fuzz/Mpegts_Fuzz_Input.h)
into tests/fixtures/mpeg_systems/fuzz/stream, .../section, .../si and .../output, from the
fixtures and from sections built here. Run from the top of the repository."""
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
        # SMPTE 302M: PCM, and PCM holding AC-3 bursts (three of them in 128 packets).
        "seed_s302m": (0x04, 0, fixture("../audio/s302m.ts", 128 * 188)),
        "seed_ac3-302m": (0x0C, 0xBD, fixture("../audio/ac3-302m.ts", 128 * 188)),
    }
    programs = [(1, 0x100), (0, 0x10), (2, 0x200)]
    built = packets(0, pat(1, 0, programs)) + packets(0x100, pmt(1, 0, 0x101, descriptor(0x05, b"HDMV"),
                                                               [(0x02, 0x101, descriptor(0x0A, b"fra\0")),
                                                                (0x20, 0x102, b""), (0x86, 0x103, b"")]))
    built += pcr_packet(0x101, 100) + pcr_packet(0x101, (600 << 32) - 300) + b"".join(packets(0, pat(1, v, programs)) for v in range(4))
    built += bytes([0x47, 0x1F, 0xFF, 0x10]) + bytes(184)
    forms["seed_built"] = (0x00, 0, built)

    # t.ts with its PMT (PID 0x1000) made a teletext PMT naming two pages, and with its PMT
    # packets made null packets (a PAT whose PMT never comes).
    def with_pmt_packets(section):
        out = bytearray(t)
        for at in range(0, len(out) - 187, 188):
            if (out[at + 1] & 0x1F) << 8 | out[at + 2] != 0x1000:
                continue
            if not section:
                out[at:at + 188] = b"\x47\x1F\xFF\x10" + b"\xFF" * 184
            elif out[at + 1] & 0x40:
                out[at + 4:at + 188] = (b"\x00" + section).ljust(184, b"\xFF")
        return bytes(out)
    pages = descriptor(0x56, b"fra\x10\x88deu\x09\x00")
    forms["seed_teletext_pages"] = (0x00, 0, with_pmt_packets(pmt(1, 0, 0x100, b"", [(0x02, 0x100, b""),
                                                                                     (0x06, 0x101, pages)])))
    forms["seed_no_pmt"] = (0x04, 61, with_pmt_packets(b""))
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
    single_sections(os.path.join(FIXTURES, "fuzz", "si"))
    output_seeds(os.path.join(FIXTURES, "fuzz", "output"), fixture, t)


def output_seeds(folder, fixture, t):
    """Requests for a memory area with selection items, then a stream: mode (packet form,
    changes half way, area size), block size, the items and a line feed, the stream."""
    two = fixture("two.ts", 16 * 188 * 6)
    es = [(0x02, 0x101, descriptor(0x0A, b"fra\0") * 30), (0x03, 0x102, descriptor(0x0A, b"eng\0") * 30)]
    built = packets(0, pat(1, 0, [(1, 0x100), (2, 0x200)])) + packets(0x100, pmt(1, 0, 0x101, b"", es))
    built += packets(0x101, bytes(184)) + packets(0x102, bytes(184))
    built += packets(0, pat(1, 1, [(1, 0x100)])) + packets(0x100, pmt(1, 1, 0x101, b"", es[:1]))
    built += packets(0x101, bytes(184)) + packets(0x102, bytes(184))
    seeds = {
        "seed_two_program": (0xF0, 0, b"program_number=2", two),
        "seed_two_pids": (0xF4, 7, b"program_map_PID=4097;elementary_PID=258", two),
        "seed_bdav": (0x39, 0, b"program_number=1", fixture("b.m2ts", 16 * 192 * 6)),
        "seed_t204_small_area": (0x02, 61, b"1", b"".join(t[i:i + 188] + bytes(16) for i in range(0, len(t), 188))),
        "seed_built_versions": (0x58, 0, b"program_number=1;-program_number=2;parser=MpegTs", built),
    }
    for name, (mode, block, items, data) in seeds.items():
        write(folder, name, bytes([mode, block]) + items + b"\n" + data)


def single_sections(folder):
    """One section body per table (DVB, ATSC, SCTE 35, a PMT with every descriptor read),
    as the single-section use of the fuzz input takes it: table_id, mode, body."""
    def loop(ds, top=0xF000):
        return struct.pack(">H", top | len(ds)) + ds

    def head(ext):
        return struct.pack(">H", ext) + b"\xC1\x00\x00"

    def mss(pairs):
        b = bytes([len(pairs)])
        for language, text in pairs:
            b += language.encode() + bytes([1, 0, 0, len(text)]) + text.encode()
        return b

    d = lambda tag, payload: descriptor(tag, bytes(payload))
    seeds = {}
    event = d(0x4D, b"fre\x07Journal\x00") + d(0x54, [0x12, 0, 0x40, 0])
    seeds["eit"] = bytes([0x4E, 0]) + head(1) + struct.pack(">HHBB", 1, 1, 0, 0x4E) + struct.pack(">HH", 1, 49273) \
        + bytes([0x12, 0x34, 0x56, 1, 0, 0]) + loop(event, 0x8000)
    transport = d(0x41, [0, 1, 1]) + d(0x43, [1, 0x17, 0x50, 0, 1, 0x30, 0, 2, 0x75, 0, 3]) + d(0x5A, [0] * 11)
    seeds["nit"] = bytes([0x40, 0]) + head(7) + loop(d(0x40, b"Acme")) + loop(struct.pack(">HH", 1, 1) + loop(transport))
    services = d(0x48, [1, 1, ord("P"), 3, 0x10, 0, 2]) + d(0x5D, list(b"eng") + [1, ord("p"), 1, ord("n")])
    seeds["sdt"] = bytes([0x42, 0]) + head(1) + b"\x00\x01\xFF" + struct.pack(">H", 1) + b"\xFC" + loop(services, 0x8000)
    seeds["tdt"] = bytes([0x70, 1, 0xC0, 0x79, 0x12, 0x34, 0x56])
    seeds["tot"] = bytes([0x73, 1, 0xC0, 0x79, 0x12, 0x34, 0x56]) + loop(d(0x58, list(b"FRA") + [2, 1, 0] + [0] * 7)) + bytes(4)
    seeds["sit"] = bytes([0x7F, 0]) + head(0xFFFF) + loop(d(0x63, [0xC0, 9, 0xC4] + [0xFF] * 5)) + struct.pack(">H", 1) \
        + loop(d(0x48, [1, 0, 0]), 0x8000)
    seeds["mgt"] = bytes([0xC7, 0]) + head(0) + b"\x00" + struct.pack(">H", 3) \
        + b"".join(struct.pack(">HHBI", t, pid, 0xE0, 0) + loop(b"") for t, pid in ((0, 0x1FFB), (0x100, 0x1D00), (0x200, 0x1E00))) \
        + loop(b"")
    channel_loop = d(0xA0, mss([("eng", "WXYZ-TV")])) + d(0xA1, [0xE0, 0x31, 1, 0x81, 0xE0, 0x31] + list(b"eng"))
    seeds["vct"] = bytes([0xC8, 0]) + head(1) + b"\x00\x01" + "WXYZ".encode("utf-16-be").ljust(14, b"\0") \
        + bytes([0xF0, 0x1C, 0x01, 4, 0, 0, 0, 0]) + struct.pack(">HHHH", 1, 1, 0x0DC2, 3) + loop(channel_loop, 0xFC00) \
        + loop(b"", 0xFC00)
    seeds["svct"] = bytes([0xDA, 0]) + head(1) + b"\x00\x01" + "S".encode("utf-16-be").ljust(16, b"\0") \
        + bytes([0xF0, 0x1C, 0x01]) + bytes(10) + struct.pack(">HHHH", 1, 1, 0x0DC2, 3) + b"\x00" + loop(b"", 0xFC00) \
        + loop(b"", 0xFC00)
    captions = d(0x86, [0xE2] + list(b"eng") + [0x41, 0x3F, 0xFF] + list(b"spa") + [0xC1, 0x3F, 0xFF]) \
        + d(0x87, [0xC1, 1, 1, 0, 0xF1, 0]) + d(0x81, [0x28, 0x38, 0x0E, 0x00])
    title = mss([("eng", "News")])
    seeds["aeit"] = bytes([0xCB, 0]) + head(3) + b"\x00\x01" + struct.pack(">HIBH", 0xC001, 1000000000, 0xC0, 0x0708) \
        + bytes([len(title)]) + title + loop(captions, 0xFC00)
    seeds["agg"] = bytes([0xD6, 0]) + head(1) + b"\x01" + struct.pack(">H", 3) + b"\x01" \
        + struct.pack(">HIBH", 0xC001, 1000, 0xC0, 0x0708) + bytes([len(title)]) + title + loop(b"", 0xFC00)
    seeds["ett"] = bytes([0xCC, 2]) + head(0x100) + b"\x00" + struct.pack(">HH", 3, 1 << 2 | 2) \
        + mss([("eng", "Tonight"), ("spa", "Esta noche")]) + b"\x01fre\x02\x01\x00\x01x\x00\x3F\x02\x00y"
    seeds["stt"] = bytes([0xCD, 0]) + head(0) + b"\x00" + struct.pack(">IB", 1000000000, 15) + b"\x60\x00"
    seeds["rrt"] = bytes([0xCA, 0]) + head(0xFF01) + b"\x00\x00" + mss([("eng", "US")]) + b"\x01\x00" + mss([("eng", "Age")]) \
        + b"\xF1\x00" + mss([("eng", "G")]) + b"\x00" + mss([("eng", "General")]) + loop(b"", 0xFC00)
    seeds["c1"] = bytes([0xC1, 0]) + head(0) + b"\x00" + bytes(8) + b"\xFF\x04\x00\x01a\x41\x03\x3F\x02\x00b\xE1\x02\xA0\x00" \
        + loop(d(0xA3, mss([("eng", "x")])), 0xFC00)
    cues = d(0x02, list(b"CUEI") + [0, 0, 0x12, 0x34, 0x7F, 0xBF, 0, 0, 0x11, 0, 0]) + d(0x00, list(b"CUEI") + [0, 0, 0, 1])
    splice = b"\x00\x7E\x00\x00\x00\x00\x00"
    seeds["splice_time"] = bytes([0xFC, 1]) + splice + b"\xFF\xF0\x05\x06\xFE\x00\x00\x00\x01" \
        + struct.pack(">H", len(cues)) + cues + bytes(4)
    insert = bytes([0, 0, 0, 1, 0x7F, 0x1F, 2, 0x10, 0xFE, 0, 0, 0, 1, 0x11, 0x7F, 0, 1, 0, 0])
    seeds["splice_insert"] = bytes([0xFC, 1]) + splice + bytes([0xFF, 0xF0, len(insert), 0x05]) + insert \
        + struct.pack(">H", len(cues)) + cues + bytes(4)
    seeds["splice_schedule"] = bytes([0xFC, 1]) + splice + b"\xFF\xFF\xFF\x04" + bytes(14)
    es = d(0x02, [0x98, 0x44, 0x9F]) + d(0x03, [0x60]) + d(0x05, b"KLVA") + d(0x09, [0x4B, 0x13, 0xE1, 0x2C]) \
        + d(0x0A, list(b"fra") + [2]) + d(0x0E, [0xC0, 9, 0xC4]) + d(0x1C, [0x51]) + d(0x1F, [0, 5, 0]) \
        + d(0x28, [77, 0x40, 31, 0x3F]) + d(0x2A, [0x80, 0x7F, 0, 0, 0, 1, 0]) + d(0x2F, [0, 1, 0]) \
        + d(0x56, list(b"fra") + [0x10, 0x88]) + d(0x59, list(b"eng") + [0x10, 0, 1, 0, 1]) + d(0x6A, [0xF0, 0x42, 8, 0, 0]) \
        + d(0x7A, [0xFF, 0x44, 8, 0, 0, 0, 0, 0]) + d(0x7B, [0] * 5) + d(0x7C, [0x51, 0x80, 1]) \
        + d(0x50, [0xF2, 3, 1] + list(b"deu")) + d(0x81, [0x28, 0x38, 0x0E, 0]) + d(0xA3, mss([("eng", "Main")]))
    iod = d(0x1D, [0x10, 1, 0x02, 0x0A, 0x00, 0x4F, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF, 0x03, 0x00, 0x00])
    info = d(0x05, b"CUEI") + d(0x0E, [0xC0, 9, 0xC4]) + iod + d(0x0D, b"MANZ")
    seeds["pmt"] = bytes([0x02, 0]) + head(1) + struct.pack(">H", 0xE031) + loop(info) + b"\x06" + struct.pack(">H", 0xE031) \
        + loop(es)
    for name, data in seeds.items():
        write(folder, "seed_" + name, data)


if __name__ == "__main__":
    main()
