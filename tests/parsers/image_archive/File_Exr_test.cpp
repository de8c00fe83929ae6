// OpenEXR: the version field and the attributes read, the attributes refused or passed,
// and the image data passed over without being read.
#include "parsers/image_archive/Film_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Image;
using QuorvintaTest::Expect_Same_For_Every_Split;

// The four files differ in the expected compression name only, so all the other values are checked
// as constants. "ZIPS" packs single scan lines and "ZIP" blocks of 16, which is why both have a
// fixture.
TEST(Exr, DescribesTheFixtures)
{
    const std::pair<const char*, const char*> cases[] = {
        {"raw.exr", "raw"}, {"rle.exr", "RLZ"}, {"zip1.exr", "ZIPS"}, {"zip16.exr", "ZIP"}};
    for (const auto& [file, compression] : cases) {
        SCOPED_TRACE(file);
        const auto result =
            Expect_Same_For_Every_Split(Maker<File_Exr>(), Read_Fixture(std::string("film/") + file), nullptr, Counters);
        EXPECT_EQ(Field(result.Streams, Stream_General, "Format"), "EXR");
        EXPECT_EQ(Field(result.Streams, Stream_General, "Format_Version"), "Version 2");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Format"), "EXR");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Format_Profile"), "Line");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "64");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Height"), "48");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "PixelAspectRatio"), "1.000");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Format_Compression"), compression);
        EXPECT_NE(result.Streams.find("frames 1 "), std::string::npos);
    }
}

// Two headers are built from the plain attribute list with some entries replaced. The first covers
// plain windows, a zero aspect ratio and text conversion; the second covers the tile flag, a
// shifted window and a value that must be ignored.
TEST(Exr, AttributesOfTheHeader)
{
    std::vector<Bytes> attributes = Exr_Plain_Attributes(9);
    // An index must match the attribute's place in the list from Exr_Plain_Attributes, or another
    // attribute is lost and this name occurs twice. The box holds its last column and row, so the
    // width is 1919 - 0 + 1 = 1920.
    attributes[3] = Exr_Attribute("displayWindow", "box2i", Exr_Box(0, 0, 1919, 1079));
    // A ratio of 0 is not passed on: the expected output is "1.000".
    attributes[4] = Exr_Attribute("pixelAspectRatio", "float", Exr_Float(0.0f));
    // The last byte, 0xE9, is a Latin-1 character. It must come out as the two UTF-8 bytes C3 A9.
    attributes.push_back(Exr_Attribute("comments", "string", {'s', 'h', 'o', 't', ' ', 0xE9}));
    auto result = Expect_Same_For_Every_Split(Maker<File_Exr>(), Exr_File(2, attributes));
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "1920");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Height"), "1080");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "PixelAspectRatio"), "1.000");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Format_Compression"), "");
    EXPECT_EQ(Field(result.Streams, Stream_General, "Comment"), "shot \xC3\xA9");

    // Tiled, with a window that does not start at 0 and a value of the wrong size.
    attributes = Exr_Plain_Attributes(1);
    // The value has two bytes where a compression attribute has one. Its first byte alone would be
    // a valid code, so the size must be checked before the value is used.
    attributes[1] = Exr_Attribute("compression", "compression", {1, 0});
    // Both ends count and the start may be negative: 9 - (-10) + 1 = 20 columns and 14 - 5 + 1 =
    // 10 rows.
    attributes[3] = Exr_Attribute("displayWindow", "box2i", Exr_Box(-10, 5, 9, 14));
    attributes[4] = Exr_Attribute("pixelAspectRatio", "float", Exr_Float(1.5f));
    // The low byte holds version 2 and the bit 0x200 marks tiles. Without masking, the version
    // would read as 514.
    result = Expect_Same_For_Every_Split(Maker<File_Exr>(), Exr_File(0x00000202, attributes));
    EXPECT_EQ(Field(result.Streams, Stream_General, "Format_Version"), "Version 2");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Format_Profile"), "Tile");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "20");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Height"), "10");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "PixelAspectRatio"), "1.500");
    // Searching the whole text for the field name is stricter than comparing with "": the field
    // must not be written at all.
    EXPECT_EQ(result.Streams.find("Format_Compression"), std::string::npos);
}

// The limit is tested from both sides: 30 characters pass for name and type together, even though
// both are unknown to the parser, and 31 in either one refuses the file.
TEST(Exr, NamesAndTypesOfThirtyOneCharactersAreRefused)
{
    const std::string thirty(30, 'n');
    const std::string thirty_one(31, 'n');
    std::vector<Bytes> attributes = Exr_Plain_Attributes();
    attributes.push_back(Exr_Attribute(thirty, thirty, {1, 2}));
    EXPECT_FALSE(Refused(Expect_Same_For_Every_Split(Maker<File_Exr>(), Exr_File(2, attributes))));
    // Only one of the two strings is too long in each round, so a missing check on the name or on
    // the type cannot be hidden by the other.
    for (const auto& [name, type] : {std::pair{thirty_one, thirty}, std::pair{thirty, thirty_one}}) {
        attributes.back() = Exr_Attribute(name, type, {1, 2});
        const auto result = Expect_Same_For_Every_Split(Maker<File_Exr>(), Exr_File(2, attributes));
        EXPECT_TRUE(Refused(result));
        EXPECT_EQ(result.Streams.find("EXR"), std::string::npos);
    }
}

// The header lies in the first block of 65536 bytes, and the 4000000 bytes behind it must not be
// read at either speed.
TEST(Exr, ImageDataIsJumpedOver)
{
    Expect_Same_For_Every_Split(Maker<File_Exr>(), Exr_File(2, Exr_Plain_Attributes(), 4000000), nullptr, Counters);
    for (float speed : {0.5f, 1.0f}) {
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        QuorvintaTest::Read_Log reads;
        const auto result = QuorvintaTest::Feed_In_Blocks(Maker<File_Exr>(), Exr_File(2, Exr_Plain_Attributes(), 4000000),
                                                          65536, nullptr, Counters, true, false, &reads);
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "64");
        EXPECT_NE(result.Streams.find("frames 1 "), std::string::npos);
        // One block and no more, although the picture must still be counted as a frame.
        EXPECT_EQ(reads.Bytes_Read, 65536u) << speed;
    }
}

TEST(Exr, OtherMagicNumbersAreRefused)
{
    Bytes file = Exr_File(2, Exr_Plain_Attributes());
    // The first three bytes of the magic number still match, so the refusal depends on the fourth
    // being compared too.
    file[3] = 2;
    EXPECT_TRUE(Refused(QuorvintaTest::Feed_In_Blocks(Maker<File_Exr>(), file, 0)));
}
