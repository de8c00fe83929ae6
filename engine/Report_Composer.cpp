#include "engine/Report_Composer.h"

#include "config/Options_Global.h"
#include "engine/Report_Text.h"

namespace QuorvintaLib {

namespace {

enum class Report_Form { Text, Html, Xml, Csv };

const char16_t* const Kind_Names[Stream_Kind_Count] = {
    u"General", u"Video", u"Audio", u"Text", u"Chapters", u"Image", u"Menu",
};

// The "Inform" field holds the last report composed for the stream: showing it
// would put each report inside the next one.
bool Is_Report_Field(const WideText& Name)
{
    return Name == u"Inform";
}

WideText Standard_Report(const Report_Source& Source, Report_Form Form)
{
    Options_Global& settings = Global_Options();
    const bool complete = settings.Read_Complete();
    const WideText separator = settings.Read_LineSeparator();
    std::size_t column_size = 0;
    WideText text_separator;
    if (Form == Report_Form::Text) {
        column_size = settings.Translate_Text(u"  Config_Text_ColumnSize").Parse_U8();
        if (column_size == 0)
            column_size = 32;
        text_separator = settings.Translate_Text(u"  Config_Text_Separator");
    }

    WideText report;
    const std::size_t count = Source.Field_Count();
    for (std::size_t index = 0; index < count; ++index) {
        WideText value = Source.Field(index, 1);
        if (value.empty())
            continue;
        WideText name = Source.Field(index, 0);
        if (Is_Report_Field(name))
            continue;
        if (!complete) {
            WideText flags = Source.Field(index, 3);
            if (flags.empty() || flags[0] != u'Y')
                continue;
        }
        WideText shown = Source.Field(index, 4);
        if (shown.empty())
            shown = name;

        // Names are literal text (their line-end escapes apply), values are data
        // (only their real line breaks follow the line separator); each is escaped
        // or quoted for the form, so that no value changes the structure. HTML
        // escapes the text before its line breaks become the line separator, which
        // is the caller's markup and goes in as it is.
        switch (Form) {
        case Report_Form::Html:
            report += u"  <tr>";
            report += separator;
            report += u"    <td><i>";
            report += Report_Line_Ends(Html_Escape(shown), true, separator);
            report += u" :</i></td>";
            report += separator;
            report += u"    <td colspan=\"3\">";
            report += Report_Line_Ends(Html_Escape(value), false, separator);
            report += u"</td>";
            report += separator;
            report += u"  </tr>";
            break;
        case Report_Form::Xml: {
            WideText tag = Xml_Tag_Name(shown);
            bool base64 = false;
            Xml_Escape(value, base64);
            report += u'<';
            report += tag;
            if (base64)
                report += u" dt:dt=\"binary.base64\"";
            report += u'>';
            report += value;
            report += u"</";
            report += tag;
            report += u'>';
            break;
        }
        case Report_Form::Csv:
            report += Csv_Field(Report_Line_Ends(shown, true, separator), separator);
            report += u',';
            report += Csv_Field(Report_Line_Ends(value, false, separator), separator);
            break;
        case Report_Form::Text:
            shown.resize(column_size, u' ');
            report += Report_Line_Ends(shown, true, separator);
            report += Report_Line_Ends(text_separator, true, separator);
            report += Report_Line_Ends(value, false, separator);
            break;
        }
        report += separator;
    }
    return report;
}

} // namespace

const char16_t* Stream_Kind_Name(std::size_t Kind)
{
    return Kind < Stream_Kind_Count ? Kind_Names[Kind] : nullptr;
}

WideText Compose_Stream_Report(const Report_Source& Source, std::size_t Kind)
{
    if (Kind >= Stream_Kind_Count)
        return {};
    Options_Global& settings = Global_Options();

    // Any template set chooses the template form, even for a kind whose own
    // template is empty (its report is then empty).
    bool templates = false;
    for (const char16_t* name : Kind_Names)
        if (!settings.Lookup_Report_Text(name).empty()) {
            templates = true;
            break;
        }
    if (templates) {
        // Templates are keyed by the English kind names, the values of "StreamKind".
        WideText kind_name = Source.Catalog_Value(u"StreamKind");
        if (kind_name.empty())
            kind_name = Kind_Names[Kind];
        WideText report_template = settings.Lookup_Report_Text(kind_name);
        if (report_template.empty())
            return {};
        return Expand_Report_Template(report_template, Source, settings.Read_LineSeparator());
    }

    WideText inform = settings.Read_Inform();
    Report_Form form = Report_Form::Text;
    if (inform == u"HTML")
        form = Report_Form::Html;
    else if (inform == u"XML")
        form = Report_Form::Xml;
    else if (inform == u"CSV")
        form = Report_Form::Csv;
    return Standard_Report(Source, form);
}

} // namespace QuorvintaLib
