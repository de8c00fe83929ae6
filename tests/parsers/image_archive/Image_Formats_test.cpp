// The small picture formats on written inputs: the plausibility checks that refuse, the
// values the headers give, and the TGA footer read by a jump instead of the whole file.
#include "parsers/image_archive/Image_Archive_Test_Support.h"

#include <array>

#include "parsers/image_archive/File_Pcx.h"

using namespace ImageArchiveTest;

namespace {

// An icon directory with the entries given (width, height, image size), the images
// following it as zero bytes.
Bytes Icon(const std::vector<std::array<std::uint32_t, 3>>& entries, std::uint16_t count)
{
    Bytes out;
    Le(out, 0, 2);
    Le(out, 1, 2);
    Le(out, count, 2);
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    std::uint32_t total = 0;
    for (const auto& e : entries) {
        out.push_back(std::uint8_t(e[0]));
        out.push_back(std::uint8_t(e[1]));
        Le(out, 0, 2);
        Le(out, 1, 2);  // planes
        Le(out, 32, 2); // bit count
        Le(out, e[2], 4);
        Le(out, offset + total, 4);
        total += e[2];
    }
    out.resize(out.size() + total, 0);
    return out;
}

// A TGA header of the given type with a colour map length, a body and, optionally, the
// version 2 footer.
Bytes Tga(std::uint8_t type, std::uint16_t map_length, std::size_t body, bool footer)
{
    Bytes out;
    out.push_back(0);    // identifier length
    out.push_back(0);    // colour map type
    out.push_back(type);
    Le(out, 0, 2);
    Le(out, map_length, 2);
    out.push_back(0);    // entry size: no bytes of map
    Le(out, 0, 4);       // origin
    Le(out, 64, 2);
    Le(out, 48, 2);
    out.push_back(24);
    out.push_back(0);
    out.resize(out.size() + body, 0x55);
    if (footer) {
        Le(out, 0, 8);
        Text(out, "TRUEVISION-XFILE.");
        out.push_back(0);
    }
    return out;
}

Bytes Bmp(std::uint32_t info_size, std::int32_t height, std::int64_t size_error = 0)
{
    Bytes out;
    Text(out, "BM");
    const std::uint32_t pixels = 64 * 3 * 48;
    const std::uint32_t total = 14 + info_size + pixels;
    Le(out, std::uint32_t(std::int64_t(total) + size_error), 4);
    Le(out, 0, 4);
    Le(out, 14 + info_size, 4);
    Le(out, info_size, 4);
    if (info_size == 12) {
        Le(out, 64, 2);
        Le(out, std::uint16_t(height), 2);
        Le(out, 1, 2);
        Le(out, 24, 2);
    } else {
        Le(out, 64, 4);
        Le(out, std::uint32_t(height), 4);
        Le(out, 1, 2);
        Le(out, 24, 2);
        Le(out, 0, 4);
        out.resize(14 + info_size, 0);
    }
    out.resize(total, 0x11);
    return out;
}

Bytes Pcx(std::uint16_t x_max, std::uint8_t bits, std::uint16_t bytes_per_line)
{
    Bytes out = {10, 5, 1, bits};
    Le(out, 0, 2);
    Le(out, 0, 2);
    Le(out, x_max, 2);
    Le(out, 479, 2);
    Le(out, 300, 2);
    Le(out, 300, 2);
    out.resize(65, 0);
    out.push_back(1); // planes
    Le(out, bytes_per_line, 2);
    out.resize(128, 0);
    out.resize(600, 0xC1);
    return out;
}

} // namespace

TEST(File_Ico, DirectoryMustFillTheFileExactly)
{
    const Bytes icon = Icon({{32, 32, 300}, {0, 0, 500}}, 2);
    const Feed_Result sound = Parse(u"Ico", icon);
    ASSERT_TRUE(Recognised(sound));
    EXPECT_TRUE(Has(General(sound), "Format = ICO"));
    EXPECT_TRUE(Has(Image(sound, 0), "Width = 32"));
    EXPECT_TRUE(Has(Image(sound, 0), "StreamSize = 300"));
    EXPECT_TRUE(Has(Image(sound, 1), "Width = 256"));
    EXPECT_TRUE(Has(Image(sound, 1), "Height = 256"));

    Bytes appended = icon;
    appended.push_back(0);
    EXPECT_FALSE(Recognised(Parse(u"Ico", appended)));
    // A count of 0 is refused at the header: no countdown from 65535 through the images.
    const Feed_Result empty = Parse(u"Ico", Icon({{32, 32, 300}}, 0));
    EXPECT_FALSE(Recognised(empty));
    EXPECT_LE(empty.Bytes_Parsed, 6u);
}

