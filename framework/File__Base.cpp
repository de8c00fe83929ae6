/*
 * Answers field queries from two parallel tables, one holding the values of catalog fields and one
 * the extra fields of each stream, and tracks who owns that pair. Attaching either borrows the
 * caller's pair or provides an owned one; while the value table is null, queries give zero or the
 * shared empty text. A stream's fields share one numbering, catalog rows first and extras after
 * them, and counting and lookup by index must agree on it.
 */
#include "framework/File__Base.h"

#include "config/Options_Global.h"

namespace QuorvintaLib {

const OrnLib::TextGrid* File__Base::Catalog_Of(StreamCategory kind) const
{
    if (kind >= Stream_Kind_Count)
        return nullptr;
    // Even const queries write this cache, and the new pointer may release the table fetched
    // before it.
    Catalog_Cache[kind] = Global_Options().Field_Definitions_Of_Kind(kind);
    return Catalog_Cache[kind].get();
}

const WideText& File__Base::Empty_Text()
{
    // Static, so that a reference to it stays valid after a failed lookup returns.
    static const WideText empty;
    return empty;
}

File__Base::File__Base() = default;

File__Base::~File__Base()
{
    // One flag covers both tables, so they must be owned or borrowed as a pair.
    if (Owns_Stream_Tables) {
        delete Stream_Values;
        delete Stream_Extras;
    }
}

const WideText& File__Base::Field_Info_Named(StreamCategory kind, std::uint32_t position, const WideText& name,
                                             std::uint32_t info_kind, std::uint32_t search_column)
{
    if (kind >= Stream_Kind_Count || !Stream_Values || !Stream_Extras)
        return Empty_Text();
    const auto& streams = Stream_Values->Kinds[kind];
    if (position >= streams.size())
        return Empty_Text();
    const OrnLib::TextGrid* catalog = Catalog_Of(kind);
    if (catalog) {
        // A catalog match ends the search even if its text is empty; extras of the same name are
        // then not consulted.
        const std::size_t row = catalog->Row_Where(search_column, name);
        if (row != OrnLib::TextGrid::npos)
            return Field_Info_At(kind, position, std::uint32_t(row), info_kind);
    }
    const auto& extras = Stream_Extras->Kinds[kind];
    if (position < extras.size()) {
        // Extras are matched on their first text, whatever search_column says.
        for (const auto& extra : extras[position])
            if (!extra.empty() && extra[0] == name)
                return info_kind < extra.size() ? extra[info_kind] : Empty_Text();
    }
    return Empty_Text();
}

std::uint64_t File__Base::Take_Duplicate_Bytes_At(std::uint32_t) { return 0; }
std::uint64_t File__Base::Take_Duplicate_Bytes_Named(const WideText&) { return 0; }
void File__Base::On_Input_Start() {}
void File__Base::On_Position_Reset() {}
void File__Base::On_Raw_Buffer() {}
void File__Base::Prepare_For_Merge() {}
int File__Base::Base_Seek(std::uint64_t, std::uint64_t, std::uint64_t) { return -1; }
int File__Base::Base_Query() { return -1; }
void File__Base::Apply_Duplicate_Requests() {}

void File__Base::Attach_Stream_Tables(StreamValueTable* values, Options_PerFile* config, StreamExtraTable* extras)
{
    if (Config)
        return;
    if (values) {
        // An owned pair is freed before its pointers are overwritten, along with any streams in
        // it.
        if (Owns_Stream_Tables) {
            delete Stream_Values;
            delete Stream_Extras;
        }
        Stream_Values = values;
        Stream_Extras = extras;
        Owns_Stream_Tables = false;
    } else if (!Owns_Stream_Tables || !Stream_Values) {
        Stream_Values = new StreamValueTable;
        Stream_Extras = new StreamExtraTable;
        Owns_Stream_Tables = true;
    }
    Config = config;
}

std::uint32_t File__Base::Count_Items(StreamCategory kind, std::uint32_t position) const
{
    if (kind >= Stream_Kind_Count || !Stream_Values)
        return 0;
    const auto& streams = Stream_Values->Kinds[kind];
    if (position == 0xFFFFFFFF)
        return std::uint32_t(streams.size());
    if (position >= streams.size())
        return 0;
    const OrnLib::TextGrid* catalog = Catalog_Of(kind);
    // Catalog fields count whether or not the stream has a value for them.
    std::size_t count = catalog ? catalog->size() : 0;
    if (Stream_Extras && position < Stream_Extras->Kinds[kind].size())
        count += Stream_Extras->Kinds[kind][position].size();
    return std::uint32_t(count);
}

const WideText& File__Base::Field_Info_At(StreamCategory kind, std::uint32_t position, std::uint32_t field_index,
                                          std::uint32_t info_kind) const
{
    if (kind >= Stream_Kind_Count || info_kind >= 9 || !Stream_Values)
        return Empty_Text();
    const auto& streams = Stream_Values->Kinds[kind];
    if (position >= streams.size())
        return Empty_Text();
    const OrnLib::TextGrid* catalog = Catalog_Of(kind);
    const std::size_t catalog_rows = catalog ? catalog->size() : 0;
    if (field_index < catalog_rows) {
        // Kind 1 is the stream's own value, the rest describe the field; a row may be shorter than
        // the catalog, and unfilled fields read as empty.
        if (info_kind == 1) {
            const auto& row = streams[position];
            return field_index < row.size() ? row[field_index] : Empty_Text();
        }
        // The catalog outlives this call: the built-in tables are loaded once and kept.
        return catalog->Cell(field_index, info_kind);
    }
    if (!Stream_Extras || position >= Stream_Extras->Kinds[kind].size())
        return Empty_Text();
    const auto& extras = Stream_Extras->Kinds[kind][position];
    // With 300 catalog rows, field 302 is extra 2.
    const std::size_t extra = field_index - catalog_rows;
    if (extra >= extras.size())
        return Empty_Text();
    return info_kind < extras[extra].size() ? extras[extra][info_kind] : Empty_Text();
}

} // namespace QuorvintaLib
