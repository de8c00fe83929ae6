// The field catalog of a stream kind as the field writers use it: names, units and
// readable siblings by field index, and the index of a name, built once per kind from
// the built-in field-definition table. Names and units never change once loaded (a
// change of interface language only re-translates other columns).
#pragma once

#include "framework/Stream_Tables.h"
#include "util/Line_Index.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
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
    std::size_t Rows() const { return Lines.Size(); }
    // Views of the table text.
    std::u16string_view Name(std::size_t field) const;
    std::u16string_view Unit(std::size_t field) const;
    Unit_Class Unit_Of(std::size_t field) const { return field < Unit_Classes.size() ? Unit_Classes[field] : Unit_Class::None; }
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

    // Builds a catalog from the text of a field-definition table, which must outlive
    // it unchanged: a row a line, its items separated by ";" (the built-in tables hold
    // no quotes), item 0 the name, item 1 the fixed value, item 2 the unit.
    explicit Stream_Catalog(std::u16string_view table);
    Stream_Catalog() = default;
    // The names and units are views of the text: a copy would point into its source.
    Stream_Catalog(const Stream_Catalog&) = delete;
    Stream_Catalog& operator=(const Stream_Catalog&) = delete;

private:
    const OrnLib::Line_Index Lines{}; // a row's key is its name
    std::vector<std::u16string_view> Units;
    std::vector<Unit_Class> Unit_Classes;
    std::vector<std::uint8_t> Sibling_Bits;
    std::vector<std::int32_t> Proportions;
    WideText Kind_Name_Text;
    Known_Fields Known_Rows;
};

// The catalog of a kind, loaded from the built-in tables on first use; an empty
// catalog for a kind of 7 or more.
const Stream_Catalog& Catalog_Of(std::size_t kind);

} // namespace QuorvintaLib
