// Helpers of the MPEG-4 parser tests: runs of File_Mpeg4 over an input in blocks of every
// size (each must give the same streams, fields, events and parser state), with the
// named fields ("Video/0/Duration") and a copy of the per-track records collected from
// the whole-input run.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/mpeg4/Atom_Writer.h"
#include "parsers/mpeg4/File_Mpeg4.h"

namespace Mpeg4Test {

using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Mpeg4;
using QuorvintaLib::Mpeg4_Track;

// A file that cannot be opened records a non-fatal failure naming it and yields empty Bytes, so
// the calling test carries on with no input.
inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/mpeg4/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a test reads back of one track record (everything but its parsers).
struct Track_Copy {
    std::uint32_t StreamKind = 0, StreamPos = 0;
    std::vector<QuorvintaLib::Mpeg4_Edit> Edit_List;
    std::vector<std::uint64_t> stco, stsz, stsz_Total, stss;
    std::vector<QuorvintaLib::Mpeg4_Chunk_Run> stsc;
    std::vector<QuorvintaLib::Mpeg4_Time_To_Sample> stts;
    std::vector<QuorvintaLib::Mpeg4_Stts_Duration> stts_Durations;
    std::uint64_t stsz_StreamSize = 0, stsz_Sample_Size = 0, stsz_Sample_Multiplier = 0, stsz_Sample_Count = 0;
    std::uint64_t tkhd_Duration = 0, mdhd_Duration = 0;
    std::uint32_t mdhd_TimeScale = 0, stts_Min = 0, stts_Max = 0, TimeCode_TrackID = 0;
    std::uint64_t stts_FrameCount = 0, stts_Duration = 0, stts_Duration_FirstFrame = 0, stts_Duration_LastFrame = 0;
    std::string File_Name;
    // Only whether the track had a parser at the time of the copy; the pointer itself is not kept.
    bool Has_Parser = false;
    bool Non_Sync_Seen = false;

    // Copies by value, so the record stays readable after the parser that owned the track is gone.
    // A new field has to be added here and in Text() as well, otherwise it keeps its default or
    // the runs in blocks are not compared on it.
    explicit Track_Copy(const Mpeg4_Track& t)
        : StreamKind(t.StreamKind), StreamPos(t.StreamPos), Edit_List(t.Edit_List), stco(t.stco), stsz(t.stsz),
          stsz_Total(t.stsz_Total), stss(t.stss), stsc(t.stsc), stts(t.stts), stts_Durations(t.stts_Durations),
          stsz_StreamSize(t.stsz_StreamSize), stsz_Sample_Size(t.stsz_Sample_Size),
          stsz_Sample_Multiplier(t.stsz_Sample_Multiplier), stsz_Sample_Count(t.stsz_Sample_Count),
          tkhd_Duration(t.tkhd_Duration), mdhd_Duration(t.mdhd_Duration), mdhd_TimeScale(t.mdhd_TimeScale),
          stts_Min(t.stts_Min), stts_Max(t.stts_Max), TimeCode_TrackID(t.TimeCode_TrackID),
          stts_FrameCount(t.stts_FrameCount), stts_Duration(t.stts_Duration),
          stts_Duration_FirstFrame(t.stts_Duration_FirstFrame), stts_Duration_LastFrame(t.stts_Duration_LastFrame),
          File_Name(t.File_Name.Encode_Utf8()), Has_Parser(t.Parser != nullptr), Non_Sync_Seen(t.Non_Sync_Seen)
    {
    }

