// Helpers of the GXF tests: fixtures, runs of File_Gxf over an input whole and in blocks
// of every size (each must give the same streams, fields, events and parser state), with
// the named fields, the delivered frames and a copy of the parser's state collected from
// the whole-input run.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/broadcast/Dv_Test_Support.h"
#include "parsers/broadcast/File_Gxf.h"
#include "parsers/broadcast/File_Gxf_TimeCode.h"
#include "parsers/broadcast/File_Umf.h"
#include "parsers/broadcast/Gxf_Packet_Writer.h"

namespace GxfTest {

using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Gxf;
using QuorvintaLib::StreamCategory;

// A file that cannot be opened records a non-fatal test failure naming it and yields an empty
// vector, so the calling test runs on with no input.
inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/gxf/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One delivered frame (the version-3 copy of a payload event).
struct Frame {
    // Read as hexadecimal from the event line, as is Stream_Id; the other numbers are read as
    // decimal.
    std::uint32_t Word = 0;
    std::uint64_t Stream_Id = 0; // the id of the event's last level
    std::uint64_t Position = 0;
    std::uint64_t Length = 0;
    std::string Show, Decode;    // hexadecimal, as the event log gives them
    std::uint64_t Duration = 0;
    std::uint64_t Ordinal = 0;
    std::uint32_t Marks = 0;
};

// What the checks read of one track.
struct Track_State {
    std::uint32_t Frame_Rate_Code = 0, Fields_Per_Frame = 0;
    std::uint64_t Audio_Delay = 0;
    std::uint8_t Media_Type = 0, Track_Id = 0;
    bool Wants_Data = false, Paired_With_Next = false, Emits_Streams = false;
    // Set by State_Of from the dynamic type of the track's parser, with "none" for a null pointer.
    std::string Parser;          // "none", "bare", "stand-in", "DV", "time code", "grouping"
    // A grouping parser's settings: channel/count/sample bytes/rate/byte order/kept grouped.
    std::string Grouping;
    // Kept as a bare address to compare tracks with each other: equal values mean the same group
    // object. Text() leaves it out, because an address may differ from one run to the next.
    const void* Group = nullptr;  // its shared group
    std::string Name;
    std::uint32_t Time_Code_Rate = 0; // frame-rate code of its time-code parser
};

// A copy by value of the parser's members, so the checks can read it without holding on to the
// parser.
struct Gxf_State {
    std::vector<Track_State> Tracks;
    std::uint32_t First_Field = 0, Last_Field = 0, Video_Fields_Per_Frame = 0;
    bool First_Known = false, Last_Known = false;
    unsigned Pending = 0, Audio_Tracks = 0, Ancillary_Track_Id = 0;
    std::uint64_t Parse_Budget = 0, Gop = 0;
    // Being ordered by id, this gives Text() one fixed line order whatever order the parser's own
    // container has.
    std::map<unsigned, std::int64_t> Time_Code_Starts;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Seek_Table;
    bool Has_Ancillary = false;

