// The stream fields of a program stream: which records become streams, their IDs,
// formats and delays, the captions carried in video, and the durations from the first
// and last time stamps.
#include "parsers/audio/Aac_Writer.h"
#include "parsers/audio/Ac3_Writer.h"
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using namespace TsWriter;
using Behaviour = Recording_Parser::Behaviour;

namespace {

Bytes Packed(const Bytes& packet) { return Cat({Pack_Mpeg2(), packet}); }

QuorvintaTest::Parser_Factory Pes_Factory(std::uint8_t stream_type)
{
    return [stream_type] {
        auto parser = std::make_unique<File_MpegPs>();
        parser->From_Ts = true;
        parser->Mpeg_Version = 2;
        parser->Ts_Stream_Type = stream_type;
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
}

Bytes Packets(std::uint8_t stream_id, unsigned count, std::uint64_t first_pts = 900, std::uint64_t step = 3600,
              std::size_t size = 40)
{
    Bytes out;
    for (unsigned i = 0; i < count; ++i)
        Append(out, Pes2(stream_id, Filler(size), At(first_pts + step * i)));
    return out;
}

// The input fed with no known end; `edit` sees the parser before the end is signalled.
Ps_Result Run_Then_End(const Bytes& input, const QuorvintaTest::Parser_Factory& make,
                       const std::function<void(File_MpegPs&)>& edit)
{
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    std::unique_ptr<File__Analyze> parser = make();
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(QuorvintaLib::All_Ones);
    parser->Feed_Bytes(input.data(), input.size());
    edit(dynamic_cast<File_MpegPs&>(*parser));
    parser->Feed_End();
    QuorvintaTest::Feed_Result run;
    run.Streams = QuorvintaTest::Dump_Streams(*parser);
    return Parse_Run(run);
}

} // namespace

TEST(MpegPs_Fill, StreamFromThePacketCount)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // No parser recognised the stream, no stream type: 17 packets make a stream.
    const Ps_Result seventeen = Run_Every_Split(Packets(0xC0, 17), nullptr, false, Pes_Factory(0));
    EXPECT_EQ(seventeen["Audio 0 ID"], "192");
    EXPECT_EQ(seventeen["Audio 0 ID/String"], "192 (0xC0)");
    EXPECT_EQ(seventeen["s.C0.Kind"], "2/0");
    const Ps_Result sixteen = Run_Every_Split(Packets(0xC0, 16), nullptr, false, Pes_Factory(0));
    EXPECT_FALSE(sixteen.Has("Audio 0 ID"));
    EXPECT_EQ(sixteen["s.C0.Kind"], "7/0");
}

TEST(MpegPs_Fill, IdsOfSubStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Sub-stream 0 (AC-3 from the first byte) stands for private_stream_1 itself.
    Ac3Test::Ac3 small;
    small.Frmsizecod = 0; // 128-byte frames
    const Bytes ac3 = Ac3Test::Repeat(Ac3Test::Ac3_Frame(small), 2);
    const Ps_Result zero = Run_Every_Split(Packed(Pes2(0xBD, ac3, At(900))));
    EXPECT_EQ(zero["Audio 0 ID"], "189");
    EXPECT_EQ(zero["Audio 0 ID/String"], "189 (0xBD)");
    EXPECT_FALSE(zero.Has("Audio 0 MuxingMode"));

    // An extended stream 0x71 with its extension part 0x72.
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Dts, Behaviour::Recognise}};
    const Bytes input = Cat({Pes2(0xFD, Filler(60), At(900).Extension(0x71)),
                             Pes2(0xFD, Filler(60), At(900).Extension(0x72)),
                             Pes2(0xFD, Filler(60), At(4500).Extension(0x71))});
    const Ps_Result extended = Run_Every_Split(input, nullptr, false, Pes_Factory(0));
    EXPECT_EQ(extended["Audio 0 ID"], "253-113");
    EXPECT_EQ(extended["Audio 0 ID/String"], "253 (0xFD)-113 (0x71)");
    EXPECT_EQ(extended["Audio 0 MuxingMode"], "Stream extension");
    EXPECT_EQ(extended["Audio 0 MuxingMode_MoreInfo"], "HD part is in stream extension 114 (0x72)");
    EXPECT_FALSE(extended.Has("Audio 1 ID"));
}

TEST(MpegPs_Fill, ContainerDelayAndTheParsersOriginal)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Mpega, Behaviour::Recognise}};
    makers.Fields = {{MpegPs_Codec::Mpega, {{"Delay", u"12.000"}, {"Delay_Source", u"Stream"}}}};
    const Ps_Result r = Run_Every_Split(Packets(0xC0, 2, 900000), nullptr, false, Pes_Factory(0x03));
    EXPECT_EQ(r["Audio 0 Delay"], "10000.000");
    EXPECT_EQ(r["Audio 0 Delay_Source"], "Container");
    EXPECT_EQ(r["Audio 0 Delay_Original"], "12.000");
    EXPECT_EQ(r["Audio 0 Delay_Original_Source"], "Stream");
    EXPECT_EQ(r["Audio 0 Format"], "MPEG Audio"); // from the stream type
}

