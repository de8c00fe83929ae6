// File_Amr and File_Au: the AMR header forms, frame counting and the code-only form of
// MP4 tracks; the AU encodings, annotation, sizes and duration. Every file is fed in
// every block size with the same result.
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_Au.h"

using namespace AudioFileTest;
using QuorvintaLib::File_Amr;
using QuorvintaLib::File_Au;

// A type 7 frame takes 32 bytes with its header byte and lasts 20 ms. After the 6-byte magic, 100
// of them make 6 + 100 x 32 = 3206 bytes, 32 x 8 x 50 = 12800 bit/s and 2000 ms. The second half
// shows that one frame of another type withholds the mode, the rate and the duration together.
TEST(Amr, ConstantFrameTypeGivesBitRateAndDuration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes file = Amr_File("#!AMR\n", std::vector<std::uint8_t>(100, 7));
    // The figures expected below follow from this size, so the test stops here if the helper
    // builds another one.
    ASSERT_EQ(file.size(), 3206u);
    QuorvintaTest::Feed_Result whole;
    const Fields f = Parse_Every_Split<File_Amr>(file, &whole);
    EXPECT_EQ(Field(f, "General/0/StreamSize"), "6");
    EXPECT_EQ(Field(f, "Audio/0/Format"), "AMR");
    EXPECT_EQ(Field(f, "Audio/0/Format_Profile"), "Narrow band");
    EXPECT_EQ(Field(f, "Audio/0/Codec"), "samr");
    EXPECT_EQ(Field(f, "Audio/0/Channel(s)"), "1");
    EXPECT_EQ(Field(f, "Audio/0/SamplingRate"), "8000");
    EXPECT_EQ(Field(f, "Audio/0/BitDepth"), "13");
    EXPECT_EQ(Field(f, "Audio/0/BitRate_Mode"), "CBR");
    EXPECT_EQ(Field(f, "Audio/0/BitRate"), "12800");
    EXPECT_EQ(Field(f, "Audio/0/Duration"), "2000.000");
    // Reading stops after 32 frames.
    EXPECT_LT(whole.Bytes_Parsed, 6u + 33 * 32);

    std::vector<std::uint8_t> mixed(100, 7);
    // Index 10 must stay below 32: a differing frame placed after the last one read would go
    // unnoticed and the rate fields would still be given.
    mixed[10] = 5;
    const Fields m = Parse_Every_Split<File_Amr>(Amr_File("#!AMR\n", mixed));
    for (const char* name : {"Audio/0/BitRate_Mode", "Audio/0/BitRate", "Audio/0/Duration"})
        EXPECT_EQ(Field(m, name), "(absent)") << name;
}

