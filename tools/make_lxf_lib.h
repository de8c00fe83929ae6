// Generator of LXF files for tests: the option parser and the packet writer of
// tools/make_lxf, kept in a header so that the tests can call them.
//
// An LXF file is a run of packets. Every packet starts with "LEITCH" and two zero bytes,
// then (little-endian) its version, its header size, its type (0 video, 1 audio, 2 header),
// a checksum word (written so that the 32-bit words of the header add up to 0), a time
// stamp and a duration (32-bit in version 0, 64-bit in version 1), the fields of its type,
// and padding up to the header size (60 bytes in version 0, 72 in version 1); the payload
// follows.
// - Header packet: a flag (1: two sections), the sizes of section 0 and 1. Section 0 is
//   120 bytes (frame count at 32, video format and bit rate at 40, the channel code at
//   116); section 1 is a run of fields, each a length byte and that many bytes.
// - Video packet: a word with the video format (bits 0-3), the reorder count (11-13) and
//   the picture type (22-23: 0 closed I, 1 open I, 2 P, 3 B), then the sizes of parts 2,
//   1 and 0 (each followed by a word not used). The payload holds parts 0, 1 and 2 in that
//   order: part 1 ancillary data, part 2 the picture.
// - Audio packet: in version 0, 8 bytes first; the sample format word (bits per sample in
//   bits 0-5 and again in 6-11, as the samples are tightly packed), the channel mask and
//   the block size per channel. The payload holds one block per channel.
// Version 0 counts time in units of two per frame when section 1 gives the frame rate
// (field 4), else in units of 1/720000 s; version 1 always counts in 1/720000 s.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ancillary_writer_lib.h"
#include "tools/inject_captions_lib.h"

namespace LxfGen {

inline constexpr std::uint64_t Max_Frames = 1000000;
inline constexpr std::uint64_t Max_Part_Size = 64u * 1024 * 1024;
inline constexpr std::uint64_t Section_0_Size = 120;

// The frame rates of section 1 field 4, by flag bit (the bit index modulo 8).
inline constexpr double Field_4_Rates[8] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};

struct Text_Field {
    std::uint8_t Number = 0;
    std::string Text;
};

struct Options {
    std::uint32_t version = 0;
    std::uint64_t frames = 5;
    std::optional<std::uint8_t> video_format;   // default: 4 with DV frames, else 2
    std::string dv_path;
    std::vector<std::uint8_t> dv;               // DV frames to take part 2 from, in turn
    std::uint64_t part2_size = 4096;            // dummy part 2 without DV frames
    std::uint64_t part1_size = 0;
    bool captions = false;                      // part 1: captions in one CDP packet per frame
    std::uint64_t part0_size = 0;
    std::string gop = "I";                      // picture types, repeated: I i P B
    double fps = 25;
    std::vector<unsigned> rate_bits;            // section 1 field 4 flag bits; none: no field 4
    std::uint32_t channels = 2;                 // 0 to 8 audio channels
    std::uint32_t bits = 16;                    // 16, 20 or 24
    std::optional<std::uint32_t> samples;       // per frame; default 48000 / fps
    std::vector<Text_Field> fields;             // section 1 texts
    bool header = true;
    bool one_section = false;                   // header flag 0: section 0 only
    bool v2_packet = false;                     // a version-2 video packet after frame 0
    bool leading_audio = false;                 // an audio packet before the header packet
    bool audio_first = false;                   // each frame's audio packet before its video
    std::uint64_t junk = 0;                     // bytes between packets
    std::uint64_t truncate = 0;                 // bytes cut off the end
    bool zero_last_video_duration = false;
    bool zero_first_audio_duration = false;
    std::string output;
    bool help = false;
};

