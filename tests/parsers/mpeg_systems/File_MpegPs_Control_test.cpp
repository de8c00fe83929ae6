// The control packets: system headers and the counts of expected streams that decide
// when the parser describes its streams and jumps to the end of the file, program
// stream maps, DVD navigation packets, the dispatch of unusual stream_ids and the
// recorder packets of TSHV streams.
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using namespace TsWriter;
using Behaviour = Recording_Parser::Behaviour;

namespace {

constexpr std::size_t Four_MiB = 4u << 20;

Bytes Packed(const Bytes& packet) { return Cat({Pack_Mpeg2(), packet}); }

// A 4 MiB program stream: `head` (after a first pack), one video and `audio_streams`
// audio packets, padding up to the end, and a last video and audio packet there.
Bytes Big_Stream(const Bytes& head, unsigned audio_streams)
{
    Bytes out = Cat({Pack_Mpeg2(), head});
    Append(out, Packed(Pes2(0xE0, Filler(200), At(90000))));
    for (unsigned i = 0; i < audio_streams; ++i)
        Append(out, Packed(Pes2(std::uint8_t(0xC0 + i), Filler(200), At(90000))));
    const Bytes tail = Cat({Packed(Pes2(0xE0, Filler(200), At(990000))),
                            Packed(Pes2(0xC0, Filler(200), At(990000)))});
    while (out.size() + 4096 + tail.size() <= Four_MiB)
        Append(out, Packed(Plain_Packet(0xBE, Bytes(2048 - 14 - 6, 0xFF))));
    Append(out, Packed(Plain_Packet(0xBE, Bytes(Four_MiB - out.size() - tail.size() - 14 - 6, 0xFF))));
    Append(out, tail);
    return out;
}

struct Read_Run {
    Ps_Result Result;
    QuorvintaTest::Read_Log Reads;
};

Read_Run Run_With_Reads(const Bytes& input, std::size_t block = 65536)
{
    Read_Run run;
    const auto fed = QuorvintaTest::Feed_In_Blocks(Ps_Factory(), input, block, nullptr, Dump_Parser, true, false,
                                                   &run.Reads);
    run.Result = Parse_Run(fed);
    return run;
}

// A program-stream parser that also parses the packets of two stream_ids nobody wants.
class Wanting_Ps : public File_MpegPs {
public:
    void On_First_Sync() override
    {
        File_MpegPs::On_First_Sync();
        Tables->Streams.Want_Payload.set(0xF3);
        Tables->Streams.Want_Payload.set(0xFE);
    }
};

} // namespace

TEST(MpegPs_Control, SystemHeaderCountsTheStreamsToWaitFor)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    makers.Behaviours = {{MpegPs_Codec::Mpega, Behaviour::Recognise}, {MpegPs_Codec::Mpegv, Behaviour::Recognise}};
    struct Case {
        const char* Name;
        Bytes Head;
        unsigned Audio_Streams;
        bool Jumps;
        const char* Expected; // after the first pass
    } cases[] = {
        // Two audio streams and a video stream: described once all three have reported,
        // then the end of the file is read for the last time stamps.
        {"bounds 2 and 1", System_Header(2, 1, {0xC0, 0xC1, 0xE0}), 2, true, "0,0,0,0,0,0"},
        // A video-only stream repeats its system header: the bounds count once.
        {"repeated headers", Cat({System_Header(0, 1, {0xE0}), Packed(System_Header(0, 1, {0xE0})),
                                  Packed(System_Header(0, 1, {0xE0}))}),
         0, true, "0,0,0,0,0,0"},
        // private_stream_1 listed: its sub-streams are not counted, the parser reads
        // until its read hint; then the end is near, no jump.
        {"0xBD listed", System_Header(1, 1, {0xBD, 0xC0, 0xE0}), 1, false, "0,0,0,0,0,0"},
        // A program stream map naming MPEG-2 video and MPEG-1 audio.
        {"map", Cat({System_Header(1, 1, {0xC0, 0xE0}), Packed(Program_Stream_Map({{0x03, 0xC0, {}}, {0x02, 0xE0, {}}}))}),
         1, true, "0,0,0,0,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes input = Big_Stream(c.Head, c.Audio_Streams);
        ASSERT_EQ(input.size(), Four_MiB);
        const Read_Run run = Run_With_Reads(input);
        EXPECT_EQ(run.Result["Read_Hint"], "2097152");
        EXPECT_EQ(run.Result["Expected"], c.Expected);
        if (c.Jumps) {
            ASSERT_EQ(run.Reads.Jumps.size(), 1u);
            EXPECT_EQ(run.Reads.Jumps[0], Four_MiB - 2097152); // the read hint before the end
            EXPECT_LT(run.Reads.Bytes_Read, Four_MiB * 3 / 4);
        } else {
            EXPECT_TRUE(run.Reads.Jumps.empty());
            EXPECT_EQ(run.Reads.Bytes_Read, Four_MiB);
        }
        // The last time stamps come from the end of the file either way.
        EXPECT_EQ(run.Result["s.E0.Pts"], "90000..990000");
        EXPECT_EQ(run.Result["Video 0 Duration"], "10000");
        // And the same streams for other block sizes (the passes, after which the parser
        // decides, follow the blocks: how much is read before the jump does too).
        auto fields = [](const Ps_Result& r) {
            std::map<std::string, std::string> out;
            for (const auto& [key, value] : r.Values)
                if (key.rfind("General ", 0) == 0 || key.rfind("Video ", 0) == 0 || key.rfind("Audio ", 0) == 0)
                    out[key] = value;
            return out;
        };
        const Read_Run other = Run_With_Reads(input, 4097);
        EXPECT_EQ(fields(other.Result), fields(run.Result));
        EXPECT_EQ(other.Reads.Jumps, run.Reads.Jumps);
    }
}

