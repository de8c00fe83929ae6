// File_Gxf: synchronisation on the packet leader and trailer, the map packet (material
// tags, track descriptions, the sub-parser of each media type, channel pairs), the
// parse budget.
#include "parsers/broadcast/Gxf_Test_Support.h"
#include "parsers/video/Mpegv_Writer.h"

using namespace GxfTest;

namespace {

std::vector<Tag> Plain_Material() { return Material("m", 0, 10); }

} // namespace

TEST(Gxf_Packets, SynchronisationIsConfirmedByTheNextPacket)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes map = Clip_Map();
    const Bytes media = Media(12, 0, 0, MpegvTest::Mpeg2_Intra_Frame());

    // Garbage before the first packet, a packet whose length misses the next one (so
    // it is not taken), and a lone leader inside the garbage.
    Bytes broken_length = Media(12, 0, 2, Payload(50));
    broken_length[9] += 3;
    const Bytes input = Concat({Bytes{1, 2, 3, 0, 0, 0, 0, 1, 9}, Payload(30, 7), map, media, broken_length,
                                Bytes(5, 0), Media(12, 0, 4, MpegvTest::Mpeg2_Intra_Frame()), End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(input);
    EXPECT_EQ(run.Field("General/0/Format"), "GXF");
    EXPECT_EQ(run.Field("General/0/Title"), "clip");
    EXPECT_EQ(run.State.Tracks[0].Parser, "stand-in");
    // The packet of field 2 was passed over byte by byte, the one of field 4 found.
    EXPECT_EQ(run.Count("Video"), 1u);

    QuorvintaTest::Global_Settings_Guard all;
    all.With_Demux(7);
    const Gxf_Run frames = Run_Gxf(input);
    std::vector<std::uint64_t> ordinals;
    for (const Frame& f : frames.Frames)
        ordinals.push_back(f.Ordinal);
    EXPECT_EQ(ordinals, (std::vector<std::uint64_t>{0, 2}));
}

TEST(Gxf_Packets, NoPacketStartIsRefused)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A map packet alone: no next packet confirms it.
    const Gxf_Run alone = Run_Gxf(Clip_Map());
    EXPECT_EQ(alone.Field("General/0/Format"), "");
    // 70000 bytes of zeros and ones hold no packet start within the first 64 KiB.
    Bytes noise(70000, 0);
    for (std::size_t i = 4; i < noise.size(); i += 5)
        noise[i] = 1;
    const Gxf_Run refused = Run_Gxf(Concat({noise, Clip_Map(), End_Of_Stream()}), nullptr, {4097, 65537});
    EXPECT_EQ(refused.Field("General/0/Format"), "");
    EXPECT_EQ(refused.Status & QuorvintaLib::Status_Recognised, 0u);
}

TEST(Gxf_Packets, ZeroRunsBeforeTheFirstPacket)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Zeros run into the first leader's own; a run ends the buffer, or a block, or runs
    // past the 64 KiB scan limit: the packet is found (or refused) alike in every split.
    struct Case {
        std::size_t zeros;
        bool tail_run;
        const char* format;
    };
    for (const Case& c : {Case{4, false, "GXF"}, Case{5, true, "GXF"}, Case{37, false, "GXF"},
                          Case{65535, true, "GXF"}, Case{65536, false, ""}, Case{70000, true, ""}}) {
        SCOPED_TRACE(c.zeros);
        Bytes input = Concat({Bytes(c.zeros, 0), Clip_Map(), Media(12, 0, 0, Payload(40)), End_Of_Stream()});
        if (c.tail_run)
            input.resize(input.size() + 300, 0);
        const Gxf_Run run = Run_Gxf(input, nullptr, c.zeros > 4096 ? Large_Input_Sizes() : std::vector<std::size_t>{});
        EXPECT_EQ(run.Field("General/0/Format"), c.format);
    }
}

TEST(Gxf_Packets, LastPacketEndingAtTheFileEndIsInSync)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    // The last media packet has no successor: it still counts, and is delivered.
    const Gxf_Run run = Run_Gxf(Concat({Clip_Map(), Media(12, 0, 0, Payload(40)), Media(12, 0, 2, Payload(40))}));
    ASSERT_EQ(run.Frames.size(), 2u);
    EXPECT_EQ(run.Frames[1].Ordinal, 1u);
    EXPECT_EQ(run.Frames[1].Length, 40u);
}

TEST(Gxf_Packets, TrackIdsAreTakenModulo64)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Track first = Track_Of(12, 63, "v", 6, 2);
    first.Id_Byte = 0x7F;
    Track second = Track_Of(12, 63, "w", 6, 2);
    second.Id_Byte = 0x3F;
    second.Type_Byte = 0x8C; // MPEG video again
    const Gxf_Run run = Run_Gxf(Concat({Map(Plain_Material(), {first, second}), End_Of_Stream()}));
    const Track_State& t = run.State.Tracks[63];
    EXPECT_EQ(t.Track_Id, 63u);
    EXPECT_EQ(t.Name, "w");
    EXPECT_EQ(run.State.Pending, 1u); // one sub-parser for both descriptions
}