    // Every value, for the comparison of the runs in blocks.
    std::string Text() const
    {
        std::ostringstream o;
        // Writes the name, the element count in brackets, then the values: offsets 48 and 1000
        // under "stco" give " stco[2] 48 1000". The count keeps an empty table visible in the
        // text.
        auto list = [&o](const char* name, const std::vector<std::uint64_t>& v) {
            o << " " << name << "[" << v.size() << "]";
            for (std::uint64_t x : v)
                o << ' ' << x;
        };
        o << "kind=" << StreamKind << " pos=" << StreamPos << " edits=";
        for (const auto& e : Edit_List)
            o << e.Duration << '/' << e.Delay << '/' << e.Rate << ' ';
        list("stco", stco);
        list("stsz", stsz);
        list("stsz_Total", stsz_Total);
        list("stss", stss);
        o << " stsc=";
        for (const auto& r : stsc)
            o << r.FirstChunk << '/' << r.SamplesPerChunk << ' ';
        o << " stts=";
        for (const auto& r : stts)
            o << r.SampleCount << 'x' << r.SampleDuration << ' ';
        o << " ranges=";
        for (const auto& r : stts_Durations)
            o << r.Pos_Begin << '-' << r.Pos_End << ':' << r.DTS_Begin << '-' << r.DTS_End << '/' << r.SampleDuration
              << ' ';
        o << " size=" << stsz_StreamSize << " sample=" << stsz_Sample_Size << 'x' << stsz_Sample_Count << '*'
          << stsz_Sample_Multiplier << " tkhd=" << tkhd_Duration << " mdhd=" << mdhd_Duration << '/' << mdhd_TimeScale
          << " min=" << stts_Min << " max=" << stts_Max << " frames=" << stts_FrameCount << " dur=" << stts_Duration
          << " first=" << stts_Duration_FirstFrame << " last=" << stts_Duration_LastFrame
          << " tc=" << TimeCode_TrackID << " file=" << File_Name << " parser=" << Has_Parser;
        return o.str();
    }
};

// What a run gave: the named fields, the track records and a few parser members.
struct Mpeg4_Result {
    QuorvintaTest::Feed_Result Run;
    // Keyed by kind name, stream position and field name, as Parse_Fields builds them.
    std::map<std::string, std::string> Fields;
    std::map<std::uint32_t, Track_Copy> Tracks;
    std::uint32_t Vendor = 0;
    std::uint32_t Movie_Time_Scale = 0;
    float Rotation = 0;
    float Display_Aspect_Ratio = 0;
    std::string Extra; // what the caller's own probe gave