inline std::string Help_Text()
{
    return "usage: make_lxf [options] OUTPUT.lxf\n"
           "  --version 0|1           packet version (0)\n"
           "  --frames N              video frames (5)\n"
           "  --dv FILE               part 2 is the next DV frame of FILE (video format 4)\n"
           "  --video-format F        video format of the packets (2 without --dv)\n"
           "  --part2-size N          bytes of dummy part 2 without --dv (4096)\n"
           "  --part1-size N          bytes of ancillary data in part 1 (0)\n"
           "  --captions              part 1: 3 bytes, then one ancillary packet (DID 0x61,\n"
           "                          SDID 0x01) per frame holding a CDP of the caption\n"
           "                          of tools/ancillary_writer_lib.h\n"
           "  --part0-size N          bytes of part 0 (0)\n"
           "  --gop LETTERS           picture types in turn: I closed I, i open I, P, B (I)\n"
           "  --frame-rate R          23.976 24 25 29.97 30 50 59.94 60: timing and field 4\n"
           "  --fps R                 timing only, no field 4 (25)\n"
           "  --rate-bits A,B,...     field 4 with these flag bits set\n"
           "  --channels N            audio channels, 0 to 8 (2)\n"
           "  --bits 16|20|24         bits per audio sample (16)\n"
           "  --samples N             audio samples per frame (48000 / frame rate)\n"
           "  --encoder TEXT          section 1 field 1\n"
           "  --service TEXT          section 1 field 7\n"
           "  --title TEXT            section 1 field 12\n"
           "  --comment TEXT          section 1 field 14\n"
           "  --field N=TEXT          section 1 field N (UTF-16LE for 7 and 12-17, else UTF-8)\n"
           "  --no-header             no header packet\n"
           "  --one-section           header packet with section 0 only (flag 0)\n"
           "  --v2-packet             a version-2 video packet after frame 0\n"
           "  --leading-audio         an audio packet before the header packet\n"
           "  --audio-first           each frame's audio packet before its video packet\n"
           "  --junk N                N bytes between packets\n"
           "  --truncate N            cut N bytes off the end (the last packet)\n"
           "  --zero-last-video-duration, --zero-first-audio-duration\n";
}

inline bool Parse_U64(std::string_view text, std::uint64_t& out)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

inline std::optional<unsigned> Rate_Bit(std::string_view text)
{
    static constexpr std::string_view names[8] = {"23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
    for (unsigned i = 0; i < 8; ++i)
        if (text == names[i])
            return i;
    return std::nullopt;
}

// Fills `options` from the arguments; the error text, empty on success.
inline std::string Parse_Args(const std::vector<std::string>& args, Options& options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        auto number = [&](std::uint64_t& out, std::uint64_t maximum) {
            std::string text;
            return value(text) && Parse_U64(text, out) && out <= maximum;
        };
        std::string text;
        std::uint64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            if (!number(n, 1))
                return "--version takes 0 or 1";
            options.version = std::uint32_t(n);
        } else if (arg == "--frames") {
            if (!number(options.frames, Max_Frames))
                return "--frames takes a count up to 1000000";
        } else if (arg == "--dv") {
            if (!value(options.dv_path))
                return "--dv takes a file name";
        } else if (arg == "--video-format") {
            if (!number(n, 15))
                return "--video-format takes 0 to 15";
            options.video_format = std::uint8_t(n);
        } else if (arg == "--part2-size" || arg == "--part1-size" || arg == "--part0-size") {
            std::uint64_t& size = arg == "--part2-size"   ? options.part2_size
                                  : arg == "--part1-size" ? options.part1_size
                                                          : options.part0_size;
            if (!number(size, Max_Part_Size))
                return arg + " takes a size up to 64 MiB";
        } else if (arg == "--captions") {
            options.captions = true;
        } else if (arg == "--gop") {
            if (!value(options.gop) || options.gop.empty()
                || options.gop.find_first_not_of("IiPB") != std::string::npos)
                return "--gop takes letters I, i, P and B";
        } else if (arg == "--frame-rate") {
            if (!value(text) || !Rate_Bit(text))
                return "--frame-rate takes 23.976, 24, 25, 29.97, 30, 50, 59.94 or 60";
            options.rate_bits = {*Rate_Bit(text)};
            options.fps = Field_4_Rates[*Rate_Bit(text)];
        } else if (arg == "--fps") {
            if (!value(text))
                return "--fps takes a rate";
            options.fps = std::atof(text.c_str());
            if (!(options.fps > 0 && options.fps <= 1000))
                return "--fps takes a rate above 0";
        } else if (arg == "--rate-bits") {
            if (!value(text))
                return "--rate-bits takes a list of bit numbers";
            options.rate_bits.clear();
            for (std::size_t start = 0; start <= text.size();) {
                const std::size_t comma = std::min(text.find(',', start), text.size());
                if (!Parse_U64(std::string_view(text).substr(start, comma - start), n) || n >= 96)
                    return "--rate-bits takes bit numbers below 96";
                options.rate_bits.push_back(unsigned(n));
                start = comma + 1;
            }
        } else if (arg == "--channels") {
            if (!number(n, 8))
                return "--channels takes 0 to 8";
            options.channels = std::uint32_t(n);
        } else if (arg == "--bits") {
            if (!number(n, 24) || (n != 16 && n != 20 && n != 24))
                return "--bits takes 16, 20 or 24";
            options.bits = std::uint32_t(n);
        } else if (arg == "--samples") {
            if (!number(n, 1000000))
                return "--samples takes a count up to 1000000";
            options.samples = std::uint32_t(n);
        } else if (arg == "--encoder" || arg == "--service" || arg == "--title" || arg == "--comment") {
            if (!value(text))
                return arg + " takes a text";
            const std::uint8_t field = arg == "--encoder" ? 1 : arg == "--service" ? 7 : arg == "--title" ? 12 : 14;
            options.fields.push_back({field, text});
        } else if (arg == "--field") {
            const std::size_t equal = value(text) ? text.find('=') : std::string::npos;
            if (equal == std::string::npos || !Parse_U64(std::string_view(text).substr(0, equal), n) || n > 40)
                return "--field takes NUMBER=TEXT with a number up to 40";
            options.fields.push_back({std::uint8_t(n), text.substr(equal + 1)});
        } else if (arg == "--no-header") {
            options.header = false;
        } else if (arg == "--one-section") {
            options.one_section = true;
        } else if (arg == "--v2-packet") {
            options.v2_packet = true;
        } else if (arg == "--leading-audio") {
            options.leading_audio = true;
        } else if (arg == "--audio-first") {
            options.audio_first = true;
        } else if (arg == "--junk") {
            if (!number(options.junk, 1000000))
                return "--junk takes a size up to 1000000";
        } else if (arg == "--truncate") {
            if (!number(options.truncate, Max_Part_Size))
                return "--truncate takes a size";
        } else if (arg == "--zero-last-video-duration") {
            options.zero_last_video_duration = true;
        } else if (arg == "--zero-first-audio-duration") {
            options.zero_first_audio_duration = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (options.output.empty()) {
            options.output = arg;
        } else {
            return "one output name only";
        }
    }
    if (!options.help && options.output.empty())
        return "no output name";
    return "";
}

