// File_Wvpk and File_Tta on ffmpeg's files (WavPack, 5.1 WavPack, True Audio, WavPack in
// Matroska) and on written blocks: the channel texts, the encoder settings, the version,
// an unknown sampling rate, the header-less blocks of a container, and hostile sizes of
// every format of the family. Each input is fed whole and in small odd-sized blocks.
#include <gtest/gtest.h>

#include <cstdio>

#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_Tak.h"
#include "parsers/audio/File_Tta.h"
#include "parsers/audio/File_Wvpk.h"
#include "parsers/audio/Lossless_Audio_Writer.h"
#include "parsers/audio/Xiph_Split.h"
#include "parsers/containers/File_Mk.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace LosslessTest;
using namespace QuorvintaLib;

namespace {

using Expected = std::vector<std::pair<std::string, std::string>>;

void Expect_Fields(const std::map<std::string, std::string>& fields, const Expected& wanted, const char* where)
{
    for (const auto& [key, value] : wanted)
        EXPECT_EQ(AudioFileTest::Field(fields, key), value) << key << " (" << where << ")";
}

template <class Parser> std::map<std::string, std::string> Every_Split(const Bytes& input)
{
    return DtsTest::Fields_Of(
        XiphTest::Same_Streams_For_Every_Split([] { return std::make_unique<Parser>(); }, input).Streams);
}

std::string Ratio(double uncompressed, double compressed)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", uncompressed / compressed);
    return text;
}

// The blocks of a container's WavPack track: the codec data, then frames without headers.
std::map<std::string, std::string> Headerless(const std::vector<Bytes>& frames)
{
    File_Wvpk parser;
    parser.Headerless_Blocks = true;
    Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(100000);
    File__Analyze::Feed_Start_Child(&parser, &parent, 100000);
    const Bytes version{0x10, 0x04};
    parser.Feed_Bytes(version.data(), version.size());
    for (const Bytes& frame : frames)
        parser.Feed_Bytes(frame.data(), frame.size());
    parser.Conclude_Parsing();
    return DtsTest::Fields_Of(QuorvintaTest::Dump_Streams(parser));
}

Bytes Headerless_Frame(std::uint32_t samples, const std::vector<std::pair<std::uint32_t, Bytes>>& blocks)
{
    Bytes frame;
    Put_LE(frame, samples, 4);
    for (const auto& [flags, subs] : blocks) {
        Put_LE(frame, flags, 4);
        Put_LE(frame, 0x1234, 4); // CRC
        if ((flags & 0x1800) != 0x1800)
            Put_LE(frame, subs.size(), 4);
        Append(frame, subs);
    }
    return frame;
}

} // namespace

