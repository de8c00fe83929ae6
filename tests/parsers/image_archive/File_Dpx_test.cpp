// DPX and Cineon: the header fields of both versions and byte orders, the checks of the
// section lengths, and the image data passed over without being read.
#include "parsers/image_archive/Film_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Image;
using QuorvintaTest::Expect_Same_For_Every_Split;

// Each fixture is parsed through Expect_Same_For_Every_Split, and the returned text is then
// searched with Field by stream kind and field name. The two fixtures in the table share the same
// checks; the other DPX and the Cineon file follow on their own because their expected values
// differ.
TEST(Dpx, DescribesTheFixtures)
{
    struct Dpx_Case {
        const char* File;
        const char* Version;
        const char* Bit_Depth;
        const char* Transfer;
    };
    const Dpx_Case cases[] = {
        {"be16.dpx", "Version 2", "16", "Linear"},
        {"le10.dpx", "Version 2", "10", "Linear"},
    };
    for (const Dpx_Case& c : cases) {
        SCOPED_TRACE(c.File);
        const auto result = Expect_Same_For_Every_Split(Maker<File_Dpx>(), Read_Fixture(std::string("film/") + c.File));
        EXPECT_EQ(Field(result.Streams, Stream_General, "Format"), "DPX");
        EXPECT_EQ(Field(result.Streams, Stream_General, "Format_Version"), c.Version);
        // rfind with position 0 can match only at the very start, so the result is 0 for a value
        // that begins with "Lavc" and npos otherwise. The rest of the value is left open.
        EXPECT_EQ(Field(result.Streams, Stream_General, "Encoded_Library").rfind("Lavc", 0), 0u);
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Format"), "DPX");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth"), c.Bit_Depth);
        EXPECT_EQ(Field(result.Streams, Stream_Image, "transfer_characteristics"), c.Transfer);
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "64");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Height"), "48");
        EXPECT_EQ(Field(result.Streams, Stream_Image, "PixelAspectRatio"), "1.000");
    }

    const auto magick = Expect_Same_For_Every_Split(Maker<File_Dpx>(), Read_Fixture("film/im.dpx"));
    EXPECT_EQ(Field(magick.Streams, Stream_General, "Format_Version"), "Version 2");
    EXPECT_EQ(Field(magick.Streams, Stream_Image, "Width"), "64");
    EXPECT_EQ(Field(magick.Streams, Stream_Image, "BitDepth"), "8");

    const auto cineon = Expect_Same_For_Every_Split(Maker<File_Dpx>(), Read_Fixture("film/x.cin"));
    EXPECT_EQ(Field(cineon.Streams, Stream_General, "Format"), "DPX");
    // A Cineon file is reported under the same Format as DPX, so the version is what tells the two
    // apart. Its Width and Height appear three times, joined by " / ".
    EXPECT_EQ(Field(cineon.Streams, Stream_General, "Format_Version"), "Version 1");
    EXPECT_EQ(Field(cineon.Streams, Stream_Image, "Width"), "64 / 64 / 64");
    EXPECT_EQ(Field(cineon.Streams, Stream_Image, "Height"), "48 / 48 / 48");
}

// Headers built in memory reach codes and byte orders one at a time: a Dpx_Picture keeps its
// defaults except for the members set here, and Dpx_File turns it into bytes.
TEST(Dpx, ColourNamesAndAspectOfTheImageElement)
{
    Dpx_Picture linear;
    linear.Transfer = 2;
    linear.Colorimetric = 1;
    auto result = Expect_Same_For_Every_Split(Maker<File_Dpx>(), Dpx_File(linear));
    EXPECT_EQ(Field(result.Streams, Stream_Image, "BitDepth"), "10");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "transfer_characteristics"), "Linear");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "colour_primaries"), "Printing density");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "Encoded_Library"), "test writer");

    Dpx_Picture video;
    video.Little_Endian = true;
    video.Transfer = 6;
    video.Colorimetric = 7;
    // All bits set marks a DPX field as unset. With both halves of the ratio unset, the expected
    // aspect is still "1.000".
    video.Aspect_H = 0xFFFFFFFF;
    video.Aspect_V = 0xFFFFFFFF;
    result = Expect_Same_For_Every_Split(Maker<File_Dpx>(), Dpx_File(video));
    EXPECT_EQ(Field(result.Streams, Stream_Image, "transfer_characteristics"), "BT.709");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "colour_primaries"), "BT.601 PAL");
    EXPECT_EQ(Field(result.Streams, Stream_Image, "PixelAspectRatio"), "1.000");

    Dpx_Picture anamorphic;
    anamorphic.Aspect_H = 2;
    anamorphic.Aspect_V = 1;
    result = QuorvintaTest::Feed_In_Blocks(Maker<File_Dpx>(), Dpx_File(anamorphic), 0);
    // The ratio is horizontal over vertical: 2 / 1 gives "2.000". Swapped operands would give
    // "0.500".
    EXPECT_EQ(Field(result.Streams, Stream_Image, "PixelAspectRatio"), "2.000");
}

