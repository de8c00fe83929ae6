// The pictures, archives and executables made by ffmpeg, ImageMagick, zip, gzip, bzip2,
// tar, 7z, genisoimage and cc: what the report program says of each (which also shows
// that the trial order or the format table reaches the right parser), and that the
// parser gives the same result however the file is split into blocks.
#include "parsers/image_archive/Image_Archive_Test_Support.h"

using namespace ImageArchiveTest;
using ContainerTest::Has_Line;
using ContainerTest::Run_Tool;

// Two tables of fixtures drive the tests, and a new file is covered by adding a row. The first
// test runs the report program on each file and looks for lines in its output, so finding the
// right parser is part of what it checks. The second names the parser itself and feeds it the
// file's bytes through Parse, so it depends on the parser alone. Both tables trace the file name,
// which tells a failing row from the others.
TEST(Image_Archive_Fixtures, ReportProgram)
{
    // Some numbers can be checked by hand. The 32 x 32 icon has a 40-byte bitmap header, 32 x 32 x
    // 4 = 4096 bytes of pixels and a one-bit mask of 32 rows of 4 bytes: 40 + 4096 + 128 = 4264.
    // The 16 x 16 one gives 40 + 1024 + 64 = 1128, its mask rows being padded to 4 bytes.
    const struct {
        const char* File;
        std::vector<const char*> Lines;
        // Lines that must not appear. For x.ico this shows that no third image of width 16 is
        // reported after the two expected.
        std::vector<const char*> Absent;
    } cases[] = {
        {"v5.bmp",
         {"General 0: Format = Bitmap", "Image 0: Format = RGB", "Image 0: Width = 64", "Image 0: Height = 48",
          "Image 0: BitDepth = 24"},
         {}},
        {"v3.bmp",
         {"General 0: Format = Bitmap", "Image 0: Format = RGB", "Image 0: Width = 64", "Image 0: Height = 48",
          "Image 0: BitDepth = 24"},
         {}},
        {"f.bmp",
         {"General 0: Format = Bitmap", "Image 0: Format = RGB", "Image 0: Width = 64", "Image 0: Height = 48",
          "Image 0: BitDepth = 24"},
         {}},
        {"x.gif",
         {"Image 0: Format = GIF", "Image 0: Format_Profile = 89a", "Image 0: Codec = GIF89a", "Image 0: Width = 64",
          "Image 0: Height = 48"},
         {}},
        {"x87.gif", {"Image 0: Format = GIF", "Image 0: Format_Profile = 87a", "Image 0: Codec = GIF87a"}, {}},
        {"x.ico",
         {"General 0: Format = ICO", "Image 0: Width = 32", "Image 0: Height = 32", "Image 0: BitDepth = 32",
          "Image 0: StreamSize = 4264", "Image 1: Width = 16", "Image 1: Height = 16", "Image 1: BitDepth = 32",
          "Image 1: StreamSize = 1128"},
         {"Image 2: Width = 16"}},
        {"big.ico", {"General 0: Format = ICO", "Image 0: Width = 256", "Image 0: Height = 256"}, {}},
        {"t2.tga",
         {"General 0: Format = TGA", "General 0: Format_Version = Version 1", "Image 0: Format = Raw",
          "Image 0: ColorSpace = RGB", "Image 0: CodecID = 2", "Image 0: BitDepth = 24", "Image 0: Width = 64",
          "Image 0: Height = 48"},
         {}},
        {"t10.tga", {"General 0: Format = TGA", "Image 0: Format = RLE", "Image 0: CodecID = 10"}, {}},
        {"g.tga", {"General 0: Format = TGA", "Image 0: ColorSpace = Y", "Image 0: CodecID = 3"}, {}},
        {"f.tga", {"General 0: Format = TGA", "General 0: Format_Version = Version 2"}, {}},
        {"x.pcx",
         {"Image 0: Format = PCX", "Image 0: Format_Version = Paintbrush v3.0+", "Image 0: Width = 64",
          "Image 0: Height = 48", "Image 0: BitDepth = 8"},
         {}},
        {"p8.pcx", {"Image 0: Format = PCX", "Image 0: Width = 64", "Image 0: BitDepth = 8"}, {}},
        {"mono.pcx", {"Image 0: Format = PCX", "Image 0: Width = 64", "Image 0: BitDepth = 1"}, {}},
        {"im.pcx", {"Image 0: Format = PCX", "Image 0: Width = 64", "Image 0: Height = 48"}, {}},
        {"x.psd",
         {"Image 0: Format = PSD", "Image 0: ColorSpace = RGB", "Image 0: BitDepth = 8", "Image 0: Width = 64",
          "Image 0: Height = 48"},
         {}},
        {"x.psb", {"Image 0: Format = PSB", "Image 0: Format_Version = 2"}, {}},
        {"a.zip", {"General 0: Format = ZIP"}, {}},
        {"c.zip", {"General 0: Format = ZIP"}, {}},
        {"s.png.gz", {"General 0: Format = GZip", "General 0: Format_Profile = deflate"}, {}},
        {"s.png.bz2", {"General 0: Format = BZip2"}, {}},
        {"a.tar", {"General 0: Format = Tar"}, {}},
        {"a.7z", {"General 0: Format = 7-Zip"}, {}},
        {"a.iso", {"General 0: Format = ISO 9660"}, {}},
        {"x.o", {"General 0: Format = ELF", "General 0: Format_Profile = Relocatable / AMD x86-64"}, {}},
        {"pie", {"General 0: Format = ELF", "General 0: Format_Profile = Shared object / AMD x86-64"}, {}},
        {"nopie", {"General 0: Format = ELF", "General 0: Format_Profile = Executable / AMD x86-64"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // One run of the program serves both lists. The checks are EXPECTs, so a failing line
        // still lets the other lines and files be tried, and the whole output is printed with it.
        const std::string output = Run_Tool(Fixture_Path(c.File));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << line << "\n" << output;
        for (const char* line : c.Absent)
            EXPECT_FALSE(Has_Line(output, line)) << line << "\n" << output;
    }
}

TEST(Image_Archive_Fixtures, SameForEverySplit)
{
    // The names are the creation names that Parser_Registry::Make_Named takes, not file
    // extensions: .pcx goes with "PCX" and .iso with "Iso9660".
    const struct {
        const char* File;
        const char16_t* Parser;
    } cases[] = {
        {"v5.bmp", u"Bmp"},     {"v3.bmp", u"Bmp"},       {"x.gif", u"Gif"},    {"x.ico", u"Ico"},
        {"big.ico", u"Ico"},    {"t2.tga", u"Tga"},       {"f.tga", u"Tga"},    {"mono.pcx", u"PCX"},
        {"x.psd", u"Psd"},      {"s.png.gz", u"Gzip"},
        {"s.png.bz2", u"Bzip2"}, {"a.tar", u"Tar"},       {"a.7z", u"7z"},      {"a.iso", u"Iso9660"},
        {"x.o", u"Elf"},        {"nopie", u"Elf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Parse compares the splits with each other, and a parser that refused the file in the
        // same way every time would pass that. The status check on the returned result rules this
        // out.
        EXPECT_TRUE(Recognised(Parse(c.Parser, Read_Fixture(c.File))));
    }
}