TEST(File_Wvpk, FfmpegFiles)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes wv = XiphTest::Read_File(XiphTest::Fixture("wv.wv"));
    const std::size_t wv_stream = wv.size() - 126;
    const Expected wv_fields = {
        {"General/0/Format", "WavPack"},
        {"General/0/Title", "WT"},
        {"General/0/Performer", "WA"},
        {"Audio/0/Format", "WavPack"},
        {"Audio/0/Format_Profile", "4.16"},
        {"Audio/0/Codec", "Wavpack"},
        {"Audio/0/BitDepth", "16"},
        {"Audio/0/Channel(s)", "2"},
        {"Audio/0/SamplingRate", "44100"},
        // Under 512 KiB the audio ends after the second block: the total's duration stands.
        {"Audio/0/Duration", "4000"},
        {"Audio/0/Format_Settings", "Lossless"},
        {"Audio/0/Codec_Settings", "lossless"},
        {"Audio/0/BitRate_Mode", "VBR"},
        {"Audio/0/StreamSize", std::to_string(wv_stream)},
        {"Audio/0/Compression_Ratio", Ratio(705600, wv_stream)},
    };
    Expect_Fields(VideoTest::Report(XiphTest::Fixture("wv.wv")), wv_fields, "report");
    {
        SCOPED_TRACE("wv.wv");
        Expect_Fields(Every_Split<File_Wvpk>(wv), wv_fields, "parser");
    }

    // Three blocks per time slice, the later ones of index 0 with a total of 0.
    const Bytes wv6 = XiphTest::Read_File(XiphTest::Fixture("wv6.wv"));
    const Expected wv6_fields = {
        {"Audio/0/Channel(s)", "6"},
        {"Audio/0/ChannelPositions", "Front: L C R, Back: L R, LFE"},
        {"Audio/0/ChannelPositions/String2", "3/0/2.1"},
        {"Audio/0/SamplingRate", "48000"},
        {"Audio/0/Duration", "1000"},
        {"Audio/0/StreamSize", std::to_string(wv6.size() - 93)},
        {"Audio/0/Compression_Ratio", Ratio(16.0 * 6 * 48000 / 8, wv6.size() - 93)},
    };
    Expect_Fields(VideoTest::Report(XiphTest::Fixture("wv6.wv")), wv6_fields, "report");
    {
        SCOPED_TRACE("wv6.wv");
        Expect_Fields(Every_Split<File_Wvpk>(wv6), wv6_fields, "parser");
    }

    const Bytes tta = XiphTest::Read_File(XiphTest::Fixture("tta.tta"));
    const Expected tta_fields = {
        {"General/0/Format", "TTA"},
        {"General/0/ENCODER", "Lavf59.27.100"},
        {"Audio/0/Format", "TTA"},
        {"Audio/0/Codec", "TTA "},
        {"Audio/0/BitDepth", "16"},
        {"Audio/0/Channel(s)", "2"},
        {"Audio/0/SamplingRate", "44100"},
        {"Audio/0/Duration", "4000"},
        {"Audio/0/BitRate_Mode", "VBR"},
        {"Audio/0/StreamSize", std::to_string(tta.size() - 93)},
        {"Audio/0/Compression_Ratio", Ratio(705600, tta.size() - 93)},
    };
    Expect_Fields(VideoTest::Report(XiphTest::Fixture("tta.tta")), tta_fields, "report");
    // Fed in small blocks, the header-only parsers miss the tag behind the audio (see the
    // lossless files test): the parser alone gets the file without its APE tag.
    Bytes untagged = tta;
    untagged.resize(tta.size() - 93);
    const auto tta_split = Every_Split<File_Tta>(untagged);
    for (const char* key : {"Audio/0/Codec", "Audio/0/Duration", "Audio/0/StreamSize", "Audio/0/Compression_Ratio"})
        EXPECT_EQ(AudioFileTest::Field(tta_split, key), AudioFileTest::Field(VideoTest::Report(XiphTest::Fixture("tta.tta")), key));

    const Expected mkv_fields = {{"Audio/0/Format", "WavPack"},
                                 {"Audio/0/Format_Profile", "4.16"},
                                 {"Audio/0/BitDepth", "16"},
                                 {"Audio/0/Channel(s)", "2"}};
    const auto mkv = VideoTest::Report(XiphTest::Fixture("wv.mkv"));
    Expect_Fields(mkv, mkv_fields, "report");
    EXPECT_EQ(AudioFileTest::Field(mkv, "Audio/0/Codec_Settings"), "lossless");
    SCOPED_TRACE("wv.mkv");
    Expect_Fields(Every_Split<File_Mk>(XiphTest::Read_File(XiphTest::Fixture("wv.mkv"))), mkv_fields, "Matroska");
}

// A block that ends exactly at the end of the input, or where the end tags begin, is a
// block without a second header behind it: ffmpeg's files of one block (with and without
// its APE tag), and a longer file cut right after its first block.
TEST(File_Wvpk, BlockEndingTheAudioNeedsNoSecondHeader)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const struct {
        const char* File;
        const char* Duration;
    } cases[] = {
        {"wv-one.wv", "300"},
        {"wv-bare.wv", "300"},
        // The blocks present: the header's total (4 s) is not there.
        {"wv-cut.wv", "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Expected fields = {{"Audio/0/Format", "WavPack"}, {"Audio/0/SamplingRate", "44100"},
                                 {"Audio/0/Channel(s)", "2"},   {"Audio/0/BitDepth", "16"},
                                 {"Audio/0/Duration", c.Duration}};
        Expect_Fields(VideoTest::Report(XiphTest::Fixture(c.File)), fields, "report");
        Expect_Fields(Every_Split<File_Wvpk>(XiphTest::Read_File(XiphTest::Fixture(c.File))), fields,
                      "parser");
    }
    // Cut inside its first block, the file holds no whole block.
    Bytes inside = XiphTest::Read_File(XiphTest::Fixture("wv-cut.wv"));
    inside.pop_back();
    EXPECT_EQ(AudioFileTest::Field(Every_Split<File_Wvpk>(inside), "Audio/0/Format"), "(absent)");
}

