#!/usr/bin/env python3
"""Writes the seed corpus of the program-stream fuzz target (fuzz/Mpegps_Fuzz_Input.h)
into tests/fixtures/mpeg_systems/fuzz/ps, from the fixtures and from packets built here.
Run from the top of the repository."""
import os
import struct

FIXTURES = "tests/fixtures/mpeg_systems"
OUT = os.path.join(FIXTURES, "fuzz", "ps")


def time_stamp(prefix, t):
    return bytes([(prefix << 4) | ((t >> 29) & 0x0E) | 1]) + struct.pack(
        ">HH", ((t >> 14) & 0xFFFE) | 1, ((t << 1) & 0xFFFE) | 1)


def pes(stream_id, payload, pts=None, dts=None, extension=None, zero_length=False):
    header = b""
    flags = 0
    if pts is not None and dts is not None:
        header += time_stamp(3, pts) + time_stamp(1, dts)
        flags = 0xC0
    elif pts is not None:
        header += time_stamp(2, pts)
        flags = 0x80
    if extension is not None:
        flags |= 0x01
        header += bytes([0x01, 0x81, extension & 0x7F])
    body = bytes([0x80, flags, len(header)]) + header + payload
    length = 0 if zero_length else len(body)
    return b"\x00\x00\x01" + bytes([stream_id]) + struct.pack(">H", length) + body


def plain(stream_id, payload):
    return b"\x00\x00\x01" + bytes([stream_id]) + struct.pack(">H", len(payload)) + payload


def pack(mux_rate=10080):
    return (b"\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01"
            + bytes([(mux_rate >> 14) & 0xFF, (mux_rate >> 6) & 0xFF, ((mux_rate << 2) & 0xFC) | 3, 0xF8]))


def system_header(audio, video, streams):
    body = bytes([0x80 | (50000 >> 15), (50000 >> 7) & 0xFF, ((50000 << 1) & 0xFE) | 1,
                  (audio << 2) | 3, 0xE0 | video, 0x7F])
    for stream_id in streams:
        body += bytes([stream_id]) + (b"\xC0\x71\xB6" if stream_id == 0xB7 else b"") + b"\xE0\x00"
    return plain(0xBB, body)


def stream_map(entries):
    table = b"".join(bytes([t, i]) + struct.pack(">H", len(d)) + d for t, i, d in entries)
    return plain(0xBC, b"\x80\x01\x00\x00" + struct.pack(">H", len(table)) + table + b"\x00" * 4)


def filler(size, seed=0x11):
    return bytes((seed + i % 200 + 1) & 0xFF for i in range(size))


def ps2_header(kind, rate, channels):
    return b"SShd" + struct.pack("<IIII", 24, kind, rate, channels) + b"\x00" * 12


