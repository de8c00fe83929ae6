// Video sample entries of File_Mpeg4 (codec, size, aspect from the track header, the
// parser a track gets) and the atoms inside them: avcC, bitr, btrt, clap, colr, d263,
// fiel, glbl, pasp, and the descriptors that follow an entry without an atom header.
#include "parsers/mpeg4/Mpeg4_Entry_Test_Support.h"

using namespace Mpeg4Test;

namespace {

Mpeg4_Result Parse_Video(const Bytes& stsd, const Bytes& tkhd = {}, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Parse_Recorded(Movie_Of_Track("vide", stsd, {}, tkhd), setup);
}

// An ES_Descriptor with a DecoderConfigDescriptor of `object_type` and no more.
Bytes Es_Descriptor(std::uint8_t object_type)
{
    const Bytes config = Cat({U8(object_type), U8(0x11), U8(0), U16(0), U32(0), U32(0)});
    const Bytes es = Cat({U16(1), U8(0), U8(0x04), U8(config.size()), config});
    return Cat({U8(0x03), U8(es.size()), es});
}

const Bytes Avcc = Atom("avcC", {1, 0x64, 0, 0x0D, 0xFF, 0xE1, 0, 0});

} // namespace

TEST(Mpeg4_Visual_Entry, CodecsSizesAndParsers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes pasp = Atom("pasp", Cat({U32(4), U32(3)}));
    // Colour table id 0 with both sizes: 32 bytes of colour table before the children.
    const Bytes with_table = Visual_Entry("avc1", 320, 240, Cat({Bytes(32, 0xEE), pasp}), 0, 0);
    struct Case {
        const char* Name;
        Bytes Entry;
        std::vector<std::pair<const char*, const char*>> Fields;
        const char* Parser;
    } cases[] = {
        {"dvc ", Visual_Entry("dvc ", 720, 480), {{"Format", "DV"}, {"Codec", "dvc "}, {"Width", "720"}}, "DvDif fed="},
        {"dv5n", Visual_Entry("dv5n", 720, 480), {{"Format", "DV"}, {"Codec/CC", "dv5n"}}, "DvDif"},
        {"avc1", Visual_Entry("avc1", 320, 240), {{"Format", "AVC"}, {"Height", "240"}}, "Avc kind=1 whole"},
        {"mx5p: MXF, not MPEG video", Visual_Entry("mx5p", 720, 608),
         {{"MuxingMode", "MXF"}, {"Format", "MPEG Video"}}, "Mxf demux=4"},
        {"hdv1: MPEG video", Visual_Entry("hdv1", 1440, 1080), {{"MuxingMode", ""}}, "Mpegv whole"},
        // QuickTime codes of MPEG-1 and MPEG-2 video that the codec table does not list.
        {"m2v1: MPEG video", Visual_Entry("m2v1", 320, 240), {}, "Mpegv whole"},
        {"m1v : MPEG video", Visual_Entry("m1v ", 320, 240), {}, "Mpegv whole"},
        {"jpeg", Visual_Entry("jpeg", 640, 480), {{"Format", "JPEG"}}, "Jpeg kind=1"},
        {"apch", Visual_Entry("apch", 1920, 1080), {{"Format", "ProRes"}}, "ProRes"},
        {"AVdn", Visual_Entry("AVdn", 1920, 1080), {{"Format", "VC-3"}}, "Vc3"},
        {"h263", Visual_Entry("h263", 176, 144), {{"Format", "H.263"}}, "H263 whole"},
        {"mjp2: a nested movie", Visual_Entry("mjp2", 640, 480), {{"Format", "JPEG 2000"}}, "Mpeg4 depth=1 demux=4"},
        // The sequence header after the fixed part goes to the parser; no child is read.
        {"ovc1", Visual_Entry("ovc1", 640, 480, Cat({Bytes{0, 0, 1, 0x0F, 0xAA}, pasp})), {{"Format", "VC-1"}},
         "Vc1 whole"},
        {"an unknown code", Visual_Entry("zzzz", 64, 48), {{"Format", "zzzz"}, {"Width", "64"}}, "none"},
        {"a compressor-name length of 40 still passes 32 bytes", Visual_Entry("avc1", 320, 240, pasp, 40),
         {{"PixelAspectRatio", "1.333"}}, "Avc"},
        {"colour table id 0 with a width of 0", Visual_Entry("avc1", 0, 240, pasp, 0, 0),
         {{"PixelAspectRatio", "1.333"}, {"Width", ""}}, "Avc"},
        {"colour table id 0 with both sizes", with_table, {{"PixelAspectRatio", "1.333"}}, "Avc"},
        {"an esds child", Visual_Entry("mp4v", 352, 288, Full_Atom("esds", 0, 0, Es_Descriptor(0x20))),
         {{"Format", "MPEG-4 Visual"}, {"CodecID", "20"}, {"Codec", "MPEG-4V"}}, "Mpeg4v"},
        {"descriptors without an atom header", Visual_Entry("mp4v", 352, 288, Es_Descriptor(0x20)),
         {{"Format", "MPEG-4 Visual"}, {"CodecID", "20"}}, "Mpeg4v"},
        {"encv", Visual_Entry("encv", 320, 240), {{"Encryption", "Encrypted"}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Video(Stsd({c.Entry}));
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Field(std::string("Video/0/") + name), value) << name;
        EXPECT_TRUE(Has_Words(Parser_Of(r, 1), c.Parser));
    }
    // A JPEG 2000 entry of a movie nested as deep as movies go gets no movie parser.
    const Mpeg4_Result deep = Parse_Recorded(Movie_Of_Track("vide", Stsd({Visual_Entry("mjp2", 640, 480)})), nullptr, [] {
        auto parser = std::make_unique<QuorvintaLib::File_Mpeg4>();
        parser->Nesting_Depth = QuorvintaLib::File_Mpeg4::Nesting_Limit;
        return parser;
    });
    EXPECT_TRUE(Has_Words(Parser_Of(deep, 1), "none"));
    // VC-1: every byte after the fixed part, the would-be child included.
    const Mpeg4_Result vc1 = Parse_Video(Stsd({Visual_Entry("ovc1", 640, 480, Cat({Bytes{0, 0, 1, 0x0F}, pasp}))}));
    EXPECT_TRUE(Has_Words(Parser_Of(vc1, 1), "fed=0000010F" + Hex(pasp)));
    EXPECT_EQ(vc1.Field("Video/0/PixelAspectRatio"), "1.000");
}

TEST(Mpeg4_Visual_Entry, AspectAndRotationFromTheTrackHeader)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes entry = Stsd({Visual_Entry("avc1", 1920, 1080)});
    // The header's shape is the entry's: the aspect is that of the picture size.
    Mpeg4_Result r = Parse_Video(entry, Tkhd(1, 1000, 1920, 1080));
    EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), "1.778");
    EXPECT_EQ(r.Field("Video/0/PixelAspectRatio"), "1.000");
    EXPECT_EQ(r.Field("Video/0/Rotation"), "0.000");
    EXPECT_EQ(r.Field("Video/0/Rotation/String"), "");
    r = Parse_Video(entry, Tkhd(1, 1000, 1440, 1080));
    EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), "1.333");
    EXPECT_EQ(r.Field("Video/0/PixelAspectRatio"), "0.750");
    // A quarter turn: b = 1, a = 0.
    r = Parse_Video(entry, Tkhd(1, 1000, 1080, 1920, Matrix{0, 0x10000, -0x10000, 0}));
    EXPECT_EQ(r.Field("Video/0/Rotation"), "90.000");
    EXPECT_EQ(r.Field("Video/0/Rotation/String"), "90\xC2\xB0");
}