// A leading ID3v2 tag read while synchronising is merged at recognition, not lost.
TEST(File_Wvpk, LeadingId3v2TagIsMerged)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Expected fields = {{"General/0/Title", "LeadTitle"},
                             {"Audio/0/Format", "WavPack"},
                             {"Audio/0/Duration", "600"},
                             // The 30 bytes of the ID3v2 tag and the 93 of the APE tag.
                             {"General/0/StreamSize", "123"}};
    Expect_Fields(VideoTest::Report(XiphTest::Fixture("wv-id3.wv")), fields, "report");
    Expect_Fields(Every_Split<File_Wvpk>(XiphTest::Read_File(XiphTest::Fixture("wv-id3.wv"))), fields,
                  "parser");
}

TEST(File_Wvpk, ChannelTexts)
{
    const struct {
        std::uint32_t Mask;
        const char* Positions;
        const char* Counts;
    } cases[] = {
        {0x3F, "Front: L C R, Back: L R, LFE", "3/0/2.1"},
        {0x60F, "Front: L C R, Side: L R, LFE", "3/2/0.1"},
        {0x4, "Front: C", "1/0/0"},
        {0x100, "Back: C", "/0/1"},
    };
    for (const auto& c : cases) {
        WideText positions, counts;
        Wvpk_Channel_Texts(c.Mask, positions, counts);
        EXPECT_EQ(positions.Encode_Utf8(), c.Positions) << c.Mask;
        EXPECT_EQ(counts.Encode_Utf8(), c.Counts) << c.Mask;
    }
}

