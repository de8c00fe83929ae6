// JPEG and JPEG 2000: the header test, the frame header and image size segments, the
// field order of "AVI1" segments, picture counting, and the end-of-data search.
#include "parsers/image_archive/Image_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Stream_Image;
using QuorvintaLib::Stream_Video;
using QuorvintaTest::Expect_Same_For_Every_Split;
using QuorvintaTest::Feed_In_Blocks;
using QuorvintaTest::Global_Settings_Guard;

TEST(File_Jpeg, HeaderTestNeedsThreeBytes)
{
    Global_Settings_Guard restore;
    // Two bytes of SOI alone do not decide; the input ending there refuses.
    auto r = Feed_In_Blocks(Jpeg_Maker(), {0xFF, 0xD8}, 0);
    EXPECT_FALSE(r.Status & QuorvintaLib::Status_Recognised);
    EXPECT_FALSE(Has_Stream(r.Streams, Stream_Image));
    // A third byte 0xFF recognises, for JPEG and for JPEG 2000.
    for (const Bytes& head : {Bytes{0xFF, 0xD8, 0xFF}, Bytes{0xFF, 0x4F, 0xFF}}) {
        r = Expect_Same_For_Every_Split(Jpeg_Maker(), head);
        EXPECT_TRUE(r.Status & QuorvintaLib::Status_Recognised);
        EXPECT_TRUE(Has_Stream(r.Streams, Stream_Image));
    }
    // Anything else is refused and leaves no stream, also for a container's first frame.
    for (const Bytes& head : {Bytes{0xFF, 0xD8, 0x00, 0xFF}, Bytes{0x00, 0xFF, 0xD8, 0xFF}}) {
        r = Feed_In_Blocks(Jpeg_Maker(Stream_Video), head, 0);
        EXPECT_FALSE(r.Status & QuorvintaLib::Status_Recognised);
        EXPECT_EQ(r.Streams, "");
    }
    QuorvintaLib::Options_PerFile config;
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(100);
    File_Jpeg child;
    child.Target_Kind = Stream_Video;
    File__Analyze::Feed_Start_Child(&child, &parent, 100);
    const Bytes frame = Cat({Bytes{0x00}, Jpeg(Sof(64, 48, {0x22, 0x11, 0x11}))});
    File__Analyze::Feed_Bytes_Child(&child, &parent, frame.data(), frame.size());
    EXPECT_TRUE(child.Is_Done());
    EXPECT_FALSE(child.Is_Recognised());
    EXPECT_EQ(child.Count_Items(Stream_Video), 0u);
}

TEST(File_Jpeg, FrameHeader)
{
    Global_Settings_Guard restore;
    const struct {
        std::initializer_list<std::uint8_t> Factors;
        const char* Subsampling;
        const char* Colour_Space = "YUV";
    } cases[] = {
        {{0x11, 0x11, 0x11}, "4:4:4"}, {{0x21, 0x11, 0x11}, "4:2:2"}, {{0x22, 0x11, 0x11}, "4:2:0"},
        {{0x41, 0x11, 0x11}, "4:1:1"}, {{0x12, 0x11, 0x11}, ""},      {{0x22, 0x21, 0x11}, ""},
        // The colour space follows the number of components.
        {{0x11}, "", "Y"},             {{0x22, 0x11, 0x11, 0x11}, "", "CMYK"}, {{0x11, 0x11}, "", ""},
        // Chroma sampled more than once per unit: the ratios to the first component count.
        {{0x22, 0x12, 0x12}, "4:2:2"}, {{0x12, 0x12, 0x12}, "4:4:4"}, {{0x42, 0x22, 0x22}, "4:2:2"},
        {{0x32, 0x22, 0x22}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Factors.size());
        const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), Jpeg(Sof(64, 48, c.Factors, 12)));
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Format"), "JPEG");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "ColorSpace"), c.Colour_Space);
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "64");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Height"), "48");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "BitDepth"), "12");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "ChromaSubsampling"), c.Subsampling);
    }
    // A frame header longer than its components: distrusted, nothing written.
    Bytes padded = Sof(64, 48, {0x22, 0x11, 0x11});
    padded.push_back(0);
    padded[3] += 1;
    const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), Jpeg(padded));
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "");
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Format"), "");
}

