// TIFF: the fields of each IFD, the walk by offsets (values out of line, next IFDs) and
// its end on IFD chains that loop or never end.
#include "parsers/image_archive/Film_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Image;
using QuorvintaTest::Expect_Same_For_Every_Split;

namespace {

// Expected values of one fixture. Streams is the number of pages, each reported as its own image
// stream, and every page of a file must show the same values. The rows are filled by position, so
// the order of the members matters.
struct Tiff_Case {
    const char* File;
    const char* Format;
    const char* Compression_Mode;
    const char* Bit_Depth;
    const char* Colour_Space;
    std::size_t Streams;
};

// Entries of a 64 x 48 RGB page, BitsPerSample out of line.
std::vector<Tiff_Entry> Rgb_Page(std::uint16_t width_type = 3, std::uint32_t width = 64)
{
    // An entry is tag, type, count and values. Type 3 is a 16-bit and type 4 a 32-bit number. An
    // entry has room for 4 bytes of values, so the three 16-bit depths of tag 258 take 6 bytes and
    // are stored elsewhere, with their offset in the entry. The width type is a parameter so that
    // a caller can pass a value above 65535.
    return {{256, width_type, 1, {width}}, {257, 3, 1, {48}},  {258, 3, 3, {8, 8, 8}},
            {259, 3, 1, {5}},              {262, 3, 1, {2}},   {277, 3, 1, {3}}};
}

} // namespace

// Every fixture is parsed at two speeds with the same expected values, so the lower speed may not
// drop pages or fields.
TEST(Tiff, DescribesEachPageOfTheFixtures)
{
    const Tiff_Case cases[] = {
        {"lzw.tif", "LZW", "Lossless", "8 / 8 / 8", "RGB", 1},
        {"be.tif", "Raw", "Lossless", "8 / 8 / 8", "RGB", 1},
        {"two.tif", "LZW", "Lossless", "8 / 8 / 8", "RGB", 2},
        {"rgba1.tif", "LZW", "Lossless", "8 / 8 / 8 / 8", "RGBA", 1},
        {"rgba2.tif", "LZW", "Lossless", "8 / 8 / 8 / 8", "RGBA", 1}, // unassociated alpha
        {"fax.tif", "", "", "1", "Y", 1},
        {"pb.tif", "PackBits", "Lossless", "8 / 8 / 8", "RGB", 1},
        {"jpeg7.tif", "JPEG", "Lossy", "8 / 8 / 8", "RGB", 1}, // the JPEG of TIFF Technical Note 2
        {"deflate.tif", "Deflate", "Lossless", "16 / 16 / 16", "RGB", 1},
    };
    for (const Tiff_Case& c : cases)
    for (float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(std::string(c.File) + " at " + std::to_string(speed));
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const auto result = Expect_Same_For_Every_Split(Maker<File_Tiff>(), Read_Fixture(std::string("film/") + c.File));
        EXPECT_EQ(Field(result.Streams, Stream_General, "Format"), "TIFF");
        // Checked apart from the loop below, which looks only at the pages expected and would not
        // notice an extra one.
        EXPECT_EQ(Stream_Count(result.Streams, Stream_Image), c.Streams);
        for (std::uint32_t page = 0; page < c.Streams; ++page) {
            EXPECT_EQ(Field(result.Streams, Stream_Image, "Format", page), c.Format);
            EXPECT_EQ(Field(result.Streams, Stream_Image, "Codec", page), c.Format);
            EXPECT_EQ(Field(result.Streams, Stream_Image, "Compression_Mode", page), c.Compression_Mode);
            EXPECT_EQ(Field(result.Streams, Stream_Image, "Width", page), "64");
            EXPECT_EQ(Field(result.Streams, Stream_Image, "Height", page), "48");
            EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth", page), c.Bit_Depth);
            EXPECT_EQ(Field(result.Streams, Stream_Image, "ColorSpace", page), c.Colour_Space);
            EXPECT_EQ(Field(result.Streams, Stream_Image, "Title", page), "");
        }
    }
}

// The same page is written in both byte orders. Its width of 70000 needs the 32-bit type: cut to
// 16 bits it would read as 4464.
TEST(Tiff, ReadsValuesInTheFilesByteOrder)
{
    for (bool little_endian : {true, false}) {
        SCOPED_TRACE(little_endian ? "II" : "MM");
        const auto result =
            Expect_Same_For_Every_Split(Maker<File_Tiff>(), Tiff_File(little_endian, {Rgb_Page(4, 70000)}));
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "70000");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth"), "8 / 8 / 8");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Format"), "LZW");
    }
}

// The page mixes entries that are reported with ones of types 2 and 5, which must be stepped over
// without disturbing those that follow. Tag 338 comes last, so its effect on the colour space
// shows that the walk got past them.
TEST(Tiff, EntriesOfTypesNotReadArePassed)
{
    // A bilevel page without BitsPerSample, with a DateTime (ASCII, 20 characters) and an
    // XResolution (RATIONAL) between the entries read.
    const std::vector<Tiff_Entry> page = {{256, 3, 1, {640}}, {257, 3, 1, {480}}, {259, 3, 1, {4}},
                                          {262, 3, 1, {0}},   {282, 5, 1, {}},    {306, 2, 20, {}},
                                          {338, 3, 1, {1}}};
    const auto result = Expect_Same_For_Every_Split(Maker<File_Tiff>(), Tiff_File(true, {page}));
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "640");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Height"), "480");
    // Tag 258 is absent, and TIFF's default for it is 1 bit per sample.
    EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth"), "1");
    // Tag 262 with value 0 gives the "Y", and the extra sample announced by tag 338 adds the "A".
    EXPECT_EQ(Field(result.Streams, Stream_Image, "ColorSpace"), "YA");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Format"), "");
}

