// Raw DV through the analysis instance, as the command-line tool uses it: the two fields
// it checks, and the frames of its second run.
#include "parsers/broadcast/Dv_Test_Support.h"

#include "engine/Quorvinta_Internal.h"
#include "util/Temp_Folder.h"

using namespace DvTest;
using QuorvintaLib::Quorvinta_Internal;
using QuorvintaLib::Stream_General;

namespace {

class DvDif_Engine : public Temp_Folder_Test {};

// Reads stream 0 of the given kind and converts the value to UTF-8, so that it compares directly
// with the narrow literals of the tests.
std::string Field(Quorvinta_Internal& instance, QuorvintaLib::StreamCategory kind, const char16_t* name)
{
    return instance.Field_By_Name(kind, 0, name).Encode_Utf8();
}

} // namespace

TEST_F(DvDif_Engine, TheFieldsTheToolChecks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Both numbers follow from the frame size: three 625/50 frames of 144000 bytes make 432000,
    // and 144000 * 8 * 25 gives 28800000. The 525/60 rates use 30000/1001 frames/s, so 120000 * 8
    // * 30000 / 1001 rounds to 28771229.
    struct Case {
        const char* File;
        const char* Bit_Rate;
        const char* Size;
    } cases[] = {
        {"pal_25m_3frames.dv", "28800000", "432000"},
        {"ntsc_25m_3frames.dv", "28771229", "360000"},
        {"pal_50m_2frames.dv", "57600000", "576000"},
        {"ntsc_50m_2frames.dv", "57542458", "480000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // Under a name whose extension selects no parser: found by the trial order.
        const Bytes bytes = Read_Fixture(c.File);
        Write_File("input.bin", std::string(bytes.begin(), bytes.end()));
        // A new instance for each case, as every case rewrites the same file name.
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Wide("input.bin")), 1u);
        EXPECT_EQ(Field(instance, Stream_General, u"Format"), "DV");
        EXPECT_EQ(Field(instance, Stream_General, u"BitRate"), c.Bit_Rate);
        EXPECT_EQ(Field(instance, Stream_General, u"OverallBitRate"), c.Bit_Rate);
        EXPECT_EQ(Field(instance, Stream_General, u"FileSize"), c.Size);
    }
}

TEST_F(DvDif_Engine, SecondRunDeliversEveryFrame)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Three frames of 288000 bytes less 100 make 863900 bytes, so the last frame starts at 576000
    // and has 287900 left.
    const Bytes bytes = Generate({"--system", "pal50", "--frames", "3", "--truncate-last", "100"});
    Write_File("input.dv", std::string(bytes.begin(), bytes.end()));
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    // The log and the options must be in place before the run, which is when the events arrive.
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
    EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
    EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
    EXPECT_EQ(instance.Run_On_Name(Wide("input.dv")), 1u);

    // Only the events are filled in, so stream fields have to be read from the instance, as the
    // last check does.
    QuorvintaTest::Feed_Result run;
    run.Events = log.Text();
    const Dv_Result r = Parse_Result(run);
    // Stops the test here on a wrong count, since the loop indexes three frames.
    ASSERT_EQ(r.Frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.Frames[i].Word, 0x00AF0003u);
        EXPECT_EQ(r.Frames[i].Position, i * 288000);
        EXPECT_EQ(r.Frames[i].Length, i < 2 ? 288000u : 287900u);
    }
    // The nominal 288000 * 8 * 25, not lowered by the short last frame.
    EXPECT_EQ(Field(instance, Stream_General, u"OverallBitRate"), "57600000");
}

TEST_F(DvDif_Engine, CaptionDecoderByName)
{
    Quorvinta_Internal instance;
    EXPECT_TRUE(instance.Make_Parser_Named(u"EIA-608"));
    EXPECT_TRUE(instance.Make_Parser_Named(u"CEA-608"));
    EXPECT_TRUE(instance.Make_Parser_Named(u"DvDif"));
}
