/*
 * Bounds-checked look-ups in the stream tables: a kind, position or field past the end gives the
 * shared empty text or a null pointer, so callers may ask for streams and fields that were never
 * written.
 */
#include "framework/Stream_Tables.h"

namespace QuorvintaLib {

const WideText& StreamValueTable::Value(std::size_t kind, std::size_t position, std::size_t field) const
{
    if (kind >= Stream_Kind_Count || position >= Kinds[kind].size())
        return Stream_Empty_Text();
    const StreamRow& row = Kinds[kind][position];
    return field < row.size() ? row[field] : Stream_Empty_Text();
}

const StreamExtraGrid* StreamExtraTable::Of(std::size_t kind, std::size_t position) const
{
    if (kind >= Stream_Kind_Count || position >= Kinds[kind].size())
        return nullptr;
    return &Kinds[kind][position];
}

StreamExtraGrid* StreamExtraTable::Of(std::size_t kind, std::size_t position)
{
    if (kind >= Stream_Kind_Count || position >= Kinds[kind].size())
        return nullptr;
    return &Kinds[kind][position];
}

} // namespace QuorvintaLib
