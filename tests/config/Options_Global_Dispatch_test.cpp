#include "config/Options_Global.h"

#include "config/Test_Support.h"

#include <sys/stat.h>
#include <vector>
#include <unistd.h>

using QuorvintaLib::Options_Global;
using OrnLib::WideText;

namespace {

// An empty Answer can mean two things: a setting was accepted, or a "_get" found a cleared flag or
// an empty text.
struct Step {
    const char* Key;
    const char* Value;
    const char* Answer;
};

// Runs the steps in order on one object; each answer is checked with its step's number.
void Run_Steps(Options_Global& options, std::initializer_list<Step> steps)
{
    int n = 0;
    for (const Step& step : steps) {
        ++n;
        // EXPECT lets the remaining steps run after a failure. As the steps share one object,
        // later failures may only follow from the first, so read the lowest step number first.
        EXPECT_EQ(U8(options.Apply_Option(W(step.Key), W(step.Value))), step.Answer)
            << "step " << n << ": " << step.Key << " = " << step.Value;
    }
}

} // namespace

TEST(Options_Global_Dispatch, Defaults_Are_Answered_Before_And_After_Filling)
{
    Options_Global options;
    auto check = [&options] {
        // Floats are answered with three decimals. 33554432 is 32 MiB, and 16000000000 is 16
        // seconds in nanoseconds.
        Run_Steps(options, {
            {"parsespeed_get", "", "0.500"},
            {"verbosity_get", "", "0.500"},
            {"lineseparator_get", "", "\r\n"},
            {"columnseparator_get", "", ";"},
            {"tagseparator_get", "", " / "},
            {"quote_get", "", "\""},
            {"decimalpoint_get", "", "."},
            {"thousandspoint_get", "", ""},
            {"readbyhuman_get", "", "1"},
            {"legacystreamdisplay_get", "", "1"},
            {"parseunknownextensions_get", "", "1"},
            {"complete_get", "", ""},
            {"demux_get", "", ""},
            {"formatdetection_maximumoffset_get", "", "0"},
            {"mpegts_maximumoffset_get", "", "33554432"},
            {"mpegts_maximumscanduration_get", "", "16000000000"},
            {"trace_level_get", "", "0.000"},
            {"trace_format_get", "", "Tree"},
        });
    };
    check();
    // The same answers are expected on both sides of this call, so a default must not depend on
    // whether the object has been filled yet.
    options.Fill_Defaults();
    check();
}

// A caller that sets options before the first analysis instance keeps them, and
// the other defaults are there as well.
TEST(Options_Global_Dispatch, Values_Set_Before_Fill_Defaults_Survive_It)
{
    Options_Global options;
    Run_Steps(options, {
        {"lineseparator", "\n", ""},
        {"parsespeed", "1.0", ""},
        {"language", "Audio;Son", ""},
    });
    // Filling twice must be harmless as well: neither call may put a default over a value that was
    // set.
    options.Fill_Defaults();
    options.Fill_Defaults();
    Run_Steps(options, {
        {"lineseparator_get", "", "\n"},
        {"parsespeed_get", "", "1.000"},
        {"tagseparator_get", "", " / "},
        {"readbyhuman_get", "", "1"},
    });
    EXPECT_EQ(U8(options.Translate_Text(W("Audio"))), "Son");
    // The language text above holds a single term; giving it must not disturb the terms it does
    // not name.
    EXPECT_EQ(U8(options.Translate_Text(W("Video"))), "Video");
}

TEST(Options_Global_Dispatch, Keys_Are_Lower_Cased_Before_Their_First_Equals_Only)
{
    Options_Global options;
    // A key is not split at "=": "ParseSpeed=1" is looked up as a whole and is unknown, so the
    // speed stays at the 1.0 of the first step. An empty key is accepted with any value. Some
    // settings have no "_get"; ssh_publickeyfilename can be set but not read back through this
    // interface.
    Run_Steps(options, {
        {"ParseSpeed", "1.0", ""},
        {"PARSESPEED_GET", "", "1.000"},
        {"parsespeed=1", "x", "Option not known"},
        {"ParseSpeed=1", "x", "Option not known"},
        {"", "anything", ""},
        {"no_such_key", "", "Option not known"},
        {"ssh_publickeyfilename_get", "", "Option not known"},
        {"charset_config_get", "", "Option not known"},
    });
    EXPECT_EQ(options.Read_ParseSpeed(), 1.0f);
}