TEST(Amr, HeaderFormsAndTheCodeOnlyForm)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Header is the expected stream size of the General stream. It is 6 or 9 by the narrow or wide
    // form, and stays so for the multichannel magics, which are longer.
    const struct {
        const char* Magic;
        std::string Channels, Profile, Rate, Depth, Header;
    } cases[] = {
        {"#!AMR-WB\n", "1", "Wide band", "16000", "14", "9"},
        {"#!AMR_MC1.0\n\0\0\0\x02", "2", "Narrow band", "8000", "13", "6"},
        {"#!AMR-WB_MC1.0\n\0\0\0\x02", "2", "Wide band", "16000", "14", "9"},
        {"#!AMR\n", "1", "Narrow band", "8000", "13", "6"}, // only the header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Magic);
        // The multichannel magics end in a four-byte channel count that starts with zero bytes,
        // where strlen stops. The 4 puts the count back: "#!AMR_MC1.0\n" measures 12 and gives a
        // 16-byte string. A new case with another channel count needs this condition widened, or
        // its count is cut off.
        const std::string magic(c.Magic, c.Magic + std::strlen(c.Magic) + (c.Channels == "2" ? 4 : 0));
        // Ten frames are fewer than the 32 at which reading stops, so the single-channel
        // narrow-band rate must also come from a short file.
        const Fields f = Parse_Every_Split<File_Amr>(Amr_File(magic, std::vector<std::uint8_t>(10, 7)));
        EXPECT_EQ(Field(f, "Audio/0/Channel(s)"), c.Channels);
        EXPECT_EQ(Field(f, "Audio/0/Format_Profile"), c.Profile);
        EXPECT_EQ(Field(f, "Audio/0/SamplingRate"), c.Rate);
        EXPECT_EQ(Field(f, "Audio/0/BitDepth"), c.Depth);
        EXPECT_EQ(Field(f, "General/0/StreamSize"), c.Header);
        // Only single-channel narrow-band files have their frames read.
        EXPECT_EQ(Field(f, "Audio/0/BitRate"), c.Profile == "Narrow band" && c.Channels == "1" ? "12800" : "(absent)");
    }
    // With no frame at all the header still describes the stream; only what depends on frames is
    // missing.
    const Fields header_only = Parse_Every_Split<File_Amr>(Amr_File("#!AMR\n", {}));
    EXPECT_EQ(Field(header_only, "Audio/0/Channel(s)"), "1");
    EXPECT_EQ(Field(header_only, "Audio/0/BitRate"), "(absent)");

    File_Amr track;
    // The codec identifier takes the place of the magic here. It gives profile, codec and channel,
    // while the sampling rate and the header size, which the file form reports, stay absent.
    track.Codec = u"samr";
    const Fields t = Describe_Codec_Id(track);
    EXPECT_EQ(Field(t, "Audio/0/Format_Profile"), "Narrow band");
    EXPECT_EQ(Field(t, "Audio/0/Codec"), "samr");
    EXPECT_EQ(Field(t, "Audio/0/Channel(s)"), "1");
    EXPECT_EQ(Field(t, "Audio/0/SamplingRate"), "(absent)");
    EXPECT_EQ(Field(t, "General/0/StreamSize"), "(absent)");
}

TEST(Amr, FramesWithoutSizeEndTheReadingAndOtherFilesAreRefused)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (std::uint8_t type : {12, 13, 14}) {
        SCOPED_TRACE(int(type));
        // Five ordinary frames come first, so a rate could already have been worked out when the
        // frame without a size is met; the test requires that none is reported.
        std::vector<std::uint8_t> types(5, 7);
        types.push_back(type);
        Bytes file = Amr_File("#!AMR\n", types);
        file.insert(file.end(), 3000, 0x7E); // never read
        const Fields f = Parse_Every_Split<File_Amr>(file);
        // The last frame header read has no rate: the stream is described without one.
        EXPECT_EQ(Field(f, "Audio/0/Channel(s)"), "1");
        EXPECT_EQ(Field(f, "Audio/0/BitRate"), "(absent)");
    }
    // Type 15 (no data) frames are one byte each.
    const Fields fifteen = Parse_Every_Split<File_Amr>(Amr_File("#!AMR\n", std::vector<std::uint8_t>(40, 15)));
    // 1 byte x 8 bits x 50 frames a second = 400 bit/s.
    EXPECT_EQ(Field(fifteen, "Audio/0/BitRate"), "400");

    QuorvintaTest::Feed_Result refused;
    // Only the fifth byte differs from the narrow-band magic, so a check of the first four bytes
    // alone would let this input through.
    Parse_Every_Split<File_Amr>(Bytes{'#', '!', 'A', 'M', 'X', '\n', 0, 0}, &refused);
    EXPECT_FALSE(refused.Status & QuorvintaLib::Status_Recognised);
}

// ---- AU --------------------------------------------------------------------------------------

