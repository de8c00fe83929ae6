// LXF: the fixtures described, the frames delivered per part and channel, the packet
// and header-packet edge cases, the reading near the end and the zero durations. Every
// input is parsed whole and in blocks of every split size with the same result.
#include "parsers/broadcast/Lxf_Test_Support.h"

#include "engine/Quorvinta_Internal.h"
#include "parsers/containers/Container_Test_Support.h"

using namespace LxfTest;

namespace {

// The options of a run, set on the per-file configuration.
QuorvintaTest::Config_Setup With(bool force_ids, bool convert_20_bits = false)
{
    return [=](QuorvintaLib::Options_PerFile& config) {
        config.Write_Demux_ForceIds(force_ids);
        config.Write_Demux_PCM_20bitTo16bit(convert_20_bits);
    };
}

// Times are given in hexadecimal by the event log.
std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Frame_Rate_Probe(const QuorvintaLib::File__Analyze& parser)
{
    return "@Probe/FrameRate=" + std::to_string(static_cast<const File_Lxf&>(parser).Frame_Rate) + "\n";
}

} // namespace

TEST(Lxf, FixturesAreDescribed)
{
    QuorvintaTest::Global_Settings_Guard defaults;
    const std::vector<std::pair<std::string, std::string>> dv_fields = {
        {"General/0/Format", "LXF"},         {"General/0/Encoded_Library", "Encoder 1.0"},
        {"General/0/ServiceName", "Studio"}, {"General/0/Title", "Clip"},
        {"General/0/Comment", "Note"},       {"Video/count", "1"},
        {"Video/0/Format", "DV"},            {"Video/0/CodecID", "4"},
        {"Video/0/Duration", "200"},         {"Audio/count", "2"},
        {"Audio/0/Format", "PCM"},           {"Audio/0/SamplingRate", "48000"},
        {"Audio/0/Channel(s)", "1"},         {"Audio/0/BitDepth", "16"},
        {"Audio/0/BitRate", "768000"},       {"Audio/0/Duration", "200"},
        {"Audio/0/FrameCount", "5"},         {"Audio/1/FrameCount", "5"},
        {"Video/0/ID", "258"},               {"Audio/0/ID", "512"},
        {"Audio/1/ID", "513"},
    };
    struct Case {
        const char* Fixture;
        const char* Version;
        bool Force_Ids;
        std::vector<std::pair<std::string, std::string>> Fields;
    } cases[] = {
        {"dv25-v0.lxf", "Version 0", true, dv_fields},
        {"dv25-v1.lxf", "Version 1", true, dv_fields},
        // No IDs without "file_demux_forceids"; 20-bit samples keep their depth.
        {"pcm20-v0.lxf", "Version 0", false,
         {{"Video/0/CodecID", "2"}, {"Video/0/Duration", "200"}, {"Audio/0/BitDepth", "20"},
          {"Audio/0/BitRate", "960000"}, {"Audio/0/FrameCount", "5"}, {"Video/0/ID", ""}, {"Audio/0/ID", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const Lxf_Result r = Parse_Every_Split(Read_Fixture(c.Fixture), With(c.Force_Ids));
        EXPECT_EQ(r.Field("General/0/Format_Version"), c.Version);
        for (const auto& [key, value] : c.Fields)
            EXPECT_EQ(r.Field(key), value) << key;
    }
}

TEST(Lxf, TheReportProgramFindsItByItsExtension)
{
    QuorvintaTest::Global_Settings_Guard defaults;
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/lxf/dv25-v0.lxf")),
              1u);
    auto field = [&](QuorvintaLib::StreamCategory kind, std::uint32_t stream, const char16_t* name) {
        return instance.Field_By_Name(kind, stream, name).Encode_Utf8();
    };
    EXPECT_EQ(field(QuorvintaLib::Stream_General, 0, u"Format"), "LXF");
    EXPECT_EQ(field(QuorvintaLib::Stream_General, 0, u"Title"), "Clip");
    EXPECT_EQ(field(QuorvintaLib::Stream_Video, 0, u"Format"), "DV");
    EXPECT_EQ(field(QuorvintaLib::Stream_Audio, 1, u"Duration"), "200");
    // The DV parser's own audio is not described: the channels are the LXF ones.
    EXPECT_EQ(instance.Tally(QuorvintaLib::Stream_Audio), 2u);
}

TEST(Lxf, EveryPartAndChannelIsDelivered)
{
    Container_Demux demux;
    const Lxf_Result r = Parse_Every_Split(Read_Fixture("dv25-v0.lxf"));
    // In next-packet mode the parse pauses after the header packet and after every
    // frame, and delivers the same.
    const Lxf_Result pulled = Parse_Every_Split(Read_Fixture("dv25-v0.lxf"), [](QuorvintaLib::Options_PerFile& config) {
        config.Write_NextPacket(true);
    });
    EXPECT_EQ(pulled.Named.Fields, r.Named.Fields);
    ASSERT_EQ(pulled.Frames.size(), r.Frames.size());
    for (std::size_t i = 0; i < r.Frames.size(); ++i)
        EXPECT_EQ(pulled.Frames[i].Position, r.Frames[i].Position);
    ASSERT_EQ(r.Frames.size(), 15u);
    for (std::size_t i = 0; i < r.Frames.size(); ++i) {
        SCOPED_TRACE(i);
        const Lxf_Frame& frame = r.Frames[i];
        // Parts 0 and 1 are empty and give no event: part 2, then channels 0 and 1.
        const std::uint64_t ids[3] = {0x102, 0x200, 0x201};
        EXPECT_EQ(frame.Id, ids[i % 3]);
        EXPECT_EQ(frame.Length, i % 3 == 0 ? 144000u : 3840u);
        EXPECT_EQ(frame.Word, "0EAF0003");
        EXPECT_EQ(frame.Ordinal, i / 3);
        EXPECT_EQ(frame.Show, Hex(i / 3 * 40000000));
        EXPECT_EQ(frame.Marks, "1");
    }
}

// Below parse speed 1 the parts are no longer parsed once the streams are described,
// but what is read is still delivered: every frame of a file read to its end.
TEST(Lxf, EveryFrameReadIsDeliveredBelowParseSpeed1)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(0.5f);
    const struct {
        const char* Name;
        Bytes Input;
        std::size_t Video, Audio;
    } cases[] = {
        {"MPEG-2 in GOPs", Generate({"--version", "1", "--frames", "100", "--gop", "IBBPBBPBBPBB", "--frame-rate", "25"}),
         100, 200},
        {"DV", Generate({"--frames", "10", "--frame-rate", "25"}, Pal_Dv(10)), 10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Lxf_Result r = Parse_Every_Split(c.Input);
        std::size_t video = 0, audio = 0;
        for (const Lxf_Frame& frame : r.Frames) {
            video += (frame.Id & 0xF00) == 0x100;
            audio += (frame.Id & 0xF00) == 0x200;
        }
        EXPECT_EQ(video, c.Video);
        EXPECT_EQ(audio, c.Audio);
        ASSERT_FALSE(r.Frames.empty());
        EXPECT_EQ(r.Frames.back().Ordinal, c.Video - 1);
    }
}

TEST(Lxf, TwentyBitSamplesAreDeliveredAsSixteen)
{
    // Two samples 0x12345 and 0xABCDE in 5 bytes, twice: their top 16 bits.
    const std::uint8_t block[10] = {0x45, 0x23, 0xE1, 0xCD, 0xAB, 0x45, 0x23, 0xE1, 0xCD, 0xAB};
    std::vector<std::uint8_t> out;
    File_Lxf::Convert_20_To_16_Bits(block, sizeof block, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x34, 0x12, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB}));

    Container_Demux demux;
    // 4 samples of 20 bits: a 10-byte block per channel, delivered as 8 bytes.
    const Bytes small = Generate({"--frames", "2", "--frame-rate", "25", "--bits", "20", "--samples", "4"});
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert);
        const Lxf_Result r = Parse_Every_Split(small, With(false, convert));
        ASSERT_EQ(r.Frames.size(), 6u);
        EXPECT_EQ(r.Frames[1].Length, convert ? 8u : 10u);
        EXPECT_EQ(r.Field("Audio/0/BitDepth"), "20");
    }
    const Lxf_Result r = Parse_Every_Split(Read_Fixture("pcm20-v0.lxf"), With(false, true));
    ASSERT_EQ(r.Frames.size(), 15u);
    EXPECT_EQ(r.Frames[0].Length, 4096u);
    EXPECT_EQ(r.Frames[1].Length, 3840u);
    EXPECT_EQ(r.Frames[2].Length, 3840u);
}

