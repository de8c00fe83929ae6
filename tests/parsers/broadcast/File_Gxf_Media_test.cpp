// File_Gxf: media packets: the times of each kind of track and their time base, the
// random-access gate, the start trimming of the first audio packet, and what the
// values of a damaged map must not break (a frame rate or fields per frame the
// arithmetic cannot use, field numbers before the material's start).
#include "parsers/broadcast/Gxf_Test_Support.h"
#include "parsers/video/Mpegv_Writer.h"

using namespace GxfTest;

namespace {

// A time-code payload of 504 entries with entry `index` flagged, holding hh:mm:ss:ff.
Bytes Time_Code_Payload(std::uint8_t h, std::uint8_t m, std::uint8_t s, std::uint8_t f, std::size_t index = 0)
{
    Bytes payload(4096, 0);
    std::uint8_t* e = payload.data() + index * 8;
    e[0] = f % 10;
    e[1] = f / 10;
    e[2] = s % 10;
    e[3] = s / 10;
    e[4] = m % 10;
    e[5] = m / 10;
    e[6] = h % 10;
    e[7] = h / 10;
    payload[4032 + index / 8] = std::uint8_t(1 << (index % 8));
    return payload;
}

std::string Hex_Ns(std::uint64_t ns) { return Hex(ns); }
const std::string Unknown = "FFFFFFFFFFFFFFFF";

} // namespace