TEST(Gxf_Packets, SecondMapKeepsParsersAndMaterialFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes second = Map(Material("later", 100, 200), {Track_Of(12, 0, "later.M0", 5, 2)});
    const Gxf_Run run = Run_Gxf(Concat({Clip_Map(4, 40), second, End_Of_Stream()}));
    EXPECT_EQ(run.State.First_Field, 4u);
    EXPECT_EQ(run.State.Last_Field, 40u);
    EXPECT_EQ(run.State.Pending, 2u); // the MPEG and time-code parsers, made once
    EXPECT_EQ(run.State.Audio_Tracks, 1u);
    EXPECT_EQ(run.State.Tracks[0].Frame_Rate_Code, 5u); // track tags count in every map
    EXPECT_EQ(run.State.Tracks[0].Name, "later"); // without its .M0
    EXPECT_EQ(run.Field("General/0/Title"), "later");
}

TEST(Gxf_Packets, FrameRatesWithoutAVideoTrackStayUnknown)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Gxf_Run run =
        Run_Gxf(Concat({Map(Plain_Material(), {Track_Of(10, 1, "a.A0"), Track_Of(10, 2, "b.A0", 6)}), End_Of_Stream()}));
    EXPECT_EQ(run.State.Tracks[1].Frame_Rate_Code, 0xFFFFFFFFu);
    EXPECT_EQ(run.State.Tracks[3].Frame_Rate_Code, 0xFFFFFFFFu);
    EXPECT_EQ(run.State.Tracks[2].Frame_Rate_Code, 6u);
}

TEST(Gxf_Packets, TimeCodeTrackBeforeTrack0GetsItsUnknownRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Track time_code = Track_Of(7, 1, "t", 6, 2);
    time_code.Tags.push_back(Tag_Time_Code(1, 2, 3));
    Track invalid = Track_Of(24, 2, "u", 6, 2);
    invalid.Tags.push_back(Tag_Time_Code(4, 0, 0, false));
    const Gxf_Run run =
        Run_Gxf(Concat({Map(Plain_Material(), {time_code, invalid, Track_Of(12, 0, "v", 3, 2)}), End_Of_Stream()}));
    EXPECT_EQ(run.State.Tracks[1].Time_Code_Rate, 0xFFFFFFFFu);
    EXPECT_EQ(run.State.Tracks[2].Time_Code_Rate, 0xFFFFFFFFu);
    EXPECT_EQ(run.State.Time_Code_Starts.at(1), 3723000);
    EXPECT_EQ(run.State.Time_Code_Starts.at(2), -1); // flagged invalid
}

TEST(Gxf_Packets, SubParserByMediaType)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint8_t Media_Type;
        const char* Parser;
        bool Wants;
        const char* Kind;    // of the stream its parser describes at once, or ""
        const char* Format;
    } cases[] = {
        {3, "bare", false, "Video", "JPEG"},     {4, "bare", false, "Video", "JPEG"},
        {7, "time code", true, "", ""},          {8, "time code", true, "", ""},
        {24, "time code", true, "", ""},         {9, "bare", false, "Audio", "PCM"},
        {10, "bare", false, "Audio", "PCM"},     {11, "stand-in", true, "", ""},
        {12, "stand-in", true, "", ""},          {13, "DV", true, "", ""},
        {16, "DV", true, "", ""},                {17, "grouping", true, "", ""},
        {21, "stand-in", true, "", ""},          {5, "none", false, "", ""},
        {19, "none", false, "", ""},             {30, "none", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned(c.Media_Type));
        const Gxf_Run run = Run_Gxf(Concat({Map(Plain_Material(), {Track_Of(c.Media_Type, 5, "x")}), End_Of_Stream()}),
                                    nullptr, {3});
        const Track_State& t = run.State.Tracks[5];
        EXPECT_EQ(t.Parser, c.Parser);
        EXPECT_EQ(t.Wants_Data, c.Wants);
        EXPECT_EQ(run.State.Pending, c.Wants ? 1u : 0u);
        if (*c.Kind) {
            EXPECT_EQ(run.Field(std::string(c.Kind) + "/0/Format"), c.Format);
            EXPECT_EQ(run.Field(std::string(c.Kind) + "/0/ID"), "5");
        }
    }
}

TEST(Gxf_Packets, AudioInfosFillTheStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Gxf_Run run = Run_Gxf(
        Concat({Map(Plain_Material(), {Track_Of(12, 0, "v", 6, 2), Track_Of(9, 1, "a")}), End_Of_Stream()}));
    EXPECT_EQ(run.Field("Audio/0/BitDepth"), "24");
    EXPECT_EQ(run.Field("Audio/0/Channel(s)"), "1");
    EXPECT_EQ(run.Field("Audio/0/SamplingRate"), "48000");
    EXPECT_EQ(run.Field("Audio/0/BitRate"), "1152000");
    EXPECT_EQ(run.Field("Audio/0/Format_Settings_Endianness"), "Little");
}

