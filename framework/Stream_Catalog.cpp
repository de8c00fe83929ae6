#include "framework/Stream_Catalog.h"

#include "config/Builtin_Table_Data.h"
#include "config/Builtin_Tables.h"
#include "config/Options_Global.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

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

constexpr std::u16string_view Sibling_Suffixes[] = {u"/String", u"/String1", u"/String2", u"/String3", u"/String4", u"/String5"};

// The stream-size fields, whose "_Proportion" rows are kept. Views of known length: a
// comparison with a bare literal measures the literal first, at every row.
constexpr std::u16string_view Sized_Fields[] = {u"StreamSize", u"Source_StreamSize", u"StreamSize_Encoded",
                                                u"Source_StreamSize_Encoded"};

// Whether `name` is `base` followed by `suffix`, without building the joined text. The
// lengths first: they rule out nearly every pair.
bool Is_Suffixed(std::u16string_view name, std::u16string_view base, std::u16string_view suffix)
{
    return name.size() == base.size() + suffix.size() && std::equal(base.begin(), base.end(), name.begin())
        && std::equal(suffix.begin(), suffix.end(), name.begin() + std::ptrdiff_t(base.size()));
}

} // namespace

Stream_Catalog::Stream_Catalog(std::u16string_view table)
    : Lines(table, OrnLib::Line_Index::Lines_Taken::Every)
{
    const std::size_t count = Lines.Size();
    Units.reserve(count);
    Unit_Classes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Units.push_back(OrnLib::Line_Index::Item(Lines.Line(i), 2));
        Unit_Classes.push_back(Classify_Unit(Units.back()));
    }
    Sibling_Bits.assign(count, 0);
    Proportions.assign(count, -1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string_view n = Lines.Key(i);
        for (std::uint32_t offset = 1; offset <= 6 && i + offset < count; ++offset)
            if (Is_Suffixed(Lines.Key(i + offset), n, Sibling_Suffixes[offset - 1]))
                Sibling_Bits[i] |= std::uint8_t(1u << offset);
        if (std::find(std::begin(Sized_Fields), std::end(Sized_Fields), n) != std::end(Sized_Fields))
            Proportions[i] = Find(WideText(n) + u"_Proportion");
    }
    Known_Fields& k = Known_Rows;
    k.Count = Find(u"Count");
    k.StreamCount = Find(u"StreamCount");
    k.StreamKind = Find(u"StreamKind");
    // The fixed value of the first "StreamKind" row.
    if (k.StreamKind >= 0)
        Kind_Name_Text = WideText(OrnLib::Line_Index::Item(Lines.Line(std::uint32_t(k.StreamKind)), 1));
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

namespace {

// Built from the built-in table itself: names, fixed values and units are not
// translated, so a catalog needs neither the language nor the translated definitions.
// Each kind is built at its first use and kept for the life of the process: most files
// have streams of two or three kinds, and a run that reads none of a kind's fields pays
// nothing for it. The pointers are read on every field write and read: one acquiring
// load, a plain load on this processor; the building itself is under the lock.
std::atomic<const Stream_Catalog*> Catalogs[Stream_Kind_Count];
std::mutex Catalogs_Building;

const Stream_Catalog& Build_Catalog(std::size_t kind)
{
    const std::lock_guard<std::mutex> hold(Catalogs_Building);
    const Stream_Catalog* made = Catalogs[kind].load(std::memory_order_relaxed);
    if (!made) {
        made = new Stream_Catalog(Builtin_Table_Units(Builtin_Fields_Table_Name(kind)));
        Catalogs[kind].store(made, std::memory_order_release);
    }
    return *made;
}

} // namespace

const Stream_Catalog& Catalog_Of(std::size_t kind)
{
    if (kind >= Stream_Kind_Count) {
        static const Stream_Catalog empty;
        return empty;
    }
    if (const Stream_Catalog* made = Catalogs[kind].load(std::memory_order_acquire))
        return *made;
    return Build_Catalog(kind);
}

} // namespace QuorvintaLib
