// The AVI files made by ffmpeg and GStreamer: what the report program says of each, the
// demux events of their chunks, and how little of them is read along the index.
#include "parsers/containers/Riff_Avi_Test_Support.h"

#include <map>

using namespace RiffTest;
using ContainerTest::Has_Line;
using ContainerTest::Read_Fixture;
using ContainerTest::Run_Tool;

namespace {

std::string Fixture_Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/containers/" + name; }

// Feeds the input once, in blocks of the given size (0: all at once), and returns the demux units
// in the order they were logged. The probe's text comes back only through `probed`, so a probe
// passed without it has no visible result. Units appear only if the caller has set a demux level
// beforehand.
std::vector<Unit> Units_Of(const Bytes& input, std::size_t block, QuorvintaTest::Read_Log* reads = nullptr,
                           const QuorvintaTest::Result_Probe& probe = nullptr, std::string* probed = nullptr)
{
    Unit_Log log;
    const auto result = QuorvintaTest::Feed_In_Blocks(
        Make_Riff, input, block, [&](QuorvintaLib::Options_PerFile& config) { log.Register(config); }, probe, true,
        false, reads);
    if (probed)
        *probed = result.Streams;
    return log.Units;
}

std::map<std::uint64_t, std::vector<Unit>> By_Stream(const std::vector<Unit>& units)
{
    // Units of one stream keep their order. Looking up an absent stream with [] adds an empty
    // vector, so count the streams before the first lookup, or check the size of the vector found.
    std::map<std::uint64_t, std::vector<Unit>> out;
    for (const Unit& u : units)
        out[u.Stream].push_back(u);
    return out;
}

} // namespace