TEST(Lxf, SynchronisationIsOnVideoAndHeaderPackets)
{
    Container_Demux demux;
    const Bytes plain = Generate({"--frames", "3", "--frame-rate", "25", "--title", "T"});
    const Lxf_Result reference = Parse_Every_Split(plain);
    ASSERT_EQ(reference.Frames.size(), 9u);
    const std::uint64_t audio_packet = 60 + 2 * 1920 * 2;

    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::uint64_t Shift;        // of every frame's position against the plain file
        std::vector<std::size_t> Frames; // the plain file's frames found
    } cases[] = {
        // The audio packet before the header packet is no place to start.
        {"leading audio packet", {"--leading-audio"}, audio_packet, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // "LEITCH" followed by 01 02 between all packets is not a magic. The search after
        // the junk stops at video packets only: the audio packets behind junk are lost.
        {"junk between packets", {"--junk", "40"}, 0, {0, 3, 6}},
        // A version-2 packet is passed over by its header, and the search for the next
        // packet goes through its payload: the frames after it are all there.
        {"version-2 packet", {"--v2-packet"}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // The last packet cut short by the end of the file: its last block is delivered
        // as far as it goes (below).
        {"truncated last packet", {"--truncate", "100"}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {"--frames", "3", "--frame-rate", "25", "--title", "T"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const Lxf_Result r = Parse_Every_Split(Generate(args));
        EXPECT_EQ(r.Field("General/0/Title"), "T");
        EXPECT_EQ(r.Field("Video/0/Duration"), "120");
        ASSERT_EQ(r.Frames.size(), c.Frames.size());
        for (std::size_t i = 0; i < c.Frames.size(); ++i) {
            const Lxf_Frame& expected = reference.Frames[c.Frames[i]];
            EXPECT_EQ(r.Frames[i].Id, expected.Id);
            EXPECT_EQ(r.Frames[i].Ordinal, expected.Ordinal);
            if (c.Shift) {
                EXPECT_EQ(r.Frames[i].Position, expected.Position + c.Shift);
            }
        }
        if (c.Args[0] == "--truncate") {
            EXPECT_EQ(r.Frames.back().Length, 3740u);
        }
    }
}

TEST(Lxf, HeaderPacketSectionsAndFrameRate)
{
    Container_Demux demux;
    // Frame ordinals follow the frame rate the header gives (25 fps packets).
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::string Title;
        std::string Frame_Rate;
    } cases[] = {
        {"bit 13 alone: 50 fps", {"--rate-bits", "13", "--title", "T"}, "T", "50.000000"},
        {"two bits: the rate comes from the first packet", {"--rate-bits", "5,13", "--title", "T"}, "T", "25.000000"},
        {"flag 0: section 0 only", {"--one-section", "--rate-bits", "13", "--title", "T"}, "", "25.000000"},
        {"titles and comments joined", {"--field", "13=U", "--field", "15=V", "--field", "17=W", "--title", "T",
                                        "--comment", "C"}, "T / U", "25.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {"--version", "1", "--frames", "3"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const Lxf_Result r = Parse_Every_Split(Generate(args), nullptr, Frame_Rate_Probe);
        EXPECT_EQ(r.Field("General/0/Title"), c.Title);
        EXPECT_EQ(r.Field("Probe/FrameRate"), c.Frame_Rate);
        ASSERT_EQ(r.Frames.size(), 9u);
        EXPECT_EQ(r.Frames[3].Ordinal, c.Frame_Rate == "50.000000" ? 2u : 1u);
    }
    const Lxf_Result joined = Parse_Every_Split(Generate({"--frames", "1", "--field", "15=V", "--field", "17=W", "--comment", "C"}));
    EXPECT_EQ(joined.Field("General/0/Comment"), "C / V / W");
}

TEST(Lxf, PresentationTimesOfReorderedPictures)
{
    Container_Demux demux;
    // I B B P B B: the I and the P pictures have reorder count 2. An I shows one
    // duration after its stamp, a P two durations, a B at its stamp; only I pictures
    // can be decoded alone.
    const Lxf_Result r = Parse_Every_Split(Generate({"--version", "1", "--frames", "6", "--gop", "IBBPBB", "--channels", "0"}));
    ASSERT_EQ(r.Frames.size(), 6u);
    const std::uint64_t shows[6] = {1, 1, 2, 5, 4, 5};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.Frames[i].Show, Hex(shows[i] * 40000000)) << i;
        EXPECT_EQ(r.Frames[i].Marks, i == 0 ? "1" : "0") << i;
    }
}

TEST(Lxf, ReadsNearTheEndAfterSevenFrames)
{
    QuorvintaTest::Global_Settings_Guard defaults;
    struct Case {
        const char* Name;
        unsigned Frames;
        float Parse_Speed;
        std::vector<std::string> Args;
        bool Jumps;
    } cases[] = {
        // The MPEG video parser describes its stream after 40 pictures: the jump comes
        // then, once the position is within the first third.
        {"300 frames", 300, 0.5f, {}, true},
        {"the whole file at parse speed 1", 100, 1.0f, {}, false},
        {"less than three times the position of the 7th frame", 15, 0.5f, {}, false},
        // An AVC part 2 of dummy bytes never describes itself: its parser still wants
        // data after the 7th frame however often the ancillary parser is fed.
        {"a parser still waiting", 100, 0.5f, {"--video-format", "10", "--part1-size", "20"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QuorvintaLib::Global_Options().Write_ParseSpeed(c.Parse_Speed);
        std::vector<std::string> args = {"--version", "1", "--frames", std::to_string(c.Frames), "--part2-size", "2000"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const Bytes input = Generate(args);
        std::string first;
        for (const std::size_t block : {4096, 997, 65537}) {
            SCOPED_TRACE(block);
            QuorvintaTest::Read_Log reads;
            const auto run = QuorvintaTest::Feed_In_Blocks(Lxf_Factory(), input, block, nullptr, DvTest::Named_Fields,
                                                           true, false, &reads);
            const DvTest::Dv_Result r = DvTest::Parse_Result(run);
            EXPECT_EQ(!reads.Jumps.empty(), c.Jumps);
            // The duration comes from the last packets either way.
            EXPECT_EQ(r.Field("General/0/Duration"), std::to_string(c.Frames * 40));
            EXPECT_EQ(r.Field("Audio/0/FrameCount"), std::to_string(c.Frames));
            if (c.Jumps) {
                EXPECT_LT(reads.Bytes_Read, input.size() / 2);
            }
            if (first.empty())
                first = run.Streams;
            EXPECT_EQ(QuorvintaTest::First_Difference(first, run.Streams), "");
        }
    }
}

TEST(Lxf, ZeroDurationsDivideNothing)
{
    Container_Demux demux;
    // The last video packet without duration: no frame count, so no stream sizes; the
    // duration still comes from the time stamps.
    const Lxf_Result last = Parse_Every_Split(Generate({"--version", "1", "--frames", "4", "--zero-last-video-duration"}));
    EXPECT_EQ(last.Field("Video/0/Duration"), "120");
    EXPECT_EQ(last.Field("General/0/StreamSize"), "");
    const Lxf_Result full = Parse_Every_Split(Generate({"--version", "1", "--frames", "4"}));
    EXPECT_NE(full.Field("General/0/StreamSize"), "");

    // The first audio packet without duration: its channels get no bit rate.
    const Lxf_Result audio = Parse_Every_Split(Generate({"--version", "1", "--frames", "4", "--zero-first-audio-duration"}));
    EXPECT_EQ(audio.Field("Audio/count"), "2");
    EXPECT_EQ(audio.Field("Audio/0/Format"), "PCM");
    EXPECT_EQ(audio.Field("Audio/0/BitRate"), "");
    EXPECT_EQ(full.Field("Audio/0/BitRate"), "768000");
}

TEST(Lxf, CaptionsOfTheAncillaryPart)
{
    // Part 1 of every frame: one flagged caption distribution packet with its checksum
    // word, fed at once to the CEA-608 and CEA-708 decoders.
    QuorvintaTest::Global_Settings_Guard defaults;
    const Lxf_Result r = Parse_Every_Split(Read_Fixture("captions-dv25.lxf"));
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Video/0/Format", "DV"},
             {"Text/count", "2"},
             {"Text/0/Format", "EIA-608"},
             {"Text/0/ID", "CC1"},
             {"Text/0/MuxingMode", "Ancillary data / CDP"},
             {"Text/1/Format", "EIA-708"},
             {"Text/1/ID", "1"},
             {"Text/1/MuxingMode", "Ancillary data / CDP"}})
        EXPECT_EQ(r.Field(key), value) << key;
    const std::string report = ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/lxf/captions-dv25.lxf");
    for (const char* line : {"Text 0: Format = EIA-608", "Text 0: ID = CC1", "Text 0: MuxingMode = Ancillary data / CDP",
                             "Text 1: Format = EIA-708", "Text 1: ID = 1"})
        EXPECT_TRUE(ContainerTest::Has_Line(report, line)) << line;
    // The fixture is the generator's output.
    EXPECT_EQ(Generate({"--version", "0", "--frames", "5", "--frame-rate", "25", "--channels", "0", "--captions"},
                       Pal_Dv(5)),
              Read_Fixture("captions-dv25.lxf"));
}