TEST(MpegPs_Fill, Durations)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Mpegv, Behaviour::Recognise}, {MpegPs_Codec::Mpega, Behaviour::Recognise}};
    makers.Fields = {{MpegPs_Codec::Mpegv, {{"FrameRate", u"25.000"}}}};
    // Ten seconds and one frame of 3600 ticks.
    const Ps_Result video = Run_Every_Split(Cat({Pes2(0xE0, Filler(40), At(0)),
                                                 Pes2(0xE0, Filler(40), At(900000))}),
                                            nullptr, false, Pes_Factory(0x02));
    EXPECT_EQ(video["Video 0 Duration"], "10040");
    EXPECT_EQ(video["Video 0 Delay"], "0.000");

    struct Case {
        const char* Name;
        std::uint64_t First_Pts, Last_Pts, First_Dts, Last_Dts, Pts_Span;
        const char* Duration;
    } cases[] = {
        // The 33-bit clock wrapped between the two (the last one read after a jump).
        {"wrap", (1ull << 33) - 90000, 90000, ~0ull, ~0ull, 1000, "2000"},
        // The DTS pair wins, and is not checked against the bytes between.
        {"DTS pair", 0, 450000, 90000, 180000, 1ull << 40, "1000"},
        // A PTS pair over so many bytes that the rate passes 10 Gbit/s: no duration.
        {"PTS pair beyond 10 Gbit/s", 0, 90000, ~0ull, ~0ull, 20000000000, ""},
        {"end before start", 90000, 45000, ~0ull, ~0ull, 1000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // (Bytes enough for the file-header guard, the end being unknown.)
        const Ps_Result r = Run_Then_End(Packets(0xC0, 2, 0, 90000, 500), Pes_Factory(0x03), [&c](File_MpegPs& parser) {
            MpegPs_StreamRecord& record = parser.Tables->Streams[0xC0];
            record.First_Pts = c.First_Pts;
            record.Last_Pts = c.Last_Pts;
            record.First_Dts = c.First_Dts;
            record.Last_Dts = c.Last_Dts;
            record.First_Pts_Offset = 0;
            record.Last_Pts_Offset = c.Pts_Span;
        });
        EXPECT_EQ(r.Has("Audio 0 Duration") ? r["Audio 0 Duration"] : "", c.Duration);
    }
}

TEST(MpegPs_Fill, AudioDurationRunsToTheEndOfTheLastFrame)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Ten packets of four ADTS frames of 1024 samples at 48 kHz (1920 ticks each): the last
    // time stamp is that of the 37th frame, and the stream ends 40 frames after the first.
    AacTest::Adts adts;
    adts.Sampling_Index = 3;
    const Bytes frame = AacTest::Adts_Frame(adts, AacTest::Fill_Block(20));
    const Bytes four = Cat({frame, frame, frame, frame});
    Bytes input;
    for (std::uint64_t packet = 0; packet < 10; ++packet)
        Append(input, Packed(Pes2(0xC0, four, At(900 + packet * 4 * 1920))));
    const Ps_Result r = Run_Every_Split(input);
    EXPECT_EQ(r["Audio 0 Format"], "AAC");
    EXPECT_EQ(r["Audio 0 Duration"], "853"); // 40 x 1920 / 90

    // A last time stamp the parser's frames did not reach (it did not see that packet):
    // the span of the time stamps and one frame.
    const Ps_Result unseen = Run_Then_End(input, Ps_Factory(), [](File_MpegPs& parser) {
        parser.Tables->Streams[0xC0].Last_Pts = 900 + 90000;
    });
    EXPECT_EQ(unseen["Audio 0 Duration"], "1021"); // (90000 + 1920) / 90
}

TEST(MpegPs_Fill, PrivateStreamOfAStreamTypeWithoutTable)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Ac3, Behaviour::Refuse}, {MpegPs_Codec::Dts, Behaviour::Refuse}};
    // stream_type 0x06 on private_stream_1 and no sub-stream parser: no stream at all.
    const Ps_Result r = Run_Every_Split(Packets(0xBD, 20), nullptr, false, Pes_Factory(0x06));
    EXPECT_FALSE(r.Has("Audio 0 ID"));
    EXPECT_FALSE(r.Has("General 0 Duration"));
    EXPECT_EQ(r["p1.00.Recognised"], "0");
}

TEST(MpegPs_Fill, InternetMediaTypeOfOneMpeg1VideoStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Mpegv, Behaviour::Recognise}};
    makers.Fields = {{MpegPs_Codec::Mpegv, {{"Format_Version", u"Version 1"}}}};
    // (A stream the map lists is described even without packets.)
    auto program = [](std::initializer_list<std::uint8_t> streams) {
        std::vector<Map_Entry> entries;
        Bytes packets;
        for (std::uint8_t id : streams) {
            entries.push_back({0x01, id, {}});
            Append(packets, Packed(Pes2(id, Filler(40), At(900))));
        }
        return Cat({Pack_Mpeg2(), System_Header(0, 2, {0xE0, 0xE1}), Packed(Program_Stream_Map(entries)), packets});
    };
    const Bytes one = program({0xE0});
    const Bytes two = program({0xE0, 0xE1});
    EXPECT_EQ(Run_Every_Split(one)["General 0 InternetMediaType"], "video/mpeg");
    EXPECT_NE(Run_Every_Split(two)["General 0 InternetMediaType"], "video/mpeg");
}

TEST(MpegPs_Fill, CaptionsInAVideoStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Mpegv, Behaviour::Recognise_With_Caption}};
    const Ps_Result r = Run_Every_Split(Cat({Pes2(0xE0, Filler(40), At(900000)),
                                             Pes2(0xE0, Filler(40), At(903600))}),
                                        nullptr, false, Pes_Factory(0x02));
    EXPECT_EQ(r["Video 0 ID"], "224");
    EXPECT_EQ(r["Text 0 ID"], "224-1");
    EXPECT_EQ(r["Text 0 ID/String"], "224 (0xE0)-1");
    EXPECT_EQ(r["Text 0 Format"], "EIA-608");
    EXPECT_EQ(r["Text 0 MuxingMode_MoreInfo"], "Muxed in Video #1");
    EXPECT_EQ(r["Text 0 Delay"], "10000.000");
    EXPECT_FALSE(r.Has("Text 1 ID"));
}
