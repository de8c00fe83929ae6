// File_Fraps and File_Lagarith: the colour format of the first frame, from the Fraps
// version byte (with and without the extra header bytes, version-2 frames short and
// long) and from the Lagarith frame type.
#include "parsers/video/Frame_Parser_Support.h"

#include "parsers/video/File_Fraps.h"
#include "parsers/video/File_Lagarith.h"

using namespace FrameTest;
using QuorvintaLib::File_Fraps;
using QuorvintaLib::File_Lagarith;

namespace {

// A Fraps frame of `size` bytes: version, 2 bytes, flags, then filler.
Bytes Fraps_Frame(std::uint8_t version, bool extra, std::size_t size)
{
    Bytes out = {version, 0x00, 0x00, std::uint8_t(extra ? 0x40 : 0x00)};
    out.resize(std::max<std::size_t>(size, out.size()), 0x11);
    return out;
}

const char* const Yuv420 = "BitDepth=8\nChromaSubsampling=4:2:0\nColorSpace=YUV\nFormat=Fraps\n";
const char* const Rgb = "BitDepth=8\nColorSpace=RGB\nFormat=Fraps\n";
const char* const Yuv = "BitDepth=8\nColorSpace=YUV\nFormat=Fraps\n";

} // namespace

TEST(Fraps, ColourFormatByVersion)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint8_t Version;
        std::size_t Size;
        const char* Fields; // empty: not recognised
    };
    const Case cases[] = {
        {0, 64, Yuv420}, {1, 64, Rgb}, {2, 64, Yuv}, {3, 64, ""}, {4, 64, Yuv}, {5, 64, ""}, {200, 64, ""},
        // Version 2 of 8 bytes or less: the header only, nothing more skipped.
        {2, 8, Yuv}, {2, 4, Yuv},
        {2, 30, Yuv},
        // Longer than 8 bytes, too short for the 16 bytes after the header: distrusted.
        {2, 12, ""},
    };
    for (const Case& c : cases)
        for (const bool extra : {false, true}) {
            SCOPED_TRACE("version " + std::to_string(c.Version) + ", " + std::to_string(c.Size) + " bytes"
                         + (extra ? ", flags bit 6" : ""));
            const std::size_t size = c.Size < 8 && extra ? 8 : c.Size;
            const Frame_Run run = Feed_Frames(std::make_unique<File_Fraps>(), {Fraps_Frame(c.Version, extra, size)}, false);
            EXPECT_EQ(run.Video_Fields(), c.Fields);
            EXPECT_EQ(run.Recognised, *c.Fields != 0);
            // One block is enough, described or not.
            EXPECT_TRUE(run.Done);
        }
}

TEST(Fraps, AtParseSpeedOneTheParsingGoesOn)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    const Frame_Run run = Feed_Frames(std::make_unique<File_Fraps>(), {Fraps_Frame(0, false, 16)}, false);
    EXPECT_EQ(run.Video_Fields(), Yuv420);
    EXPECT_FALSE(run.Done);
}

TEST(Lagarith, ColourFormatByFrameType)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const char* const expected[] = {
        "Format=Lagarith\n",                                                  // 0
        "Format=Lagarith\n",                                                  // 1
        "BitDepth=8\nColorSpace=RGB\nFormat=Lagarith\n",                      // 2
        "BitDepth=8\nChromaSubsampling=4:2:2\nColorSpace=YUV\nFormat=Lagarith\n", // 3
        "BitDepth=8\nColorSpace=RGB\nFormat=Lagarith\n",                      // 4
        "ColorSpace=Grey\nFormat=Lagarith\n",                                 // 5
        "ColorSpace=RGB\nFormat=Lagarith\n",                                  // 6
        "ColorSpace=RGB\nFormat=Lagarith\n",                                  // 7
        "ColorSpace=RGBA\nFormat=Lagarith\n",                                 // 8
        "ColorSpace=RGBA\nFormat=Lagarith\n",                                 // 9
        "BitDepth=8\nChromaSubsampling=4:2:0\nColorSpace=YUV\nFormat=Lagarith\n", // 10
        "BitDepth=8\nChromaSubsampling=4:2:0\nColorSpace=YUV\nFormat=Lagarith\n", // 11
        "Format=Lagarith\n",                                                  // 12
    };
    for (std::uint8_t type = 0; type < std::size(expected); ++type) {
        SCOPED_TRACE(int(type));
        const Frame_Run run = Feed_Frames(std::make_unique<File_Lagarith>(), {{type, 0x01, 0x02, 0x03}}, false);
        EXPECT_TRUE(run.Recognised);
        EXPECT_TRUE(run.Done);
        EXPECT_EQ(run.Video_Fields(), expected[type]);
    }
    // An empty block is not sound: nothing is described, and the parsing ends.
    const Frame_Run empty = Feed_Frames(std::make_unique<File_Lagarith>(), {Bytes{}}, false);
    EXPECT_FALSE(empty.Recognised);
}
