// The ffmpeg program streams and the PES stream of t.ts: their streams through the
// analysis instance, the same for every way the input is split, and their payloads as
// demux events, which concatenate per stream to what ffmpeg extracts.
#include "engine/Quorvinta_Internal.h"
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using TsTest::Fixture;

namespace {

// t.ts's video PID as a bare PES stream.
Bytes Pes_Stream() { return TsWriter::Pid_Payloads(Fixture("t.ts"), 256); }

struct Expected_Field {
    const char* Name; // "Video 0 ID"
    const char* Value;
};

void Expect_Fields(const Ps_Result& r, std::initializer_list<Expected_Field> fields)
{
    for (const Expected_Field& f : fields)
        EXPECT_EQ(r[f.Name], f.Value) << f.Name;
}

// The ffmpeg extraction of each stream: its size and FNV-1a hash, from
//   ffmpeg -i p.mpg -map 0:v -c copy -f mpeg1video p.m1v   (and the others below)
struct Extraction {
    const char* Stream;
    std::size_t Size;
    std::uint64_t Hash;
};

} // namespace

TEST(MpegPs_Fixtures, StreamsOfEachFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    {
        SCOPED_TRACE("p.mpg");
        const Ps_Result r = Run_Every_Split(Fixture("p.mpg"));
        Expect_Fields(r, {{"General 0 Format", "MPEG-PS"},
                          {"Video 0 ID", "224"},
                          {"Video 0 ID/String", "224 (0xE0)"},
                          {"Video 0 Delay", "540.000"},
                          {"Video 0 Delay_Source", "Container"},
                          {"Video 0 Duration", "2000"},
                          {"Audio 0 ID", "192"},
                          {"Audio 0 ID/String", "192 (0xC0)"},
                          {"Audio 0 Format", "MPEG Audio"},
                          {"Audio 0 Codec", "MPA1L2"},
                          {"Audio 0 Delay", "529.089"},
                          // The MPEG audio parser's own: 77 frames of 1152 samples at 44.1 kHz.
                          {"Audio 0 Duration", "2011"},
                          // MPEG-1 packs; one system header with both bounds at 1.
                          {"Mpeg_Version", "1"},
                          {"s.E0.Packets", "64"},
                          {"s.C0.Packets", "16"},
                          {"s.C0.Stream_Type", "3"}});
        // The MPEG video parser's own: 50 pictures of 40 ms from their presentation times.
        EXPECT_EQ(r["Video 0 Format"], "MPEG Video");
        EXPECT_EQ(r["Video 0 Format_Version"], "Version 1");
    }
    {
        SCOPED_TRACE("v.vob");
        const Ps_Result r = Run_Every_Split(Fixture("v.vob"));
        Expect_Fields(r, {{"General 0 Format", "MPEG-PS"},
                          {"Video 0 ID", "224"},
                          {"Video 0 Delay", "540.000"},
                          {"Video 0 Duration", "2000"},
                          {"Audio 0 ID", "189-128"},
                          {"Audio 0 ID/String", "189 (0xBD)-128 (0x80)"},
                          {"Audio 0 MuxingMode", "DVD-Video"},
                          {"Audio 0 Delay", "534.667"},
                          {"Audio 0 Duration", "2016"}, // 63 AC-3 frames of 32 ms
                          {"Mpeg_Version", "2"},
                          {"s.E0.Packets", "135"},
                          {"p1.80.Packets", "25"},
                          {"s.BD.Packets", "25"}});
    }
    {
        SCOPED_TRACE("dvd.vob");
        const Ps_Result r = Run_Every_Split(Fixture("dvd.vob"));
        Expect_Fields(r, {{"Video 0 ID", "224"},
                          {"Video 0 Duration", "2000"},
                          {"Audio 0 ID", "189-128"},
                          {"Audio 0 Delay", "534.667"},
                          // The last AC-3 packet has no time stamp: the LPCM packet's
                          // before it is not the AC-3 stream's.
                          {"Audio 0 Duration", "2016"}, // 63 AC-3 frames of 32 ms
                          {"Audio 1 ID", "189-160"},
                          {"Audio 1 ID/String", "189 (0xBD)-160 (0xA0)"},
                          {"Audio 1 MuxingMode", "DVD-Video"},
                          {"Audio 1 Delay", "540.000"},
                          {"Audio 1 Duration", "1984"},
                          {"Menu 0 Format", "DVD-Video"},
                          {"Menu 0 Codec", "DVD-Video"},
                          {"p1.80.Pts", "48120..223800"},
                          {"p1.A0.Packets", "96"}});
        EXPECT_FALSE(r.Has("Menu 1 Format")); // one Menu stream for ten navigation packets
    }
    {
        SCOPED_TRACE("pes.mpg");
        const Ps_Result r = Run_Every_Split(Pes_Stream());
        Expect_Fields(r, {{"General 0 Format", "MPEG-PS"},
                          {"From_Ts", "1"},
                          {"Video 0 ID", "224"},
                          {"Video 0 Delay", "1440.000"},
                          {"Video 0 Duration", "2000"}});
    }
}