TEST(File_Jpeg, RepeatedFrameHeadersAreWrittenUpToALimit)
{
    Global_Settings_Guard restore;
    // Each frame header of the first picture appends its values; thousands of them (a
    // crafted file) would make every field, and its readable texts, grow with each.
    Bytes headers;
    for (int i = 0; i < 40; ++i)
        headers = Cat({headers, Sof(64, 48, {0x11})});
    std::string widths = "64";
    for (int i = 1; i < 16; ++i)
        widths += " / 64";
    const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), Jpeg(headers));
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), widths);
    // Two are written as before.
    const auto two = Expect_Same_For_Every_Split(Jpeg_Maker(), Jpeg(Cat({Sof(64, 48, {0x11}), Sof(32, 16, {0x11})})));
    EXPECT_EQ(Field(two.Streams, Stream_Image, "Width"), "64 / 32");
}

TEST(File_Jpeg, ImageAndTileSize)
{
    Global_Settings_Guard restore;
    const struct {
        Bytes Siz;
        const char* Width;
        const char* Depth;
        const char* Subsampling;
    } cases[] = {
        {Siz(64, 48, {{8, 1, 1}, {8, 2, 1}, {8, 2, 1}}), "64", "8", "4:2:2"},
        {Siz(64, 48, {{8, 1, 1}, {8, 1, 1}, {10, 1, 1}}), "64", "", "4:4:4"},
        {Siz(64, 48, {{8, 1, 1}, {8, 2, 2}, {8, 2, 2}}), "64", "8", "4:4:4"},
        {Siz(64, 48, {{8, 1, 1}, {8, 4, 1}, {8, 4, 1}}), "64", "8", "4:1:1"},
        {Siz(64, 48, {{8, 1, 1}, {8, 1, 1}, {8, 1, 1}, {8, 1, 1}}), "64", "8", "4:4:4:4"},
        {Siz(64, 48, {{16, 1, 1}}), "64", "16", "4:0:0"},
        // The image is the part of the reference grid from its offsets on.
        {Siz(80, 60, {{8, 1, 1}}, 16, 12), "64", "8", "4:0:0"},
        // An offset not below the grid's extent holds no image.
        {Siz(16, 60, {{8, 1, 1}}, 16, 12), "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Subsampling);
        const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), J2k(c.Siz));
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Format"), *c.Width ? "JPEG 2000" : "");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), c.Width);
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Height"), *c.Width ? "48" : "");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "BitDepth"), c.Depth);
        EXPECT_EQ(Field(r.Streams, Stream_Image, "ChromaSubsampling"), c.Subsampling);
    }
    // The wavelet filter gives the compression mode.
    for (const auto& [transformation, mode] : {std::pair{0, "Lossy"}, {1, "Lossless"}, {7, ""}}) {
        const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), J2k(Siz(64, 48, {{8, 1, 1}}), std::uint8_t(transformation)));
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Compression_Mode"), mode);
    }
}

