// Transport streams through the analysis instance: chosen by extension or found by the
// trial order, and named in General "Format".
#include "engine/Quorvinta_Internal.h"
#include "parsers/mpeg_systems/Ts_Test_Support.h"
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
