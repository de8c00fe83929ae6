// Reports of one stream in every form, on a small stream table whose values look
// like the markup of each form.
#include "config/Base64.h"
#include "config/Options_Global.h"
#include "engine/Report_Composer.h"
#include "engine/Report_Text.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

using namespace QuorvintaLib;
using OrnLib::WideText;

namespace {

std::string U8(const WideText& text)
{
    return Utf8_Bytes(text);
}

struct Fake_Field {
    WideText Name, Value, Flags, Translated;
    bool In_Catalog = true;
};

// A stream: catalog fields first, then extra fields, as the instance orders them.
class Fake_Stream : public Report_Source {
public:
    std::vector<Fake_Field> Fields;
    mutable std::vector<WideText> Asked; // names given to Field_Named

    std::size_t Field_Count() const override { return Fields.size(); }
    WideText Field(std::size_t index, std::size_t info) const override
    {
        const Fake_Field& f = Fields.at(index);
        switch (info) {
        case 0: return f.Name;
        case 1: return f.Value;
        case 3: return f.Flags;
        case 4: return f.Translated;
        default: return {};
        }
    }
    WideText Field_Named(const WideText& name) const override
    {
        Asked.push_back(name);
        for (const Fake_Field& f : Fields)
            if (f.Name == name)
                return f.Value;
        return {};
    }
    WideText Catalog_Value(const WideText& name) const override
    {
        for (const Fake_Field& f : Fields)
            if (f.In_Catalog && f.Name == name)
                return f.Value;
        return {};
    }
};

// Values taken from files: each holds what the form would read as markup.
Fake_Stream Hostile_Stream()
{
    Fake_Stream s;
    s.Fields = {
        {u"StreamKind", u"Video", u"N NT", {}},
        {u"Inform", u"an earlier report", u"Y YT", {}},
        {u"Format", u"A&B <x> \"q\"", u"Y YT", {}},
        {u"Title", u"one, two", u"Y YT", u"Titre"},
        {u"Comment", u"line1\nline2", u"Y YT", {}},
        {u"Escaped", u"a\\nb", u"Y YT", {}},
        {u"Tabbed", u"x\ty", u"Y YT", {}},
        {u"Hidden", u"not by default", u"N NT", {}},
        {u"Nothing", u"", u"Y YT", {}},
        {u"Markup", u"%Inform% $if( [...] |SC2|", u"Y YT", {}},
        {u"Extra,Name", u"v", u"Y NT", {}, false},
    };
    return s;
}

// Restores the report settings that a test changes.
class Report_Test : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        Options_Global& g = Global_Options();
        g.Apply_Option(u"Inform", u"");
        g.Apply_Option(u"Complete", u"0");
        g.Apply_Option(u"LineSeparator", u"\r\n");
    }
    static void Set(const char16_t* key, const WideText& value)
    {
        EXPECT_EQ(Global_Options().Apply_Option(key, value), u"");
    }
    // Templates go in directly: the option text would split them on ";".
    static void Set_Template(const WideText& kind, const WideText& text)
    {
        OrnLib::TextGrid table;
        table.Cell_Growing(0, 0) = kind;
        table.Cell_Growing(0, 1) = text;
        EXPECT_EQ(Global_Options().Write_Inform(table), u"");
    }
};

TEST_F(Report_Test, PlainTextAlignsNamesAndKeepsValues)
{
    Fake_Stream s = Hostile_Stream();
    WideText report = Compose_Stream_Report(s, 1);
    auto line = [](const char* name, const char* value) {
        std::string n(name);
        n.resize(40, ' ');
        return n + " : " + value + "\r\n";
    };
    std::string expected = line("Format", "A&B <x> \"q\"") + line("Titre", "one, two")
                         + line("Comment", "line1\r\nline2") + line("Escaped", "a\\nb")
                         + line("Tabbed", "x\ty") + line("Markup", "%Inform% $if( [...] |SC2|")
                         + line("Extra,Name", "v");
    EXPECT_EQ(U8(report), expected);
}

TEST_F(Report_Test, CompleteShowsEveryValueButTheReportItself)
{
    Set(u"Complete", u"1");
    Fake_Stream s = Hostile_Stream();
    std::string report = U8(Compose_Stream_Report(s, 1));
    EXPECT_NE(report.find("not by default"), std::string::npos);
    EXPECT_NE(report.find("StreamKind"), std::string::npos);
    EXPECT_EQ(report.find("an earlier report"), std::string::npos);
}

