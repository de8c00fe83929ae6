// File_Mpega: the fixtures made with lame, sox and ffmpeg (as files, with tags, and
// through containers), and frames built here for the synchronisation, the description,
// the VBR headers and the encoder signatures. Every parse of MPEG audio or tags is also
// fed in small odd-sized blocks with the same streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/Quorvinta_Internal.h"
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
        // CBR frame counts: the Info header's count (156, not the 157 of the size over a
        // frame without padding), and without one the size over the mean frame length
        // (104.49 bytes at 32 kbit/s and 22050 Hz: 194 frames, not 195).
        Expect(Parse(Audio_File("m2.mp3")), {{"BitRate_Mode", "CBR"}, {"FrameCount", "156"},
                                             {"SamplingCount", "89856"}, {"Duration", "4075"},
                                             {"General/0/Duration", "4075"}});
        Expect(Parse(Audio_File("cbr32.mp3")), {{"BitRate_Mode", "CBR"}, {"BitRate", "32000"},
                                                {"FrameCount", "194"}, {"Encoded_Library", "LAME3.100"}});
    }
    // The encoder text ends at the first byte that is not printable, even in the last
    // bytes of a frame, and a "LAME" with no version after it waits for a later frame.
    Expect(Parse(Audio_File("lame160.mp3")), {{"Encoded_Library", "LAME3.100"}});
    Expect(Parse(Audio_File("m25.mp3")), {{"Encoded_Library", "LAME3.100"}});
    for (const float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const Fields tags = Parse(Audio_File("tags.mp3"));
        Expect(tags, Tags_Fields);
        Expect(tags, Cbr128);
        // The audio between the tags, whatever the parse read: the tags' bytes are not
        // the stream's.
        Expect(tags, {{"StreamSize", "64783"}, {"General/0/StreamSize", "382"}});
    }
    // An ID3v2 size past the end of the file cannot be the tag's: it ends after its last
    // frame, and the audio after it is read (printf 'ID3\x03\x00\x00\x7f\x7f\x7f\x7fTIT2
    // \x00\x00\x00\x05\x00\x00\x00abcd' before cbr128.mp3).
    Bytes over = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd'};
    const Bytes cbr128 = Audio_File("cbr128.mp3");
    over.insert(over.end(), cbr128.begin(), cbr128.end());
    const Fields overrun = Parse(over);
    Expect(overrun, Cbr128);
    Expect(overrun, {{"General/0/Track", "abcd"}, {"General/0/StreamSize", "25"}, {"StreamSize", "64783"}});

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
    Frame_Shape padded;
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

namespace {

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Id3v1(const std::string& title)
{
    TagTest::Id3v1 tag;
    tag.Title = title;
    return TagTest::Build(tag);
}

bool Recognised(const std::string& probe) { return probe.find(" status=9") != std::string::npos; }

} // namespace