// ---- Writing ------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

inline void Put_Le(Bytes& out, std::uint64_t value, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline void Put_Utf16_Le(Bytes& out, std::string_view utf8)
{
    // Enough of UTF-8 for test texts: one to three-byte sequences.
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t unit = c;
        std::size_t length = 1;
        if (c >= 0xE0 && i + 2 < utf8.size()) {
            unit = (c & 0x0Fu) << 12 | (utf8[i + 1] & 0x3Fu) << 6 | (utf8[i + 2] & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            unit = (c & 0x1Fu) << 6 | (utf8[i + 1] & 0x3Fu);
            length = 2;
        }
        Put_Le(out, unit, 2);
        i += length;
    }
}

// A packet: header of `type` with the type's fields, padded to the version's size and
// with its checksum word set, then the payload.
inline Bytes Packet(std::uint32_t version, std::uint32_t type, std::uint64_t time_stamp, std::uint64_t duration,
                    const Bytes& fields, const Bytes& payload)
{
    const unsigned time_size = version == 0 ? 4 : 8;
    const std::uint32_t header_size = version == 0 ? 60 : 72;
    Bytes out = {'L', 'E', 'I', 'T', 'C', 'H', 0, 0};
    Put_Le(out, version, 4);
    Put_Le(out, header_size, 4);
    Put_Le(out, type, 4);
    Put_Le(out, 0, 4); // checksum, below
    Put_Le(out, time_stamp, time_size);
    Put_Le(out, duration, time_size);
    out.insert(out.end(), fields.begin(), fields.end());
    out.resize(std::max<std::size_t>(out.size(), header_size), 0);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 <= header_size; i += 4)
        sum += std::uint32_t(out[i]) | std::uint32_t(out[i + 1]) << 8 | std::uint32_t(out[i + 2]) << 16
               | std::uint32_t(out[i + 3]) << 24;
    const std::uint32_t check = 0u - sum;
    for (unsigned i = 0; i < 4; ++i)
        out[20 + i] = std::uint8_t(check >> (8 * i));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Bytes of one DV frame (by its header: 10 or 12 DIF sequences per channel, a second
// channel when the block after the first channel is marked FSC 1).
inline std::uint64_t Dv_Frame_Size(const Bytes& dv, std::uint64_t at)
{
    if (at + 4 > dv.size())
        return 0;
    const std::uint64_t channel = (dv[at + 3] & 0x80) ? 144000 : 120000;
    if (at + channel + 2 <= dv.size() && (dv[at + channel + 1] & 0x08))
        return 2 * channel;
    return channel;
}

inline std::uint64_t Samples_Per_Frame(const Options& options)
{
    return options.samples ? *options.samples : std::uint64_t(std::llround(48000 / options.fps));
}

// Time units per frame in the version's units.
inline std::uint64_t Frame_Duration_Units(const Options& options)
{
    if (options.version == 0 && options.rate_bits.size() == 1)
        return 2;
    return std::uint64_t(std::llround(720000 / options.fps));
}

inline Bytes Header_Packet(const Options& options)
{
    Bytes section_0(Section_0_Size, 0);
    auto put_at = [&](std::size_t at, std::uint32_t value) {
        for (unsigned i = 0; i < 4; ++i)
            section_0[at + i] = std::uint8_t(value >> (8 * i));
    };
    const std::uint8_t format = options.video_format.value_or(options.dv.empty() ? 2 : 4);
    put_at(32, std::uint32_t(options.frames));
    put_at(40, format | 25u << 14);
    const std::uint32_t channel_code = options.channels > 4 ? 2 : options.channels > 2 ? 1 : 0;
    put_at(116, channel_code << 4);

    Bytes section_1;
    std::vector<const Text_Field*> texts;
    std::uint8_t last = 0;
    for (const Text_Field& field : options.fields)
        last = std::max(last, field.Number);
    if (!options.rate_bits.empty())
        last = std::max<std::uint8_t>(last, 4);
    for (unsigned number = 0; number <= last; ++number) {
        Bytes value;
        if (number == 4 && !options.rate_bits.empty()) {
            value.assign(16, 0);
            for (unsigned bit : options.rate_bits)
                value[bit / 8] |= std::uint8_t(1u << (bit % 8));
        }
        for (const Text_Field& field : options.fields)
            if (field.Number == number) {
                if (number == 7 || (number >= 12 && number <= 17))
                    Put_Utf16_Le(value, field.Text);
                else
                    value.insert(value.end(), field.Text.begin(), field.Text.end());
            }
        value.resize(std::min<std::size_t>(value.size(), 255));
        section_1.push_back(std::uint8_t(value.size()));
        section_1.insert(section_1.end(), value.begin(), value.end());
    }

    Bytes fields;
    Put_Le(fields, options.one_section ? 0 : 1, 4);
    Put_Le(fields, Section_0_Size, 4);
    Put_Le(fields, options.one_section ? 0 : section_1.size(), 4);
    Bytes payload = section_0;
    if (!options.one_section)
        payload.insert(payload.end(), section_1.begin(), section_1.end());
    return Packet(options.version, 2, 0, 0, fields, payload);
}

inline Bytes Audio_Packet(const Options& options, std::uint64_t frame, std::uint64_t time_stamp, std::uint64_t duration)
{
    const std::uint64_t block = Samples_Per_Frame(options) * options.bits / 8;
    Bytes fields;
    if (options.version == 0)
        Put_Le(fields, 0, 8);
    Put_Le(fields, options.bits | options.bits << 6, 4);
    Put_Le(fields, (1u << options.channels) - 1, 4);
    Put_Le(fields, block, 4);
    Put_Le(fields, 0, 4);
    if (options.version != 0)
        Put_Le(fields, 0, 8);
    Bytes payload;
    payload.reserve(block * options.channels);
    for (std::uint32_t channel = 0; channel < options.channels; ++channel)
        for (std::uint64_t i = 0; i < block; ++i)
            payload.push_back(std::uint8_t(i * 7 + channel * 61 + frame * 13));
    return Packet(options.version, 1, time_stamp, duration, fields, payload);
}

inline std::uint8_t Picture_Type(char letter)
{
    return letter == 'I' ? 0 : letter == 'i' ? 1 : letter == 'P' ? 2 : 3;
}

struct Video_Source {
    const Options& options;
    std::uint64_t dv_at = 0;

    // Part 2 of the next frame: the next DV frame (from the start again at the end), or
    // dummy bytes that vary by frame.
    Bytes Next(std::uint64_t frame)
    {
        if (!options.dv.empty()) {
            std::uint64_t size = Dv_Frame_Size(options.dv, dv_at);
            if (size == 0 || dv_at + size > options.dv.size()) {
                dv_at = 0;
                size = Dv_Frame_Size(options.dv, 0);
            }
            const auto from = options.dv.begin() + std::ptrdiff_t(dv_at);
            dv_at += size;
            return Bytes(from, from + std::ptrdiff_t(std::min<std::uint64_t>(size, options.dv.size())));
        }
        Bytes part(options.part2_size);
        for (std::size_t i = 0; i < part.size(); ++i)
            part[i] = std::uint8_t(0x80 + ((i + frame * 3) & 0x3F));
        const std::uint8_t format = options.video_format.value_or(2);
        if (format == 1 || format == 2 || format == 3 || format == 9) {
            // A frame that readers of MPEG-2 video take as one: a sequence header
            // (720x576, 4:3, 25 fps) and its extension (Main@Main, progressive, 4:2:0), a
            // picture header of the frame's coding type, numbered by its place in the GOP
            // pattern, and one slice whose data is the filler, which holds no zero byte
            // (ISO/IEC 13818-2).
            static constexpr std::uint8_t sequence[] = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x3D, 0x09, 0x23, 0x80,
                                                        0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00, 0, 0, 1, 0};
            const std::uint8_t type = Picture_Type(options.gop[frame % options.gop.size()]);
            const std::uint8_t coding_type = type < 2 ? 1 : type; // I, P, B
            const std::uint32_t temporal_reference = std::uint32_t(frame % options.gop.size()) & 0x3FF;
            // temporal_reference 10, picture_coding_type 3, vbv_delay 16 (0xFFFF), then
            // full_pel and f_code 0 + 7 forward (P, B) and backward (B), extra_bit_picture 0.
            std::uint64_t bits = std::uint64_t(temporal_reference) << 19 | std::uint64_t(coding_type) << 16 | 0xFFFF;
            unsigned count = 29;
            for (int direction = 0; direction < (coding_type == 1 ? 0 : coding_type == 2 ? 1 : 2); ++direction) {
                bits = bits << 4 | 7;
                count += 4;
            }
            bits <<= 1;
            ++count;
            Bytes head(std::begin(sequence), std::end(sequence));
            const unsigned bytes = (count + 7) / 8;
            bits <<= bytes * 8 - count;
            for (unsigned i = bytes; i > 0; --i)
                head.push_back(std::uint8_t(bits >> ((i - 1) * 8)));
            for (std::uint8_t b : {0, 0, 1, 1})
                head.push_back(b);
            std::copy_n(head.begin(), std::min(head.size(), part.size()), part.begin());
        }
        return part;
    }
};

// The reorder count of the picture at `index` of the GOP pattern: for an I or P picture,
// the B pictures that follow it; 0 for a B picture.
inline std::uint8_t Reorder_Count(const std::string& gop, std::size_t index)
{
    if (gop[index % gop.size()] == 'B')
        return 0;
    std::uint8_t count = 0;
    for (std::size_t i = 1; i < gop.size() && gop[(index + i) % gop.size()] == 'B' && count < 7; ++i)
        ++count;
    return count;
}

inline Bytes Video_Packet(const Options& options, std::uint32_t version, std::uint64_t frame, const Bytes& part2,
                          std::uint64_t time_stamp, std::uint64_t duration)
{
    const std::uint8_t format = options.video_format.value_or(options.dv.empty() ? 2 : 4);
    const std::uint32_t word = format | std::uint32_t(Reorder_Count(options.gop, frame)) << 11
                               | std::uint32_t(Picture_Type(options.gop[frame % options.gop.size()])) << 22;
    // Part 1: ancillary data packets (00 FF FF flag, DID, SDID, count, words, checksum).
    Bytes part1;
    if (options.captions) {
        part1 = {0x01, 0x02, 0x03};
        AncillaryWrite::Cdp_Writer cdp;
        cdp.Sequence = std::uint16_t(frame);
        cdp.Time = AncillaryWrite::Time_Code{10, 0, 0, std::uint8_t(frame % 25)};
        cdp.Cc_Data = AncillaryWrite::Fixture_Caption_Entries(
            frame, CaptionInject::Dtvcc_Packet(CaptionInject::Text_Block(1, "Hi")));
        const Bytes packet = AncillaryWrite::Anc_Packet(0x61, 0x01, cdp.Build(), {true, false, true});
        part1.insert(part1.end(), packet.begin(), packet.end());
    } else {
        for (std::uint64_t i = 0; i < options.part1_size; ++i) {
            static constexpr std::uint8_t packet[] = {0x00, 0xFF, 0xFF, 0x61, 0x01, 0x03, 0x96, 0x69, 0x00, 0x5F};
            part1.push_back(packet[i % sizeof packet]);
        }
    }
    Bytes fields;
    Put_Le(fields, word, 4);
    Put_Le(fields, part2.size(), 4);
    Put_Le(fields, 0, 4);
    Put_Le(fields, part1.size(), 4);
    Put_Le(fields, 0, 4);
    Put_Le(fields, options.part0_size, 4);
    Put_Le(fields, 0, version == 0 ? 4 : 8);
    Bytes payload(options.part0_size, 0x11);
    payload.insert(payload.end(), part1.begin(), part1.end());
    payload.insert(payload.end(), part2.begin(), part2.end());
    return Packet(version, 0, time_stamp, duration, fields, payload);
}

// Writes the whole file through `write`, in pieces.
inline void Write_File(const Options& options, const std::function<void(const std::uint8_t*, std::size_t)>& write)
{
    Bytes file;
    auto junk = [&] {
        static constexpr std::uint8_t pattern[] = {'L', 'E', 'I', 'T', 'C', 'H', 1, 2};
        for (std::uint64_t i = 0; i < options.junk; ++i)
            file.push_back(i < sizeof pattern ? pattern[i] : 0xEE);
    };
    auto add = [&](const Bytes& packet) {
        if (!file.empty())
            junk();
        file.insert(file.end(), packet.begin(), packet.end());
    };

    const std::uint64_t unit = Frame_Duration_Units(options);
    if (options.leading_audio && options.channels)
        add(Audio_Packet(options, 0, 0, unit));
    if (options.header)
        add(Header_Packet(options));
    Video_Source video{options};
    for (std::uint64_t frame = 0; frame < options.frames; ++frame) {
        const std::uint64_t time_stamp = frame * unit;
        const bool last = frame + 1 == options.frames;
        const std::uint64_t video_duration = last && options.zero_last_video_duration ? 0 : unit;
        const std::uint64_t audio_duration = frame == 0 && options.zero_first_audio_duration ? 0 : unit;
        const Bytes picture = Video_Packet(options, options.version, frame, video.Next(frame), time_stamp, video_duration);
        const Bytes sound = options.channels ? Audio_Packet(options, frame, time_stamp, audio_duration) : Bytes();
        if (options.audio_first && !sound.empty())
            add(sound);
        add(picture);
        if (!options.audio_first && !sound.empty())
            add(sound);
        if (frame == 0 && options.v2_packet)
            add(Video_Packet(options, 2, frame, video.Next(frame), time_stamp, unit));
    }
    if (options.truncate >= file.size())
        file.clear();
    else if (options.truncate > 0)
        file.resize(file.size() - std::size_t(options.truncate));
    for (std::size_t at = 0; at < file.size(); at += 1 << 20)
        write(file.data() + at, std::min<std::size_t>(1 << 20, file.size() - at));
}

inline Bytes Generate(const Options& options)
{
    Bytes out;
    Write_File(options, [&](const std::uint8_t* data, std::size_t size) { out.insert(out.end(), data, data + size); });
    return out;
}

// Loads --dv's file into the options; the error text, empty on success.
inline std::string Load_Dv(Options& options)
{
    if (options.dv_path.empty())
        return "";
    std::ifstream in(options.dv_path, std::ios::binary);
    if (!in)
        return "cannot read " + options.dv_path;
    options.dv.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (Dv_Frame_Size(options.dv, 0) == 0 || Dv_Frame_Size(options.dv, 0) > options.dv.size())
        return options.dv_path + " holds no whole DV frame";
    return "";
}

} // namespace LxfGen
