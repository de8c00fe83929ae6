// What the Ogg and RealMedia fuzz targets do with an input, shared with the test that
// replays the inputs they found (tests/parsers/containers). The first byte chooses the
// road, the second the block size; the rest is the data:
//   Ogg: 0 the analysis engine with the Ogg parser forced (pages), 1 packets each
//        preceded by a 16-bit size, 2 one Xiph-laced block handed over by a container.
//   Rm:  0 the analysis engine with the RealMedia parser forced, 1 a RealVideo and 2 a
//        RealAudio type-specific block handed over by a container, 3 a whole RealMedia
//        file handed over as one block.
//   Mk:  the analysis engine with the Matroska parser forced (the block size raised to cut
//        the data into at most Fuzz_Support::Few_Blocks blocks); bit 0 of the first byte
//        turns the container demux on (every frame fed is an event), bit 1 reads the
//        whole file (parse speed 1), bit 2 asks for a seek half way through (method:
//        bits 3-4, value: bits 5-7).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/Options_Global.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "framework/File__Analyze.h"
#include "parsers/containers/File_Mk.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/File_Rm.h"

namespace Container_Fuzz {

using QuorvintaLib::All_Ones;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::StreamCategory;
using QuorvintaLib::WideText;

// A container stand-in that hands its whole input, as one block, to a child parser, as
// Matroska does with codec private data and FLV with a RealMedia payload: the child is
// started, fed, concluded and its streams are merged.
class Carrier : public File__Analyze {
public:
    explicit Carrier(std::function<File__Analyze*()> make) : Make(std::move(make)) {}

    void Read_Element_Header() override
    {
        Set_Element_Id(0);
        Set_Element_Total_Size(Sat_Sub(Element_Stack[Level].End, Input_Position()));
    }
    void Read_Element_Body() override
    {
        Confirm_Format();
        Child.reset(Make());
        Feed_Start_Child(Child.get(), this, Input_Size);
        Feed_Child_Rest_Of_Element(Child.get());
        Conclude_Child(this, Child.get());
        Absorb_Parser_Streams(Child.get());
        Absorb_Parser_Stream(0, Child.get(), QuorvintaLib::Stream_General, 0);
    }

    std::function<File__Analyze*()> Make;
    std::unique_ptr<File__Analyze> Child;
};

inline std::size_t Field_Bytes = 0; // keeps the reads of the results alive

inline void Read_All(const File__Analyze& parser)
{
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind)
        for (std::uint32_t s = 0, n = parser.Count_Items(StreamCategory(kind)); s < n; ++s)
            for (std::uint32_t f = 0, m = parser.Count_Items(StreamCategory(kind), s); f < m; ++f)
                Field_Bytes += parser.Field_Info_At(StreamCategory(kind), s, f, 1).size();
}

// The bytes fed to one parser in blocks of `block` (0: whole), wanted positions honoured.
inline void Feed(File__Analyze& parser, const std::vector<std::uint8_t>& input, std::size_t block)
{
    QuorvintaLib::Options_PerFile config;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    const std::size_t step = block ? block : std::max<std::size_t>(input.size(), 1);
    std::size_t position = 0;
    for (std::size_t calls = 0; position < input.size() && !parser.Is_Done() && calls < input.size() + 100; ++calls) {
        if (parser.Wanted_Position != All_Ones) {
            position = std::size_t(std::min<std::uint64_t>(parser.Wanted_Position, input.size()));
            parser.Buffer_Start = position - std::min<std::uint64_t>(position, parser.Held_Count);
            parser.Wanted_Position = All_Ones;
            continue;
        }
        const std::size_t length = std::min(step, input.size() - position);
        parser.Feed_Bytes(input.data() + position, length);
        position += length;
    }
    parser.Feed_End();
    Read_All(parser);
}

// The bytes pushed into an analysis instance with the named parser forced.
inline void Push(const char16_t* parser_name, const std::vector<std::uint8_t>& input, std::size_t block)
{
    QuorvintaLib::Quorvinta_Internal instance;
    instance.Apply_Option(u"File_ForceParser", parser_name);
    Fuzz_Support::Push_Into(instance, input, block);
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        for (std::uint32_t s = 0, n = instance.Tally(k); s < n; ++s)
            for (std::uint32_t f = 0, m = instance.Tally(k, s); f < m; ++f)
                Field_Bytes += instance.Field_By_Index(k, s, f, 1).size();
    }
}

inline std::size_t Block_Size(std::uint8_t code)
{
    static const std::size_t sizes[] = {0, 1, 3, 7, 13, 64, 1000, 4097};
    return sizes[code % 8];
}

inline int Run_Ogg(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    QuorvintaLib::Global_Options().Fill_Defaults();
    const std::uint8_t road = data[0] % 3;
    const std::size_t block = Block_Size(data[1]);
    const std::vector<std::uint8_t> input(data + 2, data + size);
    if (road == 0) {
        Push(u"Ogg", input, block);
    } else if (road == 1) {
        QuorvintaLib::File_Ogg parser;
        parser.Sized_Packets = true;
        parser.Needs_Sync = false;
        Feed(parser, input, block);
    } else {
        Carrier carrier([] {
            auto* ogg = new QuorvintaLib::File_Ogg;
            ogg->Xiph_Laced = true;
            ogg->Needs_Sync = false;
            return ogg;
        });
        Feed(carrier, input, block);
    }
    return 0;
}

inline int Run_Rm(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    QuorvintaLib::Global_Options().Fill_Defaults();
    const std::uint8_t road = data[0] % 4;
    const std::size_t block = Block_Size(data[1]);
    const std::vector<std::uint8_t> input(data + 2, data + size);
    if (road == 0) {
        Push(u"Rm", input, block);
        return 0;
    }
    const std::uint32_t kind = road == 1 ? 1 : road == 2 ? 2 : 7;
    Carrier carrier([kind] {
        auto* rm = new QuorvintaLib::File_Rm;
        rm->Codec_Private_Kind = kind;
        return rm;
    });
    Feed(carrier, input, block);
    return 0;
}

inline int Run_Mk(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    auto& global = QuorvintaLib::Global_Options();
    global.Fill_Defaults();
    global.Write_Demux(data[0] & 1 ? 2 : 0);
    global.Write_ParseSpeed(data[0] & 2 ? 1.0f : 0.5f);
    const std::vector<std::uint8_t> input(data + 2, data + size);
    const std::size_t block = Fuzz_Support::Paced_Step(Block_Size(data[1]), input.size(), Fuzz_Support::Few_Blocks);
    std::function<void(QuorvintaLib::Quorvinta_Internal&)> seek;
    if (data[0] & 4)
        seek = [mode = data[0]](QuorvintaLib::Quorvinta_Internal& instance) {
            static const std::uint64_t values[] = {0, 1, 13, 5000, 1000000000, 30, ~0ull, 100000};
            instance.Input_Jump((mode >> 3) & 0x03, values[mode >> 5], 0);
        };
    Fuzz_Support::Push(input, block, false, u"Mk", seek);
    global.Write_Demux(0);
    global.Write_ParseSpeed(0.5f);
    return 0;
}

} // namespace Container_Fuzz
