// File_Mpega: the fixtures made with lame, sox and ffmpeg (as files, with tags, and
// through containers), and frames built here for the synchronisation, the description,
// the VBR headers and the encoder signatures. Every parse of MPEG audio or tags is also
// fed in small odd-sized blocks with the same streams.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/Feed_Helper.h"
#include "parsers/audio/Dts_Test_Support.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/Mpega_Writer.h"
#include "parsers/audio/Tag_Writer.h"
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace MpegaTest;
using QuorvintaLib::File_Mpega;
using Fields = std::map<std::string, std::string>;

namespace {

std::string Audio_Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/audio/" + name; }
Bytes Audio_File(const std::string& name) { return ContainerTest::Read_Fixture("../audio/" + name); }

using Setting = std::function<void(File_Mpega&)>;

QuorvintaTest::Parser_Factory Maker(const Setting& set = nullptr)
{
    return [set]() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        auto parser = std::make_unique<File_Mpega>();
        if (set)
            set(*parser);
        return parser;
    };
}

std::string Probe(const QuorvintaLib::File__Analyze& parser)
{
    const auto& m = static_cast<const File_Mpega&>(parser);
    return "frames=" + std::to_string(m.Frame_Count) + " status=" + std::to_string(m.Status & 9) + "\n";
}

// The streams of the whole input, checked to be the same for every block size.
Fields Parse(const Bytes& input, const Setting& set = nullptr, std::string* probe = nullptr)
{
    const auto whole = QuorvintaTest::Feed_In_Blocks(Maker(set), input, 0, nullptr, Probe);
    for (const std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const auto split = QuorvintaTest::Feed_In_Blocks(Maker(set), input, block, nullptr, Probe);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Streams, split.Streams), "") << "blocks of " << block;
    }
    if (probe)
        *probe = whole.Streams.substr(whole.Streams.rfind("frames="));
    return DtsTest::Fields_Of(whole.Streams);
}

std::string Get(const Fields& f, const std::string& key)
{
    const auto found = f.find(key.find('/') == std::string::npos ? "Audio/0/" + key : key);
    return found == f.end() ? "(absent)" : found->second;
}

struct Field_Case {
    const char* Key; // under Audio/0/ unless it names its stream
    const char* Value;
};

void Expect(const Fields& f, std::initializer_list<Field_Case> expected)
{
    for (const Field_Case& e : expected)
        EXPECT_EQ(Get(f, e.Key), e.Value) << e.Key;
}

const std::initializer_list<Field_Case> Cbr128 = {
    {"General/0/Format", "MPEG Audio"}, {"General/0/Duration", "4048"}, {"Format", "MPEG Audio"},
    {"Format_Version", "Version 1"}, {"Format_Profile", "Layer 3"}, {"Format_Settings_Mode", "Joint stereo"},
    {"SamplingRate", "44100"}, {"Channel(s)", "2"}, {"BitRate_Mode", "CBR"}, {"BitRate", "128000"},
    {"FrameCount", "155"}, {"SamplingCount", "178560"}, {"Encoded_Library", "LAME3.100"},
    {"Encoded_Library_Settings", "-m j -V 4 -q 3 -lowpass 17 -b 128"},
};

const std::initializer_list<Field_Case> Tags_Fields = {
    {"General/0/Track", "lame tone"}, {"General/0/Performer", "Tester"}, {"General/0/Album", "Album1"},
    {"General/0/Recorded_Date", "2021"}, {"General/0/Track/Position", "5"},
    {"General/0/Track/Position_Total", "9"}, {"General/0/Genre", "Jazz"}, {"General/0/Comment", "a comment"},
};

} // namespace

