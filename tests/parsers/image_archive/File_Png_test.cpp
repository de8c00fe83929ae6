// PNG, MNG and JNG: the signatures and the IHDR chunk.
#include "parsers/image_archive/Image_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Image;
using QuorvintaTest::Expect_Same_For_Every_Split;
using QuorvintaTest::Feed_In_Blocks;
using QuorvintaTest::Global_Settings_Guard;

// Each case wraps one IHDR in a small PNG file. The expected BitDepth is bits per pixel, the
// sample depth times the channels of the colour type: 8 x 3 = 24 for type 2, 8 x 4 = 32 for type
// 6, 8 x 2 = 16 for type 4, and the depth itself for types 0 and 3.
TEST(File_Png, HeaderChunk)
{
    Global_Settings_Guard restore;
    const struct {
        std::uint8_t Depth;
        std::uint8_t Colour_Type;
        const char* Bit_Depth;
    } cases[] = {
        {8, 2, "24"}, {8, 6, "32"}, {4, 3, "4"}, {16, 0, "16"}, {1, 0, "1"}, {8, 4, "16"},
        {8, 5, ""},   // no such colour type
        {64, 6, ""},  // 256 in 8 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Depth) + " " + std::to_string(c.Colour_Type));
        const auto r = Expect_Same_For_Every_Split(Png_Maker(), Png(Ihdr_Data(64, 48, c.Depth, c.Colour_Type)));
        EXPECT_EQ(Field(r.Streams, Stream_General, "Format"), "PNG");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Format"), "PNG");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "64");
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Height"), "48");
        // Empty for an unknown colour type, and also for 64 x 4 = 256, which becomes 0 in 8 bits.
        // Width and Height must still be written in both cases.
        EXPECT_EQ(Field(r.Streams, Stream_Image, "BitDepth"), c.Bit_Depth);
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Format_Compression"), "LZ77");
    }
    // The CRC is not checked.
    const Bytes wrong_crc = Cat({Png_Signature(), Chunk("IHDR", Ihdr_Data(64, 48, 8, 2), 0xDEADBEEF), Chunk("IEND", {})});
    auto r = Expect_Same_For_Every_Split(Png_Maker(), wrong_crc);
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "64");
    // An IHDR of 12 bytes is distrusted.
    Bytes short_data = Ihdr_Data(64, 48, 8, 2);
    // Only the last of the 13 bytes goes, so width, height and depth are still complete. That they
    // are left out below shows that the chunk's length decides.
    short_data.pop_back();
    r = Expect_Same_For_Every_Split(Png_Maker(), Png(short_data));
    // The format comes from the signature and so survives a distrusted IHDR.
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Format"), "PNG");
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "");
    EXPECT_EQ(Field(r.Streams, Stream_Image, "BitDepth"), "");
}

// Accepted and refused signatures are made by patching a valid PNG file, so the signature is the
// only thing that differs.
TEST(File_Png, Signatures)
{
    Global_Settings_Guard restore;
    for (const auto& [first, format] : {std::pair{Bytes{0x8A, 'M', 'N', 'G'}, "MNG"}, {Bytes{0x8B, 'J', 'N', 'G'}, "JNG"}}) {
        Bytes file = Png(Ihdr_Data(64, 48, 8, 2));
        // Only the first four bytes change. Bytes 4 to 7 are the same in all three signatures, and
        // the IHDR behind them still says 64 x 48, so a parser that read it would show a width.
        std::copy(first.begin(), first.end(), file.begin());
        const auto r = Expect_Same_For_Every_Split(Png_Maker(), file);
        EXPECT_EQ(Field(r.Streams, Stream_General, "Format"), format);
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Format"), format);
        EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), ""); // no chunk is read
    }
    // Wrong bytes 4 to 7, an unknown name, or fewer than 8 bytes: refused, no stream.
    Bytes wrong_tail = Png(Ihdr_Data(64, 48, 8, 2));
    wrong_tail[6] = 0x1B;
    Bytes wrong_name = Png(Ihdr_Data(64, 48, 8, 2));
    wrong_name[1] = 'Q';
    const Bytes signature = Png_Signature();
    // The last file is the valid signature cut to 7 bytes: a correct beginning is not enough to
    // recognise the format.
    for (const Bytes& file : {wrong_tail, wrong_name, Bytes(signature.begin(), signature.end() - 1)}) {
        const auto r = Feed_In_Blocks(Png_Maker(), file, 0);
        EXPECT_FALSE(r.Status & QuorvintaLib::Status_Recognised);
        EXPECT_EQ(r.Streams, "");
    }
}

// Two complete files are joined, and both must be counted while only the first describes the
// stream.
TEST(File_Png, EveryPictureCountsAFrame)
{
    Global_Settings_Guard restore;
    // A count of 2 needs the parser to go on after the first picture's IEND.
    restore.With_Parse_Speed(1.0f);
    // The second picture's IHDR writes nothing; a large IDAT is passed over unheld.
    const Bytes first = Cat({Png_Signature(), Chunk("IHDR", Ihdr_Data(64, 48, 8, 2)), Chunk("IDAT", Bytes(3u << 20, 1)),
                             Chunk("IEND", {})});
    const auto r = Expect_Same_For_Every_Split(Png_Maker(), Cat({first, Png(Ihdr_Data(32, 16, 8, 6))}), nullptr, Counters);
    EXPECT_NE(r.Streams.find("frames 2 fields 0\n"), std::string::npos) << r.Streams;
    // The second picture would give a width of 32 and a depth of 32. Neither may replace the first
    // values or be appended to them with " / ".
    EXPECT_EQ(Field(r.Streams, Stream_Image, "Width"), "64");
    EXPECT_EQ(Field(r.Streams, Stream_Image, "BitDepth"), "24");
}