TEST_F(Report_Test, HtmlEscapesNamesAndValues)
{
    Set(u"Inform", u"HTML");
    Fake_Stream s;
    s.Fields = {{u"Format", u"A&B <x> \"q\"", u"Y YT", {}},
                {u"<b>Name", u"</td></tr><script>", u"Y YT", {}, false}};
    EXPECT_EQ(U8(Compose_Stream_Report(s, 1)),
              "  <tr>\r\n    <td><i>Format :</i></td>\r\n    <td colspan=\"3\">A&amp;B &lt;x&gt; &quot;q&quot;</td>\r\n  </tr>\r\n"
              "  <tr>\r\n    <td><i>&lt;b&gt;Name :</i></td>\r\n    <td colspan=\"3\">&lt;/td&gt;&lt;/tr&gt;&lt;script&gt;</td>\r\n  </tr>\r\n");
}

// The line separator is the caller's markup, not text of the file: where a line break
// of a name or a value stands, it goes in as it is, only the file's text is escaped.
TEST_F(Report_Test, HtmlLineBreaksBecomeTheLineSeparatorUnescaped)
{
    Set(u"Inform", u"HTML");
    Set(u"LineSeparator", u"<br>");
    Fake_Stream s;
    s.Fields = {{u"Two\\nlines", u"a\nb & c", u"Y YT", {}, false}};
    EXPECT_EQ(U8(Compose_Stream_Report(s, 1)),
              "  <tr><br>    <td><i>Two<br>lines :</i></td><br>    <td colspan=\"3\">a<br>b &amp; c</td><br>  </tr><br>");
}

TEST_F(Report_Test, LowerCaseHtmlGivesPlainText)
{
    Set(u"Inform", u"html");
    Fake_Stream s;
    s.Fields = {{u"Format", u"DV", u"Y YT", {}}};
    EXPECT_EQ(U8(Compose_Stream_Report(s, 1)).substr(0, 6), "Format");
}

TEST_F(Report_Test, NoShownFieldGivesEmptyTextInEveryForm)
{
    Fake_Stream s;
    s.Fields = {{u"Hidden", u"x", u"N NT", {}}, {u"Format", u"", u"Y YT", {}}};
    for (const char16_t* form : {u"", u"HTML", u"XML", u"CSV"}) {
        Set(u"Inform", form);
        EXPECT_EQ(Compose_Stream_Report(s, 1), u"") << U8(form);
    }
    EXPECT_EQ(Compose_Stream_Report(s, 7), u"");
}

// Splits CSV text into records of fields (RFC 4180), CR LF between records.
std::vector<std::vector<std::string>> Parse_Csv(const std::string& text)
{
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.emplace_back(1);
            ++i;
        } else {
            field += c;
        }
    }
    if (records.back().size() == 1 && records.back()[0].empty())
        records.pop_back();
    return records;
}

TEST_F(Report_Test, CsvQuotesWhatWouldChangeTheRecords)
{
    Set(u"Inform", u"CSV");
    Fake_Stream s = Hostile_Stream();
    std::string report = U8(Compose_Stream_Report(s, 1));
    EXPECT_NE(report.find("\"one, two\""), std::string::npos);
    EXPECT_NE(report.find("\"A&B <x> \"\"q\"\"\""), std::string::npos);

    std::vector<std::vector<std::string>> expected = {
        {"Format", "A&B <x> \"q\""}, {"Titre", "one, two"}, {"Comment", "line1\r\nline2"},
        {"Escaped", "a\\nb"},        {"Tabbed", "x\ty"},    {"Markup", "%Inform% $if( [...] |SC2|"},
        {"Extra,Name", "v"},
    };
    EXPECT_EQ(Parse_Csv(report), expected);
}

TEST_F(Report_Test, CsvQuotesACustomLineSeparator)
{
    Set(u"Inform", u"CSV");
    Set(u"LineSeparator", u"|");
    Fake_Stream s;
    s.Fields = {{u"Format", u"a|b", u"Y YT", {}}, {u"Title", u"c\nd", u"Y YT", {}}};
    EXPECT_EQ(U8(Compose_Stream_Report(s, 1)), "Format,\"a|b\"|Title,\"c|d\"|");
}

