// Text subtitle files recognised by their first lines: the fixtures of every pattern,
// the byte-order marks, and the files refused, waited on or left undecided.
#include "parsers/text/Text_Test_Support.h"
#include "parsers/text/File_OtherText.h"

using namespace TextTest;
using QuorvintaLib::File_OtherText;
using QuorvintaLib::Status_Done;
using QuorvintaLib::Status_Recognised;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Text;

namespace {

std::unique_ptr<File__Analyze> Make_Text() { return std::make_unique<File_OtherText>(); }

std::string Names(const File__Analyze& parser)
{
    return Field(parser, Stream_General, 0, "Format") + "|" + Field(parser, Stream_General, 0, "Format/Info") + "|"
           + Field(parser, Stream_Text, 0, "Format") + "|" + Field(parser, Stream_Text, 0, "Codec") + "\n";
}

// The format names of a run over every split: General Format, Format/Info, Text Format
// and Codec; "-" when nothing was recognised.
std::string Recognised_As(const Bytes& input)
{
    std::string names;
    const auto run = QuorvintaTest::Expect_Same_For_Every_Split(Make_Text, input, nullptr, [&](const File__Analyze& p) {
        names = p.Is_Recognised() ? Names(p) : "-\n";
        return names;
    });
    return names.substr(0, names.size() - 1);
}

// A SubRip file of `cues` cues, the first with the time code given.
std::string Sub_Rip(int cues, const std::string& first_time = "00:00:01,000 --> 00:00:01,500")
{
    std::string out;
    for (int n = 1; n <= cues; ++n) {
        char line[128];
        std::snprintf(line, sizeof line, "%d\n%s\nLine %d of the test\n\n", n,
                      n == 1 ? first_time.c_str() : "00:00:02,000 --> 00:00:02,500", n);
        out += line;
    }
    return out;
}

std::string Script(const std::string& info_line, const std::string& type, const std::string& styles)
{
    std::string out = info_line + "\r\nTitle: test\r\n" + type + "\r\nPlayResX: 384\r\n\r\n" + styles + "\r\n";
    for (int n = 0; n < 20; ++n)
        out += "Dialogue: 0,0:00:01.00,0:00:01.50,Default,,0,0,0,,Line of the test\r\n";
    return out;
}

} // namespace