namespace {

// Builds a 24-byte header (the magic and five 4-byte fields), the annotation without padding, then
// the data. A data_offset of 0 means the true offset; any other value is written as it is and does
// not move the data, which lets a test claim a false one.
Bytes Au_File(std::uint32_t encoding, std::uint32_t rate, std::uint32_t channels, const std::string& annotation,
              std::size_t data, std::uint32_t data_offset = 0)
{
    Bytes b;
    Text(b, ".snd");
    // A 16-character annotation gives 24 + 16 = 40.
    Be(b, data_offset ? data_offset : 24 + annotation.size(), 4);
    Be(b, data, 4);
    Be(b, encoding, 4);
    Be(b, rate, 4);
    Be(b, channels, 4);
    Text(b, annotation);
    b.insert(b.end(), data, 0x40);
    return b;
}

} // namespace

TEST(Au, EncodingsAnnotationSizeAndDuration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string none = "(absent)";
    // Duration is in milliseconds: data bytes over rate x channels x bytes per sample. For the
    // first case 17640 / (44100 x 2 x 2) = 0.1 s, hence 100; for the doubles 800 / (1000 x 1 x 8)
    // gives 100 too. Encoding 9 expects no format, codec or duration, yet keeps its stream size.
    const struct {
        std::uint32_t Encoding, Rate, Channels;
        std::string Annotation;
        std::size_t Data;
        std::string Format, Codec, Stream_Size, Duration;
    } cases[] = {
        {3, 44100, 2, "", 17640, "PCM", "16-bit signed linear", "17640", "100"},
        {1, 8000, 1, "Processed by SoX", 8000, "ADPCM", "8-bit mu-law", "8000", "1000"},
        {27, 8000, 2, "", 1600, "ADPCM", "8-bit a-law", "1600", "100"},
        {7, 1000, 1, "", 800, "PCM", "double precision float", "800", "100"},
        {9, 8000, 1, std::string(8, '\0'), 100, none, none, "100", none},
        {23, 8000, 1, "", 100, "ADPCM", "G.721 ADPCM", "100", none}, // no fixed sample size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Encoding);
        const Fields f = Parse_Every_Split<File_Au>(Au_File(c.Encoding, c.Rate, c.Channels, c.Annotation, c.Data));
        EXPECT_EQ(Field(f, "General/0/Format"), "AU");
        EXPECT_EQ(Field(f, "Audio/0/Format"), c.Format);
        EXPECT_EQ(Field(f, "Audio/0/CodecID"), c.Codec);
        EXPECT_EQ(Field(f, "Audio/0/Codec"), c.Codec);
        EXPECT_EQ(Field(f, "Audio/0/Channel(s)"), std::to_string(c.Channels));
        EXPECT_EQ(Field(f, "Audio/0/SamplingRate"), std::to_string(c.Rate));
        EXPECT_EQ(Field(f, "Audio/0/StreamSize"), c.Stream_Size);
        EXPECT_EQ(Field(f, "Audio/0/BitRate_Mode"), "CBR");
        EXPECT_EQ(Field(f, "Audio/0/Duration"), c.Duration);
        // An annotation that starts with a zero byte counts as none, as with the eight zeros of
        // encoding 9.
        const std::string comment = c.Annotation.empty() || c.Annotation[0] == 0 ? none : c.Annotation;
        EXPECT_EQ(Field(f, "General/0/Comment"), comment);
    }
}

TEST(Au, OtherFilesAreRefusedAtFourBytesAndAHugeOffsetReadsNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaTest::Feed_Result refused;
    Parse_Every_Split<File_Au>(Bytes{'.', 's', 'n', 'e', 0, 0, 0, 24}, &refused);
    EXPECT_FALSE(refused.Status & QuorvintaLib::Status_Recognised);

    QuorvintaTest::Feed_Result huge;
    // The magic and the other fields are valid and 200 data bytes follow, so the offset alone must
    // keep the file from being recognised or described.
    const Fields f = Parse_Every_Split<File_Au>(Au_File(3, 8000, 1, "", 200, 0xFFFFFFFF), &huge);
    EXPECT_FALSE(huge.Status & QuorvintaLib::Status_Recognised);
    EXPECT_EQ(Field(f, "Audio/0/Format"), "(absent)");
}