// The tables are called directly, without a file. Transfer codes 2 and 6 and colorimetric codes 1
// and 7 are absent here because the test above reaches them through a header. The two tables are
// not interchangeable: 7 is a BT.470 name in the first and "BT.601 PAL" in the second.
TEST(Dpx, NameTables)
{
    const std::pair<std::uint8_t, const char*> transfers[] = {
        {0, ""}, {1, "Printing density"}, {3, "Logarithmic"}, {4, ""}, {5, "BT.709"},
        {7, "BT.470 System B, BT.470 System G"}, {8, "BT.470 System M"}, {9, "BT.601"}, {10, "BT.601"},
        {11, "Z (depth) - linear"}, {12, "Z (depth) - homogeneous"}, {13, ""}, {255, ""}};
    // A code without a name must give an empty string, not a null pointer, since EXPECT_STREQ
    // tells the two apart. The cast to int makes a failure print a number instead of a character.
    for (const auto& [code, name] : transfers)
        EXPECT_STREQ(File_Dpx::Transfer_Name(code), name) << int(code);
    const std::pair<std::uint8_t, const char*> colorimetrics[] = {
        {0, ""}, {2, ""}, {4, ""}, {5, "BT.709"}, {6, "BT.709"}, {8, "BT.601 NTSC"}, {9, "BT.601 NTSC"},
        {10, "BT.601 PAL"}, {11, ""}};
    for (const auto& [code, name] : colorimetrics)
        EXPECT_STREQ(File_Dpx::Colorimetric_Name(code), name) << int(code);
}

TEST(Dpx, SectionLengthsAreChecked)
{
    struct Lengths_Case {
        const char* Name;
        // The lengths of the three header sections, then the offset of the image data and the
        // stated file size. 0xFFFFFFFF stands for an unset length, and a File_Size of 0 sets no
        // limit in the accepted cases.
        std::uint32_t Generic, Industry, User, Image_Offset, File_Size;
        bool Accepted;
    };
    // The sections together must end at or before Image_Offset: 1664 + 0 + 200 = 1864 fits in
    // 2048, but 1664 + 384 + 64 = 2112 does not. The wrapping case would come to 1920 in 32 bits
    // and seem to fit, so the sum needs a wider type. In the last case the headers end exactly at
    // 2048, and only the stated size of 2000 refuses it.
    const Lengths_Case cases[] = {
        {"industry and user unset", 1664, 0xFFFFFFFF, 0xFFFFFFFF, 2048, 0, true},
        {"generic unset", 0xFFFFFFFF, 0, 0, 2048, 0, true},
        {"user data before the gap", 1664, 0, 200, 2048, 0, true},
        {"sum wraps 32 bits", 1664, 0xFFFFFF00, 0x200, 2048, 0, false},
        {"headers past the image data", 1664, 384, 64, 2048, 0, false},
        {"image data beyond the stated size", 1664, 384, 0, 2048, 2000, false},
    };
    for (const Lengths_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dpx_Picture d;
        d.Generic = c.Generic;
        d.Industry = c.Industry;
        d.User = c.User;
        d.Image_Offset = c.Image_Offset;
        d.File_Size = c.File_Size;
        const auto result = Expect_Same_For_Every_Split(Maker<File_Dpx>(), Dpx_File(d), nullptr, Counters);
        EXPECT_EQ(Refused(result), !c.Accepted);
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), c.Accepted ? "64" : "");
        // The space after the number is part of the search, so that "frames 1 " cannot match a
        // count such as 10.
        EXPECT_NE(result.Streams.find(c.Accepted ? "frames 1 " : "frames 0 "), std::string::npos);
    }
}

TEST(Dpx, ImageDataIsJumpedOver)
{
    // 4 MB of image data: read blocks of 64 KiB, the first one holds the whole header.
    Dpx_Picture d;
    d.Image_Size = 4000000;
    Expect_Same_For_Every_Split(Maker<File_Dpx>(), Dpx_File(d), nullptr, Counters);
    for (float speed : {0.5f, 1.0f}) {
        // Declared inside the loop body, so each speed has its own guard, which is gone before the
        // next one is set.
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        QuorvintaTest::Read_Log reads;
        const auto result = QuorvintaTest::Feed_In_Blocks(Maker<File_Dpx>(), Dpx_File(d), 65536, nullptr, Counters,
                                                          true, false, &reads);
        EXPECT_EQ(Field(result.Streams, Stream_Image, "Width"), "64");
        EXPECT_NE(result.Streams.find("frames 1 "), std::string::npos);
        // Exactly one block may be read. Reading the 4000000 bytes of image data would take more
        // than 61 blocks of this size, so even one further block makes the check fail.
        EXPECT_EQ(reads.Bytes_Read, 65536u) << speed;
    }
}

TEST(Dpx, OtherMagicNumbersAreRefused)
{
    Bytes file = Dpx_File(Dpx_Picture{});
    // 'X' is also the first byte of the little-endian magic number "XPDS", so looking at this byte
    // alone is not enough to refuse the file. The rest of the header stays as the other tests use
    // it.
    file[0] = 'X';
    EXPECT_TRUE(Refused(QuorvintaTest::Feed_In_Blocks(Maker<File_Dpx>(), file, 0)));
}
