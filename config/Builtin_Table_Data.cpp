/*
 * Finds an embedded table by a linear scan over the names and returns a view straight into its
 * static data, as bytes or as 16-bit units, copying nothing.
 */
#include "config/Builtin_Table_Data.h"

namespace QuorvintaLib {

namespace {

const Embedded::Embedded_Table* Table_Named(std::string_view name)
{
    // The null Name ends the scan; of two rows with one name, the first wins.
    for (const Embedded::Embedded_Table* t = Embedded::Embedded_Tables; t->Name; ++t)
        if (name == t->Name)
            return t;
    return nullptr;
}

} // namespace

std::string_view Builtin_Table_Text(std::string_view name)
{
    const Embedded::Embedded_Table* t = Table_Named(name);
    return t ? std::string_view(reinterpret_cast<const char*>(t->Data), t->Size) : std::string_view();
}

std::u16string_view Builtin_Table_Units(std::string_view name)
{
    const Embedded::Embedded_Table* t = Table_Named(name);
    return t ? std::u16string_view(t->Units, t->Size) : std::u16string_view();
}

} // namespace QuorvintaLib
