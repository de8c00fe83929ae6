// Composition of the report of one stream ("Inform") in the form the global report
// settings choose: plain text with aligned names, HTML table rows, XML elements, CSV
// lines, or the caller's per-kind template.
//
// Values come from media files and are copied into the report as data, never read
// as markup: each form escapes or quotes them, and the template engine does not scan
// a substituted value again (a value "%Inform%" or "[%Title%]" is printed as it is).
#pragma once

#include "util/WideText.h"

#include <cstddef>

namespace QuorvintaLib {

using OrnLib::WideText;

// The fields of one stream, as the report reads them.
class Report_Source {
public:
    virtual ~Report_Source() = default;
    // Catalog fields, then the stream's extra fields.
    virtual std::size_t Field_Count() const = 0;
    // Info kind: 0 name, 1 value, 3 flags, 4 name in the interface language.
    virtual WideText Field(std::size_t Index, std::size_t Info) const = 0;
    // The value of a field by name, with the rules of the name queries (legacy names,
    // "_String", extra fields).
    virtual WideText Field_Named(const WideText& Name) const = 0;
    // The value of the catalog field of that exact name; empty when the catalog has
    // no such field.
    virtual WideText Catalog_Value(const WideText& Name) const = 0;
};

// English names of the stream kinds, the keys of the per-kind templates; null for 7
// and more.
const char16_t* Stream_Kind_Name(std::size_t Kind);

// The report of the stream, reading the settings of Global_Options() afresh.
WideText Compose_Stream_Report(const Report_Source& Source, std::size_t Kind);

// The template form alone: Template expanded for the stream, its line ends made
// Separator.
WideText Expand_Report_Template(const WideText& Template, const Report_Source& Source,
                                const WideText& Separator);

} // namespace QuorvintaLib
