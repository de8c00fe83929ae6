// What a source package's descriptor writes into the stream of its track: picture size
// and display window, the PCM bit rates, frame rate and aspect ratio against the
// sub-parser's, the active format names; the stream found by ID, by the source clips of
// the package, or made for a descriptor whose essence is elsewhere; and the locators
// linked to it. Every file is fed whole and in every split.
#include "parsers/broadcast/Mxf_Stream_Builder.h"

using namespace MxfTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_Video;

namespace {

constexpr int V = 1, A = 2;
constexpr std::uint32_t Picture_1 = 0x15010501;
constexpr std::uint32_t Sound_1 = 0x16010101;

using Fields = std::vector<std::pair<std::string, std::string>>;

// One track (TrackID 2) of `number` whose package's descriptor has `properties`
// (linked to TrackID 2 unless `linked` is false); the track's sub-parser reports one
// stream of `kind` with `fields`.
Mxf_Run Run_Descriptor(std::uint8_t set_kind, Local_Set properties, StreamCategory kind, Fields fields,
                       std::uint32_t number = Picture_1, bool linked = true, Bytes more = {})
{
    Metadata_Def m;
    Track_Def track;
    track.Uid = 10;
    track.Track_Id = 2;
    track.Track_Number = number;
    m.Packages = {Package_Def{20, true, 1, {track}, 30}};
    Local_Set set;
    if (linked)
        set.U32(0x3006, 2);
    set.Raw(properties.Value());
    m.Descriptors = {{30, set_kind, set}};
    m.More = std::move(more);
    return Run_Fixed(Minimal_File(Metadata(m), Essence_Elements({number})), {{number, {Stream_Def{kind, std::move(fields)}}}});
}

} // namespace