TEST(File_OtherText, Fixtures)
{
    const struct {
        const char* File;
        const char* Names;
    } cases[] = {
        {"a.srt", "SubRip||SubRip|SubRip"},
        {"bom.srt", "SubRip||SubRip|SubRip"},
        {"u16.srt", "SubRip||SubRip|SubRip"},
        {"a.ass", "ASS|Advanced SubStation Alpha|ASS|ASS"},
        {"a.ssa", "SSA|SubStation Alpha|SSA|SSA"},
        {"adobe.txt", "Adobe encore DVD||Adobe encore DVD|Adobe"},
        {"a.aqt", "AQTitle||AQTitle|AQTitle"},
        {"captions32.txt", "Captions 32||Captions 32|Caption 32"},
        {"captionsinc.txt", "Captions Inc||Captions Inc|Captions inc"},
        {"a.asc", "Cheeta||Cheeta|"},
        {"cpc.txt", "CPC Captioning||CPC Captioning|CPC Captioning"},
        // Short files, looked at once they are whole: three cues of 139 bytes, the same in
        // UTF-16 after a byte-order mark, and a script of 15 lines.
        {"three.srt", "SubRip||SubRip|SubRip"},
        {"three-utf16.srt", "SubRip||SubRip|SubRip"},
        {"two.ass", "ASS|Advanced SubStation Alpha|ASS|ASS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Recognised_As(Read_Fixture(c.File)), c.Names) << c.File;
}

TEST(File_OtherText, Patterns)
{
    const struct {
        const char* Name;
        std::string Text;
        const char* Names;
    } cases[] = {
        {"SubRip", Sub_Rip(12), "SubRip||SubRip|SubRip"},
        {"SubRip, hours other than 00", Sub_Rip(12, "01:00:01,000 --> 01:00:01,500"), "-"},
        {"SubRip, CR LF", [] {
             std::string t = Sub_Rip(12);
             std::string out;
             for (char ch : t)
                 out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
             return out;
         }(),
         "SubRip||SubRip|SubRip"},
        {"SSA", Script("[Script Info]", "ScriptType: v4.00", "[V4 Styles]"), "SSA|SubStation Alpha|SSA|SSA"},
        {"[Script Info] with a trailing space", Script("[Script Info] ", "ScriptType: v4.00", "[V4 Styles]"), "-"},
        {"v4.00+ with [V4 Styles]", Script("[Script Info]", "ScriptType: v4.00+", "[V4 Styles]"), "-"},
        {"v4.00 with [V4+ Styles]", Script("[Script Info]", "ScriptType: v4.00", "[V4+ Styles]"), "-"},
        // A line that begins with a double quote runs on to the next double quote: joined
        // so, the first line is no cue number.
        {"quoted line", "\"" + std::string(600, 'x') + "\n" + Sub_Rip(3) + "\"\n", "-"},
        // The quotes are no part of the line they hold.
        {"quoted cue number", "\"1\"" + Sub_Rip(12).substr(1), "SubRip||SubRip|SubRip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Recognised_As(Text_Bytes(c.Text)), c.Names) << c.Name;
}

TEST(File_OtherText, RefusedAtTheEndOrWaitedOn)
{
    const struct {
        const char* Name;
        Bytes Input;
    } cases[] = {
        {"600 bytes in one line", Bytes(600, 'a')},
        {"600 bytes in 10 lines", Text_Bytes([] {
             std::string t;
             for (int i = 0; i < 10; ++i)
                 t += std::string(59, 'a') + "\n";
             return t;
         }())},
        {"600 bytes of zeros", Bytes(600, 0)},
        // Enough lines, no pattern.
        {"1000 bytes of other lines", Text_Bytes([] {
             std::string t;
             for (int i = 0; i < 50; ++i)
                 t += "line " + std::to_string(100 + i) + " of some text\n";
             return t;
         }())},
    };
    for (const auto& c : cases) {
        QuorvintaLib::Options_PerFile config;
        QuorvintaTest::Ensure_Global_Defaults();
        File_OtherText parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(c.Input.size());
        parser.Feed_Bytes(c.Input.data(), c.Input.size());
        EXPECT_FALSE(parser.Is_Recognised()) << c.Name;
        EXPECT_TRUE(parser.Is_Done()) << c.Name;
        // With more to come, only waited on.
        File_OtherText longer;
        longer.Attach_Stream_Tables(nullptr, &config, nullptr);
        longer.Feed_Start(100000);
        longer.Feed_Bytes(c.Input.data(), c.Input.size());
        EXPECT_FALSE(longer.Is_Done()) << c.Name;
    }

    // 400 bytes: only waited on, then recognised once the rest arrives.
    const Bytes srt = Text_Bytes(Sub_Rip(12));
    QuorvintaLib::Options_PerFile config;
    File_OtherText parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(srt.size());
    parser.Feed_Bytes(srt.data(), 400);
    EXPECT_FALSE(parser.Is_Recognised());
    EXPECT_FALSE(parser.Is_Done());
    parser.Feed_Bytes(srt.data() + 400, srt.size() - 400);
    EXPECT_TRUE(parser.Is_Recognised());
    EXPECT_EQ(Field(parser, Stream_Text, 0, "Format"), "SubRip");
}

TEST(File_OtherText, UndecidedFileIsNotHeldPastItsHead)
{
    // Lines of text that name no format: once the head decodes in full either way, more
    // bytes change nothing, and the parser lets the file go.
    std::string text;
    while (text.size() < 200000)
        text += "plain words on a line of some text\n";
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Text, Text_Bytes(text), 1000, nullptr, nullptr, true, false,
                                                   &reads);
    EXPECT_EQ(run.Status & Status_Recognised, 0u);
    EXPECT_TRUE(run.Status & Status_Done);
    EXPECT_LE(reads.Bytes_Read, 9000u);
}
