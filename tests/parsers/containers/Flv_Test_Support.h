// Helpers of the FLV tests: a run of File_Flv over bytes whole and in every split with
// its fields and records described as text, and codec makers that record what the
// parser made and fed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parsers/containers/File_Flv.h"
#include "parsers/containers/Flv_Codec_Makers.h"
#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/containers/Flv_Writer.h"
#include "parsers/containers/Wm_Test_Support.h"

namespace FlvTest {

using ContainerTest::Has_Line;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Flv;
using QuorvintaLib::Flv_Codec;
using QuorvintaLib::StreamCategory;
using WmTest::Lines_With;

inline std::unique_ptr<File__Analyze> Make_Flv() { return std::make_unique<File_Flv>(); }

// The parser's own state at the end: "video: tags T first F last L steps N sum S parser",
// the same for audio, the video times, and the flags.
inline std::string Records(const File__Analyze& parser)
{
    const auto* flv = dynamic_cast<const File_Flv*>(&parser);
    if (!flv)
        return std::string();
    auto time = [](std::uint32_t t) {
        return t == QuorvintaLib::Flv_StreamRecord::No_Time ? std::string("none") : std::to_string(t);
    };
    std::string out;
    for (std::size_t index : {1, 2}) {
        const QuorvintaLib::Flv_StreamRecord& r = flv->Streams[index];
        out += std::string(index == 1 ? "video" : "audio") + ": tags " + std::to_string(r.Tag_Count) + " first "
               + time(r.First_Time) + " last " + time(r.Last_Time) + " steps " + std::to_string(r.Duration_Count)
               + " sum " + std::to_string(r.Duration_Sum) + (r.Parser ? " parser" : "") + "\n";
    }
    out += "times:";
    for (std::uint32_t t : flv->Video_Times)
        out += " " + std::to_string(t);
    out += "\nwanted " + std::to_string(flv->Video_Wanted) + " " + std::to_string(flv->Audio_Wanted) + " complete "
           + std::to_string(flv->Video_Times_Complete) + " walking " + std::to_string(flv->Walking_Back)
           + " oversized " + std::to_string(flv->Metadata_Oversized) + " metadata duration "
           + QuorvintaLib::WideText::Text_Of_F64(flv->Metadata_Duration, 0).Encode_Utf8() + "\n";
    return out;
}

inline QuorvintaTest::Result_Probe Probe()
{
    return [](const File__Analyze& parser) { return "described\n" + WmTest::Described(parser) + Records(parser); };
}

inline std::string Probed(const QuorvintaTest::Feed_Result& run) { return WmTest::Probed(run); }

// The input fed whole and in every split, the same each time; what the run described.
inline std::string Run_Flv(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Flv, input, setup, Probe()));
}

// Each expected line is in `described`.
inline void Expect_Lines(const std::string& described, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
}

// ---- Recording codec makers ---------------------------------------------------------------

// What the recorders saw, one line each, as the ASF tests keep it.
using WmTest::Seen;
using WmTest::Seen_Text;

// Fields a recorder writes into the stream it describes, "name" and value.
using Field_List = std::vector<std::pair<std::string, std::string>>;

// A codec parser that notes every block it is fed, and whether it must synchronise (it
// starts so, as synchronising parsers do); with `describe` it makes its stream at once,
// as the stand-ins do, with `fields` in it, else it never describes anything.
class Codec_Recorder : public File__Analyze {
public:
    Codec_Recorder(std::string name, StreamCategory kind, bool describe, Field_List fields)
        : Name(std::move(name)), Kind(kind), Describe(describe), Fields(std::move(fields))
    {
        Needs_Sync = true;
    }
    void Read_File_Header() override
    {
        Confirm_Format();
        if (!Describe)
            return;
        Create_Stream(Kind);
        for (const auto& [field, value] : Fields)
            Put_Field_Named(Kind, 0, field.c_str(), OrnLib::WideText::Text_Of_Utf8(value));
    }
    void Read_Element_Body() override
    {
        Seen().push_back(Name + " fed " + std::to_string(Element_Length) + (Needs_Sync ? " sync" : ""));
    }
    std::string Name;
    StreamCategory Kind;
    bool Describe;
    Field_List Fields;
};

// For the length of a scope the MPEG audio row makes a stand-in, populated at once: the
// tests of the tag walk use tags whose audio is no MPEG audio, and want the audio
// parser's wish for more frames (128 of them at the default parse speed) out of the way.
class Mpega_Stand_In {
public:
    Mpega_Stand_In() : Saved(QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec::Mpega))
    {
        QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec::Mpega) = [] () -> File__Analyze* {
            return new QuorvintaLib::File_Codec_Stand_In(QuorvintaLib::Stream_Audio);
        };
    }
    ~Mpega_Stand_In() { QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec::Mpega) = Saved; }
    Mpega_Stand_In(const Mpega_Stand_In&) = delete;
    Mpega_Stand_In& operator=(const Mpega_Stand_In&) = delete;

private:
    QuorvintaLib::Flv_Codec_Maker Saved;
};

// Replaces the three rows with recorders for the length of a scope.
class Recording_Makers {
public:
    explicit Recording_Makers(bool describe = true, Field_List fields = {})
    {
        Seen().clear();
        Describe_Streams() = describe;
        Fields_Written() = std::move(fields);
        for (std::size_t i = 0; i < std::size_t(Flv_Codec::Count); ++i)
            Saved[i] = QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec(i));
        QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec::Avc) = [] { return Make("avc", QuorvintaLib::Stream_Video); };
        QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec::Mpega) = [] { return Make("mpega", QuorvintaLib::Stream_Audio); };
        QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec::Aac) = [] { return Make("aac", QuorvintaLib::Stream_Audio); };
    }
    ~Recording_Makers()
    {
        for (std::size_t i = 0; i < std::size_t(Flv_Codec::Count); ++i)
            QuorvintaLib::Flv_Codec_Maker_Slot(Flv_Codec(i)) = Saved[i];
        Seen().clear();
    }
    Recording_Makers(const Recording_Makers&) = delete;
    Recording_Makers& operator=(const Recording_Makers&) = delete;

private:
    static bool& Describe_Streams()
    {
        static bool describe = true;
        return describe;
    }
    static Field_List& Fields_Written()
    {
        static Field_List fields;
        return fields;
    }
    static File__Analyze* Make(const char* name, StreamCategory kind)
    {
        Seen().push_back(std::string(name) + " made");
        return new Codec_Recorder(name, kind, Describe_Streams(), Fields_Written());
    }
    QuorvintaLib::Flv_Codec_Maker Saved[std::size_t(Flv_Codec::Count)] = {};
};

// Feeds the input whole and in every split with the recorders in place: what they saw and
// what the parser described must be the same each time. The whole run's result.
inline QuorvintaTest::Feed_Result Record_For_Every_Split(const Bytes& input, std::string& seen,
                                                         const QuorvintaTest::Config_Setup& setup = nullptr)
{
    Seen().clear();
    const QuorvintaTest::Feed_Result whole = QuorvintaTest::Feed_In_Blocks(Make_Flv, input, 0, setup, Probe());
    seen = Seen_Text();
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        Seen().clear();
        const QuorvintaTest::Feed_Result split = QuorvintaTest::Feed_In_Blocks(Make_Flv, input, block, setup, Probe());
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text() + seen, split.Text() + Seen_Text()), "")
            << "blocks of " << block << " bytes";
    }
    return whole;
}

} // namespace FlvTest
