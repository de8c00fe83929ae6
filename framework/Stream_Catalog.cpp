#include "framework/Stream_Catalog.h"

#include "config/Builtin_Tables.h"
#include "config/Options_Global.h"

#include <array>
#include <mutex>
#include <type_traits>

namespace QuorvintaLib {

namespace {

Unit_Class Classify_Unit(const WideText& unit)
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
bool Is_Suffixed(const WideText& name, const WideText& base, std::u16string_view suffix)
{
    return name.size() == base.size() + suffix.size() && name.starts_with(base) && name.ends_with(suffix);
}

} // namespace

Stream_Catalog::Stream_Catalog(OrnLib::TextGrid&& rows)
{
    const std::size_t count = rows.size();
    auto take = [&rows](std::size_t row, std::size_t column) {
        return column < rows[row].size() ? std::move(rows[row][column]) : WideText();
    };
    Names.reserve(count);
    Units.reserve(count);
    Unit_Classes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Names.push_back(take(i, 0));
        Units.push_back(take(i, 2));
        Unit_Classes.push_back(Classify_Unit(Units.back()));
        if (Names.back() == u"StreamKind" && Kind_Name_Text.empty())
            Kind_Name_Text = take(i, 1);
    }
    // Names is complete and never changes again: the index may view its texts.
    By_Name.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        By_Name.emplace(Names[i], std::int32_t(i)); // the first row of a name wins
    Sibling_Bits.assign(count, 0);
    Proportions.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t offset = 1; offset <= 6 && i + offset < count; ++offset)
            if (Is_Suffixed(Names[i + offset], Names[i], Sibling_Suffixes[offset - 1]))
                Sibling_Bits[i] |= std::uint8_t(1u << offset);
        const WideText& n = Names[i];
        if (n == u"StreamSize" || n == u"Source_StreamSize" || n == u"StreamSize_Encoded"
            || n == u"Source_StreamSize_Encoded")
            Proportions[i] = Find(n + u"_Proportion");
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

const WideText& Stream_Catalog::Name(std::size_t field) const
{
    return field < Names.size() ? Names[field] : Stream_Empty_Text();
}

const WideText& Stream_Catalog::Unit(std::size_t field) const
{
    return field < Units.size() ? Units[field] : Stream_Empty_Text();
}

std::int32_t Stream_Catalog::Find(std::u16string_view name) const
{
    auto it = By_Name.find(name);
    return it == By_Name.end() ? -1 : it->second;
}

std::int32_t Stream_Catalog::Find(std::string_view name) const
{
    auto it = By_Name.find(name);
    return it == By_Name.end() ? -1 : it->second;
}

namespace {

// FNV-1a over the units of the name.
template <class Units>
std::size_t Hash_Units(const Units& name)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (auto unit : name)
        hash = (hash ^ std::uint64_t(std::make_unsigned_t<decltype(unit)>(unit))) * 0x100000001b3ull;
    return std::size_t(hash);
}

} // namespace

std::size_t Stream_Catalog::Name_Hash::operator()(std::u16string_view name) const noexcept { return Hash_Units(name); }

std::size_t Stream_Catalog::Name_Hash::operator()(std::string_view name) const noexcept { return Hash_Units(name); }

bool Stream_Catalog::Name_Equal::operator()(std::u16string_view a, std::string_view b) const noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != char16_t(static_cast<unsigned char>(b[i])))
            return false;
    return true;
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
    // definitions. Kept for the life of the process.
    static const Stream_Catalog empty;
    static std::array<std::once_flag, Stream_Kind_Count> once;
    static std::array<const Stream_Catalog*, Stream_Kind_Count> catalogs;
    if (kind >= Stream_Kind_Count)
        return empty;
    std::call_once(once[kind], [kind] {
        OrnLib::TextGrid rows;
        rows.Use_Maximum(1, 3); // the cells after the unit are not read here
        Load_Builtin_Table(Builtin_Fields_Table_Name(kind), rows);
        catalogs[kind] = new Stream_Catalog(std::move(rows));
    });
    return *catalogs[kind];
}

} // namespace QuorvintaLib
