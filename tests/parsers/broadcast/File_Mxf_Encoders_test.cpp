// MXF files as common encoders write them (ffmpeg's three muxers): the fields a user
// reads off them through the analysis instance (dates, delays, durations of files
// written to a pipe, sizes and bit rates, the depth of DVCPRO HD), the streams kept past
// one damaged key or length, AAC essence, and the wait at the end of an open file.
#include "parsers/broadcast/Mxf_Stream_Builder.h"

#include <cstdio>

#include "engine/Quorvinta_Internal.h"
#include "parsers/audio/File_Aac.h"

using namespace MxfTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Video;

namespace {

constexpr int G = 0, V = 1, A = 2;

std::string Fixture_Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/mxf/" + name; }

// A field of the analysis of a fixture at a parse speed; no wait at the end of a file
// whose header is open.
class Analysed {
public:
    Analysed(const std::string& name, float speed)
    {
        restore.With_Parse_Speed(speed);
        instance.Apply_Option(u"File_GrowingFile_Delay", u"0");
        EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Fixture_Path(name))), 1u) << name;
    }
    std::string Field(int kind, std::uint32_t position, const char* name)
    {
        return instance.Field_By_Name(QuorvintaLib::StreamCategory(kind), position, OrnLib::WideText::Text_Of_Utf8(name))
            .Encode_Utf8();
    }
    std::uint32_t Count(int kind) { return instance.Tally(QuorvintaLib::StreamCategory(kind)); }

private:
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Quorvinta_Internal instance;
};

} // namespace

// Each was plainly wrong on these files: a time code read from the zero creation stamp
// of the fixed-size system metadata pack (Delay_SDTI 0), a zero LastModifiedDate shown
// as "0-00-00 00:00:00.000", no duration (or one from the nominal rate) in a file whose
// header was written before its end, the stream sizes and bit rates of a constant-size
// index estimated from the overall rate, the DV parser's assumed depth of DVCPRO HD in
// place of the descriptor's, and a video bit rate estimated though the container spends
// far more than the estimate allows for.
TEST(Mxf_Encoders, FieldsOfEncoderFiles)
{
    struct Case {
        const char* File;
        float Speed;
        int Kind;
        const char* Field;
        const char* Value;
    } cases[] = {
        {"dv25-pcm.mxf", 0.5f, V, "Delay_SDTI", "36000000"},
        {"dv25-pcm.mxf", 0.5f, A, "Delay_SDTI", "36000000"},
        {"dv25-pcm.mxf", 0.5f, G, "Encoded_Date", "2020-01-02 03:04:05.000"},
        {"mpeg2-lgop.mxf", 0.5f, G, "Encoded_Date", ""},
        // Written to a pipe: no sequence duration; the footer's index counts 25 edit
        // units at 25 a second.
        {"open-mpeg.mxf", 0.5f, G, "Format_Settings", "Open / Incomplete"},
        {"open-mpeg.mxf", 0.5f, G, "Duration", "1000"},
        {"open-mpeg.mxf", 0.5f, V, "Duration", "1000"},
        {"open-mpeg.mxf", 0.5f, V, "FrameCount", "25"},
        {"open-mpeg.mxf", 0.5f, A, "Duration", "1000"},
        {"open-mpeg.mxf", 1.0f, G, "Duration", "1000"},
        {"open-mpeg.mxf", 1.0f, V, "Duration", "1000"},
        {"open-mpeg.mxf", 1.0f, V, "FrameCount", "25"},
        {"open-mpeg.mxf", 1.0f, A, "Duration", "1000"},
        // D-10: five content packages of a 250000-byte picture and a 61444-byte sound
        // element, indexed at 312832 bytes each.
        {"d10-imx50.mxf", 0.5f, V, "StreamSize", "1250000"},
        {"d10-imx50.mxf", 0.5f, V, "BitRate", "50000000"},
        {"d10-imx50.mxf", 0.5f, A, "StreamSize", "307220"},
        {"d10-imx50.mxf", 0.5f, G, "StreamSize", "14153"},
        {"d10-imx50.mxf", 1.0f, V, "StreamSize", "1250000"},
        {"d10-imx50.mxf", 1.0f, G, "StreamSize", "14153"},
        {"dv25-pcm.mxf", 0.5f, V, "StreamSize", "720000"},
        {"dvcprohd.mxf", 0.5f, V, "Format", "DV"},
        {"dvcprohd.mxf", 0.5f, V, "BitDepth", "8"},
        {"dv25-pcm.mxf", 0.5f, V, "BitDepth", "8"},
        // Small pictures padded to a KAG of 512: no rate is better than a wrong one.
        {"h264-fill.mxf", 0.5f, G, "Duration", "2000"},
        {"h264-fill.mxf", 0.5f, V, "Format", "AVC"},
        {"h264-fill.mxf", 0.5f, V, "BitRate", ""},
        {"h264-fill.mxf", 0.5f, V, "StreamSize", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " at " + std::to_string(c.Speed) + ", " + c.Field);
        Analysed analysed(c.File, c.Speed);
        EXPECT_EQ(analysed.Field(c.Kind, 0, c.Field), c.Value);
    }
}

