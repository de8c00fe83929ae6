// Interface language, translations, report settings and custom field mapping.
#include "config/Builtin_Tables.h"
#include "config/Option_File.h"
#include "config/Options_Global.h"

#include <optional>
#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

namespace {

// The term of Key, or Key itself when the language does not know it. Never adds
// to the map: keys come from field names and values found in media files.
std::u16string_view Term_Of(const Interface_Terms* Terms, const WideText& Key)
{
    // The language's own entry wins over the built-in term, even when its text is empty. Terms may
    // be null, in which case the key is the answer. The view returned points into the map, the
    // built-in terms or Key itself, so callers copy it while these are still alive.
    if (Terms) {
        auto found = Terms->Own.find(Key);
        if (found != Terms->Own.end())
            return found->second;
        // Raw output clears With_Builtin, so a key the language lacks is shown as it stands and
        // not in English.
        if (Terms->With_Builtin)
            if (const std::optional<std::u16string_view> term = Builtin_Default_Terms().Find(Key))
                return *term;
    }
    return Key;
}

// Text in the language of Terms: each part of a " / " list on its own.
WideText Translated_Text(const Interface_Terms* Terms, const WideText& Text)
{
    // Without the separator the whole text is one key. "A / B" is looked up as "A" and as "B", and
    // the two answers are joined with " / " again; a part without a term stays as it was.
    if (Text.find(u" / ") == WideText::npos)
        return WideText(Term_Of(Terms, Text));
    TextList items;
    items.Use_Separator(0, u" / ");
    items.Split(Text);
    WideText out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += u" / ";
        out += Term_Of(Terms, items[i]);
    }
    return out;
}

// The terms of an amount of `Unit`, looked up at the first amount of it and kept with the
// terms (entries are never removed: a reference stays good while the terms live).
const Amount_Terms& Amount_Terms_Of(const Interface_Terms& Terms, const WideText& Unit)
{
    {
        SyncLockHolder hold(Terms.Amount_Lock);
        const auto found = Terms.Amounts.find(Unit);
        if (found != Terms.Amounts.end())
            return found->second;
    }
    // The look-ups run with Amount_Lock released, so two threads may prepare the same unit at
    // once. That costs some work but does no harm, as the insertion below keeps one result.
    auto translate = [&](const WideText& text) { return Translated_Text(&Terms, text); };
    Amount_Terms made;
    made.Plain = translate(Unit);
    // The forms are found by adding a digit to the unit: a unit "X" uses the keys "X1", "X2" and
    // "X3", plus "X0" for zero.
    made.One = translate(Unit + u"1");
    made.Two = translate(Unit + u"2");
    made.Three = translate(Unit + u"3");
    // A language without a term for the zero form (the look-up answers the key itself)
    // shows the number as any other: "0 Bytes", not the key.
    const WideText zero_key = Unit + u"0";
    if (WideText zero = translate(zero_key); zero != zero_key)
        made.Zero = std::move(zero);
    made.Float_Separator = translate(u"  Config_Text_FloatSeparator");
    made.Thousands_Separator = translate(u"  Config_Text_ThousandsSeparator");
    SyncLockHolder hold(Terms.Amount_Lock);
    // emplace does nothing when another thread has stored the unit in the meantime; the entry
    // already there is returned and this one dropped. References handed out earlier therefore keep
    // their object.
    return Terms.Amounts.emplace(Unit, std::move(made)).first->second;
}

bool Starts_With(const WideText& Text, std::u16string_view Prefix)
{
    // A text shorter than the prefix yields a shorter view and compares unequal, so no length
    // check is needed.
    return std::u16string_view(Text).substr(0, Prefix.size()) == Prefix;
}

// Field name without its readable-form suffix: "Duration/String3" gives "Duration".
WideText Base_Field_Name(WideText Name)
{
    if (Name.find(u"/String") == WideText::npos)
        return Name;
    static const char16_t* const Suffixes[] = {
        u"/String1", u"/String2", u"/String3", u"/String4", u"/String5",
        u"/String6", u"/String7", u"/String8", u"/String9", u"/String",
    };
    // The numbered suffixes must come before the bare one. With "/String" first,
    // "Duration/String3" would become "Duration3".
    for (const char16_t* suffix : Suffixes) {
        std::u16string_view s(suffix);
        std::size_t at = Name.find(s);
        if (at != WideText::npos)
            Name.erase(at, s.size());
    }
    return Name;
}

} // namespace