    // A missing field and a field with an empty value both give an empty string; Has_Stream tells
    // whether the stream exists at all.
    std::string Field(const std::string& key) const
    {
        const auto found = Fields.find(key);
        return found == Fields.end() ? std::string() : found->second;
    }
    const Track_Copy& Track(std::uint32_t id) const
    {
        // Static because the function returns a reference, which must stay valid after the call.
        // An unknown id fails the test without stopping it, and the caller then reads the values
        // of a default track.
        static const Track_Copy none{Mpeg4_Track{}};
        const auto found = Tracks.find(id);
        EXPECT_NE(found, Tracks.end()) << "track " << id;
        return found == Tracks.end() ? none : found->second;
    }
    // Takes a key such as "Video/0" and relies on the stream's dump holding a StreamKind field.
    bool Has_Stream(const std::string& kind_and_position) const
    {
        return Fields.count(kind_and_position + "/StreamKind") != 0;
    }
};

// Turns the text dump of the streams into a flat map. The line "stream 1/0" sets the prefix
// "Video/0/", and a following "  Duration = 2000" is stored as "Video/0/Duration" with the value
// "2000". If a key comes twice in one stream, the later value wins.
inline std::map<std::string, std::string> Parse_Fields(const std::string& streams)
{
    // Indexed by the kind number in the dump, so the order matters; numbers from 7 up are filed
    // under "General".
    static const char* const kinds[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    std::map<std::string, std::string> fields;
    std::istringstream in(streams);
    std::string line, prefix;
    while (std::getline(in, line)) {
        if (line.rfind("stream ", 0) == 0) {
            const std::size_t slash = line.find('/');
            // The number starts after the seven characters of "stream ": in "stream 1/0" the slash
            // is at 8, which leaves "1". std::stoi throws when no number stands there.
            const int kind = std::stoi(line.substr(7, slash - 7));
            prefix = std::string(kinds[kind < 7 ? kind : 0]) + "/" + line.substr(slash + 1) + "/";
            continue;
        }
        // Splits at the first " = ", so a value may itself contain that sequence.
        const std::size_t eq = line.find(" = ");
        if (line.rfind("  ", 0) == 0 && eq != std::string::npos)
            fields[prefix + line.substr(2, eq - 2)] = line.substr(eq + 3);
    }
    return fields;
}

using Parser_Maker = std::function<std::unique_ptr<File__Analyze>()>;

// Gives a factory rather than a parser, because each run needs a fresh one with no state left from
// the run before.
inline Parser_Maker Make_Mpeg4()
{
    return [] { return std::make_unique<File_Mpeg4>(); };
}

// Runs `input` whole and in every split; every run must give the same result.
// `extra` adds what it reads of the parser to the result (Extra) and to the comparison.
inline Mpeg4_Result Parse(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                          const Parser_Maker& make = Make_Mpeg4(), const QuorvintaTest::Result_Probe& extra = nullptr)
{
    Mpeg4_Result result;
    // Called with the parser of each run. It overwrites the result through the captured reference
    // and returns the text by which the runs are compared.
    auto probe = [&result, &extra](const File__Analyze& parser) {
        // Throws std::bad_cast if `make` gives a parser that is not a File_Mpeg4 or derived from
        // it.
        const auto& mpeg4 = dynamic_cast<const File_Mpeg4&>(parser);
        std::ostringstream text;
        // Without this, emplace below would keep the record of an earlier run for an id already
        // present.
        result.Tracks.clear();
        for (const auto& [id, track] : mpeg4.Tracks) {
            Track_Copy copy(track);
            text << "track " << id << ": " << copy.Text() << "\n";
            result.Tracks.emplace(id, std::move(copy));
        }
        result.Vendor = mpeg4.Vendor;
        result.Movie_Time_Scale = mpeg4.mvhd_TimeScale;
        result.Rotation = mpeg4.tkhd_Rotation;
        result.Display_Aspect_Ratio = mpeg4.tkhd_DisplayAspectRatio;
        text << "vendor=" << mpeg4.Vendor << " scale=" << mpeg4.mvhd_TimeScale << " rotation=" << mpeg4.tkhd_Rotation
             << " dar=" << mpeg4.tkhd_DisplayAspectRatio << " moov=" << mpeg4.moov_Position << "\n";
        result.Extra = extra ? extra(parser) : std::string();
        return text.str() + result.Extra;
    };
    // The last run probed is the whole-input one.
    QuorvintaTest::Expect_Same_For_Every_Split(make, input, setup, probe);
    // Has to follow the comparison of the splits: the probe replaces the track records and members
    // each time, and those of this run are the ones to be kept beside its Fields.
    result.Run = QuorvintaTest::Feed_In_Blocks(make, input, 0, setup, probe);
    result.Fields = Parse_Fields(result.Run.Streams);
    return result;
}

// A File_Mpeg4 that notes every element body it reads (not those it waits for):
// "code@position+size", the code as four characters when it is printable, else as a
// decimal number.
class Logging_Mpeg4 : public File_Mpeg4 {
public:
    std::string Log;

    // The entry is composed before the base class reads the body and added only afterwards, once
    // it is known whether the element is still waiting.
    void Read_Element_Body() override
    {
        std::string code;
        // Ids wider than 32 bits cannot be a four-character code and go straight to the decimal
        // form.
        bool printable = Element_Id <= 0xFFFFFFFFu;
        // Takes the bytes from the highest down, so 0x6D6F6F76 gives "moov". The first unprintable
        // byte ends the loop, and the partial code is replaced below.
        for (int shift = 24; shift >= 0 && printable; shift -= 8) {
            const char c = char(Element_Id >> shift);
            printable = c >= 0x20 && c < 0x7F;
            code += c;
        }
        if (!printable)
            code = std::to_string(Element_Id);
        // Position and remaining size must be taken here, since reading the body can move the
        // input position.
        const std::string entry = code + "@" + std::to_string(Input_Position()) + "+"
                                  + std::to_string(Sat_Sub(Element_Stack[Level].End, Input_Position())) + " ";
        File_Mpeg4::Read_Element_Body();
        // A body that has to wait for more input leaves no entry on this attempt, so the log can
        // be the same for every block size.
        if (!Element_Stack[Level].Waiting)
            Log += entry;
    }

    // Fits the `extra` argument of Parse, which puts the log in Extra and in the comparison of the
    // runs. `make` must then create a Logging_Mpeg4, or the cast throws.
    static std::string Log_Of(const File__Analyze& parser) { return dynamic_cast<const Logging_Mpeg4&>(parser).Log; }
};

} // namespace Mpeg4Test