TEST(Gxf_Packets, ChannelPairs)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Type 17 as the first audio track starts a pair; the next one ends it and gives no
    // stream of its own.
    const Bytes pair = Concat({Map(Plain_Material(), {Track_Of(12, 0, "v", 6, 2), Track_Of(17, 1, "p.A0"),
                                                      Track_Of(17, 2, "p.A1")}),
                               Media(12, 0, 0, Payload(20)), Media(17, 1, 0, Payload(20)),
                               Media(17, 2, 0, Payload(20)), End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(pair);
    EXPECT_TRUE(run.State.Tracks[1].Paired_With_Next);
    EXPECT_FALSE(run.State.Tracks[2].Emits_Streams);
    // One group for the two, 24-bit little-endian samples at 48 kHz; a PCM pair stays
    // grouped so that its AES3 parser delivers the frames.
    EXPECT_EQ(run.State.Tracks[1].Grouping, "0/2/3/48000/L/kept");
    EXPECT_EQ(run.State.Tracks[2].Grouping, "1/2/3/0/L/kept");
    EXPECT_NE(run.State.Tracks[1].Group, nullptr);
    EXPECT_EQ(run.State.Tracks[2].Group, run.State.Tracks[1].Group);
    EXPECT_EQ(run.Count("Audio"), 1u);
    EXPECT_EQ(run.Field("Audio/0/ID"), "1 / 2");
    EXPECT_EQ(run.Field("Audio/0/Title"), "p.A0 / p.A1");
    EXPECT_EQ(run.Field("Audio/0/BitDepth"), "16");
    EXPECT_EQ(run.Field("Audio/0/SamplingRate"), "48000");

    // After a PCM track the count is odd: a type-18 track whose predecessor is not
    // paired gets no parser, and neither does a second-of-pair on track 0, which has
    // no predecessor at all (track id - 1 would be read as 255).
    struct Case {
        const char* Name;
        std::vector<Track> Tracks;
        std::uint8_t Id;
    } cases[] = {
        {"predecessor not paired", {Track_Of(10, 1, "a"), Track_Of(18, 3, "b")}, 3},
        {"track 0", {Track_Of(10, 1, "a"), Track_Of(17, 0, "b")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Gxf_Run odd = Run_Gxf(Concat({Map(Plain_Material(), c.Tracks), End_Of_Stream()}));
        EXPECT_EQ(odd.State.Tracks[c.Id].Parser, "none");
        EXPECT_FALSE(odd.State.Tracks[c.Id].Wants_Data);
        EXPECT_TRUE(odd.State.Tracks[c.Id].Emits_Streams);
        EXPECT_EQ(odd.State.Audio_Tracks, 2u);
        EXPECT_EQ(odd.State.Pending, 0u);
    }
}

TEST(Gxf_Packets, AncillaryTrackRaisesTheBudget)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Gxf_Run plain = Run_Gxf(Concat({Clip_Map(), End_Of_Stream()}));
    EXPECT_EQ(plain.State.Parse_Budget, 16777216u);
    EXPECT_EQ(plain.State.Ancillary_Track_Id, 0xFFu);
    const Gxf_Run anc = Run_Gxf(Concat({Map(Plain_Material(), {Track_Of(21, 4, "anc"), Track_Of(21, 5, "anc2")}),
                                        End_Of_Stream()}));
    EXPECT_EQ(anc.State.Parse_Budget, 134217728u); // raised once, to 128 MiB
    EXPECT_EQ(anc.State.Ancillary_Track_Id, 5u);
    EXPECT_TRUE(anc.State.Has_Ancillary);
}

TEST(Gxf_Packets, DamagedMapTags)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A material tag running past its section, then past the whole packet: the packet
    // is distrusted, what was read before it stays.
    Bytes body = Map_Body({Tag_U32(0x41, 7), Tag_U32(0x42, 9)}, {Track_Of(12, 0, "v", 6, 2)});
    body[2 + 2 + 6 + 1] = 200; // the length of tag 0x42
    const Gxf_Run run = Run_Gxf(Concat({Packet(0xBC, body), Clip_Map(1, 2), End_Of_Stream()}));
    EXPECT_EQ(run.State.First_Field, 7u);
    EXPECT_EQ(run.State.Last_Field, 2u); // from the second map
    // Bad marker bits: nothing of the packet is taken.
    Bytes markers = Map_Body(Material("x", 3, 4), {});
    markers[0] = 0x60;
    const Gxf_Run bad = Run_Gxf(Concat({Packet(0xBC, markers), Clip_Map(5, 6), End_Of_Stream()}));
    EXPECT_EQ(bad.State.First_Field, 5u);
    EXPECT_EQ(bad.Field("General/0/Title"), "clip");
}