// A D-10 file written to a pipe: no duration in its sequences and a constant-size index
// of IndexDuration 0 (the whole container). The edit units are the container's bytes
// over the unit size; no duration was given, and at parse speed 1 a wrong one (2091 ms,
// 52 frames, 47.8 Mb/s on 2 s). Made from the D-10 fixture with its durations unknown.
TEST(Mxf_Encoders, PipeWrittenConstantSizeIndexGivesTheDuration)
{
    Bytes file = Read_Fixture("d10-imx50.mxf");
    const Bytes index_key = Hex("060E2B34 02530101 0D010201 01100100");
    const auto index = std::search(file.begin(), file.end(), index_key.begin(), index_key.end());
    ASSERT_NE(index, file.end());
    const Bytes duration_item = Hex("0202 0008");
    std::size_t changed = 0;
    for (auto at = file.begin(); (at = std::search(at, index, duration_item.begin(), duration_item.end())) != index;
         ++changed, at += 12)
        std::fill(at + 4, at + 12, std::uint8_t(0xFF));
    ASSERT_GE(changed, 2u);
    for (const float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const Mxf_Run run = Run_Mxf(file, nullptr, false);
        EXPECT_EQ(run.Field(V, 0, "Duration"), "200");
        EXPECT_EQ(run.Field(V, 0, "FrameCount"), "5");
        EXPECT_EQ(run.Field(V, 0, "StreamSize"), "1250000");
        EXPECT_EQ(run.Field(V, 0, "BitRate"), "50000000");
        EXPECT_EQ(run.Field(A, 0, "Duration"), "200");
    }
}

// One damaged byte lost every stream: the preface key (the walk starts there), a source
// package key (its tracks are in no package), or the length 0x80 of a set, which was
// read as all ones and passed over the rest of the file. The essences were read all the
// same; each is filled from the track that names it.
TEST(Mxf_Encoders, StreamsKeptPastADamagedKeyOrLength)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        const char* File;
        const char* Key;        // the key of the set damaged
        std::size_t At;         // the byte damaged, from the key
        std::uint8_t Xor, Set;  // xored with, or set to when Xor is 0
        const char* Video_Format;
    } cases[] = {
        {"preface key", "mpeg2-lgop.mxf", "060E2B34 02530101 0D010101 01012F00", 4, 0x10, 0, "MPEG Video"},
        {"source package key", "dv25-pcm.mxf", "060E2B34 02530101 0D010101 01013700", 10, 0x01, 0, "DV"},
        {"identification length", "dv25-pcm.mxf", "060E2B34 02530101 0D010101 01013000", 16, 0, 0x80, "DV"},
        {"fill item length", "dv25-pcm.mxf", "060E2B34 01010102 03010210 01000000", 16, 0, 0x80, "DV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = Read_Fixture(c.File);
        const Bytes key = Hex(c.Key);
        const auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
        ASSERT_NE(at, file.end());
        std::uint8_t& byte = at[std::ptrdiff_t(c.At)];
        byte = c.Xor ? std::uint8_t(byte ^ c.Xor) : c.Set;
        const Mxf_Run run = Run_Mxf(file);
        ASSERT_EQ(run.Count(V), 1u);
        ASSERT_EQ(run.Count(A), 1u);
        EXPECT_EQ(run.Field(V, 0, "Format"), c.Video_Format);
        EXPECT_EQ(run.Field(A, 0, "Format"), "PCM");
        EXPECT_EQ(run.Field(V, 0, "ID"), "2");
        EXPECT_EQ(run.Field(A, 0, "ID"), "3");
    }
}