// Next holds, for each IFD, the index of the one it points to, with -1 for the end of the chain.
// An IFD reached a second time must not give another stream, and a chain without a loop still
// stops at File_Tiff::Maximum_Ifds.
TEST(Tiff, IfdChainsEndOnLoopsAndAtTheLimit)
{
    struct Chain {
        const char* Name;
        std::size_t Ifds;
        std::vector<int> Next;
        std::size_t Streams;
    };
    // Entry i points to i + 1, so the 1999 links and the closing -1 make 2000 entries, one for
    // each IFD.
    std::vector<int> long_chain;
    for (int i = 1; i < 2000; ++i)
        long_chain.push_back(i);
    long_chain.push_back(-1);
    const Chain chains[] = {
        {"own offset", 1, {0}, 1},
        {"two pointing at each other", 2, {1, 0}, 2},
        {"back to the first of three", 3, {1, 2, 0}, 3},
        {"2000 chained", 2000, long_chain, File_Tiff::Maximum_Ifds},
    };
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.Name);
        // Inline values only: each IFD is followed at once.
        const std::vector<Tiff_Entry> page = {{256, 3, 1, {64}}, {257, 3, 1, {48}}};
        const Bytes file = Tiff_File(false, std::vector<std::vector<Tiff_Entry>>(c.Ifds, page), c.Next);
        // The long chain is fed through Feed_In_Blocks alone; the short ones go through the
        // comparison of all splits.
        const auto result = c.Ifds > 3 ? QuorvintaTest::Feed_In_Blocks(Maker<File_Tiff>(), file, 0)
                                       : Expect_Same_For_Every_Split(Maker<File_Tiff>(), file);
        EXPECT_EQ(Stream_Count(result.Streams, Stream_Image), c.Streams);
        // The stream count alone would not show that the walk ended, so the finished state is
        // checked as well.
        EXPECT_TRUE(result.Status & QuorvintaLib::Status_Done);
    }
}

// The depths are pointed back at the file header, which makes the parser arrive at the start of an
// IFD it has already read. That must end the walk instead of giving a second stream.
TEST(Tiff, BytesReadAgainAsAnIfdEndTheWalk)
{
    // BitsPerSample's 8 bytes lie at offset 0: the block ends where the IFD starts.
    Bytes file = Tiff_File(true, {{{256, 3, 1, {64}}, {258, 3, 4, {8, 8, 8, 8}}}}, {-1});
    // The first IFD starts at 8 and its 2-byte entry count puts the entries at 10. One entry of 12
    // bytes is skipped, and the value field lies 8 bytes into the next, at offset 30.
    ImageTest::Poke_Ordered(file, 10 + 12 + 8, 0, 4, true);
    for (float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const auto result = Expect_Same_For_Every_Split(Maker<File_Tiff>(), file);
        EXPECT_EQ(Stream_Count(result.Streams, Stream_Image), 1u) << speed;
        // These are the 8 header bytes read as 16-bit little-endian numbers: "II" is 0x4949 =
        // 18761, then the 42 of the magic number, then the IFD offset 8 in two halves.
        EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth"), "18761 / 42 / 8 / 0");
        EXPECT_TRUE(result.Status & QuorvintaLib::Status_Done);
    }
}

// Here each page has values out of line, so the parser must fetch them and still find the next
// IFD. The third page points back to the second, which ends the walk after three streams.
TEST(Tiff, PagesWithValuesOutOfLineAreAllFollowed)
{
    std::vector<Tiff_Entry> second = Rgb_Page();
    // The first entry is the width. Changing it on the second page alone shows that the streams
    // stay in page order.
    second[0].Values = {32};
    const auto result =
        Expect_Same_For_Every_Split(Maker<File_Tiff>(), Tiff_File(true, {Rgb_Page(), second, Rgb_Page()}, {1, 2, 1}));
    // ASSERT stops the test here, because the checks below need pages 1 and 2 to exist.
    ASSERT_EQ(Stream_Count(result.Streams, Stream_Image), 3u);
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Width", 1), "32");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth", 2), "8 / 8 / 8");
}

// Both headers hold the number 42 in the wrong byte order for their mark: after "II" the bytes 00
// 2A read as 0x2A00. The IFD offset is correct in each, so only the magic number can cause the
// refusal.
TEST(Tiff, OtherHeadersAreRefused)
{
    for (const Bytes& header : {Bytes{'I', 'I', 0, 0x2A, 8, 0, 0, 0}, Bytes{'M', 'M', 0x2A, 0, 0, 0, 0, 8}}) {
        const auto result = QuorvintaTest::Feed_In_Blocks(Maker<File_Tiff>(), header, 0);
        EXPECT_TRUE(Refused(result));
        EXPECT_EQ(result.Streams.find("TIFF"), std::string::npos);
    }
}
