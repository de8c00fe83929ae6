// "Inform" through the queries of an analysis instance, and the report switches of
// quorvinta_info.
#include "Engine_Test_Support.h"

#include "config/Options_Global.h"
#include "engine/Parser_Registry.h"

#include <cstdio>
#include <sys/wait.h>

namespace Engine_Test {
namespace {

class Report_Inform_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        Reset();
        ASSERT_EQ(instance.Run_On_Name(Write_File("tagged.qtag", "QTST" + std::string(100, '.'))), 1u);
    }
    void TearDown() override
    {
        Reset();
        Folder_Test::TearDown();
    }
    static void Reset()
    {
        Global_Options().Apply_Option(u"Inform", u"");
        Global_Options().Apply_Option(u"Complete", u"0");
    }

    Scoped_Parser_Registration tagged{{"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 0, 1}};
    Quorvinta_Internal instance;
};

TEST_F(Report_Inform_Test, InformComposesAndStoresTheReport)
{
    EXPECT_EQ(U8(instance.Apply_Option(u"Inform", u"CSV")), "");
    const std::string report = U8(instance.Field_By_Name(Stream_Audio, 0, u"Inform"));
    EXPECT_NE(report.find("Bit rate,96.0 Kbps\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("QTest"), std::string::npos) << report; // General's, not this stream's
    // Stored as the stream's "Inform" value, which the next report leaves out.
    EXPECT_EQ(U8(instance.Field_By_Index(Stream_Audio, 0,
                                         std::uint32_t(Global_Options().Field_Definitions_Of_Kind(Stream_Audio)->Row_Where(0, u"Inform")))),
              report);
    instance.Apply_Option(u"Complete", u"1");
    const std::string complete = U8(instance.Field_By_Name(Stream_Audio, 0, u"Inform"));
    EXPECT_NE(complete.find("Kind of stream,Audio\r\n"), std::string::npos) << complete;
    EXPECT_EQ(complete.find(report), std::string::npos) << complete;

    EXPECT_EQ(U8(instance.Compose_Report(Stream_Audio, 1)), "");
    EXPECT_EQ(U8(instance.Compose_Report(Stream_None, 0)), "");
}

TEST_F(Report_Inform_Test, TemplatesReadFieldsByTheirQueryNames)
{
    OrnLib::TextGrid templates;
    templates.Cell_Growing(0, 0) = u"Audio";
    templates.Cell_Growing(0, 1) = u"%BitRate% bps, %Channels% channels$if(%Language%,\\, %Language%)[ (%Title%)]|%Inform%|";
    templates.Cell_Growing(1, 0) = u"General";
    templates.Cell_Growing(1, 1) = u"%Format% at %BitRate%";
    ASSERT_EQ(U8(Global_Options().Write_Inform(templates)), "");
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_Audio, 0, u"Inform")), "96000 bps, 2 channels||");
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Inform")), "QTest at 1234");
}

std::string Run_Tool(const std::string& arguments)
{
    const std::string command = std::string(QUORVINTA_BINARY_DIR) + "/tools/quorvinta_info " + arguments + " 2>/dev/null";
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    ::pclose(pipe);
    return output;
}

TEST_F(Report_Inform_Test, ToolPrintsEachReportForm)
{
    const std::string file = "'" + U8(Write_File("note <&>.txt", "Nothing but a line of text.\n")) + "'";
    const std::string name = root + "/note <&>.txt";
    Write_File("templates.txt", "General;[%FileExtension% file, ]%FileSize% bytes\\n$if(%Format%,known,unknown)\n");
    struct Case {
        std::string Switch;
        std::string Expected;
    };
    const Case cases[] = {
        {"--text", "Complete name                            : " + name + "\n"},
        {"--html", "    <td colspan=\"3\">" + root + "/note &lt;&amp;&gt;.txt</td>\n"},
        {"--xml", "<Complete_name>" + root + "/note &lt;&amp;&gt;.txt</Complete_name>\n"},
        {"--csv", "Complete name," + name + "\n"},
        {"--template='" + Native("templates.txt") + "'", "General 0:\ntxt file, 28 bytes\nunknown\n"},
    };
    for (const Case& c : cases) {
        const std::string output = Run_Tool(c.Switch + " " + file);
        EXPECT_EQ(output.rfind("General 0:\n", 0), 0u) << c.Switch << "\n" << output;
        EXPECT_NE(output.find(c.Expected), std::string::npos) << c.Switch << "\n" << output;
    }
}

} // namespace
} // namespace Engine_Test
