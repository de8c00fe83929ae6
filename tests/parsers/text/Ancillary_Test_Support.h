// Helpers of the CDP, ancillary data and AFD tests: a sub-parser started as the child of
// a container stand-in and fed one payload per call, with the decoding time the
// container gives it, and the Text streams it describes after the conclusion.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/Video_Test_Parent.h"
#include "tools/ancillary_writer_lib.h"
#include "tools/inject_captions_lib.h"

namespace AncillaryTest {

using AncillaryWrite::Bytes;
using QuorvintaLib::All_Ones;
using QuorvintaLib::File__Analyze;

template <class Parser> struct Child_Run {
    VideoTest::Video_Test_Parent Parent{std::make_unique<Parser>()};
    std::uint64_t Position = 0;

    Child_Run() { QuorvintaTest::Ensure_Global_Defaults(); }
    Parser& Get() { return static_cast<Parser&>(*Parent.Child); }
    void Start() { Parent.Start(); }
    // One payload; `decode_time` in nanoseconds, all ones for none.
    void Feed(const Bytes& payload, std::uint64_t decode_time = All_Ones)
    {
        if (decode_time != All_Ones)
            Get().Frame_Info_Next.Decode_Time = decode_time;
        Parent.Feed_Block(payload.data(), payload.size(), Position);
        Position += payload.size() + 16; // other bytes of the container between payloads
    }
    void Conclude() { Parent.Conclude(); }
    std::string Field(QuorvintaLib::StreamCategory kind, std::uint32_t position, const char* name)
    {
        return Get().Read_Field_Named(kind, position, name).Encode_Utf8();
    }
    // "ID/MuxingMode/Format" of each Text stream, after the conclusion.
    std::vector<std::string> Streams()
    {
        Conclude();
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < Get().Count_Items(QuorvintaLib::Stream_Text); ++i)
            out.push_back(Field(QuorvintaLib::Stream_Text, i, "ID") + "/" + Field(QuorvintaLib::Stream_Text, i, "MuxingMode")
                          + "/" + Field(QuorvintaLib::Stream_Text, i, "Format"));
        return out;
    }
};

// CEA-608 words that open caption channel 1 of field 1: roll-up 2 (sent twice), "Hi".
inline std::vector<AncillaryWrite::Cc_Entry> Roll_Up_Words(std::uint8_t cc_type = 0)
{
    return {AncillaryWrite::Cc_Pair(cc_type, 0x94, 0x25), AncillaryWrite::Cc_Pair(cc_type, 0x94, 0x25),
            AncillaryWrite::Cc_Pair(cc_type, 0xC8, 0xE9)};
}

// A CDP carrying `entries` with a footer; `sequence` numbers it.
inline Bytes Cdp_Of(const std::vector<AncillaryWrite::Cc_Entry>& entries, std::uint16_t sequence = 0)
{
    AncillaryWrite::Cdp_Writer cdp;
    cdp.Sequence = sequence;
    cdp.Cc_Data = entries;
    return cdp.Build();
}

inline const Bytes& Service_1_Packet()
{
    static const Bytes packet = CaptionInject::Dtvcc_Packet(CaptionInject::Text_Block(1, "Hi"));
    return packet;
}

} // namespace AncillaryTest
