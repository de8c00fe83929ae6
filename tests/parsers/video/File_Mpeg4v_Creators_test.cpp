// The containers' makers of File_Mpeg4v and the settings each gives it: MXF starts it
// synchronised, reading groups of VOP and VOPs before any layer; the MP4 descriptors,
// program streams and Ogg set their budget and element framing.
#include "parsers/video/Mpeg4v_Test_Support.h"

#include "parsers/broadcast/File_Mxf.h"
#include "parsers/containers/Ogg_Codec_Makers.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"
#include "parsers/mpeg_systems/MpegPs_Codec_Makers.h"

using namespace Mpeg4vTest;

TEST(Mpeg4v_Creators, MxfEssenceStartsSynchronised)
{
    QuorvintaLib::File_Mxf mxf;
    QuorvintaLib::File_Mxf::Essence essence;
    const QuorvintaLib::File_Mxf::Parser_Ptr made = mxf.Make_Parser_Mpeg4v(essence, nullptr);
    auto* mpeg4v = dynamic_cast<File_Mpeg4v*>(made.get());
    ASSERT_NE(mpeg4v, nullptr);
    EXPECT_EQ(essence.StreamKind, QuorvintaLib::Stream_Video);
    const std::string lines = State_Lines(*mpeg4v);
    EXPECT_NE(lines.find("#wanted=0,32,176,179,181-182,185-255\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("#listed=32\n"), std::string::npos) << lines;
}

TEST(Mpeg4v_Creators, ContainerSettings)
{
    QuorvintaLib::Mpeg4_Codec_Settings configuration; // a decoder configuration, object type 0x20
    QuorvintaLib::Mpeg4_Codec_Settings specific_info; // decoder-specific information alone
    specific_info.Whole_Frames = true;
    const struct {
        const char* Name;
        File__Analyze* Made;
        bool Whole_Buffer;
        std::uint64_t Budget;
    } cases[] = {
        {"MP4 decoder configuration", QuorvintaLib::Make_Mpeg4_Codec_Parser(QuorvintaLib::Mpeg4_Codec::Mpeg4v, configuration), true, 1},
        {"MP4 decoder-specific information", QuorvintaLib::Make_Mpeg4_Codec_Parser(QuorvintaLib::Mpeg4_Codec::Mpeg4v, specific_info), true, 30},
        {"program stream", QuorvintaLib::Make_MpegPs_Codec_Parser(QuorvintaLib::MpegPs_Codec::Mpeg4v, {}, false).Parser, false, 1},
        {"Ogg", QuorvintaLib::Make_Ogg_Codec_Parser(QuorvintaLib::Ogg_Codec::Mpeg4v_Whole_Frames), true, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<File__Analyze> made(c.Made);
        auto* mpeg4v = dynamic_cast<File_Mpeg4v*>(made.get());
        ASSERT_NE(mpeg4v, nullptr);
        EXPECT_EQ(mpeg4v->Whole_Buffer_Elements, c.Whole_Buffer);
        EXPECT_EQ(mpeg4v->Frame_Budget, c.Budget);
    }
}
