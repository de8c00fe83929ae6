// One fuzz input of the AES3 target (fuzz/aes3_fuzz.cpp), replayed by its regression test
// too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses the generated
// stream (AC-3 bursts in five word forms, bursts of Dolby E and captioning data types,
// SMPTE 331M elements, SMPTE 302M payloads of PCM and of bursts). The target's own bits
// of byte 0:
//   bits 4-5: the road: 0 the bytes pushed through an analysis instance with
//             "File_ForceParser" "Aes3" (burst mode); 1 a File_Aes3 fed directly (burst
//             mode); 2 a child in MXF element mode, one element per block (the block size
//             of the head, whole when 0); 3 a child in SMPTE 302M mode, one payload per
//             block as its header announces it
//   bit 0: road 1 as a child with the settings of a WAVE or grouping creator (48 kHz,
//          4 bytes per sample pair); roads 2 and 3 with demux cutting
//   bit 6: roads 2 and 3 with 16 quantization bits and the 20-bit demux shortening
//   bit 7: road 1 with a jump back once half the input is read
// Every run ends the input and reads every field.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Aes3.h"
#include "tests/parsers/audio/Ac3_Writer.h"
#include "tests/parsers/audio/Aes3_Writer.h"

namespace Aes3_Fuzz {

using namespace QuorvintaLib;

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::array<std::vector<std::uint8_t>, 11> streams = [] {
        using namespace Aes3Test;
        Ac3Test::Ac3 small;
        small.Frmsizecod = 8; // 128 kbit/s: 512-byte frames
        const Bytes frame = Ac3Test::Ac3_Frame(small);
        const std::vector<Bytes> frames(3, frame);
        const auto bursts = [&](const Word_Form& form) { return Burst_Stream(frames, 1, form, 1536 * 2); };
        const std::vector<Bytes> data(2, Bytes(300, 0x5A));
        std::vector<std::uint32_t> samples;
        for (std::uint32_t i = 0; i < 8 * 12; ++i)
            samples.push_back(i * 0x10101);
        Bytes elements;
        for (std::uint8_t flags : {0x03, 0x0F, 0xFF}) {
            const Bytes element = Aes3_Element(samples, flags);
            elements.insert(elements.end(), element.begin(), element.end());
        }
        // SMPTE 302M payloads of 1920 sample pairs (the input cut in payloads).
        const auto smpte302 = [](const Bytes& pcm, std::uint8_t bits_code, unsigned sample) {
            Bytes out;
            const std::size_t chunk = 1920 * 2 * sample;
            for (std::size_t at = 0; at < pcm.size(); at += chunk) {
                const Bytes part(pcm.begin() + std::ptrdiff_t(at),
                                 pcm.begin() + std::ptrdiff_t(std::min(pcm.size(), at + chunk)));
                const Bytes payload = Smpte302_Payload(part, 0, bits_code);
                out.insert(out.end(), payload.begin(), payload.end());
            }
            return out;
        };
        Bytes tone(1920 * 2 * 3 * 2);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::uint8_t(i * 37);
        return std::array<std::vector<std::uint8_t>, 11>{
            bursts({16, 16, 'L'}),
            bursts({24, 16, 'L'}),
            bursts({32, 24, 'L'}),
            bursts({20, 20, 'B'}),
            bursts({24, 20, 'B'}),
            Burst_Stream(data, 28, {16, 16, 'B'}, 1600),
            Burst_Stream(data, 29, {24, 24, 'B'}, 1600),
            elements,
            smpte302(bursts({16, 16, 'L'}), 0, 2),
            smpte302(bursts({24, 20, 'L'}), 1, 3),
            smpte302(tone, 2, 3),
        };
    }();
    return streams[choice % streams.size()];
}

// The input cut as a container hands it to a child: MXF elements of `step` bytes, or
// SMPTE 302M payloads as their headers announce them; each piece fed as one block.
inline void Feed_Pieces(File_Aes3& parser, const std::vector<std::uint8_t>& input, std::size_t step)
{
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, parser.Config, nullptr);
    parent.Feed_Start(input.size());
    File__Analyze::Feed_Start_Child(&parser, &parent, input.size());
    for (std::size_t at = 0; at < input.size() && !parser.Is_Done();) {
        std::size_t length = input.size() - at;
        if (parser.From_Smpte302 && length >= 4)
            length = std::min(length, 4 + (std::size_t(input[at]) << 8 | input[at + 1]));
        else if (!parser.From_Smpte302 && step != 0)
            length = std::min(length, step);
        parent.Frame_Info.Decode_Time = parent.Frame_Info.Show_Time = std::uint64_t(at) * 20833;
        parser.Frame_Info_Next = parent.Frame_Info;
        File__Analyze::Feed_Bytes_Child(&parser, &parent, input.data() + at, length);
        at += length;
    }
    File__Analyze::Conclude_Child(&parent, &parser);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    const unsigned road = (head.Mode >> 4) & 3;
    if (road == 0) {
        Fuzz_Support::Push(head.Input, head.Step, false, u"Aes3");
        return 0;
    }
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File_Aes3 parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    if (road == 1) {
        if (head.Mode & 0x01) {
            parser.Sampling_Rate = 48000;
            parser.Block_Align = 4;
            parser.Keep_Parsing = true;
            parser.Is_Child = true;
        }
        parser.Feed_Start(head.Input.size());
        Fuzz_Support::Feed(parser, head.Input, head.Step, (head.Mode & 0x80) != 0);
        Fuzz_Support::Read_Every_Field(parser);
        return 0;
    }
    (road == 2 ? parser.From_Mxf_Element : parser.From_Smpte302) = true;
    parser.Sampling_Rate = 48000;
    if (head.Mode & 0x01) {
        parser.Cut_Frames = true;
        parser.Demux_Level = 2;
    }
    if (head.Mode & 0x40) {
        parser.Quantization_Bits = 16;
        config.Write_Demux_PCM_20bitTo16bit(true);
    }
    Feed_Pieces(parser, head.Input, head.Step);
    Fuzz_Support::Read_Every_Field(parser);
    return 0;
}

} // namespace Aes3_Fuzz
