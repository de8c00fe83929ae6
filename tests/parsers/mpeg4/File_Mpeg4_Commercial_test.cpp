// Commercial names of files of one video track: the DVCPRO HD bit rate, and the XDCAM
// profiles of MPEG video told by their sampling and bit rate.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

using namespace Mpeg4Test;
using QuorvintaLib::Stream_Video;

namespace {

// One video track of `code` whose parser describes its stream with `fields`.
Mpeg4_Result Parse_Described(Mpeg4_Codec codec, const char* code,
                             std::vector<std::pair<const char*, const char*>> fields, std::size_t tracks = 1)
{
    Described_Maker maker(codec, [fields](const Mpeg4_Codec_Settings&) -> File__Analyze* {
        return new Described_Stand_In({{Stream_Video, fields}});
    });
    std::vector<Track_Spec> specs(tracks);
    for (std::size_t i = 0; i < tracks; ++i) {
        specs[i].Id = std::uint32_t(i + 1);
        specs[i].Entry = Visual_Entry(code, 1920, 1080);
        specs[i].Sizes = {100, 100};
        specs[i].Media_Scale = 25;
    }
    return Parse(Movie_With_Samples(specs));
}

} // namespace

TEST(Mpeg4_Commercial, DvcproHdRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Measured above the format's maximum: the maximum is the rate.
    const Mpeg4_Result r = Parse_Described(Mpeg4_Codec::DvDif, "dvh5",
                                           {{"Format", "DV"}, {"Format_Commercial", "DVCPRO HD"},
                                            {"BitRate", "116000000"}, {"BitRate_Maximum", "115200000"}});
    EXPECT_EQ(r.Field("Video/0/BitRate"), "115200000");
    EXPECT_EQ(r.Field("Video/0/BitRate_Mode"), "CBR");
    EXPECT_EQ(r.Field("Video/0/BitRate_Maximum"), "");
}

TEST(Mpeg4_Commercial, XdcamProfilesOfMpegVideo)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        const char* Gop;
        const char* Rate;
        const char* Sampling;
        std::size_t Tracks;
        const char* Expected;
    } cases[] = {
        {"4:2:0 at a nominal 35 Mb/s, long GOPs", "M=3, N=12", "35000000", "4:2:0", 1, "XDCAM EX 35"},
        {"4:2:2 at 50 Mb/s", "M=3, N=12", "50000000", "4:2:2", 1, "XDCAM HD422"},
        {"intra only", "N=1", "35000000", "4:2:0", 1, ""},
        {"a rate one unit off", "M=3, N=12", "35000001", "4:2:0", 1, ""},
        {"two video tracks", "M=3, N=12", "35000000", "4:2:0", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r =
            Parse_Described(Mpeg4_Codec::Mpegv, "hdv1",
                            {{"Format", "MPEG Video"}, {"Format_Settings_GOP", c.Gop}, {"Colorimetry", c.Sampling},
                             {"BitRate_Nominal", c.Rate}},
                            c.Tracks);
        EXPECT_EQ(r.Field("General/0/Format_Commercial_IfAny"), c.Expected);
        EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), c.Expected);
    }
    // A name the video parser found goes to the file.
    const Mpeg4_Result named = Parse_Described(Mpeg4_Codec::Mpegv, "hdv1",
                                               {{"Format", "MPEG Video"}, {"Format_Commercial_IfAny", "HDV 1080i"}});
    EXPECT_EQ(named.Field("General/0/Format_Commercial_IfAny"), "HDV 1080i");
    EXPECT_EQ(named.Field("General/0/Format_Commercial").find("HDV 1080i"), named.Field("General/0/Format_Commercial").size() - 9);
}