TEST(File_Riff_Avi_Fixtures, ReportProgram)
{
    // The values of a file agree with each other. In v.avi, 51 frames at 25 a second last 2040 ms,
    // as do 32640 bytes of audio at 16000 bytes a second, and an interleave of 24 ms is 0.60 of a
    // 40 ms frame. In raw.avi the absent height 4294967176 is 2^32 - 120, what a stored height of
    // -120 gives when read as unsigned.
    const struct {
        const char* File;
        std::vector<const char*> Lines;
        std::vector<const char*> Absent;
    } cases[] = {
        {"v.avi",
         {"General 0: Format = AVI", "General 0: Interleaved = Yes", "General 0: Encoded_Application = Lavf59.27.100",
          "Video 0: ID = 0", "Video 0: Codec = FMP4", "Video 0: Format = MPEG-4 Visual", "Video 0: Width = 320",
          "Video 0: Height = 240", "Video 0: FrameRate = 25.000", "Video 0: Duration = 2040",
          "Video 0: FrameCount = 51", "Video 0: StreamSize = 87577", "Audio 0: ID = 1", "Audio 0: Codec = MPA1L3",
          "Audio 0: Format = MPEG Audio", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 48000",
          "Audio 0: BitRate = 128000", "Audio 0: Duration = 2040", "Audio 0: StreamSize = 32640",
          "Audio 0: Interleave_VideoFrames = 0.60", "Audio 0: Interleave_Duration = 24",
          "Audio 0: Interleave_Preload = 24"},
         {"Audio 0: BitDepth = 16"}},
        {"dv.avi",
         {"General 0: Format = AVI", "General 0: Format_Commercial = AVI DV", "General 0: Format_Commercial_IfAny = DV",
          "General 0: Interleaved = Yes", "Video 0: ID = 0", "Video 0: Codec = dvsd", "Video 0: Format = DV",
          "Video 0: Width = 720", "Video 0: Height = 576", "Video 0: FrameRate = 25.000", "Video 0: Duration = 200",
          "Video 0: FrameCount = 5", "Video 0: StreamSize = 720000", "Video 0: Standard = PAL",
          "Video 0: ScanType = Interlaced", "Audio 0: ID = 1", "Audio 0: Format = PCM", "Audio 0: Channel(s) = 2",
          "Audio 0: SamplingRate = 48000", "Audio 0: BitDepth = 16", "Audio 0: StreamSize = 38400",
          "Audio 0: Duration = 200", "General 0: AudioCount = 1"},
         {"Audio 1: Format = PCM"}},
        {"raw.avi",
         {"Video 0: Codec = 0x00000000", "Video 0: Format = RGB", "Video 0: BitDepth = 8", "Video 0: Width = 160",
          "Video 0: Height = 120"},
         {"Video 0: Height = 4294967176"}},
        {"g.avi",
         {"Video 0: Codec = MJPG", "Video 0: Format = JPEG", "Video 0: FrameRate = 25.000", "Video 0: Duration = 400",
          "Video 0: FrameCount = 10"},
         {}},
        // A lower-case code ("xvid") is looked up again ignoring case; the fields keep it
        // as written.
        {"xvid.avi",
         {"Video 0: Format = MPEG-4 Visual", "Video 0: Format_Profile = Simple@L1", "Video 0: CodecID = xvid",
          "Video 0: Codec = xvid", "Video 0: CodecID/Hint = XviD"},
         {}},
        {"a-rf64.wav", {"General 0: Format_Profile = RF64", "Audio 0: ID = 0"}, {}},
        {"a.wav", {"General 0: Encoded_Application = Lavf59.27.100", "Audio 0: ID = 0"}, {"General 0: Format_Profile = RF64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string output = Run_Tool(Fixture_Path(c.File));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << line << "\n" << output;
        for (const char* line : c.Absent)
            EXPECT_FALSE(Has_Line(output, line)) << line;
    }
}

TEST(File_Riff_Avi_Fixtures, EveryFixtureGivesTheSameForEverySplit)
{
    for (const float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard settings;
        settings.With_Parse_Speed(speed).With_Demux(speed == 1.0f ? 2 : 0);
        for (const char* name : {"v.avi", "dv.avi", "raw.avi", "g.avi", "xvid.avi"}) {
            SCOPED_TRACE(std::string(name) + " at speed " + std::to_string(speed));
            const std::string run = Avi_Run(Read_Fixture(name));
            // Runs that recognised nothing would also be the same for every split, so the format
            // line must be present too.
            EXPECT_TRUE(Has(run, "General 0: Format = AVI")) << run;
        }
    }
}

TEST(File_Riff_Avi_Fixtures, DemuxEventsOfEveryChunk)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    // A DV chunk of 144000 bytes spans many blocks of 4097 bytes and must still come out as one
    // unit.
    for (std::size_t block : {std::size_t(0), std::size_t(4097)}) {
        SCOPED_TRACE(block);
        // dv.avi: five DV frames, and PCM in chunks of 4096 bytes timed by their samples.
        std::string state;
        const auto probe = [](const File__Analyze& parser) {
            // A parser of another type, or a missing stream record, throws here instead of giving
            // a misleading count; a record without parsers reports 0.
            const auto& riff = dynamic_cast<const File_Riff&>(parser);
            const auto& parsers = riff.Streams.at(0x30300000).Parsers;
            return "dv fed " + std::to_string(parsers.empty() ? 0 : parsers.front()->Bytes_Fed) + "\n";
        };
        auto streams = By_Stream(Units_Of(Read_Fixture("dv.avi"), block, nullptr, probe, &state));
        // 5 frames of 144000 bytes: at full parse speed the DV parser is fed the whole stream, not
        // just the part it needs to describe it.
        EXPECT_NE(state.find("dv fed 720000\n"), std::string::npos) << state;
        ASSERT_EQ(streams.size(), 2u);
        const auto& video = streams[0x30300000];
        ASSERT_EQ(video.size(), 5u);
        for (std::size_t n = 0; n < video.size(); ++n) {
            EXPECT_EQ(video[n].Word, 0x0CAF0003u);
            EXPECT_EQ(video[n].Payload.size(), 144000u);
            EXPECT_EQ(video[n].Ordinal, n);
            EXPECT_EQ(video[n].Decode, 40000000u * n);
        }
        const auto& audio = streams[0x30310000];
        ASSERT_EQ(audio.size(), 10u);
        for (std::size_t n = 0; n < audio.size(); ++n) {
            EXPECT_EQ(audio[n].Word, 0x0CAF0003u);
            // Nine chunks of 4096 bytes and a last one of 1536 make the 38400 bytes of the stream.
            EXPECT_EQ(audio[n].Payload.size(), n < 9 ? 4096u : 1536u);
            EXPECT_EQ(audio[n].Ordinal, n);
            // A chunk of 4096 bytes holds 1024 samples of 4 bytes. Multiplying before dividing
            // keeps rounding from adding up: chunk 3 is at 64000000 ns, while three times the
            // rounded 21333333 would give 63999999.
            EXPECT_EQ(audio[n].Decode, 1024u * n * 1000000000u / 48000u);
        }
        EXPECT_EQ(audio[1].Decode, 21333333u);

        // v.avi: the empty video chunk sends nothing but is counted; MP3 frames of 24 ms.
        streams = By_Stream(Units_Of(Read_Fixture("v.avi"), block));
        // The assignment above destroyed the dv.avi vectors, so `video` and `audio` must not be
        // used from here on.
        const auto& mpeg4 = streams[0x30300000];
        ASSERT_EQ(mpeg4.size(), 50u);
        EXPECT_EQ(mpeg4[0].Ordinal, 0u);
        EXPECT_EQ(mpeg4[1].Ordinal, 2u); // chunk 1 is empty
        // Time follows the chunk's ordinal, not the number of units sent: the second unit has
        // ordinal 2 and so decodes at 80 ms.
        for (const Unit& u : mpeg4)
            EXPECT_EQ(u.Decode, 40000000u * u.Ordinal);
        const auto& mp3 = streams[0x30310000];
        ASSERT_EQ(mp3.size(), 85u);
        for (std::size_t n = 0; n < mp3.size(); ++n) {
            EXPECT_EQ(mp3[n].Payload.size(), 384u);
            // 384 bytes at 16000 bytes a second last 24 ms.
            EXPECT_EQ(mp3[n].Decode, 24000000u * n);
        }
    }
}

TEST(File_Riff_Avi_Fixtures, ReadAlongTheIndexUntilTheDvParserHasSeenEnough)
{
    // At the default parse speed: the headers, idx1 (movi passed over), then the DV chunks
    // with the audio chunks between them (jumps of less than 64 KiB are read through) until
    // the DV parser has seen enough; never the last two DV chunks.
    const Bytes dv = Read_Fixture("dv.avi");
    QuorvintaTest::Read_Log reads;
    QuorvintaTest::Global_Settings_Guard settings;
    // No demux level is set, so no unit may be logged; the run is made for what it records in
    // `reads`.
    const std::vector<Unit> none = Units_Of(dv, 4096, &reads);
    EXPECT_TRUE(none.empty());
    // Both offsets belong to this very dv.avi and must be updated if the fixture is made again.
    // Chunks count from 0, so chunk 3 is the fourth of five.
    const std::uint64_t idx1 = 768502;
    const std::uint64_t dv_chunk_3 = 466630;
    // One jump goes forward to the index and at least one more must follow it; only the target of
    // the first is fixed.
    ASSERT_GE(reads.Jumps.size(), 2u);
    EXPECT_EQ(reads.Jumps[0], idx1) << "the movi list is passed over";
    bool idx1_read = false;
    for (const auto& [position, length] : reads.Blocks) {
        if (position < idx1) {
            // A block that starts before the index must end by chunk 3, so reading straight
            // through movi into idx1 fails here, and the block that sets idx1_read has to start
            // exactly at the index.
            EXPECT_LE(position + length, dv_chunk_3) << "a block of the last two DV chunks was read";
        }
        if (position <= idx1 && position + length > idx1)
            idx1_read = true;
    }
    // Without this flag the loop would also pass if the index had never been read.
    EXPECT_TRUE(idx1_read);
    // The DV parser has seen enough at the start of its third frame.
    EXPECT_LT(reads.Bytes_Read, 470000u);
}
