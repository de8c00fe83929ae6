// Seeking as a frame-delivering caller does it: an analysis instance in next-packet mode
// with container demux, whole frames and a receiver of the payload events; some pulls,
// one "File_Seek", then pulls to the end. Every frame delivered before and after the
// seek is kept with its stream, position, length, times, ordinal and marks.
#pragma once

#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"
#include "framework/Feed_Helper.h"
#include "util/WideText.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace Seek_Test {

constexpr std::uint64_t None = ~std::uint64_t(0);

struct Frame {
    std::string Stream; // the level ids, outermost first
    std::uint64_t Position = 0;
    std::uint64_t Length = 0;
    std::uint64_t Show = None;
    std::uint64_t Decode = None;
    std::uint64_t Ordinal = None;
    std::uint64_t Marks = 0;
    std::uint64_t Hash = 0;

    auto Key() const { return std::tie(Stream, Position, Length, Show, Decode, Ordinal, Marks, Hash); }
    bool operator==(const Frame& other) const { return Key() == other.Key(); }
    bool Sync() const { return (Marks & 1) != 0; }
};

inline std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    return out << "{" << f.Stream << " pos=" << f.Position << " len=" << f.Length << " show=" << std::int64_t(f.Show)
               << " decode=" << std::int64_t(f.Decode) << " ordinal=" << std::int64_t(f.Ordinal)
               << " marks=" << f.Marks << "}";
}

struct Frame_Log {
    std::vector<Frame> Frames;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        std::uint32_t word = 0;
        if (size < QuorvintaLib::Payload_Event_Size_V3)
            return;
        std::memcpy(&word, record, 4);
        if (QuorvintaLib::Event_Kind(word) != QuorvintaLib::Event_Kind_Payload
            || QuorvintaLib::Event_Layout_Version(word) != 3)
            return;
        QuorvintaLib::Payload_Event e{};
        std::memcpy(&e, record, sizeof e);
        Frame f;
        for (std::uint32_t i = 0; i < e.Level_Count && i < 16; ++i)
            f.Stream += (i ? "/" : "") + std::to_string(e.Level_Ids[i]);
        f.Position = e.Position;
        f.Length = e.Payload_Length;
        f.Show = e.Show_Time;
        f.Decode = e.Decode_Time;
        f.Ordinal = e.Frame_Ordinal;
        f.Marks = e.Marks;
        std::uint64_t hash = 1469598103934665603ull;
        for (std::uint32_t i = 0; i < e.Payload_Length; ++i)
            hash = (hash ^ e.Payload[i]) * 1099511628211ull;
        f.Hash = hash;
        static_cast<Frame_Log*>(user)->Frames.push_back(f);
    }
};

struct Seek_Run {
    std::string Answer;         // of the seek; empty when none was asked
    std::vector<Frame> Before;  // frames delivered before the seek
    std::vector<Frame> After;   // and after it
    std::string Format;         // of General stream 0, once delivered to the end
};

// Opens `path` for frame delivery, pulls `pulls_before` packets, seeks to `seek` (none
// when null), then pulls until the instance says it is done.
inline Seek_Run Seek_And_Pull(const std::string& path, const char16_t* seek, int pulls_before = 0)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Quorvinta_Internal instance;
    Frame_Log log;
    const std::string receiver = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Frame_Log::Receive))
                                 + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&log));
    const std::pair<const char16_t*, OrnLib::WideText> options[] = {
        {u"File_Event_CallBackFunction", OrnLib::WideText::Text_Of_Utf8(receiver)},
        {u"ParseSpeed", u"1.0"},
        {u"Demux", u"container"},
        {u"File_Demux_Unpacketize", u"1"},
        {u"File_NextPacket", u"1"},
    };
    for (const auto& [key, value] : options)
        EXPECT_EQ(instance.Apply_Option(key, value).Encode_Utf8(), "") << OrnLib::WideText(key).Encode_Utf8();
    EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path)), 1u) << path;
    Seek_Run run;
    for (int i = 0; i < pulls_before; ++i)
        if (!(instance.Input_Pull_Packet() & 0x100))
            break;
    run.Before = log.Frames;
    log.Frames.clear();
    if (seek)
        run.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 100000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    run.After = log.Frames;
    run.Format = instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8();
    return run;
}

// The frames of one stream, in delivery order.
inline std::vector<Frame> Of_Stream(const std::vector<Frame>& frames, const std::string& stream)
{
    std::vector<Frame> out;
    for (const Frame& f : frames)
        if (f.Stream == stream)
            out.push_back(f);
    return out;
}

// The streams in the order of their first frame.
inline std::vector<std::string> Streams_Of(const std::vector<Frame>& frames)
{
    std::vector<std::string> streams;
    for (const Frame& f : frames)
        if (std::find(streams.begin(), streams.end(), f.Stream) == streams.end())
            streams.push_back(f.Stream);
    return streams;
}

} // namespace Seek_Test
