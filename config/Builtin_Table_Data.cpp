#include "config/Builtin_Table_Data.h"

namespace QuorvintaLib {

std::string_view Builtin_Table_Text(std::string_view name)
{
    for (const Embedded::Embedded_Table* t = Embedded::Embedded_Tables; t->Name; ++t)
        if (name == t->Name)
            return {reinterpret_cast<const char*>(t->Data), t->Size};
    return {};
}

} // namespace QuorvintaLib
