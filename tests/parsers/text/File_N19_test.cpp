// EBU N19 subtitle files, written by the N19 writer: the disk format codes, the GSI
// fields, and the delay and duration from the first and the last TTI block.
#include "parsers/text/Text_Test_Support.h"
#include "parsers/text/File_N19.h"
#include "parsers/text/N19_Language_Names.h"

using namespace TextTest;
using QuorvintaLib::File_N19;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Text;

namespace {

std::unique_ptr<File__Analyze> Make_N19() { return std::make_unique<File_N19>(); }

using Tc = N19_Writer::Time_Code;

// The fields of one run over every split.
std::string Field_Of(const N19_Writer& writer, const char* kind_and_name)
{
    // The first letter picks the stream, "G" for General and anything else for Text, and the name
    // starts at index 2, after the space: "T Width/String" reads Width/String of Text 0.
    const StreamCategory kind = kind_and_name[0] == 'G' ? Stream_General : Stream_Text;
    const std::string name = kind_and_name + 2;
    // Filled by the probe on each run, so the caller gets the value of the last one. The line the
    // probe returns is what the runs are compared by.
    std::string value;
    QuorvintaTest::Expect_Same_For_Every_Split(Make_N19, writer.Write(), nullptr, [&](const File__Analyze& parser) {
        value = Field(parser, kind, 0, name.c_str());
        return name + " = " + value + "\n";
    });
    return value;
}

} // namespace

TEST(File_N19, HeaderWaitsForTheWholeGsiBlock)
{
    // With no blocks added, the writer gives the 1024-byte GSI block alone, and that is enough to
    // be recognised.
    N19_Writer writer;
    Bytes whole = writer.Write();
    auto run = QuorvintaTest::Feed_In_Blocks(Make_N19, whole, 0);
    EXPECT_TRUE(run.Status & QuorvintaLib::Status_Recognised);

    // 1023 bytes: waited on while the data last, never accepted.
    whole.pop_back();
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_N19 parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    // After pop_back this announces 1024 bytes and 1023 are fed, so the parser still expects one
    // more byte and must neither accept nor give up.
    parser.Feed_Start(whole.size() + 1);
    parser.Feed_Bytes(whole.data(), whole.size());
    EXPECT_FALSE(parser.Is_Recognised());
    EXPECT_FALSE(parser.Is_Done());

    // Each code has eight characters, so the rest of the block stays in place and the code alone
    // causes the refusal: another frame rate, another ending, and no STL code at all. Refused
    // means done, not recognised, and without streams.
    for (const char* code : {"STL24.01", "STL25.02", "ABCDEFGH"}) {
        N19_Writer other;
        other.Disk_Format_Code = code;
        run = QuorvintaTest::Feed_In_Blocks(Make_N19, other.Write(), 0);
        EXPECT_EQ(run.Status & QuorvintaLib::Status_Recognised, 0u) << code;
        EXPECT_TRUE(run.Status & QuorvintaLib::Status_Done) << code;
        EXPECT_EQ(run.Streams, "") << code;
    }
}

TEST(File_N19, GsiFields)
{
    // Dates are read as YYMMDD, so "130705" gives 2013-07-05. Just the trailing spaces of a text
    // go: the two in front of "Two" and the two inside stay. Language codes need upper-case
    // digits, so "0a" gives nothing, as does "2C", which has no name. A width that is not a number
    // gives 0.
    const struct {
        const char* Gsi;
        const char* Value;
        const char* Kind_Name;
        const char* Expected;
    } cases[] = {
        {"RevisionDate", "130705", "G Recorded_Date", "2013-07-05"},
        {"Country", "FRA", "G Country", "fra"},
        // The space padding of the GSI texts is dropped; spaces only write nothing.
        {"Title", "News at nine", "G Title", "News at nine"},
        {"Title", "  Two  words ", "G Title", "  Two  words"},
        {"Title", "", "G Title", ""},
        {"Editor", "Editor", "G DistributedBy", "Editor"},
        {"MaxCharacters", "40", "T Width", "40"},
        {"MaxCharacters", "40", "T Width/String", "40 characters"},
        {"MaxRows", "23", "T Height", "23"},
        {"MaxCharacters", "xx", "T Width", "0"},
        {"Language", "09", "T Language", "en"},
        {"Language", "0a", "T Language", ""},
        {"Language", "7F", "T Language", "am"},
        {"Language", "2C", "T Language", ""},
    };
    for (const auto& c : cases) {
        N19_Writer writer;
        writer.Gsi[c.Gsi] = c.Value;
        writer.Blocks.push_back({Tc{0, 0, 1, 0}, Tc{0, 0, 2, 0}});
        EXPECT_EQ(Field_Of(writer, c.Kind_Name), c.Expected) << c.Gsi << " " << c.Value;
    }
    // This writer has no blocks, so the formats and the frame rate must come from the GSI block.
    // Changing just the disk format code then moves the rate from 25.000 to 30.000.
    N19_Writer writer;
    EXPECT_EQ(Field_Of(writer, "G Format"), "N19");
    EXPECT_EQ(Field_Of(writer, "T Format"), "N19");
    EXPECT_EQ(Field_Of(writer, "T FrameRate"), "25.000");
    writer.Disk_Format_Code = "STL30.01";
    EXPECT_EQ(Field_Of(writer, "T FrameRate"), "30.000");
}