TEST(Options_Global_Dispatch, Value_Forms)
{
    Options_Global options;
    // Flags come in two sorts. For blockmethod any text switches it on, even "0", and only an
    // empty value clears it; for complete the value is read as a number, so "abc" counts as 0. A
    // cleared flag mostly answers with an empty text, but readbyhuman answers "0". Seconds become
    // nanoseconds, 2.5 giving 2500000000, and 1e300 is held at 2^63 - 1 instead of overflowing.
    Run_Steps(options, {
        // flag by presence: "0" sets, empty clears
        {"blockmethod", "0", ""},
        {"blockmethod_get", "", "1"},
        {"blockmethod", "", ""},
        {"blockmethod_get", "", ""},
        {"internet", "yes", ""},
        {"internet_get", "", "1"},
        {"multiplevalues", "", ""},
        {"multiplevalues_get", "", ""},
        // flag by number
        {"complete", "1", ""},
        {"complete_get", "", "1"},
        {"complete", "abc", ""},
        {"complete_get", "", ""},
        {"readbyhuman", "0", ""},
        {"readbyhuman_get", "", "0"},
        {"mpegts_forcestreamdisplay", "2", ""},
        {"mpegts_forcestreamdisplay_get", "", "1"},
        // demux
        {"demux", "Frame", ""},
        {"demux_get", "", "Frame"},
        {"demux", "ALL", ""},
        {"demux_get", "", "All"},
        {"demux", "elementary", ""},
        {"demux_get", "", "Elementary"},
        {"demux", "container", ""},
        {"demux_get", "", "Container"},
        {"demux", "3", ""},
        {"demux_get", "", ""},
        // 64-bit limits
        {"formatdetection_maximumoffset", "-1", ""},
        {"formatdetection_maximumoffset_get", "", "-1"},
        {"formatdetection_maximumoffset", "4096", ""},
        {"formatdetection_maximumoffset_get", "", "4096"},
        {"mpegts_maximumoffset", "18446744073709551615", ""},
        {"mpegts_maximumoffset_get", "", "-1"},
        // seconds to nanoseconds
        {"mpegts_maximumscanduration", "2.5", ""},
        {"mpegts_maximumscanduration_get", "", "2500000000"},
        {"mpegts_maximumscanduration", "1e300", ""},
        {"mpegts_maximumscanduration_get", "", "9223372036854775807"},
        // floats
        {"verbosity", "0.25", ""},
        {"verbosity_get", "", "0.250"},
        // texts
        {"tagseparator", " | ", ""},
        {"tagseparator_get", "", " | "},
        {"version", "MyApp;1.2\r\nsecond row", ""},
        {"version_get", "", "MyApp;1.2"},
        {"version", "", ""},
        {"version_get", "", ""},
        {"streammax", "a;b", ""},
        {"streammax_get", "", ""},
        {"language_get", "", ""},
        {"charset_output", "UTF-8", ""},
        {"info_version", "", "QuorvintaLib - v0.7.59"},
    });
    // 18446744073709551615 is 2^64 - 1, all bits set. The "_get" step prints the same bits as a
    // signed number, hence its "-1".
    EXPECT_EQ(options.Read_MpegTs_MaximumOffset(), ~std::uint64_t(0));
    // "3" is none of the demux names, and such a value switches demux off instead of keeping the
    // "Container" set before it.
    EXPECT_EQ(options.Read_Demux(), 0);
    EXPECT_FALSE(options.Apply_Option(W("info_url"), W("")).empty());
}

