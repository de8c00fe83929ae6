// SCC caption files: the signature, the lines as elements, the words fed to the CEA-608
// decoder (either case of hexadecimal digits), and the decoder's Text streams.
#include "parsers/text/Text_Test_Support.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Scc.h"

using namespace TextTest;
using QuorvintaLib::File_Scc;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Text;

namespace {

std::unique_ptr<File__Analyze> Make_Scc() { return std::make_unique<File_Scc>(); }

const std::string Signature = "Scenarist_SCC V1.0\n\n";
// One caption line: a time code, a tab, then words of four hexadecimal digits that stand for two
// bytes each.
const std::string Hello = "00:00:00:00\t9420 9420 94ae 94ae 9452 9452 97a1 97a1 c8e5 ecec eff2 942f 942f\n\n";


// Feeds the file in one call and returns the decoder's Bytes_Fed as text. The count is in bytes,
// so two words give "4"; a parser that has no decoder gives "0".
std::string Pairs_Fed(const std::string& file)
{
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_Scc parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    const Bytes bytes = Text_Bytes(file);
    parser.Feed_Start(bytes.size());
    parser.Feed_Bytes(bytes.data(), bytes.size());
    // The decoder counts the pairs it decoded as frames; its held bytes are none.
    std::string out = std::to_string(parser.Decoder ? parser.Decoder->Bytes_Fed : 0);
    // The count is taken before this call, so nothing done at the end of the input can change it.
    parser.Feed_End();
    return out;
}

} // namespace

TEST(File_Scc, CaptionsOfEitherCaseGiveTheSameStream)
{
    for (const char* name : {"a.scc", "upper.scc"}) {
        SCOPED_TRACE(name);
        // The probe puts formats, ID and stream count on one line, so a single search checks them
        // together; "texts=1" with its newline rules out a second caption stream.
        const auto run = QuorvintaTest::Expect_Same_For_Every_Split(
            Make_Scc, Read_Fixture(name), nullptr, [](const File__Analyze& parser) {
                return Field(parser, Stream_General, 0, "Format") + " " + Field(parser, Stream_Text, 0, "Format")
                       + " " + Field(parser, Stream_Text, 0, "ID") + " texts="
                       + std::to_string(parser.Count_Items(Stream_Text)) + "\n";
            });
        EXPECT_NE(run.Streams.find("SCC EIA-608 CC1 texts=1\n"), std::string::npos) << run.Streams;
    }
}

TEST(File_Scc, WordsFedToTheDecoder)
{
    // Bytes_Fed of the decoder: two bytes for every word fed.
    const struct {
        const char* Name;
        // The words may follow the time code after a space as well as a tab, and ";" is accepted
        // before the frames. A group that is not four hexadecimal digits is skipped without
        // stopping the line: of "94g0 9420 94 0" just 9420 is fed, which gives 2.
        std::string Line;
        const char* Fed;
    } cases[] = {
        {"a time code alone", "00:00:00:00\n", "0"},
        {"drop-frame time code", "00:00:00;00 9420 9420\n", "4"},
        {"upper-case digits", "00:00:00:00 9A9A C8E5\n", "4"},
        {"a word with another character", "00:00:00:00 94g0 9420 94 0\n", "2"},
        {"trailing bytes shorter than a word", "00:00:00:00 9420 94\r\n", "2"},
        {"a blank line", "\r\n\r\n", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pairs_Fed(Signature + c.Line + "\n"), c.Fed) << c.Name;
}

TEST(File_Scc, RefusedFiles)
{
    // The first file has the right signature but ends after 21 bytes, so its length is what
    // refuses it. The second has a full caption line, so there it is the changed letter in the
    // signature.
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"21 bytes with the signature", "Scenarist_SCC V1.0\n\n\n"},
        {"another first line", "Scenarist_SCX V1.0\n\n" + Hello},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const auto run = QuorvintaTest::Feed_In_Blocks(Make_Scc, Text_Bytes(c.File), 0);
        EXPECT_FALSE(run.Status & QuorvintaLib::Status_Recognised) << c.Name;
        EXPECT_EQ(run.Streams, "") << c.Name;
    }
}

TEST(File_Scc, FileLargerThanTheHeldLimitIsRecognised)
{
    // 1.5 MiB of caption lines: the lines are read as they arrive, nothing waits for the
    // whole file.
    std::string file = Signature + Hello;
    // Each repeat adds 23 bytes, until the file reaches 1572864.
    while (file.size() < 1536 * 1024)
        file += "00:00:01:00\t942c 942c\n\n";
    // 4097 is 178 * 23 + 3, so each block ends three bytes further into a caption line than the
    // one before, and lines are cut at many different places.
    for (std::size_t block : {std::size_t(0), std::size_t(65536), std::size_t(4097)}) {
        const auto run = QuorvintaTest::Feed_In_Blocks(Make_Scc, Text_Bytes(file), block, nullptr,
                                                       Fields_Probe(Stream_Text, {"Format", "ID"}));
        EXPECT_NE(run.Streams.find("Format = EIA-608\nID = CC1\n"), std::string::npos) << block;
    }
}