// Returns shared ownership, so a caller can go on using these terms after Apply_Language has put
// others in their place.
std::shared_ptr<const Interface_Terms> Options_Global::Terms() const
{
    SyncLockHolder hold(Global_Lock);
    // Look-ups before the defaults are filled see the built-in English terms.
    if (!Language_Terms)
        Language_Terms = std::make_shared<const Interface_Terms>();
    return Language_Terms;
}

// Builds the new terms completely before taking the lock and then swaps them in. Threads still
// holding the earlier terms keep a consistent set, because those are replaced and not edited.
void Options_Global::Apply_Language(const TextGrid& Table)
{
    auto terms = std::make_shared<Interface_Terms>();
    TermMap& own = terms->Own;
    // Raw mode needs a table of exactly one cell reading "raw". A row that starts with "raw" and
    // has a second cell is an ordinary translation.
    bool raw = Table.size() == 1 && Table[0].size() == 1 && Table[0][0] == u"raw";
    if (raw) {
        // With the built-in terms off, a missing key is shown as itself. The layout entries below
        // must therefore be given here, or a number would get the literal key "
        // Config_Text_FloatSeparator" in place of its point.
        terms->With_Builtin = false;
        own[u"  Config_Text_ColumnSize"] = u"32";
        own[u"  Config_Text_Separator"] = u" : ";
        own[u"  Config_Text_NumberTag"] = u" #";
        own[u"  Config_Text_FloatSeparator"] = u".";
        own[u"  Config_Text_ThousandsSeparator"] = u"";
    } else {
        // Cells after the second are ignored and empty rows are skipped. A key alone in its row
        // gets an empty term, and for a repeated key the last row counts.
        for (std::size_t row = 0; row < Table.size(); ++row) {
            const TextList& cells = Table[row];
            if (cells.size() >= 2)
                own[cells[0]] = cells[1];
            else if (cells.size() == 1)
                own[cells[0]] = WideText();
        }
    }

    SyncLockHolder hold(Global_Lock);
    Language_Applied = true;
    Language_Raw = raw ? 1 : 0;
    // Must come before the loop, as Translated fetches the terms and the raw flag from the members
    // set here.
    Language_Terms = std::move(terms);
    // Loaded catalogs follow the language; the others are translated when loaded.
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind)
        if (Field_Catalogs[kind] && !Field_Catalogs[kind]->empty())
            Field_Catalogs[kind] = Translated(*Field_Catalogs[kind]);
}

WideText Options_Global::Read_Language() const
{
    return {};
}

bool Options_Global::Read_Language_Raw() const
{
    SyncLockHolder hold(Global_Lock);
    return Language_Raw != 0;
}

// Makes a translated copy and leaves Catalog alone, so holders of the earlier catalog are not
// disturbed. It reads columns 0 and 2 and writes 4 and 5, which is why an already translated
// catalog can be translated again. Its callers hold Global_Lock while Terms and Read_Language_Raw
// take it again, so the lock has to allow the same thread in twice.
std::shared_ptr<const TextGrid> Options_Global::Translated(const TextGrid& Catalog) const
{
    std::shared_ptr<const Interface_Terms> terms = Terms();
    bool raw = Read_Language_Raw();
    auto out = std::make_shared<TextGrid>(Catalog);
    for (std::size_t row = 0; row < out->size(); ++row) {
        WideText name = out->Cell(row, 0);
        WideText unit = out->Cell(row, 2);
        WideText translated;
        if (raw) {
            // Raw mode looks up the full name, suffix included, so "Duration/String3" is not
            // shortened first.
            translated.assign(Term_Of(terms.get(), name));
        } else {
            name = Base_Field_Name(name);
            std::size_t slash = name.find(u'/');
            if (slash != WideText::npos) {
                // A name with a slash is translated in two halves: "Format/Info" gives the term of
                // "Format", a slash and the term of "Info". The split is at the first slash, so
                // later ones stay in the second key.
                translated.assign(Term_Of(terms.get(), name.substr(0, slash)));
                translated += u'/';
                translated += Term_Of(terms.get(), name.substr(slash + 1));
            } else {
                translated.assign(Term_Of(terms.get(), name));
            }
        }
        out->Cell_Growing(row, 4) = translated;
        out->Cell_Growing(row, 5).assign(Term_Of(terms.get(), unit));
    }
    return out;
}