TEST(Options_Global_Dispatch, Network_Settings)
{
    Options_Global options;
    // An empty value is treated differently by the two ssh names: the known hosts file keeps
    // "hosts", while the public key file is cleared.
    Run_Steps(options, {
        {"ssh_knownhostsfilename", "hosts", ""},
        {"ssh_knownhostsfilename", "", ""},
        {"ssh_publickeyfilename", "pub", ""},
        {"ssh_publickeyfilename", "", ""},
        {"ssl_certificatefilename", "cert.pem", ""},
    });
    EXPECT_EQ(U8(options.Read_Ssh_KnownHostsFileName()), "hosts");
    EXPECT_EQ(U8(options.Read_Ssh_PublicKeyFileName()), "");
    EXPECT_EQ(U8(options.Read_Ssl_CertificateFileName()), "cert.pem");

    // Here an empty value means true, as if the option were named without a value. Other texts are
    // read as numbers, so "x" counts as 0 and gives false.
    const struct {
        const char* Value;
        bool Ignore;
    } cases[] = {{"", true}, {"0", false}, {"0.0", false}, {"1", true}, {"x", false}};
    for (const auto& c : cases) {
        options.Apply_Option(W("ssh_ignoresecurity"), W(c.Value));
        options.Apply_Option(W("Ssl_IgnoreSecurity"), W(c.Value));
        EXPECT_EQ(options.Read_Ssh_IgnoreSecurity(), c.Ignore) << c.Value;
        EXPECT_EQ(options.Read_Ssl_IgnoreSecurity(), c.Ignore) << c.Value;
    }
}

TEST(Options_Global_Dispatch, Trace_Keys_And_Forwarding)
{
    Options_Global options;
    // The "details" keys are older-style names for the trace level: a value set through one is
    // read back through the others.
    Run_Steps(options, {
        {"details", "0.3", ""},
        {"details_get", "", "0.300"},
        {"DetailsLevel_Get", "", "0.300"},
    });
    // Setting a level leaves the layers alone as long as they are not 0; here all 32 bits are
    // still on.
    EXPECT_EQ(options.Read_Trace_Layers(), 0xFFFFFFFFu);

    // A value with ";" is a list of layers, not a level, so the 0.300 set before stays. The list
    // replaces the whole mask: one row with 0 turns off all 32 bits, not just its own.
    Run_Steps(options, {
        {"trace_level", "Container1;0", ""},
        {"trace_level_get", "", "0.300"},
    });
    EXPECT_EQ(options.Read_Trace_Layers(), 0u);
    Run_Steps(options, {
        {"trace_level", "Container1;1\r\nOther;1", ""},
        {"trace_level", "0.5", ""},
        {"trace_level_get", "", "0.500"},
    });
    // Container1 is bit 0 and "Other" adds no bit, so the mask is 1, and the plain level 0.5 that
    // follows does not touch it.
    EXPECT_EQ(options.Read_Trace_Layers(), 1u) << "layers kept when not 0";

    // A modificator name is stored in lower case but looked up exactly as given, so "myname" finds
    // it and "MyName" does not. The "_get" takes the name as its value. Anything other than "1" is
    // kept as "0" here, as with "yes", and a row of three cells is ignored.
    Run_Steps(options, {
        {"detailsformat", "CSV", ""},
        {"detailsformat_get", "", "CSV"},
        {"trace_format", "tree", ""},
        {"trace_format_get", "", "Tree"},
        {"trace_timesection_onlyfirstoccurrence", "7", ""},
        {"trace_timesection_onlyfirstoccurrence_get", "", "1"},
        {"detailsmodificator", "MyName;1", ""},
        {"detailsmodificator_get", "myname", "1"},
        {"detailsmodificator_get", "MyName", ""},
        {"detailsmodificator", "myname;yes", ""},
        {"detailsmodificator_get", "myname", "0"},
        {"detailsmodificator", "a;b;c", ""},
        {"detailsmodificator_get", "a", ""},
    });

    // Forwarded keys are recorded like the others.
    OrnLib::TextGrid record = options.Read_Option_Record();
    EXPECT_NE(record.Row_Where(0, W("Trace_Level")), OrnLib::TextGrid::npos);
    EXPECT_NE(record.Row_Where(0, W("Trace_Level_Get")), OrnLib::TextGrid::npos);
    EXPECT_NE(record.Row_Where(0, W("Trace_Format")), OrnLib::TextGrid::npos);
}

TEST(Options_Global_Dispatch, Show_Files_Rows)
{
    Options_Global options;
    // A row without ";" and a name repeated in other case are both accepted. Only the answer is
    // checked, because this option cannot be read back.
    EXPECT_EQ(U8(options.Apply_Option(W("showfiles_set"), W("Nothing;x\r\nVideoOnly\r\nnothing;y"))), "");
    EXPECT_EQ(U8(options.Apply_Option(W("showfiles_set_get"), W(""))), "Option not known");
}

