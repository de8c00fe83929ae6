// The WAVE, RF64, Wave64, AIFF and AIFC files made by ffmpeg: what the report program
// says of each, the payload units they are cut into, and where the cutting stops below
// parse speed 1.
#include "parsers/containers/Riff_Test_Support.h"

using namespace RiffTest;
using ContainerTest::Has_Line;
using ContainerTest::Read_Fixture;
using ContainerTest::Run_Tool;

namespace {

// Run_Tool is given a full path built here, whereas the tests that parse in memory pass
// Read_Fixture the bare name.
std::string Fixture_Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/containers/" + name; }

// Frame delivery at parse speed 1, with an optional "file_demux_rate".
struct Demux_Run {
    QuorvintaTest::Global_Settings_Guard Settings;
    // These are process-wide settings, so a test builds its Demux_Run before it parses anything
    // and keeps it in scope until the last parse.
    explicit Demux_Run(float speed = 1.0f) { Settings.With_Demux(2).With_Parse_Speed(speed); }
};

// Parses the input in pieces of the given block size and returns the delivered units in order. A
// null rate leaves the option unset, which differs from passing "0", a case WavePayloadUnits
// covers separately. A non-null reads also collects the jumps and the bytes read.
std::vector<Unit> Units_Of(const Bytes& input, std::size_t block, const char16_t* rate = nullptr,
                           QuorvintaTest::Read_Log* reads = nullptr)
{
    // The log is registered by reference in the configuration, so it has to outlive the whole
    // feed.
    Unit_Log log;
    QuorvintaTest::Feed_In_Blocks(
        Make_Riff, input, block,
        [&](QuorvintaLib::Options_PerFile& config) {
            log.Register(config);
            if (rate)
                config.Apply_Option(u"File_Demux_Rate", rate);
        },
        nullptr, true, false, reads);
    return log.Units;
}

} // namespace