TEST_F(Report_Test, XmlIsAcceptedByAnXmlParserAndGivesTheValuesBack)
{
    Set(u"Inform", u"XML");
    Fake_Stream s = Hostile_Stream();
    s.Fields.push_back({u"3D (Bits-/Pixel*Frame)", u"it's", u"Y YT", {}, false});
    s.Fields.push_back({u"-9", u"\xFFFF", u"Y YT", {}, false});
    s.Fields.push_back({u"@@@", WideText(u"nul\0in", 6), u"Y YT", {}, false});
    std::string report = U8(Compose_Stream_Report(s, 1));

    std::string document = "<stream xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">" + report + "</stream>";
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(document.c_str(), document.size()), tinyxml2::XML_SUCCESS) << report;

    struct Expect { const char* tag; std::string value; bool base64; };
    const Expect expected[] = {
        {"Format", "A&B <x> \"q\"", false},
        {"Titre", "one, two", false},
        {"Comment", "line1\nline2", true},
        {"Escaped", "a\\nb", false},
        {"Tabbed", "x\ty", true},
        {"Markup", "%Inform% $if( [...] |SC2|", false},
        {"Extra_Name", "v", false},
        {"_3D__Bits_Pixel_Frame_", "it's", false},
        {"_9", "\xEF\xBF\xBF", true},
        {"___", std::string("nul\0in", 6), true},
    };
    const tinyxml2::XMLElement* e = xml.RootElement()->FirstChildElement();
    for (const Expect& x : expected) {
        ASSERT_NE(e, nullptr) << x.tag;
        EXPECT_STREQ(e->Name(), x.tag);
        const char* text = e->GetText() ? e->GetText() : "";
        if (x.base64) {
            EXPECT_STREQ(e->Attribute("dt:dt"), "binary.base64") << x.tag;
            EXPECT_EQ(Decode_Base64(text), x.value) << x.tag;
        } else {
            EXPECT_EQ(e->Attribute("dt:dt"), nullptr) << x.tag;
            EXPECT_EQ(text, x.value) << x.tag;
        }
        e = e->NextSiblingElement();
    }
    EXPECT_EQ(e, nullptr);
}

TEST(Report_Text_Test, XmlTagNames)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Format/Info", u"Format_Info"}, {u"Channel(s)", u"Channel_s_"},
        {u"3D", u"_3D"},                  {u"Bits-(Pixel*Frame)", u"Bits_Pixel_Frame_"},
        {u"", u"Unknown"},                {u"\u00E9\u00E8", u"Unknown"},
        {u"-3D", u"_3D"},                 {u"a@b:c,d", u"a_b_c_d"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Xml_Tag_Name(in), out) << U8(in);
}

TEST(Report_Text_Test, XmlEscapeAndBase64)
{
    WideText t = u"a<b>&'\"";
    bool base64 = true;
    EXPECT_EQ(Xml_First_Escape(t), 1u);
    EXPECT_EQ(Xml_Escape(t, base64), u"a&lt;b&gt;&amp;&apos;&quot;");
    EXPECT_FALSE(base64);

    WideText plain = u"plain";
    EXPECT_EQ(Xml_First_Escape(plain), plain.size());
    EXPECT_EQ(Xml_Escape(plain, base64), u"plain");

    WideText tab = u"<\t\u00E9";
    EXPECT_EQ(Xml_Escape(tab, base64), u"PAnDqQ==");
    EXPECT_TRUE(base64);

    EXPECT_EQ(Encode_Base64("abc"), "YWJj");
    EXPECT_EQ(Encode_Base64("ab"), "YWI=");
}

// ---- Template form ---------------------------------------------------------------------

Fake_Stream Video_Stream()
{
    Fake_Stream s;
    s.Fields = {
        {u"StreamKind", u"Video", u"N NT", {}},
        {u"Inform", u"an earlier report", u"N NT", {}},
        {u"Width", u"720", u"Y YT", {}},
        {u"Height", u"576", u"Y YT", {}},
        {u"FrameRate", u"25.000", u"Y YT", {}},
        {u"Language", u"", u"Y YT", {}},
        {u"Title", u"", u"Y YT", {}},
        {u"Performer", u"Someone", u"Y YT", {}},
        {u"BitRate", u"", u"Y YT", {}},
        {u"Format", u"DV", u"Y YT", {}},
        {u"Duration/String", u"1 s", u"Y YT", {}},
    };
    return s;
}