// The record keeps the key exactly as given, once, and never a value: values may
// hold credentials.
TEST(Options_Global_Dispatch, Option_Record_Keeps_Keys_Only)
{
    Options_Global options;
    options.Apply_Option(W("Ssl_PrivateKeyFileName"), W("secret-key-path"));
    options.Apply_Option(W("Ssl_PrivateKeyFileName"), W("other-secret"));
    options.Apply_Option(W(""), W("empty-key-secret"));
    options.Apply_Option(W("unknown"), W("unknown-secret"));
    OrnLib::TextGrid record = options.Read_Option_Record();
    // Four calls leave three rows: the repeated key adds none, while the empty and the unknown key
    // are recorded like the rest.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(U8(record.Cell(0, 0)), "Ssl_PrivateKeyFileName");
    EXPECT_EQ(U8(record.Cell(1, 0)), "");
    EXPECT_EQ(U8(record.Cell(2, 0)), "unknown");
    // Each value passed above contains "secret" and no key does, so one search over the joined
    // record covers them all.
    EXPECT_EQ(record.Join().find(u"secret"), WideText::npos);
}

TEST(Options_Global_Dispatch, Info_Parameters_Lists_Every_Kind)
{
    Options_Global options;
    WideText csv = options.Apply_Option(W("Info_Parameters_CSV"), W(""));
    OrnLib::TextGrid rows(csv);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(U8(rows.Cell(0, 0)), "General");
    const char* kinds[] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};
    for (const char* kind : kinds)
        EXPECT_NE(rows.Row_Where(0, W(kind)), OrnLib::TextGrid::npos) << kind;

    // The listing is built with the current separator, so this has to be set before the call
    // below.
    options.Apply_Option(W("lineseparator"), W("\n"));
    WideText text = options.Apply_Option(W("info_parameters"), W(""));
    EXPECT_EQ(text.find(u"\r\n"), WideText::npos) << "rows are joined with the line separator";
    EXPECT_EQ(U8(text.substr(0, 8)), "General\n");
}

TEST(Options_Global_Dispatch, Info_Parameters_Pads_Names_With_A_Description)
{
    // The built-in field tables may leave descriptions empty; the padding rule is
    // checked on whatever they hold.
    Options_Global options;
    OrnLib::TextGrid rows(options.Info_Parameters_Csv());
    WideText text = options.Info_Parameters();
    std::vector<WideText> lines;
    // Splits at the default line separator. The last piece has no separator after it and is taken
    // up to the end; a trailing separator would add an empty line and break the count check below.
    for (std::size_t start = 0;;) {
        std::size_t end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end == WideText::npos ? WideText::npos : end - start));
        if (end == WideText::npos)
            break;
        start = end + 2;
    }
    ASSERT_EQ(rows.size(), lines.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() >= 2 && !rows[i][1].empty()) {
            // Stops the test before substr, which throws when its start lies beyond the end of the
            // line.
            ASSERT_GE(lines[i].size(), 29u);
            // The name is padded to 25 characters, " : " takes positions 25 to 27, and the
            // description starts at 28.
            EXPECT_EQ(U8(lines[i].substr(25, 3)), " : ") << i;
            EXPECT_EQ(lines[i].substr(28), rows[i][1]) << i;
        } else {
            // Without a description the line is the bare first cell, with no padding and no colon.
            EXPECT_EQ(lines[i], rows.Cell(i, 0)) << i;
        }
    }
}

TEST(Options_Global_Dispatch, Info_Codecs_Lists_Rows_In_Key_Order)
{
    Options_Global options;
    WideText text = options.Apply_Option(W("info_codecs"), W(""));
    ASSERT_GE(text.size(), 2u);
    // Unlike the parameter listing, this one ends its last row with a separator too; the row count
    // below shows that this adds no empty row.
    EXPECT_EQ(U8(text.substr(text.size() - 2)), "\r\n");
    OrnLib::TextGrid rows(text);
    EXPECT_EQ(rows.size(), options.Codecs_Table()->size());
    // Equal neighbours are allowed, since several rows may share the same first cell.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows.Cell(i - 1, 0), rows.Cell(i, 0)) << i;
}