TEST(Mxf_Stream_Descriptors, PictureSizeAndDisplayWindow)
{
    struct Case {
        const char* What;
        Local_Set Properties;
        Fields Sub_Parser;
        Fields Expected; // "" for a field that must be absent
    } cases[] = {
        {"interlaced 720 x 1152 given per frame",
         Local_Set().U8(0x320C, 1).U32(0x3203, 720).U32(0x3202, 576).U32(0x3208, 576),
         {},
         {{"Width", "720"}, {"Height", "576"}, {"Height_Original", "1152"}, {"ScanType", "Interlaced"}}},
        {"progressive 720 x 1152", Local_Set().U8(0x320C, 0).U32(0x3203, 720).U32(0x3202, 1152).U32(0x3208, 1152),
         {},
         {{"Height", "1152"}, {"Height_Original", ""}}},
        {"display width 704 at offset 8", Local_Set().U32(0x3203, 720).U32(0x3209, 704).U32(0x320A, 8),
         {{"PixelAspectRatio", "1.067"}},
         {{"Width", "704"}, {"Width_Original", "720"}, {"Width_Offset", "8"}, {"PixelAspectRatio_Original", "1.067"}}},
        {"display height with its offset", Local_Set().U32(0x3202, 608).U32(0x3208, 576).U32(0x320B, 32),
         {{"Height", "608"}},
         {{"Height", "576"}, {"Height_Original", "608"}, {"Height_Offset", "32"}}},
        {"the sub-parser's width stays", Local_Set().U32(0x3203, 720), {{"Width", "704"}}, {{"Width", "704"}, {"Width_Original", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        const Mxf_Run run = Run_Descriptor(Set_Cdci_Descriptor, c.Properties, Stream_Video, c.Sub_Parser);
        ASSERT_EQ(run.Count(V), 1u);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(V, 0, name), value) << name;
    }
}

TEST(Mxf_Stream_Descriptors, RatesAspectAndActiveFormat)
{
    struct Case {
        const char* What;
        Local_Set Properties;
        Fields Sub_Parser;
        Fields Expected;
    } cases[] = {
        {"the descriptor's frame rate over the sub-parser's", Local_Set().Rational(0x3001, 30000, 1001),
         {{"FrameRate", "25.000"}},
         {{"FrameRate", "29.970"}, {"FrameRate_Original", "25.000"}}},
        {"the descriptor's aspect ratio over the sub-parser's", Local_Set().Rational(0x320E, 16, 9),
         {{"DisplayAspectRatio", "1.333"}, {"PixelAspectRatio", "1.067"}},
         {{"DisplayAspectRatio", "1.778"}, {"DisplayAspectRatio_Original", "1.333"}}},
        {"the nominal bit rate", Local_Set(), {{"BitRate_Nominal", "50000000"}}, {{"BitRate", "50000000"}}},
        {"active format 10 on 16:9", Local_Set().Rational(0x320E, 16, 9).U8(0x3218, 10), {},
         {{"ActiveFormatDescription", "10"}, {"ActiveFormatDescription/String", "Letterbox 16:9 image"}}},
        {"active format 9 on 4:3", Local_Set().Rational(0x320E, 4, 3).U8(0x3218, 9), {},
         {{"ActiveFormatDescription", "9"}, {"ActiveFormatDescription/String", "Full frame 4:3 image"}}},
        {"active format 10 on 1.5", Local_Set().Rational(0x320E, 3, 2).U8(0x3218, 10), {},
         {{"ActiveFormatDescription", "10"}, {"ActiveFormatDescription/String", "10"}}},
        {"active format 0 on 16:9", Local_Set().Rational(0x320E, 16, 9).U8(0x3218, 0), {},
         {{"ActiveFormatDescription", "0"}, {"ActiveFormatDescription/String", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        const Mxf_Run run = Run_Descriptor(Set_Cdci_Descriptor, c.Properties, Stream_Video, c.Sub_Parser);
        ASSERT_EQ(run.Count(V), 1u);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(V, 0, name), value) << name;
    }
}

TEST(Mxf_Stream_Descriptors, PcmBitRates)
{
    const Bytes pcm = Hex("060E2B34 04010101 04020201 00000000");
    const Bytes d10 = Hex("060E2B34 04010101 0D010301 02010101");
    struct Case {
        const char* What;
        Local_Set Properties;
        Fields Sub_Parser;
        const char* Bit_Rate;
    } cases[] = {
        {"D-10 audio at 48000 Hz", Local_Set().Item(0x3D06, pcm).Item(0x3004, d10).Rational(0x3D03, 48000, 1).U32(0x3D07, 8).U32(0x3D01, 24),
         {}, "12288000"},
        {"2 channels, 48000 Hz, 24 bits",
         Local_Set().Item(0x3D06, pcm).Rational(0x3001, 25, 1).Rational(0x3D03, 48000, 1).U32(0x3D07, 2).U32(0x3D01, 24),
         {}, "2304000"},
        {"no bit depth", Local_Set().Item(0x3D06, pcm).Rational(0x3D03, 48000, 1).U32(0x3D07, 2), {}, ""},
        {"the sub-parser's", Local_Set().Item(0x3D06, pcm).Rational(0x3D03, 48000, 1).U32(0x3D07, 2).U32(0x3D01, 24),
         {{"BitRate", "1000"}}, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QuorvintaTest::Global_Settings_Guard restore;
        const Mxf_Run run = Run_Descriptor(Set_Sound_Descriptor, c.Properties, Stream_Audio, c.Sub_Parser, Sound_1);
        ASSERT_EQ(run.Count(A), 1u);
        EXPECT_EQ(run.Field(A, 0, "Format"), "PCM");
        EXPECT_EQ(run.Field(A, 0, "BitRate"), c.Bit_Rate);
        EXPECT_EQ(run.Field(A, 0, "FrameRate"), ""); // a sound descriptor's sample rate is no frame rate
    }
}

TEST(Mxf_Stream_Descriptors, DescriptorWhoseEssenceIsElsewhere)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A descriptor linked to TrackID 3, which no essence of this file has, with a network
    // locator: a stream of its own with that ID, which the locator names. A second
    // descriptor linked to the same track finds that stream by its ID.
    Metadata_Def m;
    m.Packages = {Package_Def{20, true, 1, {}, 30}};
    m.Descriptors = {{30, Set_Multiple_Descriptor, Local_Set().Uid_Batch(0x3F01, {31, 32})},
                     {31, Set_Sound_Descriptor, Local_Set().U32(0x3006, 3).U32(0x3D07, 2).Uid_Batch(0x2F01, {40})},
                     {32, Set_Sound_Descriptor, Local_Set().U32(0x3006, 3).U32(0x3D01, 16).Uid_Batch(0x2F01, {41})}};
    // Two locators: a single one would be dropped.
    m.More = Concat({Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 40).Text(0x4001, "other.mxf")),
                     Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 41).Text(0x4001, "other2.mxf"))});
    const Mxf_Run run = Run_Fixed(Minimal_File(Metadata(m)));
    ASSERT_EQ(run.Count(A), 1u);
    EXPECT_EQ(run.Field(A, 0, "ID"), "3");
    EXPECT_EQ(run.Field(A, 0, "Channel(s)"), "2");
    EXPECT_EQ(run.Field(A, 0, "BitDepth"), "16");
    const File_Mxf::Locator& locator = run.Records.Locators.at(Uid_Value(40));
    EXPECT_EQ(locator.StreamKind, QuorvintaLib::Stream_Audio);
    EXPECT_EQ(locator.StreamPos, 0);
    EXPECT_EQ(locator.LinkedTrackID, 3u);
}

