// Track entries of the Matroska parser: stream fields, the codec setup and its
// sub-parser table, codec private data (kept and replayed), the Windows structures.
#include <gtest/gtest.h>

#include "Mk_Test_Support.h"

namespace {

using namespace MkTest;
using QuorvintaLib::Mk_Codec_Settings;
using QuorvintaLib::StreamCategory;

// A row maker that notes "<codec> made <kind>" and makes a counting parser.
template <Mk_Codec Codec> File__Analyze* Noted(const Mk_Codec_Settings& settings)
{
    // The row's codec number and the stream kind go into the list that the counting parser also
    // writes its "fed" lines to, so a test can check in one place which row was chosen and that it
    // was made before it was fed.
    ContainerTest::Seen().push_back(std::to_string(int(Codec)) + " made " + std::to_string(settings.Kind));
    return new Counting_Parser(settings.Kind, 0);
}

TEST(File_Mk_Tracks, CodecPrivateBeforeCodecIdIsReplayed)
{
    // Seen() is shared by the tests of the program, so it is emptied before the run and again at
    // the end; lines left behind would shift the indexes checked below.
    ContainerTest::Seen().clear();
    Row_Scope avc(Mk_Codec::Avc, {Noted<Mk_Codec::Avc>});
    // CodecPrivate stands ahead of CodecID, so its seven bytes arrive while the codec is still
    // unknown. They have to be kept until the id selects a sub-parser.
    const Bytes entry = Track_Entry(Cat({Uint(Ids::Track_Number, 1), Uint(Ids::Track_Type, 1),
                                         Raw(Ids::Codec_Private, Filled(7, 0x01)),
                                         Str(Ids::Codec_Id, "V_MPEG4/ISO/AVC")}));
    const Feed_Result run = Parse_All(Document(Tracks({entry})));
    EXPECT_EQ(Value(run, 1, 0, "Format"), "AVC");
    // Parse_All reads the document more than once and each run adds its own lines, hence a minimum
    // here and a check of the first two lines only.
    ASSERT_GE(ContainerTest::Seen().size(), 2u);
    EXPECT_EQ(ContainerTest::Seen()[0], "1 made 1");
    EXPECT_EQ(ContainerTest::Seen()[1], "fed 7"); // the private data first
    ContainerTest::Seen().clear();
}

TEST(File_Mk_Tracks, StreamFieldsAndFlags)
{
    // Track number 3 is the first entry: the number becomes the ID, the place in Tracks becomes
    // the StreamOrder, 0. FlagDefault comes before TrackType, so a field read before the kind of
    // stream is known must not be lost.
    const Bytes entry = Track_Entry(Cat({
        Uint(Ids::Track_Number, 3), Uint(Ids::Flag_Default, 0), Uint(Ids::Track_Type, 2), Str(Ids::Language, "ger"),
        Str(0x536E, "Commentary"), Uint(Ids::Flag_Forced, 1), Str(Ids::Codec_Id, "A_UNLISTED"),
        El(Ids::Audio, Cat({Float8(Ids::Sampling_Frequency, 44100), Uint(Ids::Channels, 6), Uint(Ids::Bit_Depth, 24)})),
    }));
    const Feed_Result run = Parse_All(Document(Tracks({entry})));
    EXPECT_EQ(Value(run, 2, 0, "ID"), "3");
    EXPECT_EQ(Value(run, 2, 0, "StreamOrder"), "0");
    EXPECT_EQ(Value(run, 2, 0, "Title"), "Commentary");
    EXPECT_EQ(Value(run, 2, 0, "SamplingRate"), "44100");
    EXPECT_EQ(Value(run, 2, 0, "Channel(s)"), "6");
    EXPECT_EQ(Value(run, 2, 0, "BitDepth"), "24");
    EXPECT_EQ(Value(run, 2, 0, "Default"), "No");
    EXPECT_EQ(Value(run, 2, 0, "Forced"), "Yes");
    // The wording of the language is left open. It must not be empty, nor English, which Matroska
    // assumes when an entry names no language.
    EXPECT_NE(Value(run, 2, 0, "Language"), "");
    EXPECT_NE(Value(run, 2, 0, "Language"), "en");
}

TEST(File_Mk_Tracks, TrackTypeEighteenCreatesNoStream)
{
    const Bytes buttons = Track_Entry(Cat({Uint(Ids::Track_Number, 1), Uint(Ids::Track_Type, 18),
                                           Str(0x536E, "Buttons"), Str(Ids::Codec_Id, "B_VOBBTN")}));
    const Feed_Result run = Parse_All(Document(Tracks({buttons, Track(2, 2, "A_UNLISTED")})));
    EXPECT_TRUE(Has_Stream(run, 2, 0));
    EXPECT_EQ(Value(run, 2, 0, "Title"), ""); // the buttons' fields vanished with their entry
    // StreamOrder counts track entries, not streams: the buttons take 0 although they create
    // nothing, so the audio track is 1 while it is still the first audio stream.
    EXPECT_EQ(Value(run, 2, 0, "StreamOrder"), "1");
    EXPECT_EQ(run.Streams.find("Buttons"), std::string::npos);
}

TEST(File_Mk_Tracks, AacProfilesFromTheCodecId)
{
    struct Case {
        const char* Codec_Id;
        const char* Profile;
        const char* Version;
        const char* Sbr;
        const char* Ps;
    };
    // An empty string expects no value. Only MPEG-4 LC without SBR states SBR as "No", and only
    // MPEG-4 LC/SBR states PS as "No"; the MPEG-2 row with SBR leaves PS open. The last row has an
    // unknown suffix, which must leave all four fields empty.
    const Case cases[] = {
        {"A_AAC/MPEG2/MAIN", "Main", "Version 2", "", ""},
        {"A_AAC/MPEG2/LC/SBR", "HE-AAC / LC", "Version 2", "Yes", ""},
        {"A_AAC/MPEG4/LC", "LC", "Version 4", "No", ""},
        {"A_AAC/MPEG4/LC/SBR", "HE-AAC / LC", "Version 4", "Yes", "No"},
        {"A_AAC/MPEG4/LC/SBR/PS", "HE-AACv2 / HE-AAC / LC", "Version 4", "Yes", "Yes"},
        {"A_AAC/MPEG4/LTP", "LTP", "Version 4", "", ""},
        {"A_AAC/OTHER", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codec_Id);
        const Feed_Result run = Parse_All(Document(Tracks({Track(1, 2, c.Codec_Id)})));
        EXPECT_EQ(Value(run, 2, 0, "Format_Profile"), c.Profile);
        EXPECT_EQ(Value(run, 2, 0, "Format_Version"), c.Version);
        EXPECT_EQ(Value(run, 2, 0, "Format_Settings_SBR"), c.Sbr);
        EXPECT_EQ(Value(run, 2, 0, "Format_Settings_PS"), c.Ps);
    }
}

Bytes Le(std::uint64_t value, int bytes)
{
    // Least significant byte first: Le(0x55, 2) gives 55 00. Higher bytes that do not fit are
    // dropped, and bytes may be at most 8, as a shift by 64 bits is undefined.
    Bytes out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
    return out;
}

Bytes Wave_Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& extension = {})
{
    // The fixed part is 16 bytes. Byte rate (rate * 4) and block size (4) do not follow the
    // channels or bits passed in, so a test has to derive its expected bit rate from rate * 4.
    Bytes out = Cat({Le(tag, 2), Le(channels, 2), Le(rate, 4), Le(rate * 4, 4), Le(4, 2), Le(bits, 2)});
    // The size field is written only with an extension; without one the structure ends after the
    // bits per sample.
    if (!extension.empty())
        Append(out, Cat({Le(extension.size(), 2), extension}));
    return out;
}