TEST(Mpega_Sync, Chains_And_Refusals)
{
    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
    };
    Frame_Shape free_format;
    free_format.Bit_Rate_Index = 0;
    Frame_Shape reserved_rate;
    reserved_rate.Sampling_Index = 3;
    const Bytes pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1};
    Frame_Shape at_32k;
    at_32k.Sampling_Index = 2;
    Bytes free_frames, reserved_frames, changing_rates;
    for (int i = 0; i < 12; ++i) {
        free_frames = Concat({free_frames, Frame(free_format)});
        reserved_frames = Concat({reserved_frames, Frame(reserved_rate, {}, 0x55, 400)});
        changing_rates = Concat({changing_rates, Frame(i % 2 ? at_32k : Frame_Shape{})});
    }
    changing_rates = Concat({changing_rates, Bytes(100, 0x21)}); // no frame ends at the end
    // The first atoms of an MPEG-4 or QuickTime file (a size, then the code), whatever
    // follows.
    const Bytes ftyp = Concat({Bytes{0, 0, 0, 20}, Bytes{'f', 't', 'y', 'p'}, Bytes(12, 0x20), Frames(6)});
    const Bytes wide = Concat({Bytes{0, 0, 0, 8}, Bytes{'w', 'i', 'd', 'e'}, Frames(6)});
    const Case cases[] = {
        // The frame ends where the audio does: a chain of one.
        {"one frame and ID3v1", Concat({Frame(), Id3v1("One")}), true},
        // (Not at the very start, where the file-header test refuses the bytes.)
        {"one pack start code", Concat({Bytes(3, 0x21), pack, Frames(6)}), true},
        {"two pack start codes", Concat({Bytes(3, 0x21), pack, pack, Frames(6)}), false},
        {"free format", free_frames, false},
        {"sampling index 3", reserved_frames, false},
        // Headers of one stream keep their sampling frequency.
        {"sampling frequencies that change", changing_rates, false},
        {"an MPEG-4 file type", ftyp, false},
        {"a QuickTime wide atom", wide, false},
        // A VBRI frame needs no plausible header after it.
        {"VBRI then junk", Concat({Frame({}, Vbri_Body(4000, 9, 2, 2)), Bytes(600, 0x12), Frames(4)}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string probe;
        const Fields f = Parse(c.Input, nullptr, &probe);
        EXPECT_EQ(Recognised(probe), c.Recognised) << probe;
    }
    const Fields one = Parse(Concat({Frame(), Id3v1("One")}));
    EXPECT_EQ(Get(one, "General/0/Title"), "One");
    EXPECT_EQ(Get(one, "Format_Profile"), "Layer 3");
}

TEST(Mpega_Sync, Tail_Kept_Only_When_It_May_Start_A_Header)
{
    // (Before the first frame a trailing 0x00 is kept too: it may start a pack start code.)
    for (const auto& [last, held] : {std::pair<std::uint8_t, std::uint64_t>{0xFF, 1}, {0x21, 0}, {0x00, 1}}) {
        QuorvintaTest::Ensure_Global_Defaults();
        QuorvintaLib::Options_PerFile config;
        File_Mpega mpega;
        mpega.Attach_Stream_Tables(nullptr, &config, nullptr);
        mpega.Feed_Start(100000);
        Bytes block(40, 0x21);
        block.push_back(last);
        mpega.Feed_Bytes(block.data(), block.size());
        EXPECT_EQ(mpega.Held_Count, held) << int(last);
    }
}

TEST(Mpega_Description, Bit_Rate_Modes_And_Delay)
{
    // One bit rate: CBR from the table, the duration from the size.
    const Fields cbr = Parse(Frames(40));
    Expect(cbr, {{"BitRate_Mode", "CBR"}, {"BitRate", "128000"}, {"General/0/OverallBitRate", "128000"},
                 {"General/0/Duration", "1042"}, {"FrameCount", "40"}});
    // Two bit rates and no VBR header: VBR, and no table rate.
    Frame_Shape faster;
    faster.Bit_Rate_Index = 10;
    Bytes mixed;
    for (int i = 0; i < 20; ++i)
        mixed = Concat({mixed, Frame(), Frame(faster)});
    const Fields vbr = Parse(mixed);
    Expect(vbr, {{"BitRate_Mode", "VBR"}, {"BitRate", "(absent)"}});
    // An Info header (LAME method 1) is no VBR frame count: CBR.
    Xing_Shape info;
    info.Info = true;
    info.Frames = 999;
    const Fields described = Parse(Concat({Frame({}, Xing_Body({}, info)), Frames(30)}));
    Expect(described, {{"BitRate_Mode", "CBR"}, {"BitRate", "128000"}});
    EXPECT_NE(Get(described, "FrameCount"), "999");

    // RIFF's flag: more than 10 bytes before the first frame are a delay.
    const auto riff = [](File_Mpega& m) { m.Delay_From_Leading_Bytes = true; };
    EXPECT_EQ(Get(Parse(Concat({Bytes(10, 0x21), Frames(20)}), riff), "Delay"), "(absent)");
    EXPECT_EQ(Get(Parse(Concat({Bytes(11, 0x21), Frames(20)}), riff), "Delay"), "0");
    EXPECT_EQ(Get(Parse(Concat({Bytes(400, 0x21), Frames(20)}), riff), "Delay"), "25");
}

TEST(Mpega_Vbr, Xing_Lame_And_Vbri)
{
    struct Case {
        const char* Name;
        Frame_Shape Frame;
        Xing_Shape Xing;
        std::initializer_list<Field_Case> Expected;
    };
    Frame_Shape wide; // 320 kbit/s: room for every field
    wide.Bit_Rate_Index = 14;
    Xing_Shape all;
    all.Flags = 0x1F;
    all.Frames = 1000;
    all.Lame_Fields.Revision_Method = 0x03;
    Xing_Shape old;
    old.Lame_Fields.Version = "LAME3.88"; // then a space, and the method byte ends the text
    Xing_Shape q78;
    q78.Quality = 78;
    q78.Lame_Fields.Lowpass = 195;
    q78.Lame_Fields.Revision_Method = 0x04;
    q78.Lame_Fields.Bit_Rate = 64;
    // A file cut after its Xing header was written: the count holds for what is left.
    Xing_Shape cut = all;
    cut.Bytes_Count = 1000 * 1044;
    Xing_Shape l200 = q78;
    l200.Lame_Fields.Lowpass = 200;
    l200.Lame_Fields.Revision_Method = 0x02;
    const Case cases[] = {
        // Every flag needs 468 bytes after the side information: not in a 417-byte frame.
        {"every flag, short frame", {}, all, {{"FrameCount", "31"}, {"BitRate_Mode", "CBR"}}},
        {"every flag", wide, all, {{"FrameCount", "1000"}, {"BitRate_Mode", "VBR"}}},
        {"bytes past the input end", wide, cut, {{"FrameCount", "30"}, {"StreamSize", "31320"}}},
        {"before LAME3.90", {}, old, {{"Encoded_Library", "LAME3.88 "}, {"Encoded_Library_Settings", "(absent)"}}},
        {"quality 78, lowpass 195", {}, q78,
         {{"Encoded_Library_Settings", "-m j -V 2 -q 2 -lowpass 19.5 --vbr-new -b 64"}, {"BitRate_Minimum", "64000"}}},
        {"lowpass 200, ABR", {}, l200,
         {{"Encoded_Library_Settings", "-m j -V 2 -q 2 -lowpass 20 --abr 64"}, {"BitRate_Nominal", "64000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame_Shape rest = c.Frame;
        Bytes input = Frame(c.Frame, Xing_Body(c.Frame, c.Xing));
        for (int i = 0; i < 30; ++i)
            input = Concat({input, Frame(rest)});
        Expect(Parse(input), c.Expected);
    }

    // VBRI: the frame count whatever the size of the table's entries.
    for (const std::uint16_t entry_size : {1, 2, 3, 4}) {
        SCOPED_TRACE(entry_size);
        const Bytes input = Concat({Frame({}, Vbri_Body(12000, 77, 20, entry_size)), Frames(30)});
        Expect(Parse(input), {{"FrameCount", "77"}, {"BitRate_Mode", "VBR"}});
    }
}

TEST(Mpega_Vbr, Encoder_Signatures)
{
    const auto encoder = [](const Bytes& body) {
        const Bytes input = Concat({Frame({}, body), Frames(20)});
        return Get(Parse(input), "Encoded_Library");
    };
    // Runs of "A", then of "U", then of the padding character 0xAA are stripped.
    EXPECT_EQ(encoder(Concat({Bytes(20, 0), {'L', 'A', 'M', 'E', '3', '.', '9', '8', 'U', 'U', 0}})), "LAME3.98");
    EXPECT_EQ(encoder(Concat({Bytes(20, 0), {'L', 'A', 'M', 'E', '3', '.', '9', '7', 0xAA, 0xAA, 0}})), "LAME3.97");
    // "LAME" in the frame's last 7 bytes is not taken; the next signature is.
    Bytes tail(413, 0);
    std::memcpy(tail.data() + 10, "GOGO", 4);
    std::memcpy(tail.data() + 413 - 7, "LAME", 4);
    EXPECT_EQ(encoder(tail), "Gogo >=3.0");
    Bytes rca(60, 0);
    std::memcpy(rca.data() + 4, "RCA mp3PRO Encoder4.1.2", 23);
    EXPECT_EQ(encoder(rca), "RCA 4.1.2");
    EXPECT_EQ(encoder(Concat({Bytes(8, 0), {'M', 'P', 'G', 'E'}})), "Gogo <3.0");
    // The text ends at the first byte that is not printable ASCII, and may end the frame.
    EXPECT_EQ(encoder(Concat({Bytes(20, 0), {'L', 'A', 'M', 'E', '3', '.', '1', '0', '0', 0x7F, 0xC3, 'x'}})),
              "LAME3.100");
    Bytes last(413, 0);
    std::memcpy(last.data() + 413 - 9, "LAME3.100", 9);
    EXPECT_EQ(encoder(last), "LAME3.100");
    // "LAME" with no version after it is left for a later frame.
    const Bytes bare = Concat({Bytes(20, 0), {'L', 'A', 'M', 'E', 'U', 'U', 0x7F, 0xE1, 0x1A}});
    const Bytes named = Concat({Bytes(20, 0), {'L', 'A', 'M', 'E', '3', '.', '9', '9', 'r', 0}});
    EXPECT_EQ(Get(Parse(Concat({Frame({}, bare), Frame({}, named), Frames(20)})), "Encoded_Library"), "LAME3.99r");
    EXPECT_EQ(encoder(bare), "(absent)");
}

TEST(Mpega_Hostile, Lying_End_Tags)
{
    // Each bogus tag is not located: its bytes stay audio, the ID3v1 tag is read.
    Bytes ape_zero = TagTest::Ape_Block(1000, 0, 0, false);
    Bytes begin_in_id3v1;
    TagTest::Append(begin_in_id3v1, "LYRICSEND");
    Bytes ape_huge = TagTest::Ape_Block(2000, 0x7FFFFFFF, 1, false);
    Bytes digits;
    TagTest::Append(digits, "999999LYRICS200");
    struct Case {
        const char* Name;
        Bytes Input;
    } cases[] = {
        {"APE 1000 of size 0", Concat({Frames(20), ape_zero, Id3v1("Tag")})},
        {"LYRICSBEGIN inside ID3v1", Concat({Frames(20), begin_in_id3v1, Id3v1("LYRICSBEGIN")})},
        {"APE size 0x7FFFFFFF", Concat({Frames(20), ape_huge, Id3v1("Tag")})},
        {"Lyrics3 v2 999999 in 2 KB", Concat({Frames(4), digits, Id3v1("Tag")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string probe;
        const Fields f = Parse(c.Input, nullptr, &probe);
        EXPECT_TRUE(Recognised(probe)) << probe;
        EXPECT_EQ(Get(f, "Format"), "MPEG Audio");
        EXPECT_EQ(Get(f, "General/0/StreamSize"), "128");
    }
}

TEST(Mpega_Hostile, Tag_Signatures_Between_Frames)
{
    // 4 KiB of "TAG", "APE" and "LYR" between two frames in the middle of cbr128.mp3, at
    // parse speed 1: every frame is read and the held bytes stay small.
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    const Bytes file = Audio_File("cbr128.mp3");
    const std::size_t middle = 417 * 80 + 23; // frames of 417 and 418 bytes
    std::size_t cut = middle;
    while (!(file[cut] == 0xFF && (file[cut + 1] & 0xE0) == 0xE0))
        ++cut;
    Bytes junk;
    while (junk.size() < 4096)
        TagTest::Append(junk, "TAG APE LYR APETAGEX LYRICSBEGIN ");
    junk.resize(4096);
    Bytes input(file.begin(), file.begin() + std::ptrdiff_t(cut));
    input.insert(input.end(), junk.begin(), junk.end());
    input.insert(input.end(), file.begin() + std::ptrdiff_t(cut), file.end());

    for (const std::size_t block : {std::size_t(4096), std::size_t(1000), std::size_t(7)}) {
        SCOPED_TRACE(block);
        QuorvintaLib::Options_PerFile config;
        File_Mpega mpega;
        mpega.Attach_Stream_Tables(nullptr, &config, nullptr);
        mpega.Feed_Start(input.size());
        std::uint64_t largest = 0;
        for (std::size_t at = 0; at < input.size() && !mpega.Is_Done(); at += block) {
            mpega.Feed_Bytes(input.data() + at, std::min(block, input.size() - at));
            largest = std::max(largest, mpega.Held_Count);
        }
        mpega.Feed_End();
        EXPECT_EQ(mpega.Frame_Count, 156u);
        EXPECT_LE(largest, 0x10000u);
    }
}

// Files of other formats named with an extension of MPEG audio: they are not MPEG
// audio (their bytes may hold chains of would-be headers, as DV does), and the trial of
// every parser finds what they are; MPEG audio files keep their description.
TEST(Mpega_Fixtures, Other_Files_Named_As_Mpeg_Audio)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "mpega_names_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string fixtures = std::string(QUORVINTA_FIXTURES) + "/";
    struct Case {
        const char* Source;
        std::vector<std::pair<QuorvintaLib::StreamCategory, const char*>> Formats;
    } cases[] = {
        {"mpeg4/dv25.mov", {{QuorvintaLib::Stream_General, "MPEG-4"}, {QuorvintaLib::Stream_Video, "DV"},
                            {QuorvintaLib::Stream_Audio, "PCM"}}},
        {"dv/pal_25m_3frames.dv", {{QuorvintaLib::Stream_General, "DV"}, {QuorvintaLib::Stream_Video, "DV"}}},
        {"audio/cbr128.mp3", {{QuorvintaLib::Stream_General, "MPEG Audio"}, {QuorvintaLib::Stream_Audio, "MPEG Audio"}}},
        {"audio/l2.mp2", {{QuorvintaLib::Stream_General, "MPEG Audio"}, {QuorvintaLib::Stream_Audio, "MPEG Audio"}}},
    };
    for (const Case& c : cases)
        for (const char* extension : {"1", "2", "mp", "a1"}) {
            SCOPED_TRACE(std::string(c.Source) + " as x." + extension);
            const fs::path copy = folder / (std::string("x.") + extension);
            fs::copy_file(fixtures + c.Source, copy, fs::copy_options::overwrite_existing);
            QuorvintaLib::Quorvinta_Internal instance;
            ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(copy.string())), 1u);
            for (const auto& [kind, format] : c.Formats)
                EXPECT_EQ(instance.Field_By_Name(kind, 0, u"Format").Encode_Utf8(), format) << kind;
        }
    fs::remove_all(folder);
}