TEST(File_Jpeg, FieldOrderOfAvi1Segments)
{
    Global_Settings_Guard restore;
    // Identifier, polarity and 7 more bytes.
    const Bytes bff = Segment(0xFFE0, {'A', 'V', 'I', '1', 2, 0, 0, 0, 0, 0, 0, 0});
    for (StreamCategory kind : {Stream_Video, Stream_Image}) {
        SCOPED_TRACE(int(kind));
        const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(kind), Jpeg(Cat({bff, Sof(64, 24, {0x21, 0x11, 0x11})})));
        EXPECT_EQ(Field(r.Streams, kind, "Interlacement"), "BFF");
        EXPECT_EQ(Field(r.Streams, kind, "ScanType"), "Interlaced");
        EXPECT_EQ(Field(r.Streams, kind, "ScanOrder"), "BFF");
        EXPECT_EQ(Field(r.Streams, kind, "Height"), "48");
        if (kind == Stream_Video) {
            EXPECT_EQ(Field(r.Streams, kind, "InternetMediaType"), "video/JPEG");
        }
    }
    // Polarity 0 is progressive; a segment of another size carries no polarity.
    const Bytes progressive = Segment(0xFFE0, {'A', 'V', 'I', '1', 0, 0, 0, 0, 0, 0, 0, 0});
    auto r = Expect_Same_For_Every_Split(Jpeg_Maker(Stream_Video), Jpeg(Cat({progressive, Sof(64, 24, {0x11})})));
    EXPECT_EQ(Field(r.Streams, Stream_Video, "ScanType"), "Progressive");
    EXPECT_EQ(Field(r.Streams, Stream_Video, "Height"), "24");
    const Bytes odd = Segment(0xFFE0, {'A', 'V', 'I', '1', 2, 0, 0});
    r = Expect_Same_For_Every_Split(Jpeg_Maker(Stream_Video), Jpeg(Cat({odd, Sof(64, 24, {0x11})})));
    EXPECT_EQ(Field(r.Streams, Stream_Video, "ScanType"), "");
    EXPECT_EQ(Field(r.Streams, Stream_Video, "Height"), "24");
}

TEST(File_Jpeg, InterlacedCodestreamsAreFields)
{
    Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    const Bytes field = J2k(Siz(1920, 540, {{10, 1, 1}, {10, 2, 1}, {10, 2, 1}}));
    const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(Stream_Video, true), Cat({field, field}), nullptr, Counters);
    EXPECT_EQ(Field(r.Streams, Stream_Video, "Height"), "1080");
    EXPECT_EQ(Field(r.Streams, Stream_Video, "Width"), "1920");
    EXPECT_NE(r.Streams.find("frames 1 fields 2\n"), std::string::npos) << r.Streams;
}

TEST(File_Jpeg, PicturesBackToBack)
{
    Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    // Restart markers and stuffed bytes inside the data do not end it; a scan header
    // hidden behind a restart marker is not read.
    const Bytes data = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x56};
    const Bytes first = Jpeg(Sof(64, 48, {0x22, 0x11, 0x11}), data);
    const Bytes second = Jpeg(Sof(32, 16, {0x11, 0x11, 0x11}), data);
    auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), Cat({first, second}), nullptr, Counters);
    EXPECT_NE(r.Streams.find("frames 2 fields 0\n"), std::string::npos) << r.Streams;
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "64");
    EXPECT_EQ(Field(r.Streams, Stream_Image, "ChromaSubsampling"), "4:2:0");
    // Data without an end marker runs to the end of the input.
    r = Expect_Same_For_Every_Split(Jpeg_Maker(), Bytes(first.begin(), first.end() - 2), nullptr, Counters);
    EXPECT_NE(r.Streams.find("frames 1 fields 0\n"), std::string::npos) << r.Streams;
}

TEST(File_Jpeg, EndSearchResumesAcrossBlocks)
{
    Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    Bytes data(2u << 20, 0x5A);
    for (std::size_t i = 0; i < data.size(); i += 997)
        data[i] = 0xFF; // a byte that might begin the end marker, now and then at a block's end
    const Bytes picture = Jpeg(Sof(64, 48, {0x11}), data);
    std::uint64_t scanned = 0;
    const auto probe = [&scanned](const File__Analyze& parser) {
        scanned = dynamic_cast<const File_Jpeg&>(parser).Scanned_Bytes;
        return Counters(parser);
    };
    const auto r = Feed_In_Blocks(Jpeg_Maker(), picture, 1000, nullptr, probe);
    EXPECT_NE(r.Streams.find("frames 1 fields 0\n"), std::string::npos);
    EXPECT_LE(scanned, 2 * data.size());
    EXPECT_GE(scanned, data.size());
    // Below parse speed 1 the first scan ends the analysis: the data is not searched.
    restore.With_Parse_Speed(0.5f);
    const auto quick = Feed_In_Blocks(Jpeg_Maker(), picture, 1000, nullptr, probe);
    EXPECT_EQ(scanned, 0u);
    EXPECT_EQ(Field(quick.Streams, Stream_Image, "Width"), "64");
}
