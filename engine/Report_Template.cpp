// The template form of the reports.
//
// A template is written in a small language:
//   backslash + one of \ [ ] , ; ( )   that character, literally
//   $Term$                             Term in the interface language
//   $if(%Field%,then,else)             "then" when the field has a value, else "else";
//                                      %Name% inside the chosen item gives its value
//   [ ... %Field% ... ]                the section when the field has a value, else
//                                      nothing
//   %Field%                            the field's value
//   backslash r, backslash n           a line end
//
// The text being expanded is held with a mark per unit: template text is active, and
// everything put in by an expansion step (values, translated terms, escaped
// characters) is inert. Each step looks for its markup in active units only, so a
// value is printed as it stands, however much it looks like markup, and can never
// make a step loop or recurse.
#include "engine/Report_Composer.h"

#include "config/Options_Global.h"

#include <string>
#include <string_view>
#include <vector>

namespace QuorvintaLib {

namespace {

class Marked_Text {
public:
    static constexpr std::size_t npos = WideText::npos;

    void Append(std::u16string_view Units, bool Inert)
    {
        Text.append(Units);
        Inert_Marks.append(Units.size(), Inert ? 1 : 0);
    }
    void Append(const Marked_Text& Other, std::size_t From, std::size_t To)
    {
        Text.append(Other.Text, From, To - From);
        Inert_Marks.append(Other.Inert_Marks, From, To - From);
    }

    std::size_t Size() const { return Text.size(); }
    char16_t operator[](std::size_t At) const { return Text[At]; }
    bool Active(std::size_t At) const { return At < Text.size() && !Inert_Marks[At]; }

    // The first position at or after From where Units stand, all active.
    std::size_t Find(std::u16string_view Units, std::size_t From) const
    {
        for (std::size_t at = Text.find(Units, From); at != npos; at = Text.find(Units, at + 1)) {
            std::size_t i = 0;
            while (i < Units.size() && !Inert_Marks[at + i])
                ++i;
            if (i == Units.size())
                return at;
        }
        return npos;
    }
    std::size_t Find(char16_t Unit, std::size_t From) const
    {
        return Find(std::u16string_view(&Unit, 1), From);
    }
    bool Active_At(std::u16string_view Units, std::size_t At) const
    {
        if (At > Text.size() || Text.size() - At < Units.size())
            return false;
        for (std::size_t i = 0; i < Units.size(); ++i)
            if (Text[At + i] != Units[i] || Inert_Marks[At + i])
                return false;
        return true;
    }
    bool Any_Inert(std::size_t From, std::size_t To) const
    {
        return Inert_Marks.find(char(1), From) < To;
    }

    Marked_Text Slice(std::size_t From, std::size_t To) const
    {
        Marked_Text out;
        out.Append(*this, From, To);
        return out;
    }
    WideText Units(std::size_t From, std::size_t To) const { return WideText(Text.substr(From, To - From)); }
    WideText Units() const { return WideText(Text); }

    // Replaces [From, To) by With.
    void Replace(std::size_t From, std::size_t To, const Marked_Text& With)
    {
        Text.replace(From, To - From, With.Text);
        Inert_Marks.replace(From, To - From, With.Inert_Marks);
    }
    void Replace(std::size_t From, std::size_t To, const WideText& Inert_Units)
    {
        Text.replace(From, To - From, Inert_Units);
        Inert_Marks.replace(From, To - From, Inert_Units.size(), char(1));
    }