TEST(File_Wvpk, WrittenBlocks)
{
    const auto config = [](std::uint32_t flags, std::size_t size) {
        Bytes payload;
        Put_LE(payload, flags, 3);
        payload.push_back(3); // the level, read only when the payload has it
        payload.resize(size);
        return Wvpk_Sub_Block(37, payload);
    };
    Wvpk_Block h;
    h.Sub_Blocks = {config(0x000008, 3), Wvpk_Sub_Block(13, {2, 0x03}), Wvpk_Sub_Block(7, Filler(6))};
    Wvpk_Block x1 = h;
    x1.Sub_Blocks = {config(0x020000, 3)};
    Wvpk_Block x3 = h;
    x3.Sub_Blocks = {config(0x020000 | 0x400, 4)};
    Wvpk_Block unknown_rate = h;
    unknown_rate.Flags = 1 | 15u << 23 | 3u << 11;
    Wvpk_Block mono24 = h;
    mono24.Version = 0x0407;
    mono24.Flags = 2 | 4 | 8 | 3u << 23 | 3u << 11; // 24 bits, mono, hybrid, 11025 Hz
    mono24.Sub_Blocks = {};
    mono24.Total = 0xFFFFFFFF; // unknown: the span of the blocks read (the first two) stands
    mono24.Samples = 11025;
    const struct {
        const char* Name;
        Bytes File;
        Expected Fields;
    } cases[] = {
        {"-h", With(Wvpk_Stream(h, 2), Id3v1("v1")),
         {{"Audio/0/Encoded_Library_Settings", "-h"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/ChannelPositions", "Front: L R"},
          {"Audio/0/Duration", "2000"},
          {"General/0/Title", "v1"}}},
        {"-x1", Wvpk_Stream(x1, 2), {{"Audio/0/Encoded_Library_Settings", "-x1"}}},
        {"-e -x3", Wvpk_Stream(x3, 2), {{"Audio/0/Encoded_Library_Settings", "-e -x3"}}},
        {"rate 15", Wvpk_Stream(unknown_rate, 2),
         {{"Audio/0/Format", "WavPack"},
          {"Audio/0/SamplingRate", "(absent)"},
          {"Audio/0/Duration", "(absent)"},
          {"Audio/0/Compression_Ratio", "(absent)"}}},
        {"mono 24", Wvpk_Stream(mono24, 3),
         {{"Audio/0/Format_Profile", "4.07"},
          {"Audio/0/BitDepth", "24"},
          {"Audio/0/Channel(s)", "1"},
          {"Audio/0/SamplingRate", "11025"},
          {"Audio/0/Duration", "2000"},
          {"Audio/0/Format_Settings", "Hybrid lossy"},
          {"Audio/0/Codec_Settings", "hybrid lossy"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Every_Split<File_Wvpk>(c.File), c.Fields, "parser");
    }
}

TEST(File_Wvpk, HeaderlessBlocks)
{
    const std::uint32_t stereo = 1 | 9u << 23 | 3u << 11;
    const Bytes single = Headerless_Frame(44100, {{stereo, Wvpk_Sub_Block(10, Filler(10))}});
    const Expected fields = {{"Audio/0/Format", "WavPack"},       {"Audio/0/Format_Profile", "4.16"},
                             {"Audio/0/BitDepth", "16"},          {"Audio/0/Channel(s)", "2"},
                             {"Audio/0/SamplingRate", "(absent)"}, {"Audio/0/Duration", "(absent)"},
                             {"Audio/0/BitRate_Mode", "VBR"}};
    Expect_Fields(Headerless({single, single}), fields, "two frames");
    EXPECT_EQ(AudioFileTest::Field(Headerless({single}), "Audio/0/Format"), "(absent)");

    // Frames of two blocks (more than two channels): each still counts once.
    const Bytes front = Wvpk_Sub_Block(13, {4, 0x33});
    const Bytes pair = Headerless_Frame(44100, {{1 | 9u << 23 | 1u << 11, front}, {1 | 1u << 12, Filler(8)}});
    Expect_Fields(Headerless({pair, pair}),
                  {{"Audio/0/Format", "WavPack"}, {"Audio/0/Channel(s)", "4"}, {"Audio/0/ChannelPositions", "Front: L R, Back: L R"}},
                  "two-block frames");
}

TEST(Lossless_Hostile, SizesFromTheFile)
{
    Bytes huge_block{'w', 'v', 'p', 'k', 0xF0, 0xFF, 0xFF, 0xFF};
    Append(huge_block, Filler(200));
    Append(huge_block, Wvpk_Stream({}, 1));
    Wvpk_Block large_sub;
    large_sub.Sub_Blocks = {Bytes{0x80 | 10, 0xFF, 0xFF, 0xFF, 1, 2, 3}};
    Ape_Header no_frames;
    no_frames.Total_Frames = 0;
    Ape_Header seek;
    seek.Version = 3970;
    seek.Seek_Entries = 0xFFFFFFFF;
    Als_Header wide;
    wide.Samples = 0xFFFFFFFF;
    wide.Channels_Minus_1 = 7;
    wide.Resolution = 3;
    const Bytes als = With(Als(wide), Filler(100));
    Bytes sv8{'M', 'P', 'C', 'K', 'S', 'H'};
    Append(sv8, Bytes(9, 0xFF));
    Append(sv8, Filler(40));
    Bytes tak{'t', 'B', 'a', 'K', 1, 0xFF, 0xFF, 0xFF};
    Append(tak, Filler(30));

    // The header whose size runs past the input is passed over; the one real block behind
    // it ends the input, which makes it a file of one block.
    EXPECT_EQ(AudioFileTest::Field(Every_Split<File_Wvpk>(huge_block), "Audio/0/Format"), "WavPack");
    const auto sub = Every_Split<File_Wvpk>(With(Wvpk(large_sub), Wvpk_Stream({}, 2)));
    EXPECT_EQ(AudioFileTest::Field(sub, "Audio/0/Channel(s)"), "2");
    // No frame is no sample, not a wrapped count: refused as the other zero values.
    EXPECT_EQ(AudioFileTest::Field(Every_Split<File_Ape>(With(Ape(no_frames), Filler(50))), "Audio/0/Format"), "(absent)");
    EXPECT_EQ(AudioFileTest::Field(Every_Split<File_Ape>(With(Ape(seek), Filler(50))), "Audio/0/Format"), "(absent)");
    // 4 bytes × 8 channels × 0xFFFFFFFF samples: 64-bit.
    const auto wide_fields = Every_Split<File_Als>(als);
    EXPECT_EQ(AudioFileTest::Field(wide_fields, "Audio/0/Channel(s)"), "8");
    EXPECT_EQ(AudioFileTest::Field(wide_fields, "Audio/0/BitDepth"), "32");
    EXPECT_EQ(AudioFileTest::Field(wide_fields, "Audio/0/Compression_Ratio"), Ratio(4.0 * 8 * 0xFFFFFFFFu, als.size()));
    const auto sv8_fields = Every_Split<File_MpcSv8>(sv8);
    EXPECT_EQ(AudioFileTest::Field(sv8_fields, "Audio/0/Format"), "Musepack SV8");
    EXPECT_EQ(AudioFileTest::Field(sv8_fields, "Audio/0/SamplingRate"), "(absent)");
    EXPECT_EQ(AudioFileTest::Field(Every_Split<File_Tak>(tak), "Audio/0/Format"), "(absent)");
}