TEST(Mpega_Fixtures, Files)
{
    for (const float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        Expect(Parse(Audio_File("cbr128.mp3")), Cbr128);
        Expect(Parse(Audio_File("vbr.mp3")),
               {{"BitRate_Mode", "VBR"}, {"BitRate_Minimum", "32000"}, {"FrameCount", "155"},
                {"Encoded_Library", "LAME3.100"},
                {"Encoded_Library_Settings", "-m j -V 4 -q 0 -lowpass 17.5 --vbr-new -b 32"}});
    }
    const Fields tags = Parse(Audio_File("tags.mp3"));
    Expect(tags, Tags_Fields);
    Expect(tags, Cbr128);
    // The APE tag and the ID3v1 tag behind the audio are both read, and their 254 bytes
    // are not taken for audio.
    const Fields ape = Parse(Audio_File("ape-id3v1.mp3"));
    Expect(ape, Tags_Fields);
    Expect(ape, Cbr128);
    Expect(ape, {{"General/0/Title", "WT"}, {"General/0/ENCODER", "Lavf59.27.100"}});

    Expect(Parse(Audio_File("ff23.mp3")), {{"General/0/Genre", "Rock"}, {"General/0/Track", "T"}});
    Expect(Parse(Audio_File("cover.mp3")), {{"General/0/Cover", "Yes"}, {"General/0/Cover_Mime", "image/png"}});
    Expect(Parse(Audio_File("l2.mp2")), {{"Format_Version", "Version 1"}, {"Format_Profile", "Layer 2"},
                                         {"SamplingRate", "48000"}, {"BitRate", "192000"}, {"BitRate_Mode", "CBR"}});
    Expect(Parse(Audio_File("m2.mp3")), {{"Format_Version", "Version 2"}, {"SamplingRate", "22050"},
                                         {"Channel(s)", "1"}, {"BitRate", "64000"}});
    Expect(Parse(Audio_File("m25.mp3")),
           {{"Format_Version", "Version 2.5"}, {"SamplingRate", "8000"}, {"BitRate", "8000"}});
}

TEST(Mpega_Fixtures, Report_Program_And_Containers)
{
    const std::string report = ContainerTest::Run_Tool(Audio_Path("tags.mp3"));
    for (const char* line : {"General 0: Track = lame tone", "General 0: Duration = 4048", "Audio 0: FrameCount = 155",
                             "Audio 0: Encoded_Library = LAME3.100"})
        EXPECT_TRUE(ContainerTest::Has_Line(report, line)) << line << "\n" << report;

    const char* const containers[] = {"audio/mp3.mp4", "audio/mp3.wav", "audio/mp3.mkv"};
    for (const char* file : containers) {
        SCOPED_TRACE(file);
        const std::string out = ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/" + file);
        for (const char* line : {"Audio 0: Format = MPEG Audio", "Audio 0: Format_Version = Version 1",
                                 "Audio 0: Format_Profile = Layer 3", "Audio 0: SamplingRate = 44100",
                                 "Audio 0: Channel(s) = 2"})
            EXPECT_TRUE(ContainerTest::Has_Line(out, line)) << line << "\n" << out;
    }
    const std::string ps = ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/audio/mp2.mpg");
    EXPECT_TRUE(ContainerTest::Has_Line(ps, "Audio 0: Format_Profile = Layer 2")) << ps;
}

// A program stream's audio parser cuts one payload per frame when the container
// unpacketizes. (Through File_MpegPs itself that waits for the AAC parser: while one of
// an audio stream's candidate parsers is a stand-in, the container delivers its packets.)
TEST(Mpega_Fixtures, Frames_Cut_For_Demux)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1); // as a child, no jump to the end after the budget
    const auto set = [](File_Mpega& m) {
        m.Frame_Budget = 1;
        m.Demux_Level = 2;
        m.Cut_Frames = true;
    };
    Frame_Spec padded;
    padded.Padding = true;
    Bytes input = Frames(3);
    const Bytes longer = Frame(padded);
    input.insert(input.end(), longer.begin(), longer.end());
    const Bytes more = Frames(2);
    input.insert(input.end(), more.begin(), more.end());
    for (const std::size_t block : {std::size_t(0), std::size_t(7), std::size_t(500)}) {
        SCOPED_TRACE(block);
        const auto result = QuorvintaTest::Feed_In_Blocks(Maker(set), input, block);
        const auto lengths = VideoTest::Event_Values(result.Events, "payload v3", "length");
        EXPECT_EQ(lengths, (std::vector<std::string>{"417", "417", "417", "418", "417", "417"}));
    }
}