class Options_Global_File_Value : public Config_Folder_Test {};

TEST_F(Options_Global_File_Value, Value_Is_The_Text_Of_The_File)
{
    Options_Global options;
    Write_File("speed.txt", "0.75");
    EXPECT_EQ(U8(options.Apply_Option(W("parsespeed"), W("file://") + Wide("speed.txt"))), "");
    // 0.75 has an exact binary form, so comparing floats for equality is sound.
    EXPECT_EQ(options.Read_ParseSpeed(), 0.75f);

    // Not UTF-8: read in the local code page.
    Write_File("sep.txt", "\xE9|");
    // 0xE9 opens a three-byte sequence in UTF-8, and "|" cannot continue it, so the file is not
    // valid UTF-8 and the byte is taken as a single character.
    options.Apply_Option(W("tagseparator"), W("file://") + Wide("sep.txt"));
    EXPECT_EQ(options.Read_TagSeparator(), u"\u00E9|");

    // A zero byte ends the text.
    Write_File("zero.txt", std::string("ab\0cd", 5));
    options.Apply_Option(W("tagseparator"), W("file://") + Wide("zero.txt"));
    EXPECT_EQ(U8(options.Read_TagSeparator()), "ab");

    // 2 MiB is read whole.
    std::string big(2u << 20, 'x');
    // A different last character shows that the end of the file really arrived, which the size
    // alone would not prove.
    big.back() = 'y';
    Write_File("big.txt", big);
    options.Apply_Option(W("version"), W("file://") + Wide("big.txt"));
    WideText version = options.Read_Version();
    EXPECT_EQ(version.size(), big.size());
    EXPECT_EQ(version.back(), u'y');
}

TEST_F(Options_Global_File_Value, Unusable_Files_Answer_And_Change_Nothing)
{
    Options_Global options;
    // A known value to compare with after the four failed calls below; none of them may replace or
    // clear it.
    options.Apply_Option(W("tagseparator"), W("keep"));

    WideText missing = options.Apply_Option(W("tagseparator"), W("file://") + Wide("missing.txt"));
    EXPECT_FALSE(missing.empty());
    EXPECT_NE(missing.find(u"missing.txt"), WideText::npos);

    WideText folder = options.Apply_Option(W("tagseparator"), W("file://") + W(root.c_str()));
    EXPECT_FALSE(folder.empty());

    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0600), 0);
    WideText fifo = options.Apply_Option(W("tagseparator"), W("file://") + Wide("fifo"));
    EXPECT_FALSE(fifo.empty()) << "a FIFO is never waited on";

    // One byte more than 16 MiB is refused, while the 2 MiB of the test above are read whole.
    std::string huge((16u << 20) + 1, 'x');
    Write_File("huge.txt", huge);
    WideText too_large = options.Apply_Option(W("tagseparator"), W("file://") + Wide("huge.txt"));
    EXPECT_FALSE(too_large.empty());

    EXPECT_EQ(U8(options.Read_TagSeparator()), "keep");

    // An empty file is a value like any other.
    Write_File("empty.txt", "");
    // An empty file is not a failure: it clears the separator, where the unusable files above left
    // "keep" in place.
    EXPECT_EQ(U8(options.Apply_Option(W("tagseparator"), W("file://") + Wide("empty.txt"))), "");
    EXPECT_EQ(U8(options.Read_TagSeparator()), "");
}

TEST_F(Options_Global_File_Value, Receiver_Address_Is_Never_Read_From_A_File)
{
    Options_Global options;
    Write_File("reg.txt", "CallBack=memory://4096;UserHandler=memory://1");
    EXPECT_EQ(U8(options.Apply_Option(W("event_callbackfunction"), W("file://") + Wide("reg.txt"))),
              "Problem during Event_CallBackFunction value parsing");
    EXPECT_FALSE(options.Has_Global_Receiver());
}

TEST_F(Options_Global_File_Value, Forwarded_Key_Takes_The_File_Text)
{
    Options_Global options;
    Write_File("level.txt", "0.4");
    EXPECT_EQ(U8(options.Apply_Option(W("details"), W("file://") + Wide("level.txt"))), "");
    EXPECT_EQ(options.Read_Trace_Level(), 0.4f);
}
