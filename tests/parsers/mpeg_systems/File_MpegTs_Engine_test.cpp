// Transport streams through the analysis instance: chosen by extension or found by the
// trial order, and named in General "Format".
#include "engine/Quorvinta_Internal.h"
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"
#include "util/Temp_Folder.h"

using namespace TsTest;

namespace {

class MpegTs_Engine : public Temp_Folder_Test {};

} // namespace

TEST_F(MpegTs_Engine, FormatOfEachFixture)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Fixture;
        const char* Name; // on disk
        const char* Format;
    } cases[] = {
        {"t.ts", "t.ts", "MPEG-TS"},
        {"h.ts", "h.ts", "MPEG-TS"},
        {"two.ts", "two.ts", "MPEG-TS"},
        {"g.ts", "g.ts", "MPEG-TS"},
        {"b.m2ts", "b.m2ts", "BDAV"},
        // Extensions that name no parser: found by the trial order.
        {"t204.bin", "t204.bin", "MPEG-TS 188+16"},
        {"t.ts", "t.bin", "MPEG-TS"},
        {"b.m2ts", "b.bin", "BDAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = Fixture(c.Fixture);
        Write_File(c.Name, std::string(bytes.begin(), bytes.end()));
        QuorvintaLib::Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Wide(c.Name)), 1u);
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), c.Format);
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"FileSize").Encode_Utf8(),
                  std::to_string(bytes.size()));
    }
}

TEST_F(MpegTs_Engine, CreatedByName)
{
    QuorvintaLib::Quorvinta_Internal instance;
    EXPECT_TRUE(instance.Make_Parser_Named(u"MpegTs"));
    EXPECT_TRUE(instance.Make_Parser_Named(u"Bdav"));
}

TEST_F(MpegTs_Engine, TwoViewLookUpThroughANestedInstance)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A stereoscopic file in its place on a disc; its playlist folder holds a transport
    // stream under a playlist's name, analysed (as its descriptor's name) in a nested
    // instance that describes no video stream: nothing is linked.
    TsWriter::Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x1011, {}, {{0x1B, 0x1011, {}}, {0x20, 0x1012, {}}}));
    s.Null_Packets(16);
    Make_Folder("BDMV/STREAM/SSIF");
    Make_Folder("BDMV/PLAYLIST");
    Write_File("BDMV/STREAM/SSIF/00001.ssif", std::string(s.Out.begin(), s.Out.end()));
    Write_File("BDMV/PLAYLIST/00000.mpls", std::string(s.Out.begin(), s.Out.end()));
    QuorvintaLib::Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Wide("BDMV/STREAM/SSIF/00001.ssif")), 1u);
    EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), "MPEG-TS");
}
