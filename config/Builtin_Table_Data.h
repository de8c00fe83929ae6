// The built-in tables, embedded at build time from config/tables/<Name>.txt.
#pragma once

#include <cstddef>
#include <string_view>

namespace QuorvintaLib {

namespace Embedded {
struct Embedded_Table {
    const char* Name;
    const unsigned char* Data;
    const char16_t* Units; // the same text as UTF-16 code units, one a byte (ASCII)
    std::size_t Size;
};
// Terminated by a row whose Name is null.
extern const Embedded_Table Embedded_Tables[];
} // namespace Embedded

// The UTF-8 text of the named table (file name without ".txt"), empty when there is none.
std::string_view Builtin_Table_Text(std::string_view name);
// The same text as UTF-16 code units, kept for the life of the process, so that
// look-ups may view it; empty when there is none.
std::u16string_view Builtin_Table_Units(std::string_view name);

} // namespace QuorvintaLib