TEST(Mpeg4_Visual_Entry, OnlyTheFirstEntryDescribes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mpeg4_Result r = Parse_Video(Stsd({Visual_Entry("avc1", 320, 240), Visual_Entry("dvc ", 720, 480, Avcc)}));
    EXPECT_EQ(r.Field("Video/0/Codec"), "avc1");
    EXPECT_EQ(r.Field("Video/0/Width"), "320");
    EXPECT_EQ(r.Field("Video/0/Format"), "AVC");
    // The avcC of the second entry is passed: the first entry's parser stays.
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "Avc fed= kind=1 whole"));
    EXPECT_EQ(Parser_Of(r, 1).find("avcC"), std::string::npos);
}

TEST(Mpeg4_Visual_Entry, AvcConfiguration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Version 1: a new parser, told that a configuration record comes, fed the record.
    Mpeg4_Result r = Parse_Video(Stsd({Visual_Entry("avc1", 320, 240, Avcc)}));
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "Avc fed=64000DFFE10000 kind=1 whole avcC"));
    // Another version is passed: the entry's parser stays as it was made.
    Bytes version2 = Avcc;
    version2[8] = 2;
    r = Parse_Video(Stsd({Visual_Entry("avc1", 320, 240, version2)}));
    EXPECT_EQ(Parser_Of(r, 1).find("avcC"), std::string::npos) << Parser_Of(r, 1);
    // With "File_Demux_InitData" at "field": the Base64 of the whole content.
    r = Parse_Video(Stsd({Visual_Entry("avc1", 320, 240, Avcc)}), {},
                    [](QuorvintaLib::Options_PerFile& config) { config.Write_Demux_InitData(true); });
    EXPECT_EQ(r.Field("Video/0/Demux_InitBytes"), "AWQADf/hAAA=");
}