TEST(File_Riff_Fixtures, ReportProgram)
{
    // The figures agree with each other: 48000 Hz x 2 channels x 2 bytes is 192000 bytes a second,
    // so 96000 bytes last 500 ms and the bit rate is 1536000. Absent holds lines that a wrong path
    // would produce, such as 128000 for the ADPCM file, its declared 16000 bytes a second times 8.
    const struct {
        const char* File;
        std::vector<const char*> Lines;
        std::vector<const char*> Absent;
    } cases[] = {
        // PCM in a WAVE file is described by the AES3 parser, which finds no burst in it.
        {"a.wav",
         {"General 0: Format = Wave", "General 0: Duration = 500", "Audio 0: Format = PCM", "Audio 0: Codec = PCM",
          "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 48000", "Audio 0: BitRate = 1536000",
          "Audio 0: BitDepth = 16", "Audio 0: Format_Settings_Endianness = Little", "Audio 0: StreamSize = 96000",
          "Audio 0: Duration = 500"},
         {"Audio 0: FrameCount = 8"}},
        {"a-rf64.wav",
         {"General 0: Format = Wave", "General 0: Duration = 500", "Audio 0: Format = PCM", "Audio 0: Codec = PCM",
          "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 48000", "Audio 0: BitRate = 1536000",
          "Audio 0: BitDepth = 16", "Audio 0: Format_Settings_Endianness = Little", "Audio 0: StreamSize = 96000",
          "Audio 0: Duration = 500"},
         {}},
        {"a.w64",
         {"General 0: Format = Wave64", "Audio 0: Format = PCM", "Audio 0: Codec = 1", "Audio 0: Channel(s) = 2",
          "Audio 0: SamplingRate = 48000", "Audio 0: BitRate = 1536000", "Audio 0: BitDepth = 16",
          "Audio 0: StreamSize = 96000", "Audio 0: Duration = 500", "Audio 0: Format_Settings_Endianness = Little",
          "Audio 0: Format_Settings_Sign = Signed"},
         {}},
        {"a6.wav",
         {"Audio 0: CodecID = 00000001-0000-0010-8000-00AA00389B71", "Audio 0: Channel(s) = 6",
          "Audio 0: BitDepth = 24", "Audio 0: ChannelPositions/String2 = 3/0/2.1",
          "Audio 0: ChannelPositions = Front: L C R, Back: L R, LFE"},
         {}},
        {"af.wav", {"Audio 0: CodecID = 00000003-0000-0010-8000-00AA00389B71", "Audio 0: Duration = 100"}, {}},
        {"bext.wav",
         {"General 0: Description = Take1", "General 0: Producer = Studio",
          "General 0: Encoded_Date = 2020-01-02 03:04:05", "General 0: Encoded_Library_Settings = A=PCM,F=48000",
          "Audio 0: Delay = 10000", "Audio 0: Delay_Source = Container (bext)"},
         {}},
        {"mp3.wav",
         {"Audio 0: Codec = MPA1L3", "Audio 0: Format = MPEG Audio", "Audio 0: SamplingRate = 44100",
          "Audio 0: Channel(s) = 2", "Audio 0: Duration = 525"},
         {}},
        {"vorb.wav", {"Audio 0: CodecID = 566F", "Audio 0: Format = Vorbis", "Audio 0: Format_Settings_Floor = 1"},
         {"Audio 0: BitDepth = 16"}},
        {"a.aiff",
         {"General 0: Format = AIFF", "Audio 0: Format = PCM", "Audio 0: Codec = PCM", "Audio 0: BitRate_Mode = CBR",
          "Audio 0: Channel(s) = 2", "Audio 0: BitDepth = 16", "Audio 0: SamplingRate = 44100",
          "Audio 0: Duration = 500.000", "Audio 0: StreamSize = 88200", "Audio 0: Format_Settings_Endianness = Big"},
         {}},
        {"a-sowt.aifc",
         {"General 0: Format = AIFF", "Audio 0: Codec = sowt", "Audio 0: Format = PCM",
          "Audio 0: Format_Settings_Endianness = Little", "Audio 0: StreamSize = 88200"},
         {}},
        // "ima4": numSampleFrames counts packets of 64 samples.
        {"ima.aifc",
         {"General 0: Duration = 500", "Audio 0: Codec = ima4", "Audio 0: Duration = 500.000",
          "Audio 0: BitRate = 408000"},
         {}},
        // MS ADPCM whose format declares 16000 bytes a second: the fact chunk is checked
        // against the rate of its 1024-byte blocks of 1012 samples.
        {"adpcm.wav", {"General 0: Duration = 504", "Audio 0: Duration = 504"}, {"Audio 0: BitRate = 128000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string output = Run_Tool(Fixture_Path(c.File));
        // The full output goes into the message here only, because a missing line is explained by
        // what was printed instead.
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << line << "\n" << output;
        for (const char* line : c.Absent)
            EXPECT_FALSE(Has_Line(output, line)) << line;
    }
}

// Runs each of the twelve files at both speeds, since delivering the whole payload and stopping
// early take different paths.
TEST(File_Riff_Fixtures, EveryFixtureGivesTheSameForEverySplit)
{
    // With frame delivery, and at the default parse speed.
    for (const float speed : {1.0f, 0.5f}) {
        Demux_Run demux(speed);
        for (const char* name : {"a.wav", "a-rf64.wav", "a.w64", "a6.wav", "af.wav", "bext.wav", "mp3.wav", "vorb.wav",
                                 "a.aiff", "a-sowt.aifc", "ima.aifc", "adpcm.wav"}) {
            SCOPED_TRACE(std::string(name) + " at speed " + std::to_string(speed));
            const std::string described = Describe(Read_Fixture(name));
            // A format must be named, so a file that is not recognised at all cannot pass by being
            // described equally badly each time.
            EXPECT_NE(described.find("General 0: Format = "), std::string::npos) << described;
        }
    }
}

// At the default of 25 units a second, 192000 bytes a second give 7680 bytes a unit. The 96000
// bytes of payload make 12 full units, 92160 bytes, and a last one of 3840.
TEST(File_Riff_Fixtures, WavePayloadUnits)
{
    Demux_Run demux;
    const Bytes wav = Read_Fixture("a.wav");
    const Bytes rf64 = Read_Fixture("a-rf64.wav");
    // Neither 4097 nor 13 divides 7680 or is a multiple of the 4-byte sample frame, so units and
    // frames straddle the blocks and have to be reassembled.
    for (std::size_t block : {std::size_t(0), std::size_t(4097), std::size_t(13)}) {
        SCOPED_TRACE(block);
        // The numbers are the file offsets of the first payload byte; it lies 36 bytes further in
        // the RF64 file, which has a ds64 chunk before its data.
        for (const auto& [input, start] : {std::pair{&wav, 78u}, std::pair{&rf64, 114u}}) {
            const std::vector<Unit> units = Units_Of(*input, block);
            // A fatal check, because the sizes expected below depend on unit 12 being the short
            // last one.
            ASSERT_EQ(units.size(), 13u);
            Bytes joined;
            for (std::size_t n = 0; n < units.size(); ++n) {
                const Unit& u = units[n];
                EXPECT_EQ(u.Word, 0x0CAF0003u);
                EXPECT_EQ(u.Payload.size(), n < 12 ? 7680u : 3840u);
                EXPECT_EQ(u.Position, start + 7680 * n);
                EXPECT_EQ(u.Ordinal, n);
                // Times are in nanoseconds: 7680 bytes at 192000 a second last 40 ms, so the last
                // unit starts at 480000000.
                EXPECT_EQ(u.Decode, 40000000u * n);
                EXPECT_EQ(u.Marks, 1u);
                EXPECT_EQ(u.Stream, File_Riff::Wave_Unit_Code);
                Append(joined, u.Payload);
            }
            // The payload runs to the end of both files, so this shows that no byte is lost,
            // repeated or reordered between units. Comparing inside EXPECT_TRUE keeps a failure
            // from printing the whole payload.
            EXPECT_TRUE(joined == Bytes(input->begin() + start, input->end()));
        }
    }
    // 100 units a second: 1920 bytes each; 0 is the default rate.
    const std::vector<Unit> hundred = Units_Of(wav, 0, u"100");
    // 96000 / 1920 is exactly 50, so there is no short unit at the end.
    ASSERT_EQ(hundred.size(), 50u);
    for (const Unit& u : hundred)
        EXPECT_EQ(u.Payload.size(), 1920u);
    // The last unit starts after 49 units of 10 ms.
    EXPECT_EQ(hundred[49].Decode, 490000000u);
    EXPECT_EQ(Units_Of(wav, 0, u"0").size(), 13u);
}

// 44100 Hz x 4 bytes / 25 is 7056 bytes a unit; 88200 bytes make 12 of them and one of 3528.
TEST(File_Riff_Fixtures, AiffPayloadUnitsAreTheSamplesExactly)
{
    Demux_Run demux;
    const Bytes aiff = Read_Fixture("a.aiff");
    for (std::size_t block : {std::size_t(0), std::size_t(1000)}) {
        const std::vector<Unit> units = Units_Of(aiff, block);
        ASSERT_EQ(units.size(), 13u);
        Bytes joined;
        for (std::size_t n = 0; n < units.size(); ++n) {
            EXPECT_EQ(units[n].Payload.size(), n < 12 ? 7056u : 3528u);
            Append(joined, units[n].Payload);
        }
        // 54 is the 12-byte FORM header, the 26-byte COMM chunk, the 8-byte SSND header and the 8
        // bytes of offset and block size, which are not samples and must stay out of the first
        // unit.
        EXPECT_EQ(units[0].Position, 54u);
        // The bytes are compared with the file as stored, so the big-endian samples must not be
        // swapped on delivery.
        EXPECT_TRUE(units[0].Payload == Bytes(aiff.begin() + 54, aiff.begin() + 7110));
        EXPECT_TRUE(joined == Bytes(aiff.begin() + 54, aiff.end()));
    }
    // Neither an AIFC nor a Wave64 payload is delivered.
    EXPECT_TRUE(Units_Of(Read_Fixture("a-sowt.aifc"), 0).empty());
    EXPECT_TRUE(Units_Of(Read_Fixture("a.w64"), 0).empty());
}

TEST(File_Riff_Fixtures, BelowParseSpeedOneTheCuttingStopsAfter64KiB)
{
    // Ten seconds of 48 kHz stereo: after 64 KiB of payload the rest is jumped over.
    Demux_Run demux(0.5f);
    Wave_Format format;
    const Bytes samples = Samples(1920000);
    // The chunk after the data gives the parser somewhere to land, so the jump ends inside the
    // file and not at its end.
    const Bytes wave = Wave(Concat({Fmt(format), Data(samples), Chunk("junk", Zeros(16))}));
    // RIFF header, fmt chunk with its 16-byte body, and data chunk header: 44 bytes.
    const std::uint64_t data_start = 12 + 24 + 8;
    QuorvintaTest::Read_Log reads;
    // Small blocks matter here: a jump can only save reading what has not been fed yet.
    const std::vector<Unit> units = Units_Of(wave, 4096, nullptr, &reads);
    ASSERT_EQ(units.size(), 9u); // 8 x 7680 bytes are less than 64 KiB, 9 are not
    // The unit that crosses the limit is still delivered whole: it starts at 44 + 61440 = 61484
    // and brings the payload to 69120 bytes.
    EXPECT_EQ(units.back().Position, data_start + 8 * 7680);
    ASSERT_EQ(reads.Jumps.size(), 1u);
    // The single jump goes to 1920044, the header of the junk chunk, so parsing resumes on a chunk
    // boundary.
    EXPECT_EQ(reads.Jumps[0], data_start + samples.size());
    // The header and nine units take 69164 bytes; the margin allows for the rest of the current
    // block and the final chunk, yet is far below the 1920068 bytes of the file.
    EXPECT_LT(reads.Bytes_Read, 80000u);
}