// Essence of the AAC coding labels (SMPTE 381-4 and the MPEG-4 audio labels) went to a
// stand-in that read nothing: it is read by the AAC parser, here ADTS frames of 48 kHz
// mono, one per element.
TEST(Mxf_Encoders, AacEssenceIsReadByTheAacParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    constexpr std::uint32_t Sound = 0x16010101;
    std::ifstream in(Fixture_Path("aac-48k.aac"), std::ios::binary);
    const Bytes adts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(adts.size(), 7u);
    Bytes body;
    std::size_t frames = 0;
    for (std::size_t at = 0; at + 7 <= adts.size() && frames < 16; ++frames) {
        const std::size_t length = std::size_t(adts[at + 3] & 3) << 11 | std::size_t(adts[at + 4]) << 3 | adts[at + 5] >> 5;
        ASSERT_GE(length, 7u);
        ASSERT_LE(at + length, adts.size());
        Append(body, Klv(Essence_Key(Sound), Bytes(adts.begin() + std::ptrdiff_t(at), adts.begin() + std::ptrdiff_t(at + length))));
        at += length;
    }
    for (const char* label : {"060E2B34 0401010A 04020202 03030100", "060E2B34 0401010A 04020202 03040200"}) {
        SCOPED_TRACE(label);
        Metadata_Def m;
        Track_Def track;
        track.Uid = 10;
        track.Track_Id = 2;
        track.Track_Number = Sound;
        Package_Def package;
        package.Uid = 20;
        package.Tracks = {track};
        package.Descriptor = 30;
        m.Packages = {package};
        m.Descriptors = {{30, Set_Sound_Descriptor,
                          Local_Set().Item(0x3D06, Hex(label)).U32(0x3006, 2).Rational(0x3D03, 48000, 1).U32(0x3D07, 1)}};
        const Mxf_Run run = Run_Mxf(Minimal_File(Metadata(m), body));
        ASSERT_EQ(run.Count(A), 1u);
        EXPECT_EQ(run.Field(A, 0, "Format"), "AAC");
        EXPECT_EQ(run.Field(A, 0, "SamplingRate"), "48000");
        EXPECT_EQ(run.Field(A, 0, "Channel(s)"), "1");
        EXPECT_EQ(run.Field(A, 0, "ID"), "2");
        EXPECT_EQ(run.Records.Essences.at(Sound).Choice.Kind, File_Mxf::Essence_Parser::Aac);
        EXPECT_FALSE(run.Records.Essences.at(Sound).Choice.Stand_In);
    }
}

// The estimate of the video rate runs only where the body read spends at most 2 % beside
// the essence, and only below parse speed 1.
TEST(Mxf_Encoders, BitRateEstimateJudgedByTheBodyRead)
{
    struct Case {
        std::uint64_t Body, Essence;
        float Speed;
        bool Estimate;
    } cases[] = {
        {1000000, 990000, 0.5f, true},  // long edit units, little fill
        {1000000, 980000, 0.5f, true},  // 2 %
        {1000000, 970000, 0.5f, false}, // small pictures padded to the KAG
        {1000000, 970000, 1.0f, true},  // a full read measures the streams
        {0, 0, 0.5f, true},             // no body read: nothing known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Body) + " " + std::to_string(c.Essence) + " " + std::to_string(c.Speed));
        File_Mxf m;
        m.Parse_Speed = c.Speed;
        m.Body_Bytes_Read = c.Body;
        m.Essence_Bytes_Read = c.Essence;
        m.Judge_Bit_Rate_Estimate();
        EXPECT_EQ(m.No_Video_Bit_Rate_Estimate, !c.Estimate);
    }
    // ffmpeg's small H.264 pictures, each element padded to 512 bytes.
    QuorvintaTest::Global_Settings_Guard restore;
    const Mxf_Records r = Run_Mxf(Read_Fixture("h264-fill.mxf"), nullptr, false).Records;
    EXPECT_GT(r.Body_Bytes_Read - r.Essence_Bytes_Read, r.Body_Bytes_Read / 50);
}

// The reader's wait at the end of an open file is announced on the standard error as it
// starts (it looked like a hang).
TEST(Mxf_Encoders, ReportProgramAnnouncesTheWaitForAnOpenFile)
{
    const std::string path = Fixture_Path("open-mpeg.mxf");
    const std::string command = std::string(QUORVINTA_BINARY_DIR) + "/tools/quorvinta_info --ParseSpeed=1 "
                                + "--File_GrowingFile_Delay=1 '" + path + "' 2>&1 >/dev/null";
    std::string errors;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            errors.append(chunk, got);
        ::pclose(pipe);
    }
    EXPECT_EQ(errors, "quorvinta_info: " + path
                          + ": waiting up to 1 s for the file to grow (--File_GrowingFile_Delay=0 skips this)\n");
}