TEST(Mpeg4_Visual_Entry, GeometryColourAndBitRateAtoms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    auto colr = [](const char* type, std::uint16_t p, std::uint16_t t, std::uint16_t m) {
        return Atom("colr", Cat({Text(type), U16(p), U16(t), U16(m)}));
    };
    struct Case {
        const char* Name;
        Bytes Children;
        std::vector<std::pair<const char*, const char*>> Fields;
        const char* Track; // words of the track's line
    } cases[] = {
        {"colr 1/1/1", colr("nclc", 1, 1, 1),
         {{"colour_primaries", "BT.709"}, {"transfer_characteristics", "BT.709"}, {"matrix_coefficients", "BT.709"}},
         ""},
        {"colr primaries 2", colr("nclx", 2, 6, 6),
         {{"colour_primaries", ""}, {"transfer_characteristics", "BT.601"}, {"matrix_coefficients", "BT.601"}}, ""},
        // An ICC profile is not read as the three codes.
        {"colr prof", Atom("colr", Cat({Text("prof"), U16(1), U16(1), U16(1), Bytes(20, 1)})),
         {{"colour_primaries", ""}, {"transfer_characteristics", ""}, {"matrix_coefficients", ""}}, ""},
        {"fiel 2/9", Atom("fiel", {2, 9}), {{"ScanType", "Interlaced"}, {"ScanOrder", "TFF"}}, ""},
        {"fiel 2/14", Atom("fiel", {2, 14}), {{"ScanType", "Interlaced"}, {"ScanOrder", "BFF"}}, ""},
        {"fiel 2/2", Atom("fiel", {2, 2}), {{"ScanType", "Interlaced"}, {"ScanOrder", ""}}, ""},
        {"fiel 1", Atom("fiel", {1, 0}), {{"ScanType", "Progressive"}}, ""},
        // The aspect of the track header (1.000) goes; the one of the pixels stays.
        {"pasp 4/3", Atom("pasp", Cat({U32(4), U32(3)})),
         {{"PixelAspectRatio", "1.333"}, {"DisplayAspectRatio", "1.778"}}, "par=1.33333"},
        {"pasp with a zero spacing", Atom("pasp", Cat({U32(4), U32(0)})),
         {{"PixelAspectRatio", "0.750"}, {"DisplayAspectRatio", "1.000"}}, "par=0"},
        {"clap", Atom("clap", Cat({U32(1888), U32(1), U32(2124), U32(2), Bytes(16, 0)})), {}, "clap=1888x1062"},
        {"clap with a zero denominator", Atom("clap", Cat({U32(1888), U32(0), U32(1062), U32(1), Bytes(16, 0)})), {},
         "clap=0x0"},
        {"bitr", Atom("bitr", Cat({U32(5000000), U32(8000000)})),
         {{"BitRate", "5000000"}, {"BitRate_Maximum", "8000000"}}, ""},
        {"btrt", Atom("btrt", Cat({U32(0), U32(9000000), U32(1)})), {{"BitRate_Maximum", "9000000"}, {"BitRate", ""}}, ""},
        // A maximum given already (here by bitr, as by an esds) is not given again.
        {"bitr then btrt", Cat({Atom("bitr", Cat({U32(5000000), U32(8000000)})), Atom("btrt", Cat({U32(0), U32(9000000), U32(1)}))}),
         {{"BitRate_Maximum", "8000000"}}, ""},
        {"d263 baseline", Atom("d263", Cat({Text("appl"), U8(0), U8(10), U8(0)})),
         {{"Format_Profile", "BaseLine@1.0"}, {"Encoded_Library/String", "Apple"}}, ""},
        {"d263 profile 3", Atom("d263", Cat({Bytes{'x', 'y', 'z', 0}, U8(1), U8(45), U8(3)})),
         {{"Format_Profile", "3@4.5"}, {"Encoded_Library/String", "xyz Revision 1"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // pasp 4/3 on a 4:3 track header: the aspect written from the header is removed.
        const Mpeg4_Result r = Parse_Video(Stsd({Visual_Entry("h263", 640, 480, c.Children)}), Tkhd(1, 1000, 480, 480));
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Field(std::string("Video/0/") + name), value) << name;
        EXPECT_TRUE(Has_Words(Parser_Of(r, 1), c.Track));
    }
}

TEST(Mpeg4_Visual_Entry, GlobalHeaderTurnsAnMxfTrackToMpegVideo)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes glbl = Atom("glbl", {0, 0, 1, 0xB3, 0x2D});
    const Mpeg4_Result r = Parse_Video(Stsd({Visual_Entry("mx5p", 720, 608, glbl)}));
    EXPECT_EQ(r.Field("Video/0/MuxingMode"), "");
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "Mpegv fed=000001B32D"));
    // The header is delivered as a frame of the track.
    EXPECT_NE(r.Run.Events.find("levels=[1/8/9] kind=0 length=5"), std::string::npos) << r.Run.Events;
}