// Renews the translation of a catalog that is already loaded. One that is absent or empty is
// skipped, since Field_Definitions_Of_Kind translates on loading.
void Options_Global::Translate_Field_Definitions(std::size_t Kind)
{
    if (Kind >= Stream_Kind_Count)
        return;
    SyncLockHolder hold(Global_Lock);
    if (Field_Catalogs[Kind] && !Field_Catalogs[Kind]->empty())
        Field_Catalogs[Kind] = Translated(*Field_Catalogs[Kind]);
}

WideText Options_Global::Translate_Text(const WideText& Text) const
{
    // The temporary shared pointer lives to the end of this statement, and the result is a text of
    // its own, so nothing points into the terms afterwards.
    return Translated_Text(Terms().get(), Text);
}

// Writes a number with its unit in the current language: picks a plural form, puts in the
// language's separators and appends the term of that form. No_Plural skips the choice and uses the
// plain unit term.
WideText Options_Global::Translate_Amount(const WideText& Value, const WideText& Unit, bool No_Plural) const
{
    if (Value.empty())
        return {};
    // Must stay a named variable: unit below refers into these terms, and without this owner a
    // language change could free them during the call.
    const std::shared_ptr<const Interface_Terms> terms = Terms();
    const Amount_Terms& unit = Amount_Terms_Of(*terms, Unit);
    // An empty term for the "1" form marks a unit without plural forms: the value is returned with
    // its own point and no thousands separator.
    if (unit.One.empty())
        return Value + unit.Plain;

    // Plural form: 0 (the number itself is not shown), 1, 2, 3, or -1 for none.
    int form = -1;
    if (!No_Plural) {
        // Only the last two digits and whether there are hundreds matter. 3 takes form 2, 5 takes
        // form 3, 12 takes form 3, 22 takes form 2 and 25 takes form 3.
        std::uint32_t n = Value.Parse_U32(10);
        std::uint32_t h = n / 100;
        std::uint32_t t = n / 10 % 10;
        std::uint32_t u = n % 10;
        if (h == 0 && t == 0) {
            if (u == 0)
                form = Value.size() == 1 ? 0 : 1;
            else if (u == 1)
                form = 1;
            else if (u <= 4)
                form = 2;
            else
                form = 3;
        } else if (t == 1) {
            // Numbers ending in 10 to 19 take form 3 whatever the last digit: 12 and 112 do not
            // follow 2.
            form = 3;
        } else if (u <= 1) {
            // Form 1 is only for amounts below ten, so 20, 21 and 101 end up here.
            form = 3;
        } else if (u <= 4) {
            form = 2;
        } else {
            form = 3;
        }
    }

    WideText number = Value;
    std::size_t point = number.find(u'.');
    std::size_t integer_end = number.size();
    if (point != WideText::npos) {
        number.replace(point, 1, unit.Float_Separator);
        // Stays the index of the point in the original text. Replacing the point changes nothing
        // in front of it, so the index still marks the end of the integer part, however long the
        // new separator is.
        integer_end = point;
    }
    // One separator, in front of the last three digits of the integer part, when a
    // digit stands before them: a sign alone ("-123") takes none.
    std::size_t integer_start = !number.empty() && (number[0] == u'-' || number[0] == u'+') ? 1 : 0;
    // For "1234.5" the integer part ends at 4, more than 3, so the separator goes in at index 1,
    // between "1" and "234". For "-123" the start is 1 and the end 4, and 4 is not more than 4.
    if (integer_end > integer_start + 3)
        number.insert(integer_end - 3, unit.Thousands_Separator);

    switch (form) {
    case 0:
        if (unit.Zero)
            return *unit.Zero;
        // Without a term of its own, zero uses the same form as 5 and above, with the number
        // shown.
        return number + unit.Three;
    case 1:
        return number + unit.One;
    case 2:
        return number + unit.Two;
    case 3:
        return number + unit.Three;
    default:
        return number + unit.Plain;
    }
}