    std::u16string Text;
    std::string Inert_Marks;
};

// The catalog value of a field. "Inform" is the report being composed: it has no
// value here (its stored text is an earlier report).
WideText Catalog_Value_Of(const Report_Source& Source, const WideText& Name)
{
    return Name == u"Inform" ? WideText() : Source.Catalog_Value(Name);
}

// Step 1: backslash escapes become inert characters.
Marked_Text Protect_Escapes(const WideText& Template)
{
    static constexpr std::u16string_view Escapable = u"\\[],;()";
    Marked_Text out;
    for (std::size_t i = 0; i < Template.size(); ++i) {
        if (Template[i] == u'\\' && i + 1 < Template.size()
            && Escapable.find(Template[i + 1]) != std::u16string_view::npos) {
            out.Append(std::u16string_view(&Template[i + 1], 1), true);
            ++i;
        } else {
            out.Append(std::u16string_view(&Template[i], 1), false);
        }
    }
    return out;
}

// Step 2: $Term$ becomes the term in the interface language. A "$" among the last
// two units, one that begins "$if(", or one with no closing "$" (a "$" that begins
// "$if(" closes nothing) stays as it is.
void Translate_Terms(Marked_Text& T)
{
    Options_Global& settings = Global_Options();
    std::size_t at = 0;
    while ((at = T.Find(u'$', at)) != Marked_Text::npos) {
        if (at + 2 >= T.Size())
            break;
        if (T.Active_At(u"$if(", at)) {
            ++at;
            continue;
        }
        std::size_t close = T.Find(u'$', at + 1);
        if (close == Marked_Text::npos || T.Active_At(u"$if(", close)) {
            ++at;
            continue;
        }
        WideText term = settings.Translate_Text(T.Units(at + 1, close));
        T.Replace(at, close + 1, term);
        at += term.size();
    }
}

// Each %Name% pair of active "%" signs in Item becomes the catalog value of Name.
void Put_Catalog_Values(Marked_Text& Item, const Report_Source& Source)
{
    std::size_t at = 0;
    while ((at = Item.Find(u'%', at)) != Marked_Text::npos) {
        std::size_t close = Item.Find(u'%', at + 1);
        if (close == Marked_Text::npos)
            break;
        WideText value = Catalog_Value_Of(Source, Item.Units(at + 1, close));
        Item.Replace(at, close + 1, value);
        at += value.size();
    }
}

// Step 3: $if(condition,then,else); the first ")" ends it (no nesting).
void Expand_Conditionals(Marked_Text& T, const Report_Source& Source)
{
    std::size_t at = 0;
    while ((at = T.Find(u"$if(", at)) != Marked_Text::npos) {
        const std::size_t body = at + 4;
        const std::size_t close = T.Find(u')', body);
        if (close == Marked_Text::npos)
            break;
        std::vector<std::pair<std::size_t, std::size_t>> items;
        std::size_t start = body;
        for (std::size_t comma; (comma = T.Find(u',', start)) < close; start = comma + 1)
            items.emplace_back(start, comma);
        items.emplace_back(start, close);

        WideText field = T.Units(items[0].first, items[0].second);
        std::erase(field, u'%');
        const std::size_t chosen_index = Catalog_Value_Of(Source, field).empty() ? 2 : 1;
        Marked_Text chosen;
        if (chosen_index < items.size())
            chosen = T.Slice(items[chosen_index].first, items[chosen_index].second);
        Put_Catalog_Values(chosen, Source);
        T.Replace(at, close + 1, chosen);
        // The chosen item is template text taken from inside the conditional: it is
        // shorter than what it replaces, so looking again from here ends.
    }
}

// Step 4: [ ... ] stays, with its first %Field% given its value, when that catalog
// field has a value, and goes otherwise.
void Expand_Sections(Marked_Text& T, const Report_Source& Source)
{
    std::size_t at = 0;
    while ((at = T.Find(u'[', at)) != Marked_Text::npos) {
        const std::size_t close = T.Find(u']', at + 1);
        if (close == Marked_Text::npos)
            break;
        if (close == at + 1) {
            at = close + 1; // "[]" holds nothing to test: kept as it is
            continue;
        }
        Marked_Text section = T.Slice(at + 1, close);
        Marked_Text kept;
        std::size_t mark = section.Find(u'%', 0);
        std::size_t mark_end = mark == Marked_Text::npos ? mark : section.Find(u'%', mark + 1);
        if (mark_end != Marked_Text::npos) {
            WideText value = Catalog_Value_Of(Source, section.Units(mark + 1, mark_end));
            if (!value.empty()) {
                kept = section;
                kept.Replace(mark, mark_end + 1, value);
            }
        }
        T.Replace(at, close + 1, kept);
    }
}

// Step 5: %Name% (Name beginning with a capital letter) becomes the field's value.
void Expand_Field_References(Marked_Text& T, const Report_Source& Source)
{
    std::size_t at = 0;
    while ((at = T.Find(u'%', at)) != Marked_Text::npos) {
        if (at + 2 >= T.Size())
            break;
        char16_t first = T[at + 1];
        std::size_t close = T.Find(u'%', at + 1);
        if (!T.Active(at + 1) || first < u'A' || first > u'Z' || close == Marked_Text::npos
            || T.Any_Inert(at + 1, close)) {
            ++at;
            continue;
        }
        WideText name = T.Units(at + 1, close);
        WideText value = name == u"Inform" ? WideText() : Source.Field_Named(name);
        T.Replace(at, close + 1, value);
        at += value.size();
    }
}

// Step 6: line ends. Active text: the escape sequences backslash r backslash n,
// backslash r and backslash n, then CR LF and CR, become LF; inert text: only CR LF
// and CR. Every LF then becomes the line separator.
WideText Finish_Line_Ends(const Marked_Text& T, const WideText& Separator)
{
    std::u16string step;
    step.reserve(T.Size());
    for (std::size_t i = 0; i < T.Size(); ++i) {
        if (T[i] == u'\\' && T.Active(i)) {
            if (T.Active_At(u"\\r\\n", i)) {
                step.push_back(u'\n');
                i += 3;
                continue;
            }
            if (T.Active_At(u"\\r", i) || T.Active_At(u"\\n", i)) {
                step.push_back(u'\n');
                ++i;
                continue;
            }
        }
        step.push_back(T[i]);
    }
    WideText out;
    out.reserve(step.size());
    for (std::size_t i = 0; i < step.size(); ++i) {
        if (step[i] == u'\r') {
            if (i + 1 < step.size() && step[i + 1] == u'\n')
                ++i;
            out += Separator;
        } else if (step[i] == u'\n') {
            out += Separator;
        } else {
            out.push_back(step[i]);
        }
    }
    return out;
}

} // namespace

WideText Expand_Report_Template(const WideText& Template, const Report_Source& Source,
                                const WideText& Separator)
{
    Marked_Text T = Protect_Escapes(Template);
    Translate_Terms(T);
    Expand_Conditionals(T, Source);
    Expand_Sections(T, Source);
    Expand_Field_References(T, Source);
    // Escaped characters were inert from the start: nothing is left to restore.
    return Finish_Line_Ends(T, Separator);
}

} // namespace QuorvintaLib