TEST(File_Mk_Tracks, WaveFormats)
{
    ContainerTest::Seen().clear();
    Row_Scope mpega(Mk_Codec::Mpega, {Noted<Mk_Codec::Mpega>});
    Row_Scope pcm(Mk_Codec::Pcm, {Noted<Mk_Codec::Pcm>});
    const Bytes mp3 = Track(1, 2, "A_MS/ACM", Raw(Ids::Codec_Private, Wave_Format(0x55, 5, 48000, 0)));
    // WAVEFORMATEXTENSIBLE, sub-format PCM (00000001-0000-0010-8000-00AA00389B71), mask FL FR.
    const Bytes pcm_guid = {0x01, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // The extension is 2 bytes of valid bits, 4 of channel mask and 16 of GUID, 22 in all. The
    // first three GUID groups are stored little-endian, so 01 00 00 00 is printed as 00000001.
    const Bytes extensible = Track(2, 2, "A_MS/ACM", Raw(Ids::Codec_Private,
                                                         Wave_Format(0xFFFE, 2, 44100, 16, Cat({Le(16, 2), Le(3, 4), pcm_guid}))));
    const Feed_Result run = Parse_All(Document(Tracks({mp3, extensible})));
    EXPECT_EQ(Value(run, 2, 0, "Codec"), "55");
    // The structure says 5 channels, and for this tag the stream is expected to show 6.
    EXPECT_EQ(Value(run, 2, 0, "Channel(s)"), "6");
    EXPECT_EQ(Value(run, 2, 0, "SamplingRate"), "48000");
    // 48000 * 4 = 192000 bytes a second, times 8 bits.
    EXPECT_EQ(Value(run, 2, 0, "BitRate"), "1536000");
    EXPECT_EQ(Value(run, 2, 1, "CodecID"), "00000001-0000-0010-8000-00AA00389B71");
    EXPECT_EQ(Value(run, 2, 1, "BitDepth"), "16");
    EXPECT_NE(Value(run, 2, 1, "ChannelPositions"), "");
    const std::string seen = ContainerTest::Seen_Text();
    EXPECT_EQ(seen.find("11 made 2\n"), 0u) << seen; // MPEG Audio for tag 55, first in every run
    EXPECT_NE(seen.find("15 made 2\n"), std::string::npos) << seen; // the PCM description of the GUID
    ContainerTest::Seen().clear();
}

Bytes Bitmap_Info(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t code)
{
    // The fields add up to the 40 bytes the first one announces. The code alone is big-endian, so
    // that its letters lie in reading order. A negative height is stored as two's complement: -240
    // becomes 0xFFFFFF10.
    return Cat({Le(40, 4), Le(std::uint32_t(width), 4), Le(std::uint32_t(height), 4), Le(1, 2), Le(bits, 2),
                Big_Endian(code, 4), Filled(20, 0)});
}

TEST(File_Mk_Tracks, BitmapInfoHeaders)
{
    struct Case {
        const char* Name;
        std::int32_t Height;
        std::uint16_t Bits;
        const char* Format;
        const char* Bit_Depth;
    };
    // The depth is per channel: 24 bits over three and 32 bits over four both give 8. The
    // compression code is 0 in each case, so the format name can only follow from the bit count.
    const Case cases[] = {
        {"24 bits", 240, 24, "RGB", "8"},
        {"32 bits", 240, 32, "RGBA", "8"},
        {"top-down", -240, 24, "RGB", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result run = Parse_All(Document(Tracks({Track(1, 1, "V_MS/VFW/FOURCC",
                                                           Raw(Ids::Codec_Private, Bitmap_Info(320, c.Height, c.Bits, 0)))})));
        EXPECT_EQ(Value(run, 1, 0, "Format"), c.Format);
        EXPECT_EQ(Value(run, 1, 0, "BitDepth"), c.Bit_Depth);
        EXPECT_EQ(Value(run, 1, 0, "Width"), "320");
        // A negative height only marks rows stored from the top down; the sign must not reach the
        // stream.
        EXPECT_EQ(Value(run, 1, 0, "Height"), "240");
    }
}

TEST(File_Mk_Tracks, StereoModeNamesByDocTypeVersion)
{
    // The same StereoMode value, 1, is written both times. Only the DocTypeVersion in the EBML
    // header differs, so the header must be remembered until the tracks are read.
    for (const auto& [version, layout] : {std::pair<std::uint64_t, const char*>{2, "Right Eye"},
                                          {4, "Side by Side (left eye first)"}}) {
        SCOPED_TRACE(version);
        const Bytes entry = Track(1, 1, "V_UNLISTED", Video_Size(640, 240, Uint(Ids::Stereo_Mode, 1)));
        const Feed_Result run = Parse_All(Document(Tracks({entry}), "matroska", version));
        EXPECT_EQ(Value(run, 1, 0, "MultiView_Count"), "2");
        EXPECT_EQ(Value(run, 1, 0, "MultiView_Layout"), layout);
    }
}

} // namespace