    // Run_Gxf compares this text between runs, so a member added to the state is checked across
    // block sizes only if it is printed here.
    std::string Text() const
    {
        std::ostringstream o;
        for (std::size_t i = 0; i < Tracks.size(); ++i) {
            const Track_State& t = Tracks[i];
            // A slot is skipped only when both hold: type 0xFF and no parser. One with a parser is
            // still printed, and since the index is printed too, skipped slots stay visible as
            // gaps in the numbering.
            if (t.Media_Type == 0xFF && t.Parser == "none")
                continue;
            // The casts matter: an 8-bit value would be streamed as a character, not a number.
            o << "track " << i << " type " << unsigned(t.Media_Type) << " id " << unsigned(t.Track_Id) << " rate "
              << t.Frame_Rate_Code << " fields " << t.Fields_Per_Frame << " delay " << t.Audio_Delay << " wants "
              << t.Wants_Data << " paired " << t.Paired_With_Next << " emits " << t.Emits_Streams << " parser "
              << t.Parser << " tc_rate " << t.Time_Code_Rate << " name " << t.Name << "\n";
        }
        // Each field number follows its known flag, so a field 0 that was read differs from one
        // never seen: known fields 0 and 10 print as "material 1:0 1:10".
        o << "material " << First_Known << ":" << First_Field << " " << Last_Known << ":" << Last_Field << " fields "
          << Video_Fields_Per_Frame << " pending " << Pending << " audio " << Audio_Tracks << " anc "
          << Ancillary_Track_Id << "/" << Has_Ancillary << " budget " << Parse_Budget << " gop " << Gop << "\n";
        for (const auto& [id, start] : Time_Code_Starts)
            o << "tc " << id << " " << start << "\n";
        for (const auto& [field, position] : Seek_Table)
            o << "seek " << field << " " << position << "\n";
        return o.str();
    }
};

inline Gxf_State State_Of(const File_Gxf& gxf)
{
    Gxf_State s;
    for (const auto& t : gxf.Tracks) {
        Track_State c;
        c.Frame_Rate_Code = t.Frame_Rate_Code;
        c.Fields_Per_Frame = t.Fields_Per_Frame;
        c.Audio_Delay = t.Audio_Delay;
        c.Media_Type = t.Media_Type;
        c.Track_Id = t.Track_Id;
        c.Wants_Data = t.Wants_Data;
        c.Paired_With_Next = t.Paired_With_Next;
        c.Emits_Streams = t.Emits_Streams;
        c.Name = t.Media_File_Name.Encode_Utf8();
        const File__Analyze* p = t.Parser.get();
        if (!p)
            c.Parser = "none";
        else if (const auto* tc = dynamic_cast<const QuorvintaLib::File_Gxf_TimeCode*>(p)) {
            c.Parser = "time code";
            c.Time_Code_Rate = tc->Frame_Rate_Code;
        } else if (dynamic_cast<const QuorvintaLib::File_DvDif*>(p))
            c.Parser = "DV";
        else if (const auto* g = dynamic_cast<const QuorvintaLib::File_ChannelGrouping*>(p)) {
            c.Parser = "grouping";
            // A zero Endianness is written as "-", which keeps a zero character out of the string.
            c.Grouping = std::to_string(g->Channel_Index) + "/" + std::to_string(g->Channel_Count) + "/"
                         + std::to_string(g->Sample_Bytes) + "/" + std::to_string(g->Sampling_Rate) + "/"
                         + (g->Endianness ? std::string(1, g->Endianness) : "-") + "/"
                         + (g->Keep_Pcm_Grouped ? "kept" : "-");
            c.Group = g->Group.get();
        } else if (typeid(*p) == typeid(File__Analyze))
            c.Parser = "bare";
        else
            c.Parser = "stand-in";
        s.Tracks.push_back(c);
    }
    s.First_Field = gxf.Material_First_Field;
    s.Last_Field = gxf.Material_Last_Field;
    s.First_Known = gxf.First_Field_Known;
    s.Last_Known = gxf.Last_Field_Known;
    s.Video_Fields_Per_Frame = gxf.Video_Fields_Per_Frame;
    s.Pending = gxf.Pending_Parser_Count;
    s.Audio_Tracks = gxf.Audio_Track_Count;
    s.Ancillary_Track_Id = gxf.Ancillary_Track_Id;
    s.Has_Ancillary = gxf.Ancillary_Parser != nullptr;
    s.Parse_Budget = gxf.Parse_Budget;
    // Without a UMF parser the GOP length reads as 0.
    s.Gop = gxf.Umf_Parser ? gxf.Umf_Parser->Gop_Length : 0;
    for (const auto& [id, start] : gxf.Time_Code_Starts)
        s.Time_Code_Starts[id] = start;
    for (const auto& e : gxf.Seek_Table)
        s.Seek_Table.emplace_back(e.Field_Number, e.Position);
    return s;
}

struct Gxf_Run {
    std::map<std::string, std::string> Fields; // "Video/0/Width"
    std::vector<Frame> Frames;
    Gxf_State State;
    std::uint32_t Status = 0;

    // A missing key gives an empty string, so a check against "" passes both for an absent field
    // and for an empty one.
    std::string Field(const std::string& key) const
    {
        const auto found = Fields.find(key);
        return found == Fields.end() ? std::string() : found->second;
    }
    // The leading "0" lets a missing count convert: "" becomes "0" and gives 0, while "2" becomes
    // "02" and still gives 2, as the conversion is decimal.
    std::size_t Count(const char* kind) const { return std::stoul("0" + Field(std::string(kind) + "/count")); }
};

inline std::vector<Frame> Frames_Of(const std::string& events)
{
    std::vector<Frame> frames;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        // With a start position of 0, rfind can match only at the beginning of the line, so this
        // is a prefix test.
        if (line.rfind("payload v3 ", 0) != 0)
            continue;
        Frame f;
        f.Word = std::uint32_t(std::stoul(DvTest::Value_After(line, "word"), nullptr, 16));
        const std::string levels = DvTest::Value_After(line, "levels");
        // The last level starts after the last comma, or after the bracket when there is one level
        // only. For "[1F/x,C0/y]" the comma is at 5 and the next slash at 8, so two characters
        // from 6 on, "C0", are read as 192.
        const std::size_t last = levels.rfind(levels.find(',') != std::string::npos ? ',' : '[');
        f.Stream_Id = std::stoull(levels.substr(last + 1, levels.find('/', last) - last - 1), nullptr, 16);
        f.Position = std::stoull(DvTest::Value_After(line, "pos"));
        f.Length = std::stoull(DvTest::Value_After(line, "length"));
        f.Show = DvTest::Value_After(line, "show");
        f.Decode = DvTest::Value_After(line, "decode");
        f.Duration = std::stoull(DvTest::Value_After(line, "duration"));
        f.Ordinal = std::stoull(DvTest::Value_After(line, "ordinal"));
        f.Marks = std::uint32_t(std::stoul(DvTest::Value_After(line, "marks")));
        frames.push_back(f);
    }
    return frames;
}

