// The field catalog of a stream kind as the field writers use it: names, units and
// readable siblings by field index, and the index of a name, built once per kind from
// the built-in field-definition table. Names and units never change once loaded (a
// change of interface language only re-translates other columns).
#pragma once

#include "framework/Stream_Tables.h"
#include "util/TextGrid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace QuorvintaLib {

// Which readable-form builder a field's unit calls for.
enum class Unit_Class : std::uint8_t {
    None,         // no unit
    Byte,         // " byte"
    Kilo,         // " bps", " Hz"
    Millisecond,  // " ms"
    Yes,          // "Yes": a translated word
    Other,        // " pixel", " channel", " fps" ...
};

// Rows that the field rules find by name in every kind; -1 where a kind lacks one.
struct Known_Fields {
    std::int32_t Count = -1, StreamCount = -1, StreamKind = -1, StreamKind_String = -1, StreamKindID = -1,
                 StreamKindPos = -1, ID = -1, ID_String = -1, Language_String = -1, Encoded_Library = -1,
                 Encoded_Library_String = -1, Encoded_Library_Name = -1, Encoded_Library_Version = -1,
                 Encoded_Library_Date = -1;
};

class Stream_Catalog {
public:
    std::size_t Rows() const { return Names.size(); }
    const WideText& Name(std::size_t field) const;
    const WideText& Unit(std::size_t field) const;
    Unit_Class Unit_Of(std::size_t field) const { return field < Units.size() ? Unit_Classes[field] : Unit_Class::None; }
    // The row of that name, compared exactly; -1 when absent.
    std::int32_t Find(std::u16string_view name) const;
    // The same for a name given as 8-bit text, each byte one character (ISO-8859-1),
    // without building the wide text.
    std::int32_t Find(std::string_view name) const;
    // Whether row field + offset is a readable sibling of the field: offset 1 its
    // "/String", offsets 2 to 6 its "/String1" to "/String5".
    bool Has_Sibling(std::size_t field, std::size_t offset) const;
    // The "_Proportion" row of a stream-size field ("StreamSize", "Source_StreamSize",
    // "StreamSize_Encoded", "Source_StreamSize_Encoded"); -1 for other fields.
    std::int32_t Proportion_Of(std::size_t field) const;
    // The fixed value of the "StreamKind" row: the kind's name.
    const WideText& Kind_Name() const { return Kind_Name_Text; }
    const Known_Fields& Known() const { return Known_Rows; }

    // Builds a catalog from the rows of a field-definition table, taking their cells:
    // cell 0 the name, cell 1 the fixed value, cell 2 the unit.
    explicit Stream_Catalog(OrnLib::TextGrid&& rows);
    Stream_Catalog() = default;
    // The index holds views of the names: a copy would point into its source.
    Stream_Catalog(const Stream_Catalog&) = delete;
    Stream_Catalog& operator=(const Stream_Catalog&) = delete;

private:
    std::vector<WideText> Names;
    std::vector<WideText> Units;
    std::vector<Unit_Class> Unit_Classes;
    std::vector<std::uint8_t> Sibling_Bits;
    std::vector<std::int32_t> Proportions;
    // Hashes and compares a name the same whether it comes as wide or as 8-bit text
    // (a byte is the unit of that value), so both find a row without a conversion.
    struct Name_Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const noexcept;
        std::size_t operator()(std::string_view name) const noexcept;
    };
    struct Name_Equal {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
        bool operator()(std::u16string_view a, std::string_view b) const noexcept;
        bool operator()(std::string_view a, std::u16string_view b) const noexcept { return (*this)(b, a); }
    };
    std::unordered_map<std::u16string_view, std::int32_t, Name_Hash, Name_Equal> By_Name; // views of Names
    WideText Kind_Name_Text;
    Known_Fields Known_Rows;
};

// The catalog of a kind, loaded from the built-in tables on first use; an empty
// catalog for a kind of 7 or more.
const Stream_Catalog& Catalog_Of(std::size_t kind);

} // namespace QuorvintaLib
