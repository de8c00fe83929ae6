#include "framework/Stream_Catalog.h"

#include "config/Builtin_Table_Data.h"
#include "config/Builtin_Tables.h"
#include "config/Options_Global.h"

#include <array>

namespace QuorvintaLib {

namespace {

Unit_Class Classify_Unit(std::u16string_view unit)
{
    if (unit.empty())
        return Unit_Class::None;
    if (unit == u" byte")
        return Unit_Class::Byte;
    if (unit == u" bps" || unit == u" Hz")
        return Unit_Class::Kilo;
    if (unit == u" ms")
        return Unit_Class::Millisecond;
    if (unit == u"Yes")
        return Unit_Class::Yes;
    return Unit_Class::Other;
}

const std::u16string_view Sibling_Suffixes[] = {u"/String", u"/String1", u"/String2", u"/String3", u"/String4", u"/String5"};

// Whether `name` is `base` followed by `suffix`, without building the joined text.
bool Is_Suffixed(std::u16string_view name, std::u16string_view base, std::u16string_view suffix)
{
    return name.size() == base.size() + suffix.size() && name.starts_with(base) && name.ends_with(suffix);
}

} // namespace

Stream_Catalog::Stream_Catalog(std::u16string_view table)
    : Lines(table, OrnLib::Line_Index::Lines_Taken::Every)
{
    const std::size_t count = Lines.Size();
    Units.reserve(count);
    Unit_Classes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string_view line = Lines.Line(i);
        Units.push_back(OrnLib::Line_Index::Item(line, 2));
        Unit_Classes.push_back(Classify_Unit(Units.back()));
        if (Lines.Key(i) == u"StreamKind" && Kind_Name_Text.empty())
            Kind_Name_Text = WideText(OrnLib::Line_Index::Item(line, 1));
    }
    Sibling_Bits.assign(count, 0);
    Proportions.assign(count, -1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string_view n = Lines.Key(i);
        for (std::uint32_t offset = 1; offset <= 6 && i + offset < count; ++offset)
            if (Is_Suffixed(Lines.Key(i + offset), n, Sibling_Suffixes[offset - 1]))
                Sibling_Bits[i] |= std::uint8_t(1u << offset);
        if (n == u"StreamSize" || n == u"Source_StreamSize" || n == u"StreamSize_Encoded"
            || n == u"Source_StreamSize_Encoded")
            Proportions[i] = Find(WideText(n) + u"_Proportion");
    }
    Known_Fields& k = Known_Rows;
    k.Count = Find(u"Count");
    k.StreamCount = Find(u"StreamCount");
    k.StreamKind = Find(u"StreamKind");
    k.StreamKind_String = Find(u"StreamKind/String");
    k.StreamKindID = Find(u"StreamKindID");
    k.StreamKindPos = Find(u"StreamKindPos");
    k.ID = Find(u"ID");
    k.ID_String = Find(u"ID/String");
    k.Language_String = Find(u"Language/String");
    k.Encoded_Library = Find(u"Encoded_Library");
    k.Encoded_Library_String = Find(u"Encoded_Library/String");
    k.Encoded_Library_Name = Find(u"Encoded_Library/Name");
    k.Encoded_Library_Version = Find(u"Encoded_Library/Version");
    k.Encoded_Library_Date = Find(u"Encoded_Library/Date");
}

std::u16string_view Stream_Catalog::Name(std::size_t field) const
{
    return field < Rows() ? Lines.Key(std::uint32_t(field)) : std::u16string_view();
}

std::u16string_view Stream_Catalog::Unit(std::size_t field) const
{
    return field < Units.size() ? Units[field] : std::u16string_view();
}

std::int32_t Stream_Catalog::Find(std::u16string_view name) const
{
    const std::uint32_t row = Lines.First(name);
    return row == OrnLib::Line_Index::None ? -1 : std::int32_t(row);
}

std::int32_t Stream_Catalog::Find(std::string_view name) const
{
    const std::uint32_t row = Lines.First(name);
    return row == OrnLib::Line_Index::None ? -1 : std::int32_t(row);
}

bool Stream_Catalog::Has_Sibling(std::size_t field, std::size_t offset) const
{
    return field < Sibling_Bits.size() && offset >= 1 && offset <= 6 && (Sibling_Bits[field] >> offset & 1);
}

std::int32_t Stream_Catalog::Proportion_Of(std::size_t field) const
{
    return field < Proportions.size() ? Proportions[field] : -1;
}

const Stream_Catalog& Catalog_Of(std::size_t kind)
{
    // Built from the built-in table itself: names, fixed values and units are not
    // translated, so the catalog needs neither the language nor the translated
    // definitions. Kept for the life of the process. Every kind is built at the first
    // call: each field write and read asks for its catalog, and a once-flag per kind
    // cost more at every call than the check of one initialised static.
    static const Stream_Catalog empty;
    static const std::array<const Stream_Catalog*, Stream_Kind_Count> catalogs = [] {
        std::array<const Stream_Catalog*, Stream_Kind_Count> made{};
        for (std::size_t k = 0; k < Stream_Kind_Count; ++k)
            made[k] = new Stream_Catalog(Builtin_Table_Units(Builtin_Fields_Table_Name(k)));
        return made;
    }();
    if (kind >= Stream_Kind_Count)
        return empty;
    return *catalogs[kind];
}

} // namespace QuorvintaLib
