// Inputs pushed by a caller that holds the bytes: whatever the block sizes, all of it in
// one block included, the detector chooses the parser the name chooses and the fields
// are those of the analysis by name.
#include "Engine_Test_Support.h"
#include "Push_Sweep_Support.h"
#include "tools/make_dv_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Engine_Test {
namespace {

using Push_Sweep::Fields_By_Name;
using Push_Sweep::Fields_Pushed;
using Push_Sweep::First_Difference;
using Push_Sweep::Read_All;

const std::string Fixtures = QUORVINTA_FIXTURES;

// Pushes the file in one block, in all its bytes but the last and then that one, and in
// a few odd block sizes, and checks each run against the analysis by name, whose
// fields must hold `shows`.
void Expect_Pushed_As_By_Name(const std::string& path, const std::string& shows)
{
    const std::vector<std::uint8_t> input = Read_All(path);
    const std::string by_name = Fields_By_Name(path);
    EXPECT_NE(by_name.find(shows + "\n"), std::string::npos) << path << " by name lacks " << shows;
    for (std::size_t block : Push_Sweep::Push_Block_Sizes(input.size(), false)) {
        const std::string difference = First_Difference(by_name, Fields_Pushed(input, path, block));
        if (!difference.empty())
            ADD_FAILURE() << path << " pushed in blocks of " << (block ? block : input.size()) << ":" << difference;
    }
}

// Fed all of their bytes in one block, the detector ended these candidates right after
// recognising them, before they could jump back into the input for what describes their
// streams (MXF's header and index, MP4's movie header, AVI's index, TIFF's directory);
// others were never candidates (DPX, EXR, VC-3, SCC, LATM); an MPEG audio chain was
// taken or not depending on where a block ended; and a lone MPEG-4 Visual layer header,
// found by chance in other data, was taken for a stream.
TEST(Push_Detection, Pushed_Whole_Or_In_Blocks_As_By_Name)
{
    struct Case {
        const char* Fixture;
        const char* Shows;
    };
    const Case cases[] = {
        {"mxf/mpeg2-lgop.mxf", "General 0: Format_Profile = OP-1a"},
        {"mxf/dv25-pcm.mxf", "General 0: Format_Commercial = MXF DV"},
        {"mpeg4/a.mp4", "Video 0: Encoded_Library = x264 - core 164 r3095 baee400"},
        {"mpeg4/a-faststart.mp4", "Video 0: Encoded_Library = x264 - core 164 r3095 baee400"},
        {"mpeg4/tc.mov", "Video 0: Encoded_Library = x264 - core 164 r3095 baee400"},
        {"containers/g.avi", "Video 0: InternetMediaType = video/JPEG"},
        {"image_archive/m.mov", "Video 0: Codec = JPEG"},
        {"containers/v.avi", "Audio 0: Encoded_Library = LAME3.100"},
        {"image_archive/film/lzw.tif", "General 0: ImageCount = 1"},
        {"image_archive/film/im.dpx", "General 0: Format = DPX"},
        {"image_archive/film/raw.exr", "General 0: Format = EXR"},
        {"video/vc3.dnxhd", "General 0: Format = VC-3"},
        {"text/a.scc", "General 0: Format = SCC"},
        {"audio/aac.latm", "Audio 0: Format = AAC"},
        {"image_archive/g.tga", "General 0: Format = TGA"},
        // A few bits after a start code in its frames looked like an MPEG-4 Visual layer.
        {"audio/dts-mono.dts", "General 0: Format = DTS"},
    };
    for (const Case& c : cases)
        Expect_Pushed_As_By_Name(Fixtures + "/" + c.Fixture, c.Shows);
}

class Push_Detection_Files : public Folder_Test {};

// A frame count is the parser's own only when its parse got to the end of the input: a
// buffer that holds the whole input while the parse stopped after a few frames counts
// those frames, not the stream's.
TEST_F(Push_Detection_Files, Counts_Do_Not_Come_From_The_First_Frames)
{
    Expect_Pushed_As_By_Name(Fixtures + "/audio/s.eac3", "Audio 0: Duration = 2016");

    DvGen::Options options;
    ASSERT_EQ(DvGen::Parse_Args({"--frames", "5", "p5.dv"}, options), "");
    std::string bytes;
    DvGen::Write_Stream(options, [&](const std::uint8_t* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    Write_File("p5.dv", bytes);
    Expect_Pushed_As_By_Name(Native("p5.dv"), "Video 0: FrameCount = 5");
    EXPECT_NE(Fields_Pushed(Read_All(Native("p5.dv")), Native("p5.dv"), 0).find("Video 0: StreamSize = 611040\n"),
              std::string::npos);
}

// A disc image: a volume descriptor at 32 KiB, then a program stream from 640 KiB on. A
// program stream whose first pack lies that far is no program stream, however much of
// the input one block holds.
TEST_F(Push_Detection_Files, A_Disc_Image_Is_No_Program_Stream)
{
    const std::vector<std::uint8_t> program = Read_All(Fixtures + "/mpeg_systems/p.mpg");
    ASSERT_FALSE(program.empty());
    std::string image(655360, '\0');
    image.replace(32768, 6, "\x01" "CD001");
    image.append(program.begin(), program.end());
    Write_File("dvd.iso", image);
    Expect_Pushed_As_By_Name(Native("dvd.iso"), "General 0: Format = ISO 9660");
}

// EXR is recognised by its bytes, whatever the name says.
TEST_F(Push_Detection_Files, Exr_Under_Another_Name)
{
    const std::vector<std::uint8_t> exr = Read_All(Fixtures + "/image_archive/film/raw.exr");
    Write_File("x.bin", std::string(exr.begin(), exr.end()));
    Expect_Pushed_As_By_Name(Native("x.bin"), "General 0: Format = EXR");
}

// A DPX file whose header puts the image data past its stated size: recognised at its
// signature and refused after. Pushed in blocks, it is refused once the detector has
// handed it over, and the null parser describes the input, as when every candidate
// refuses.
TEST_F(Push_Detection_Files, A_Survivor_That_Refuses_Leaves_The_Null_Parser)
{
    std::vector<std::uint8_t> dpx = Read_All(Fixtures + "/image_archive/film/im.dpx");
    ASSERT_GT(dpx.size(), 20u);
    dpx[16] = dpx[17] = dpx[18] = 0;
    dpx[19] = 100; // the file size field
    Write_File("bad.dpx", std::string(dpx.begin(), dpx.end()));
    Expect_Pushed_As_By_Name(Native("bad.dpx"), "General 0: FileSize = 17408");
}

// An empty input ends with every candidate undecided; the null parser describes it.
TEST_F(Push_Detection_Files, An_Empty_Input_Has_Its_General_Stream)
{
    Write_File("empty.dv", "");
    const std::string by_name = Fields_By_Name(Native("empty.dv"));
    EXPECT_NE(by_name.find("General 0: FileSize = 0\n"), std::string::npos) << by_name;
    EXPECT_EQ(First_Difference(by_name, Fields_Pushed({}, Native("empty.dv"), 0)), "");
}

} // namespace
} // namespace Engine_Test