TEST(File_N19, DelayAndDurationFromTheFirstAndLastBlocks)
{
    // Delay is the start of the first block in milliseconds, and Duration is the end of the last
    // block minus that. 10:00:00:12 at 25 fps is 36000000 + 12 * 40 = 36000480, and 10:20:00:00 is
    // 37200000, which leaves 1199520. Times are rounded before the subtraction: at 30 fps, frames
    // 1 and 2 are 33 and 67, so the duration is 34 and not 33. An end before the start leaves
    // Duration empty but keeps Delay.
    const struct {
        const char* Name;
        const char* Code;
        std::vector<N19_Writer::Tti> Blocks;
        const char* Delay;
        const char* Duration;
    } cases[] = {
        {"first and last", "STL25.01",
         {{Tc{10, 0, 0, 12}, Tc{10, 0, 2, 0}}, {Tc{10, 5, 0, 0}, Tc{10, 6, 0, 0}}, {Tc{10, 19, 0, 0}, Tc{10, 20, 0, 0}}},
         "36000480", "1199520"},
        {"30 fps, 1 frame", "STL30.01", {{Tc{0, 0, 0, 1}, Tc{0, 0, 0, 2}}}, "33", "34"},
        {"30 fps, 2 frames", "STL30.01", {{Tc{0, 0, 0, 2}, Tc{0, 0, 1, 0}}}, "67", "933"},
        {"one block", "STL25.01", {{Tc{0, 0, 1, 0}, Tc{0, 0, 3, 5}}}, "1000", "2200"},
        {"last block ends before the first begins", "STL25.01",
         {{Tc{1, 0, 0, 0}, Tc{1, 0, 1, 0}}, {Tc{0, 0, 0, 0}, Tc{0, 0, 1, 0}}}, "3600000", ""},
    };
    for (const auto& c : cases) {
        N19_Writer writer;
        writer.Disk_Format_Code = c.Code;
        writer.Blocks = c.Blocks;
        const auto run = QuorvintaTest::Expect_Same_For_Every_Split(
            Make_N19, writer.Write(), nullptr, Fields_Probe(Stream_Text, {"Delay", "Delay_Source", "Duration"}));
        // The newline after each value keeps a longer number from matching, and lets an empty
        // Duration be checked as a line with nothing after the sign.
        EXPECT_NE(run.Streams.find(std::string("Delay = ") + c.Delay + "\nDelay_Source = Container\nDuration = "
                                   + c.Duration + "\n"),
                  std::string::npos)
            << c.Name << "\n" << run.Streams;
    }
}

TEST(File_N19, JumpsToTheLastBlock)
{
    // 2000 blocks: only the first and the last are read.
    N19_Writer writer;
    for (int i = 0; i < 2000; ++i)
        writer.Blocks.push_back({Tc{0, 0, 1, 0}, Tc{0, 0, 2, 0}});
    // Just the last block ends at one hour: 3600000 - 1000 = 3599000. Had another block been taken
    // for the last, the duration would be 1000.
    writer.Blocks.back().Out = Tc{1, 0, 0, 0};
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_N19, writer.Write(), 4096, nullptr,
                                                   Fields_Probe(Stream_Text, {"Duration"}), true, false, &reads);
    EXPECT_NE(run.Streams.find("Duration = 3599000\n"), std::string::npos) << run.Streams;
    // At 128 bytes a block, the file holds about 256000 bytes. The limit is four reads of 4096, so
    // reading straight through would fail here.
    EXPECT_LT(reads.Bytes_Read, 16384u);
}

TEST(File_N19, LanguageTableHasItsKeys)
{
    // Two codes may share a name, as "04" and "70" do. Codes with no entry, a lower-case digit or
    // a single digit give "". EXPECT_STREQ tells a null pointer from "", so the lookup has to
    // return an empty string for them.
    const struct {
        const char16_t* Code;
        const char* Name;
    } cases[] = {{u"01", "sq"}, {u"04", "hr"}, {u"70", "hr"}, {u"24", "sr"}, {u"54", "sr"}, {u"50", "Sranan Tongo"},
                 {u"2B", "wa"}, {u"2C", ""},   {u"44", ""},   {u"45", "zu"}, {u"80", ""},   {u"0f", ""},
                 {u"9", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(QuorvintaLib::N19_LanguageNames(QuorvintaLib::WideText(c.Code)), c.Name);
}