def write(name, data):
    with open(os.path.join(OUT, "seed_" + name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    head = {}
    for name in ("p.mpg", "v.vob", "dvd.vob"):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            head[name] = f.read(12000)
    # A bare PES stream: the start of t.ts's video PID.
    with open(os.path.join(FIXTURES, "t.ts"), "rb") as f:
        ts = f.read()
    pes_stream = b""
    for at in range(0, len(ts) - 187, 188):
        p = ts[at:at + 188]
        if ((p[1] & 0x1F) << 8 | p[2]) == 256 and p[3] & 0x10:
            start = 5 + p[4] if p[3] & 0x20 else 4
            pes_stream += p[start:]
    pes_stream = pes_stream[:12000]

    # Use 0: through an analysis instance (mode byte, block size, bytes).
    write("instance_p_whole", bytes([0x00, 0]) + head["p.mpg"])
    write("instance_p_blocks_demux", bytes([0x30, 97]) + head["p.mpg"])
    write("instance_v_demux", bytes([0x20, 0]) + head["v.vob"])
    write("instance_dvd_next_packet", bytes([0x38, 61]) + head["dvd.vob"])
    write("instance_pes_speed1", bytes([0x04, 0]) + pes_stream)
    # Use 0 seeking (bit 6; bit 7 an index set by the harness): the seek is in the last
    # 6 bytes, method, stream (0 any, else 0xE0) and a 4-byte value.
    def seeking(mode, block, data, method, stream, value):
        return bytes([mode, block]) + data + bytes([method, stream]) + struct.pack(">I", value)
    write("seek_time_indexed", seeking(0xC0, 97, head["p.mpg"], 2, 1, 1000))
    write("seek_frame_indexed_demux", seeking(0xE8, 61, head["v.vob"], 3, 0, 30))
    write("seek_time_measured", seeking(0x40, 97, head["p.mpg"], 2, 0, 1500))
    write("seek_permyriad", seeking(0xC0, 211, head["dvd.vob"], 1, 0, 5000))
    dvd = (pack() + system_header(2, 1, [0xBD, 0xBF, 0xC0, 0xE0, 0xB7, 0xFD])
           + pack() + stream_map([(0x02, 0xE0, b""), (0x03, 0xC0, b"\x05\x04HDMV")])
           + pack() + pes(0xBD, b"\x80\x02\x00\x00\x0B\x77" + filler(200), 9000)
           + pack() + pes(0xBD, b"\x80\x00\x00\x1C" + filler(100))
           + pack() + pes(0xBD, b"\xA0\x01\x00\x04\x00\x01\x80" + filler(100), 9000)
           + pack() + pes(0xBD, b"\x20" + filler(80), 9000)
           + pack() + pes(0xBD, b"\xFF\xA0\x00\x05" + ps2_header(1, 48000, 2) + b"SSbd" + struct.pack("<I", 1000) + filler(40))
           + pack() + pes(0xBD, b"\x88\x01\x00\x00\x7F\xFE\x80\x01" + filler(50), 9000)
           + pack() + plain(0xBF, filler(980)) + plain(0xBF, filler(1018))
           + pack() + pes(0xFD, filler(80), 9000, extension=0x71)
           + pack() + pes(0xFD, filler(80), 9000, extension=0x72)
           + pack() + pes(0xE0, filler(300), 9000, 5400)
           + pack() + pes(0xC0, filler(200), 9000)
           + pack() + pes(0xE0, filler(300), 12600, 9000, zero_length=True) + pack() + b"\x00\x00\x01\xB9")
    write("instance_built_program", bytes([0x00, 0]) + dvd)
    write("instance_built_program_unpacketized", bytes([0x30, 13]) + dvd)
    mpeg1 = (b"\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x4E\xC1"
             + b"\x00\x00\x01\xE0" + struct.pack(">H", 3 + 10 + 40) + b"\xFF\xFF\xFF" + time_stamp(3, 9000)
             + time_stamp(1, 5400) + filler(40)
             + b"\x00\x00\x01\xC0" + struct.pack(">H", 3 + 40) + b"\x60\x2E\x0F" + filler(40))
    write("instance_mpeg1", bytes([0x00, 0]) + mpeg1)

    # Uses 1 and 2: a PES parser of a PID (stream_type, tag, registration and flags, SL
    # lengths).
    def pid(mode, block, stream_type, tag, flags, sl, data):
        return bytes([mode, block, stream_type, tag, flags]) + bytes(sl) + data
    write("pid_video_avc", pid(0x01, 0, 0x1B, 0, 0, (0, 0, 0), pes_stream))
    write("pid_video_mvc", pid(0x21, 50, 0x20, 0, 0x10, (0, 0, 0), pes(0xE0, filler(400), 7200, 3600) * 4))
    write("pid_sl", pid(0x01, 0, 0x11, 0, 0x08, (33, 8, 16), pes(0xFA, filler(300), 900) * 3))
    write("pid_extension_hdmv", pid(0x02, 0, 0x86, 0, 0x01, (0, 0, 0),
                                    pes(0xFD, filler(200), 900, extension=0x71) + pes(0xFD, filler(200), 900, extension=0x72)))
    write("pid_private_bssd", pid(0x11, 7, 0x06, 0, 0x02, (0, 0, 0), pes(0xBD, filler(300), 900) * 3))
    write("pid_private_teletext", pid(0x01, 0, 0x06, 0x56, 0, (0, 0, 0), pes(0xBD, filler(300), 900) * 3))
    write("pid_tshv", pid(0x01, 0, 0xA1, 0, 0x03, (0, 0, 0),
                          plain(0xBF, b"\x00" * 31 + bytes([0, 0, 0, 0, 0, 0x25, 0x12, 0x11, 0, 0x07, 0x45, 0x13, 0]))))
    write("pid_audio_blocks", pid(0x0A, 3, 0x03, 0, 0, (0, 0, 0), pes(0xC0, filler(2000), 900) * 3))

    # Use 3: PS2 payloads (2-byte lengths).
    def payload(data):
        return struct.pack(">H", len(data)) + data
    write("ps2_pcm", bytes([0x03, 0]) + payload(ps2_header(1, 48000, 2) + b"SSbd" + struct.pack("<I", 1536000)
                                                 + filler(100)) + payload(filler(200)))
    write("ps2_adpcm_speed1", bytes([0x07, 0]) + payload(ps2_header(16, 44100, 1) + b"SSbd" + struct.pack("<I", 900)))


if __name__ == "__main__":
    main()