TEST(Gxf_Media, TimesOfEveryKindOfTrack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    Track time_code = Track_Of(7, 2, "t", 6, 2);
    time_code.Tags.push_back(Tag_Time_Code(10, 0, 0));
    const Bytes map = Map(Material("m", 0, 20), {Track_Of(12, 0, "v", 6, 2), Track_Of(10, 1, "a"), time_code,
                                                 Track_Of(8, 3, "t8", 6, 2), Track_Of(24, 4, "t24", 6, 2)});
    const Bytes input = Concat({map, Media(12, 0, 0, Payload(10)), Media(12, 0, 6, Payload(10)),
                                Media(10, 1, 8, Payload(100)), Media(8, 3, 8, Payload(10)),
                                Media(24, 4, 10, Payload(10)), End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(input);
    ASSERT_EQ(run.Frames.size(), 4u); // none for media type 8
    const std::uint64_t base = 36000000000000ull;

    const Frame& v = run.Frames[1];
    EXPECT_EQ(v.Stream_Id, 0u);
    EXPECT_EQ(v.Decode, Hex_Ns(base + 120000000)); // field 6: frame 3
    EXPECT_EQ(v.Show, Unknown);
    EXPECT_EQ(v.Duration, 40000000u);
    EXPECT_EQ(v.Ordinal, 3u);
    EXPECT_EQ(v.Marks, 0u); // no GOP known: only the first field is marked
    EXPECT_EQ(run.Frames[0].Marks, 1u);

    // Audio: packet n = 8 fields / 25 x 48000 / 32768 / 2 = 0.23..., so 0.
    const Frame& a = run.Frames[2];
    EXPECT_EQ(a.Stream_Id, 1u);
    EXPECT_EQ(a.Show, Hex_Ns(base));
    EXPECT_EQ(a.Decode, Hex_Ns(base));
    EXPECT_EQ(a.Ordinal, 0u);
    EXPECT_EQ(a.Duration, 682666667u);
    EXPECT_EQ(a.Marks, 1u);

    // Others run at track 0's rate: field 10 is 200 ms.
    const Frame& t = run.Frames[3];
    EXPECT_EQ(t.Stream_Id, 4u);
    EXPECT_EQ(t.Show, Hex_Ns(base + 200000000));
    EXPECT_EQ(t.Decode, Hex_Ns(base + 200000000));
    EXPECT_EQ(t.Ordinal, 5u);
    EXPECT_EQ(t.Marks, 1u);

    // Under the container mask a time-code parser's own demux level classes its packets
    // as elementary: only video and audio go out.
    QuorvintaTest::Global_Settings_Guard container;
    container.With_Demux(2);
    EXPECT_EQ(Run_Gxf(input, nullptr, {13}).Frames.size(), 3u);
}

TEST(Gxf_Media, TimeBaseFromTheFirstTimeCodeTrack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    // The map says 10:00:00, the track's first packet 11:00:00:12 (at 25 fps, 480 ms):
    // the time code the parser found wins once it was read.
    const Bytes frame = MpegvTest::Mpeg2_Intra_Frame();
    const Bytes input = Concat({Clip_Map(0, 10), Media(12, 0, 0, frame),
                                Media(8, 2, 0, Time_Code_Payload(11, 0, 0, 12, 37)), Media(12, 0, 2, frame),
                                End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(input);
    ASSERT_EQ(run.Frames.size(), 2u);
    EXPECT_EQ(run.Frames[0].Decode, Hex_Ns(36000000000000ull));
    EXPECT_EQ(run.Frames[1].Decode, Hex_Ns(39600480000000ull + 40000000));
    EXPECT_EQ(run.Field("Video/0/Delay"), "39600480");
    EXPECT_EQ(run.Count("Video"), 1u); // the time-code parser's own streams stay out
    EXPECT_EQ(run.Count("Audio"), 1u);

    // No usable time code anywhere: a time base of 0.
    Track time_code = Track_Of(8, 2, "t", 6, 2);
    time_code.Tags.push_back(Tag_Time_Code(10, 0, 0, false));
    const Bytes none = Concat({Map(Material("m", 0, 10), {Track_Of(12, 0, "v", 6, 2), time_code}),
                               Media(12, 0, 4, Payload(10)), End_Of_Stream()});
    const Gxf_Run zero = Run_Gxf(none);
    ASSERT_EQ(zero.Frames.size(), 1u);
    EXPECT_EQ(zero.Frames[0].Decode, Hex_Ns(80000000));
    EXPECT_EQ(zero.Field("Video/0/Delay"), ""); // nor a container delay
}

TEST(Gxf_Media, RandomAccessGateWithAGop)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    // A GOP of (1 + 1) x (1 + 1) = 4 frames: video goes out from frame 4 (field 8) on,
    // and every fourth frame is marked. Audio is never held.
    std::vector<Bytes> parts = {Clip_Map(0, 40), Field_Locator(2, {10, 11, 12, 13, 14, 15, 16, 17}),
                                Umf(Umf_Data({{4, 1, 1}}))};
    for (std::uint32_t field = 2; field <= 18; field += 2)
        parts.push_back(Media(12, 0, field, Payload(8, std::uint8_t(field))));
    parts.push_back(Media(10, 1, 0, Payload(64)));
    parts.push_back(End_Of_Stream());
    const Gxf_Run run = Run_Gxf(Concat(parts));
    EXPECT_EQ(run.State.Gop, 4u);
    // One entry per GOP: 2 fields an entry, 8 fields a GOP.
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> seek = {{0, 10}, {8, 14}};
    EXPECT_EQ(run.State.Seek_Table, seek);
    std::vector<std::string> delivered;
    for (const Frame& f : run.Frames)
        delivered.push_back(std::to_string(f.Stream_Id) + ":" + std::to_string(f.Ordinal) + "/" + std::to_string(f.Marks));
    EXPECT_EQ(delivered, (std::vector<std::string>{"0:4/1", "0:5/0", "0:6/0", "0:7/0", "0:8/1", "0:9/0", "1:0/1"}));
}

TEST(Gxf_Media, RandomAccessFollowsThePictureTypesNotTheDeclaredGop)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    // The UMF declares GOPs of 4 frames; the pictures are I B P I P P: the I pictures
    // (frames 0 and 3) are the random-access points, frame 4 is not one.
    std::vector<Bytes> parts = {Clip_Map(0, 40), Umf(Umf_Data({{4, 1, 1}}))};
    const std::uint8_t types[] = {1, 3, 2, 1, 2, 2};
    for (std::uint32_t frame = 0; frame < 6; ++frame)
        parts.push_back(Media(12, 0, 2 * frame,
                              MpegvTest::Concat({MpegvTest::Picture(std::uint16_t(frame), types[frame]), MpegvTest::Slice()})));
    parts.push_back(End_Of_Stream());
    const Gxf_Run run = Run_Gxf(Concat(parts));
    ASSERT_EQ(run.State.Gop, 4u);
    std::vector<std::string> delivered;
    for (const Frame& f : run.Frames)
        delivered.push_back(std::to_string(f.Ordinal) + "/" + std::to_string(f.Marks));
    EXPECT_EQ(delivered, (std::vector<std::string>{"0/1", "1/0", "2/0", "3/1", "4/0", "5/0"}));
}

TEST(Gxf_Media, FirstAudioPacketIsTrimmedToTheMaterialStart)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    // Material from field 2: frame 1 of 25 fps, 0.0586 of an audio packet in, so the
    // first whole packet comes (1 - 0.05859375) x 32768 / 48000 s later.
    const Bytes input = Concat({Map(Material("m", 2, 40), {Track_Of(12, 0, "v", 6, 2), Track_Of(10, 1, "a")}),
                                Media(10, 1, 2, Payload(65536)), Media(10, 1, 30, Payload(65536)),
                                Media(10, 1, 2, Payload(32767)), End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(input, nullptr, {4097, 65537});
    EXPECT_EQ(run.State.Tracks[1].Audio_Delay, 642666667u);
    ASSERT_EQ(run.Frames.size(), 3u);
    // 3840 bytes (0.05859375 x 65536, in whole 2-byte units) before the start.
    EXPECT_EQ(run.Frames[0].Length, 65536u - 3840);
    EXPECT_EQ(run.Frames[0].Show, "0");
    EXPECT_EQ(run.Frames[0].Ordinal, 0u);
    // Field 30: n = 28 / 25 x 48000 / 32768 / 2 = 0.82, so 0, then one more for the delay.
    EXPECT_EQ(run.Frames[1].Length, 65536u);
    EXPECT_EQ(run.Frames[1].Show, Hex_Ns(642666667));
    EXPECT_EQ(run.Frames[1].Ordinal, 1u);
    // A payload shorter than 32768 bytes has no unit to trim by.
    EXPECT_EQ(run.Frames[2].Length, 32767u);
}

TEST(Gxf_Media, FieldsBeforeTheMaterialStartHaveNoTimes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    const Bytes input = Concat({Clip_Map(100, 140), Media(12, 0, 100, Payload(10)), Media(12, 0, 98, Payload(10)),
                                Media(10, 1, 4, Payload(10)), Media(24, 0x3F, 50, Payload(10)), End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(input);
    ASSERT_EQ(run.Frames.size(), 4u);
    EXPECT_EQ(run.Frames[0].Decode, Hex_Ns(36000000000000ull));
    EXPECT_EQ(run.Frames[0].Ordinal, 0u);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.Frames[i].Decode, Unknown);
        EXPECT_EQ(run.Frames[i].Show, Unknown);
        EXPECT_EQ(run.Frames[i].Ordinal, QuorvintaLib::All_Ones);
    }
    EXPECT_EQ(run.Frames[1].Marks, 0u);
}

TEST(Gxf_Media, UnusableRatesAndFieldsPerFrameDivideNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7).With_Parse_Speed(1.0f);
    // Fields per frame 0 keeps 1 (the video's field numbers step by 1); frame-rate code 9
    // is unknown on every track (there is no other video rate to take), the audio
    // track's too. The MPEG video itself has no frame rate and no time code either.
    const Bytes frame = MpegvTest::Mpeg2_Intra_Frame(0, false);
    const Bytes map = Map(Material("m", 4, 40), {Track_Of(12, 0, "v.M0", 9, 0), Track_Of(10, 1, "a")});
    const Bytes input = Concat({map, Field_Locator(1, {1, 2, 3}), Umf(Umf_Data({{4, 0, 0}})),
                                Media(12, 0, 4, frame), Media(10, 1, 4, Payload(40000)),
                                Media(12, 0, 5, frame), End_Of_Stream()});
    const Gxf_Run run = Run_Gxf(input);
    EXPECT_EQ(run.State.Video_Fields_Per_Frame, 1u);
    EXPECT_EQ(run.State.Tracks[1].Audio_Delay, 0u);
    ASSERT_EQ(run.Frames.size(), 3u);
    EXPECT_EQ(run.Frames[0].Decode, Unknown);
    EXPECT_EQ(run.Frames[0].Duration, QuorvintaLib::All_Ones);
    EXPECT_EQ(run.Frames[2].Ordinal, 1u);
    EXPECT_EQ(run.Frames[1].Show, Unknown);
    EXPECT_EQ(run.Frames[1].Ordinal, QuorvintaLib::All_Ones);
    EXPECT_EQ(run.Frames[1].Length, 40000u); // no trimming without a rate
    EXPECT_EQ(run.Field("Video/0/Delay"), "");
    EXPECT_EQ(run.Field("Video/0/FrameCount"), "37");
    EXPECT_EQ(run.Field("Video/0/Duration"), "");

    // A 0 after a sound value keeps the sound one; time seeks need a rate.
    const Bytes later = Map(Material("m", 4, 40), {Track_Of(12, 0, "v", 6, 0)});
    const Gxf_Run kept = Run_Gxf(Concat({Map(Material("m", 4, 40), {Track_Of(12, 0, "v", 6, 2)}), later,
                                         Media(12, 0, 8, Payload(10)), End_Of_Stream()}));
    EXPECT_EQ(kept.State.Video_Fields_Per_Frame, 2u);
    ASSERT_EQ(kept.Frames.size(), 1u);
    EXPECT_EQ(kept.Frames[0].Ordinal, 2u);

    QuorvintaLib::Options_PerFile config;
    File_Gxf gxf;
    gxf.Attach_Stream_Tables(nullptr, &config, nullptr);
    gxf.Feed_Start(input.size());
    gxf.Feed_Bytes(input.data(), input.size());
    EXPECT_EQ(gxf.Serve_Seek_Request(QuorvintaLib::Seek_Time_Ns, 1000000000, 0), -1);
}