// Upper-case digits without prefix or leading zeros: 255 gives "FF" and 0 gives "0".
inline std::string Hex(std::uint64_t value)
{
    // Sixteen digits and the terminating zero are the most a 64-bit value needs.
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// Runs File_Gxf over the input whole and in blocks of every size (`sizes`, or the split
// list), checks that every run gives the same streams, events and state, and returns
// the whole-input run.
inline Gxf_Run Run_Gxf(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                       std::vector<std::size_t> sizes = {})
{
    // The probe captures this by reference and overwrites it on each run.
    Gxf_State state;
    const QuorvintaTest::Result_Probe probe = [&state](const File__Analyze& parser) {
        std::string out = DvTest::Named_Fields(parser);
        if (const auto* gxf = dynamic_cast<const File_Gxf*>(&parser)) {
            // Adding the state's text to the named fields puts both into the result, so the
            // comparison below covers the parser's state as well.
            state = State_Of(*gxf);
            out += state.Text();
        }
        return out;
    };
    // A factory rather than one parser, so that no run starts with state left by another.
    const QuorvintaTest::Parser_Factory make = [] { return std::unique_ptr<File__Analyze>(new File_Gxf); };
    const QuorvintaTest::Feed_Result whole = QuorvintaTest::Feed_In_Blocks(make, input, 0, setup, probe);
    // Copied before the loop, since the split runs replace `state`.
    const Gxf_State whole_state = state;
    if (sizes.empty())
        sizes = QuorvintaTest::Split_Sizes(input.size());
    for (std::size_t block : sizes) {
        // Such a size would only repeat the whole-input run. For 5000 bytes and the sizes 7, 4097
        // and 65537, only the first two are run.
        if (block == 0 || block >= input.size())
            continue;
        const QuorvintaTest::Feed_Result split = QuorvintaTest::Feed_In_Blocks(make, input, block, setup, probe);
        // An empty difference means equal results. The check is non-fatal, so the remaining sizes
        // still run and each failing one is named.
        EXPECT_EQ(QuorvintaTest::First_Difference(DvTest::Comparable(whole), DvTest::Comparable(split)), "")
            << "blocks of " << block << " bytes";
    }
    Gxf_Run run;
    const DvTest::Dv_Result parsed = DvTest::Parse_Result(whole);
    run.Fields = parsed.Fields;
    run.Frames = Frames_Of(whole.Events);
    run.State = whole_state;
    run.Status = whole.Status;
    return run;
}

// Block sizes for inputs of several hundred kilobytes.
inline std::vector<std::size_t> Large_Input_Sizes() { return {7, 4097, 65537}; }

// The returned function keeps the two pointers, not the text, so both strings must outlive it;
// literals do.
inline QuorvintaTest::Config_Setup With_Option(const char16_t* key, const char16_t* value)
{
    return [key, value](QuorvintaLib::Options_PerFile& config) { config.Apply_Option(key, value); };
}

// The map of a typical clip: MPEG video on track 0 (25 fps, 2 fields a frame), 16-bit
// PCM on track 1 and a time-code track 2 holding `hours`:00:00, material fields
// `first` to `last`.
inline Bytes Clip_Map(std::uint32_t first = 0, std::uint32_t last = 10, std::uint8_t hours = 10)
{
    // The hours end up in five bits of the tag, so `hours` must stay below 32 to be written
    // unchanged.
    Track time_code = Track_Of(8, 2, "clip.T0", 6, 2);
    time_code.Tags.push_back(Tag_Time_Code(hours, 0, 0));
    // Track_Of turns types 12, 10 and 8 into the bytes 0x8C, 0x8A and 0x88, and ids 0 to 2 into
    // 0xC0 to 0xC2. The audio track passes no rate or field count, so its entry holds the name tag
    // alone.
    return Map(Material("clip", first, last),
               {Track_Of(12, 0, "clip.M0", 6, 2), Track_Of(10, 1, "clip.A0"), time_code});
}

} // namespace GxfTest
