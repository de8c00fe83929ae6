// The pictures made by ffmpeg and convert, through the report program and fed in every
// split, and the Motion JPEG, Motion JPEG 2000 and PNG tracks of containers.
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/image_archive/Image_Test_Support.h"

using namespace ImageTest;
using ContainerTest::Has_Line;
using ContainerTest::Run_Tool;
using QuorvintaTest::Expect_Same_For_Every_Split;
using QuorvintaTest::Global_Settings_Guard;

// Each row of the table is one run of the report program on a fixture. Every line in Lines is
// looked up through Has_Line, and no text in Absent may occur anywhere in the output.
TEST(Image_Fixtures, ThroughTheReportProgram)
{
    // For PNG the expected BitDepth counts a whole pixel: 24 for rgb.png is 3 x 8 and 32 for
    // rgba.png is 4 x 8. For j420.jpg it counts one component, so three-component YUV still gives
    // 8.
    const struct {
        const char* File;
        std::vector<std::string> Lines;
        // These are searched as plain substrings, not as lines, so "Width" for x.mng rules the
        // field out in every stream of the report.
        std::vector<std::string> Absent;
    } cases[] = {
        {"j420.jpg",
         {"Image 0: Format = JPEG", "Image 0: Codec = JPEG", "Image 0: Width = 64", "Image 0: Height = 48",
          "Image 0: BitDepth = 8", "Image 0: ColorSpace = YUV", "Image 0: ChromaSubsampling = 4:2:0"},
         {}},
        {"j422.jpg", {"Image 0: ChromaSubsampling = 4:2:2"}, {}},
        {"j444.jpg", {"Image 0: ChromaSubsampling = 4:4:4"}, {}},
        {"g.jpg", {"Image 0: ColorSpace = Y", "Image 0: Width = 64"}, {"ChromaSubsampling"}},
        {"cmyk.jpg", {"Image 0: ColorSpace = CMYK", "Image 0: Width = 64"}, {}},
        {"x.j2k",
         {"Image 0: Format = JPEG 2000", "Image 0: Width = 64", "Image 0: Height = 48", "Image 0: BitDepth = 8",
          "Image 0: ChromaSubsampling = 4:2:2", "Image 0: Compression_Mode = Lossy"},
         {}},
        {"xl.j2k", {"Image 0: ChromaSubsampling = 4:4:4", "Image 0: Compression_Mode = Lossless"}, {}},
        {"g.j2k", {"Image 0: ChromaSubsampling = 4:0:0"}, {}},
        {"rgb.png",
         {"General 0: Format = PNG", "Image 0: Format = PNG", "Image 0: Width = 64", "Image 0: Height = 48",
          "Image 0: BitDepth = 24", "Image 0: Format_Compression = LZ77"},
         {}},
        {"rgba.png", {"Image 0: BitDepth = 32"}, {}},
        {"pal8.png", {"Image 0: BitDepth = 8"}, {}},
        {"gray16be.png", {"Image 0: BitDepth = 16"}, {}},
        {"monob.png", {"Image 0: BitDepth = 1"}, {}},
        {"x.mng", {"General 0: Format = MNG"}, {"Width"}},
        {"x.jng", {"General 0: Format = JNG"}, {}},
        {"m.mov", {"Video 0: Format = JPEG", "Video 0: Width = 64", "Video 0: Height = 48"}, {}},
        {"m.avi", {"Video 0: Format = JPEG", "Video 0: Width = 64", "Video 0: Height = 48"}, {}},
        {"p.mov", {"Video 0: Format = PNG"}, {}},
        {"j.mxf", {"Video 0: Format = JPEG 2000"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string output = Run_Tool(Fixture_Path(c.File));
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(Has_Line(output, line)) << line << "\n" << output;
        for (const std::string& part : c.Absent)
            EXPECT_EQ(output.find(part), std::string::npos) << part << "\n" << output;
    }
}

// The expected values are read from the result the split helper returns, so one known field is
// checked besides the equality between splits.
TEST(Image_Fixtures, SameForEverySplit)
{
    Global_Settings_Guard restore;
    for (const char* file : {"j420.jpg", "g.jpg", "x.j2k", "xl.j2k", "g.j2k"}) {
        SCOPED_TRACE(file);
        // Jpeg_Maker without arguments targets Stream_Image, the kind Field asks for below. The
        // same parser takes the JPEG 2000 codestreams.
        const auto r = Expect_Same_For_Every_Split(Jpeg_Maker(), Read_Fixture(file));
        EXPECT_EQ(Field(r.Streams, QuorvintaLib::Stream_Image, "Width"), "64");
    }
    for (const char* file : {"rgb.png", "pal8.png", "monob.png", "x.mng", "x.jng"}) {
        SCOPED_TRACE(file);
        const auto r = Expect_Same_For_Every_Split(Png_Maker(), Read_Fixture(file));
        // Field returns an empty string for a missing field, so this only asks that a format was
        // set. MNG and JNG share the loop with PNG, and the report of x.mng has no Width to
        // compare.
        EXPECT_NE(Field(r.Streams, QuorvintaLib::Stream_General, "Format"), "");
    }
}