WideText Expand(const WideText& report_template, const Fake_Stream& s)
{
    return Expand_Report_Template(report_template, s, u"\r\n");
}

TEST_F(Report_Test, TemplateWithConditionAndSection)
{
    Set_Template(u"Video", u"Size: %Width%x%Height%\\n$if(%FrameRate%,%FrameRate% fps,no rate)[ - %Language%]");
    Fake_Stream s = Video_Stream();
    EXPECT_EQ(U8(Compose_Stream_Report(s, 1)), "Size: 720x576\r\n25.000 fps");

    // Another kind with no template of its own gives an empty report.
    s.Fields[0].Value = u"Audio";
    EXPECT_EQ(Compose_Stream_Report(s, 2), u"");
}

TEST_F(Report_Test, TemplateLanguage)
{
    Fake_Stream s = Video_Stream();
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"[%Title% by ]%Performer%", "Someone"},
        {u"$if(%BitRate%,yes)", ""},
        {u"$if(%Format%,a\\,b,c)", "a,b"},
        {u"$if(%Format%,%Format% and %Width%,none)!", "DV and 720!"},
        {u"x$if(%Missing%,yes,no)", "xno"},
        {u"[(%Format%) %Width%]", "(DV) 720"},
        {u"\\[%Format%\\] \\(\\;\\) \\\\n", "[DV] (;) \\n"},
        {u"$  Config_Text_ColumnSize$ cols", "40 cols"},
        {u"100$ and %not a field% and 5%", "100$ and %not a field% and 5%"},
        {u"%Unclosed", "%Unclosed"},
        {u"$Cost $if(%Format%,yes)", "$Cost yes"},
        {u"[]%Format%", "[]DV"},
        {u"%Duration/String%|%Inform%|", "1 s||"},
        {u"$if(%Inform%,report,none) [%Inform%]", "none "},
        {u"a\\r\\nb\\rc\\nd", "a\r\nb\r\nc\r\nd"},
    };
    for (const auto& [report_template, expected] : cases)
        EXPECT_EQ(U8(Expand(report_template, s)), expected) << U8(report_template);
}

TEST_F(Report_Test, TemplateDoesNotScanValuesAgain)
{
    Fake_Stream s = Video_Stream();
    const char16_t* const hostile[] = {
        u"%Inform%", u"[%Format%]", u"$if(%Format%,x,y)", u"%Title%", u"$Format$",
        u"|SC1||SC2|", u"a\\nb", u"\\", u"[", u"%", u"$if(",
    };
    for (const char16_t* value : hostile) {
        s.Fields[6].Value = value; // Title
        s.Asked.clear();
        for (const char16_t* report_template : {u"%Title%", u"[%Title%]", u"$if(%Title%,%Title%)", u"%Title%%Format%"}) {
            WideText expected = value;
            if (WideText(report_template).ends_with(u"%Format%"))
                expected += u"DV";
            EXPECT_EQ(Expand(report_template, s), expected) << U8(report_template) << " with " << U8(value);
        }
        // Only the template's own references were looked up.
        for (const WideText& name : s.Asked)
            EXPECT_TRUE(name == u"Title" || name == u"Format") << U8(name);
    }

    s.Fields[6].Value = u"two\nlines";
    EXPECT_EQ(U8(Expand(u"%Title%", s)), "two\r\nlines");
}

TEST_F(Report_Test, SummaryTemplatesAreUnderstood)
{
    Set(u"Inform", u"Summary");
    Fake_Stream s = Video_Stream();
    s.Fields.push_back({u"FrameRate/String", u"25.000 FPS", u"Y YT", {}});
    s.Fields.push_back({u"DisplayAspectRatio/String", u"4:3", u"Y YT", {}});
    EXPECT_EQ(U8(Compose_Stream_Report(s, 1)), "720*576 (4:3), at 25.000 FPS, DV");

    s.Fields[0].Value = u"General";
    s.Fields.push_back({u"FileSize/String", u"12 KiB", u"Y YT", {}});
    EXPECT_EQ(U8(Compose_Stream_Report(s, 0)), "DV: 12 KiB, 1 s");
}

} // namespace