TEST(File_Tga, FooterDecidesTheVersion)
{
    // A colour map length without a colour map is not version 1...
    EXPECT_FALSE(Recognised(Parse(u"Tga", Tga(2, 5, 64 * 48 * 3, false))));
    // ...but a version 2 file is taken without the checks.
    const Feed_Result v2 = Parse(u"Tga", Tga(2, 5, 64 * 48 * 3, true));
    ASSERT_TRUE(Recognised(v2));
    EXPECT_TRUE(Has(General(v2), "Format_Version = Version 2"));
    EXPECT_TRUE(Has(Image(v2), "Format = Raw"));
    EXPECT_TRUE(Has(Image(v2), "Width = 64"));
    // A sound version 1 header whose body is no longer than a footer.
    const Feed_Result v1 = Parse(u"Tga", Tga(2, 0, 20, false));
    ASSERT_TRUE(Recognised(v1));
    EXPECT_TRUE(Has(General(v1), "Format_Version = Version 1"));
    // Image types outside the table are refused in version 1.
    EXPECT_FALSE(Recognised(Parse(u"Tga", Tga(32, 0, 100, false))));
    EXPECT_FALSE(Recognised(Parse(u"Tga", Tga(7, 0, 100, false))));
}

TEST(File_Tga, LargePictureReadAtItsEndsOnly)
{
    // 100 MB: far above what the framework holds back; header and footer decide.
    Bytes big = Tga(2, 0, 100u * 1000 * 1000, true);
    QuorvintaTest::Read_Log reads;
    const Feed_Result result = QuorvintaTest::Feed_In_Blocks(Maker(u"Tga"), big, 4096, nullptr, nullptr, true,
                                                             false, &reads);
    EXPECT_TRUE(Recognised(result));
    EXPECT_TRUE(Has(General(result), "Format_Version = Version 2"));
    EXPECT_LT(reads.Bytes_Read, 65536u);
}

TEST(File_Bmp, HeadersAndSizes)
{
    const Feed_Result top_down = Parse(u"Bmp", Bmp(40, -48));
    ASSERT_TRUE(Recognised(top_down));
    EXPECT_TRUE(Has(Image(top_down), "Height = 48"));
    EXPECT_TRUE(Has(Image(top_down), "Width = 64"));
    EXPECT_TRUE(Has(Image(top_down), "Codec = RGB"));

    for (std::uint32_t size : {52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(size);
        const Feed_Result later = Parse(u"Bmp", Bmp(size, 48));
        EXPECT_TRUE(Has(Image(later), "Width = 64"));
        EXPECT_TRUE(Has(Image(later), "BitDepth = 24"));
    }

    // The 12-byte header is passed over: a bitmap of no known size.
    const Feed_Result core = Parse(u"Bmp", Bmp(12, 48));
    ASSERT_TRUE(Recognised(core));
    EXPECT_TRUE(Has(General(core), "Format = Bitmap"));
    EXPECT_EQ(Image(core).find("Width"), std::string::npos);

    EXPECT_FALSE(Recognised(Parse(u"Bmp", Bmp(40, 48, -1))));
}

TEST(File_Gif, AspectRatioAndColourTable)
{
    Bytes gif;
    Text(gif, "GIF89a");
    Le(gif, 320, 2);
    Le(gif, 200, 2);
    gif.push_back(0x81); // a global table of 4 entries
    gif.push_back(0);
    gif.push_back(49);
    gif.resize(gif.size() + 12, 0);
    gif.push_back(0x3B);
    const Feed_Result result = Parse(u"Gif", gif);
    ASSERT_TRUE(Recognised(result));
    EXPECT_TRUE(Has(Image(result), "PixelAspectRatio = 1.000"));
    EXPECT_TRUE(Has(Image(result), "Width = 320"));

    // Cut inside the colour table: never described.
    gif.resize(16);
    EXPECT_FALSE(Recognised(Parse(u"Gif", gif)));
}

TEST(File_Pcx, WindowAndLineChecks)
{
    const Feed_Result vga = Parse(u"PCX", Pcx(639, 8, 640));
    ASSERT_TRUE(Recognised(vga));
    EXPECT_TRUE(Has(Image(vga), "Width = 640"));
    EXPECT_TRUE(Has(Image(vga), "Height = 480"));
    EXPECT_TRUE(Has(Image(vga), "DPI = 300 x 300"));
    // One bit per pixel: 80 bytes hold a line of 640 pixels.
    EXPECT_TRUE(Recognised(Parse(u"PCX", Pcx(639, 1, 80))));
    EXPECT_FALSE(Recognised(Parse(u"PCX", Pcx(639, 1, 79))));
    EXPECT_FALSE(Recognised(Parse(u"PCX", Pcx(0, 8, 640))));
    EXPECT_EQ(std::u16string(QuorvintaLib::File_Pcx::Version_Name(1)), u"");
}

TEST(File_Psd, VersionTwoIsPsb)
{
    Bytes psd;
    Text(psd, "8BPS");
    Be(psd, 2, 2);
    Be(psd, 0, 6);
    Be(psd, 3, 2);
    Be(psd, 48, 4);
    Be(psd, 64, 4);
    Be(psd, 16, 2);
    Be(psd, 4, 2);
    psd.resize(200, 0);
    const Feed_Result result = Parse(u"Psd", psd);
    ASSERT_TRUE(Recognised(result));
    EXPECT_TRUE(Has(Image(result), "Format = PSB"));
    EXPECT_TRUE(Has(Image(result), "ColorSpace = CMYK"));
    EXPECT_TRUE(Has(Image(result), "BitDepth = 16"));
}