TEST(Mxf_Stream_Descriptors, DescriptorWithoutLinkFoundThroughTheSourceClips)
{
    // The descriptor names no track: the package's source clip leads to the track whose
    // sequence holds it, and so to the stream with that track's ID.
    QuorvintaTest::Global_Settings_Guard restore;
    Metadata_Def m;
    Track_Def video;
    video.Uid = 10;
    video.Track_Id = 2;
    video.Track_Number = Picture_1;
    Track_Def sound = video;
    sound.Uid = 11;
    sound.Track_Id = 3;
    sound.Track_Number = Sound_1;
    m.Packages = {Package_Def{20, true, 1, {video, sound}, 30}};
    m.Descriptors = {{30, Set_Cdci_Descriptor, Local_Set().U32(0x3203, 640)},
                     {31, Set_Sound_Descriptor, Local_Set().U32(0x3D07, 2)}};
    // The source clip in the video track's sequence (written again with its parts).
    m.More = Concat({Set(Set_Source_Clip, Local_Set().Uid(0x3C0A, 50).Item(0x1101, Umid(1))),
                     Set(Set_Sequence, Local_Set().Uid(0x3C0A, 10 + Sequence_Uid_Offset).Uid_Batch(0x1001, {50}))});
    const Mxf_Run run = Run_Fixed(Minimal_File(Metadata(m), Essence_Elements({Picture_1, Sound_1})),
                                  {{Picture_1, {Stream_Def{QuorvintaLib::Stream_Video, {}}}},
                                   {Sound_1, {Stream_Def{QuorvintaLib::Stream_Audio, {}}}}});
    ASSERT_EQ(run.Count(V), 1u);
    EXPECT_EQ(run.Field(V, 0, "Width"), "640");
}

TEST(Mxf_Stream_Descriptors, DescriptorAmongItsOwnSubDescriptors)
{
    // A multiple descriptor that lists itself, twice, and a sub-descriptor that lists the
    // multiple one: each is filled once.
    QuorvintaTest::Global_Settings_Guard restore;
    Metadata_Def m;
    Track_Def track;
    track.Uid = 10;
    track.Track_Id = 2;
    track.Track_Number = Picture_1;
    m.Packages = {Package_Def{20, true, 1, {track}, 30}, Package_Def{21, true, 2, {}, 30}};
    m.Descriptors = {{30, Set_Multiple_Descriptor, Local_Set().Uid_Batch(0x3F01, {30, 31, 30})},
                     {31, Set_Multiple_Descriptor, Local_Set().Uid_Batch(0x3F01, {30, 32})},
                     {32, Set_Cdci_Descriptor, Local_Set().U32(0x3006, 2).U32(0x3203, 640)}};
    const Mxf_Run run = Run_Fixed(Minimal_File(Metadata(m), Essence_Elements({Picture_1})),
                                  {{Picture_1, {Stream_Def{QuorvintaLib::Stream_Video, {}}}}});
    ASSERT_EQ(run.Count(V), 1u);
    EXPECT_EQ(run.Field(V, 0, "Width"), "640");
}