TEST(MpegPs_Control, SystemHeaderWithABadMarker)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Distrusted, but the counts read before the bad bit hold.
    const Ps_Result r = Run_Every_Split(Cat({Pack_Mpeg2(), System_Header(2, 1, {0xC0}, true)}));
    EXPECT_EQ(r["Expected"], "0,0,0,0,0,0"); // the marker is the first bit: nothing read
    const Ps_Result extended = Run_Every_Split(Cat({Pack_Mpeg2(), System_Header(1, 1, {0xB7, 0xFD, 0xBF})}));
    EXPECT_EQ(extended["Expected"], "1,1,0,255,255,0");
    EXPECT_EQ(extended["Want_0xBB"], "0");
    EXPECT_EQ(extended["Want_0xBC"], "1");
}

TEST(MpegPs_Control, ProgramStreamMapGivesTheStreamTypes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::vector<Map_Entry> entries;
    for (unsigned id = 0; id < 256; ++id)
        if (id != 0xFD) // an entry of 0xFD holds its stream_id_extension
            entries.push_back({std::uint8_t(id % 7 + 1), std::uint8_t(id), {}});
    // A map is read once a system header was.
    const Ps_Result r =
        Run_Every_Split(Cat({Pack_Mpeg2(), System_Header(1, 1, {0xE0}), Packed(Program_Stream_Map(entries))}));
    EXPECT_EQ(r["s.00.Stream_Type"], "1");
    EXPECT_EQ(r["s.E0.Stream_Type"], std::to_string(0xE0 % 7 + 1));
    EXPECT_EQ(r["s.FE.Stream_Type"], std::to_string(0xFE % 7 + 1));
    EXPECT_FALSE(r.Has("s.FF.Stream_Type")); // 0xFF is no elementary stream
    EXPECT_EQ(r["Mpeg_Version"], "2");
}

TEST(MpegPs_Control, NavigationPacketsMakeOneMenu)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Bytes input = Pack_Mpeg2();
    for (int i = 0; i < 5; ++i)
        Append(input, Packed(Cat({Plain_Packet(0xBF, Filler(980)), Plain_Packet(0xBF, Filler(1018))})));
    const Ps_Result r = Run_Every_Split(input);
    EXPECT_EQ(r["Menu 0 Format"], "DVD-Video");
    EXPECT_EQ(r["Menu 0 Codec"], "DVD-Video");
    EXPECT_FALSE(r.Has("Menu 1 Format"));
    EXPECT_EQ(r["Want_0xBF"], "0");
}

TEST(MpegPs_Control, UnusualStreamIds)
{
    QuorvintaTest::Global_Settings_Guard restore;
    auto make = [] { return std::unique_ptr<File__Analyze>(std::make_unique<Wanting_Ps>()); };
    const Bytes pass = Cat({Packed(Pes2(0xF3, Filler(100))), Packed(Pes2(0xE0, Filler(60), At(900)))});
    const Bytes distrust = Cat({Packed(Plain_Packet(0xFE, Filler(100))), Packed(Pes2(0xE0, Filler(60), At(900)))});
    // 0xF3 (ISO/IEC 13522 stream) is passed over; 0xFE is no stream_id.
    EXPECT_EQ(Run_Every_Split(pass, nullptr, false, make)["s.E0.Packets"], "1");
    EXPECT_EQ(Trust_Spent(pass, make), 0u);
    EXPECT_EQ(Run_Every_Split(distrust, nullptr, false, make)["s.E0.Packets"], "1");
    EXPECT_EQ(Trust_Spent(distrust, make), 1u);
}

TEST(MpegPs_Control, RecordingDateOfTshvStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The recorder packet of a PES PID with registration "TSHV" and stream_type 0xA1:
    // BCD day, month, year, second, minute and hour 13 bytes after 31 others.
    auto packet = [](std::uint8_t day, std::uint8_t minute) {
        Bytes payload(31, 0x00);
        const Bytes date = {0, 0, 0, 0, 0, day, 0x12, 0x11, 0, 0x07, minute, 0x13, 0};
        Append(payload, date);
        return Plain_Packet(0xBF, payload);
    };
    auto make = [] {
        auto parser = std::make_unique<File_MpegPs>();
        parser->From_Ts = true;
        parser->Ts_Program_Registration = 0x54534856; // "TSHV"
        parser->Ts_Stream_Type = 0xA1;
        parser->Mpeg_Version = 2;
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
    const Ps_Result r = Run_Every_Split(Cat({packet(0x25, 0x45), packet(0x26, 0x46)}), nullptr, false, make);
    EXPECT_EQ(r["General 0 Encoded_Date"], "UTC 2011-12-25 13:45:07");
    EXPECT_EQ(r["General 0 Duration_Start"], "UTC 2011-12-25 13:45:07");
    EXPECT_EQ(r["General 0 Duration_End"], "UTC 2011-12-26 13:46:07");
}