// Takes either a report template or a request for a trace. "Details" in the first cell sets the
// trace level from the next cell and leaves the template as it is. Any other table sets the level
// to "0" and replaces the template.
WideText Options_Global::Write_Inform(const TextGrid& Table)
{
    WideText first = Table.Cell(0, 0);
    if (first == u"Details") {
        Write_Trace_Level(TextGrid(Table.Cell(0, 1)));
    } else {
        Write_Trace_Level(TextGrid(WideText(u"0")));
        SyncLockHolder hold(Global_Lock);
        // Both sides are joined from a TextGrid, so "Summary" is compared in the same form in
        // which the table's text comes out.
        if (Table.Join() == TextGrid(WideText(u"Summary")).Join())
            Load_Builtin_Summary_Templates(Inform_Template);
        else
            Inform_Template.Assign_Rows(Table);
    }

    // Template cells "file://NAME" stand for the text of that file, its line
    // breaks written as the four characters "\r\n".
    WideText answer;
    SyncLockHolder hold(Global_Lock);
    for (std::size_t row = 0; row < Inform_Template.size(); ++row) {
        // Short rows are passed over before Cell_Growing is called, which could otherwise add a
        // cell to them.
        if (Inform_Template[row].size() < 2)
            continue;
        WideText& cell = Inform_Template.Cell_Growing(row, 1);
        if (!Starts_With(cell, u"file://"))
            continue;
        WideText name = cell.substr(7);
        std::string bytes;
        Option_File_Result read = Read_Option_File(name, bytes);
        WideText text;
        if (read == Option_File_Result::Read) {
            text.Decode_Local(bytes.c_str());
            // Pairs are replaced before single line feeds. The other way round, "\r\n" would keep
            // its real carriage return in front of the written characters. The text put in holds
            // no real line feed, so the second pass leaves it alone.
            text.Replace_Text(u"\r\n", u"\\r\\n", 0, WideText::Option_Replace_All);
            text.Replace_Text(u"\n", u"\\r\\n", 0, WideText::Option_Replace_All);
        } else if (answer.empty()) {
            answer = Option_File_Problem(read, name);
        }
        cell = text;
    }
    return answer;
}

WideText Options_Global::Read_Inform() const
{
    SyncLockHolder hold(Global_Lock);
    return Inform_Template.Join();
}

WideText Options_Global::Lookup_Report_Text(const WideText& Section) const
{
    SyncLockHolder hold(Global_Lock);
    // The first row whose first cell equals Section wins. An absent section and one with an empty
    // text give the same empty answer.
    for (std::size_t row = 0; row < Inform_Template.size(); ++row)
        if (Inform_Template.Cell(row, 0) == Section)
            return Inform_Template.Cell(row, 1);
    return {};
}

void Options_Global::Write_Inform_Replace(const TextGrid& Table)
{
    SyncLockHolder hold(Global_Lock);
    for (std::size_t row = 0; row < Table.size(); ++row)
        if (Table[row].size() == 2)
            Inform_Replace.Cell_By_Key(1, Table[row][0]) = Table[row][1];
}

TextGrid Options_Global::Read_Inform_Replace() const
{
    SyncLockHolder hold(Global_Lock);
    return Inform_Replace;
}

void Options_Global::Write_CustomMapping(const WideText& Value)
{
    TextList items;
    items.Use_Separator(0, u",");
    items.Split(Value);
    // Needs exactly three items: format, field and the name to use. "A,B,C" maps field B of format
    // A to C, while a value with any other count changes nothing.
    if (items.size() != 3)
        return;
    SyncLockHolder hold(Global_Lock);
    // Creates the map of a new format on first use; a repeated pair overwrites the earlier name.
    CustomMapping[items[0]][items[1]] = items[2];
}

WideText Options_Global::Mapped_Field_Name(const WideText& Format, const WideText& Field) const
{
    // Read only: asking about a pair never stores it.
    SyncLockHolder hold(Global_Lock);
    auto format = CustomMapping.find(Format);
    if (format == CustomMapping.end())
        return {};
    auto field = format->second.find(Field);
    if (field == format->second.end())
        return {};
    return field->second;
}

// Tells a pair mapped to an empty name from an unmapped one, which Mapped_Field_Name answers alike
// with empty text.
bool Options_Global::Has_Mapped_Field(const WideText& Format, const WideText& Field) const
{
    SyncLockHolder hold(Global_Lock);
    auto format = CustomMapping.find(Format);
    return format != CustomMapping.end() && format->second.count(Field) != 0;
}

} // namespace QuorvintaLib