TEST(MpegPs_Fixtures, ThroughTheAnalysisInstance)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* File;
        const char* Video_Duration;
        std::uint32_t Audio_Count;
        std::uint32_t Menu_Count;
    } cases[] = {{"p.mpg", "2000", 1, 0}, {"v.vob", "2000", 1, 0}, {"dvd.vob", "2000", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        QuorvintaLib::Quorvinta_Internal instance;
        const std::string name = std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/" + c.File;
        EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(name)), 1u);
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), "MPEG-PS");
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"Duration").Encode_Utf8(), c.Video_Duration);
        EXPECT_EQ(instance.Tally(QuorvintaLib::Stream_Audio), c.Audio_Count);
        EXPECT_EQ(instance.Tally(QuorvintaLib::Stream_Menu), c.Menu_Count);
    }
}

TEST(MpegPs_Fixtures, PayloadsConcatenateToWhatFfmpegExtracts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2); // container
    const Extraction p_mpg[] = {{"E0", 129262, 0xba3b88a6b6b97562ull}, {"C0", 32182, 0x69b7ec48b0b71763ull}};
    const Extraction v_vob[] = {{"E0", 270747, 0xd89ae83c9d0a3193ull}, {"BD/80", 48384, 0x6d858f1f857bfa56ull}};
    struct Case {
        const char* File;
        const Extraction* Streams;
        std::size_t Count;
        std::size_t Events[2];
    } cases[] = {{"p.mpg", p_mpg, 2, {50, 77}}, {"v.vob", v_vob, 2, {50, 63}}};
    // Every candidate of these streams is a real parser, so the elementary parsers cut
    // the frames and deliver one event per frame (the counts ffprobe reads); the
    // program-stream parser then takes the elementary level for all its streams.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // With frames cut: one event per frame, the same for every split; without, the
        // same bytes per stream.
        const Ps_Result whole = Run_Every_Split(Fixture(c.File), Unpacketize, true);
        const Ps_Result cut = Run_Every_Split(Fixture(c.File), nullptr, false, Ps_Factory(), {7, 4097, 65537});
        for (std::size_t i = 0; i < c.Count; ++i) {
            const Extraction& e = c.Streams[i];
            SCOPED_TRACE(e.Stream);
            const auto& stream = whole.Payload(e.Stream);
            EXPECT_EQ(stream.Events, c.Events[i]);
            EXPECT_EQ(stream.Data.size(), e.Size);
            EXPECT_EQ(Fnv(stream.Data), e.Hash);
            EXPECT_EQ(cut.Payload(e.Stream).Data, stream.Data);
            // Parser id 2 on the stream_id's level, 0x70 on a sub-stream's.
            const std::uint32_t word = std::string(e.Stream).find('/') != std::string::npos ? 0x70AF0003u : 0x02AF0003u;
            for (std::uint32_t w : stream.Words)
                EXPECT_EQ(w, word);
        }
        EXPECT_EQ(whole.Payloads.Streams.size(), c.Count);
    }
}

TEST(MpegPs_Fixtures, DecodingTimesOfTheEvents)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Ps_Result r = Run_Once(Fixture("p.mpg"), 0, Unpacketize);
    const auto& video = r.Payload("E0").Decode_Times;
    const auto& audio = r.Payload("C0").Decode_Times;
    ASSERT_FALSE(video.empty());
    ASSERT_FALSE(audio.empty());
    // From the DTS of the first video packet (45000 ticks), else the PTS (47618 ticks
    // of the first audio packet); the video parser times the frames after it, 25 a
    // second.
    EXPECT_EQ(video.front(), 45000ull * 1000000 / 90);
    EXPECT_EQ(audio.front(), 47618ull * 1000000 / 90);
    EXPECT_EQ(video[1], (45000ull + 3600) * 1000000 / 90);
}
