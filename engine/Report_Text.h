// Text services of the reports: XML element names and XML escaping, HTML escaping,
// CSV fields, and the line-end rule the report forms share.
#pragma once

#include "util/WideText.h"

#include <cstddef>
#include <string>

namespace QuorvintaLib {

using OrnLib::WideText;

// An XML element name made from a field name: blanks, "/", "(", ")", "*", ",", ":" and
// "@" become "_", every other character outside A-Z, a-z, 0-9 and "_" is dropped, a
// name that would begin with a digit gets "_" in front, and an empty one becomes
// "Unknown". "Format/Info" gives "Format_Info", "3D" gives "_3D".
WideText Xml_Tag_Name(const WideText& Text);

// Index of the first character of Text that XML element content cannot hold as it
// stands (the double quote, "&", "'", "<", ">", or a character that switches the value
// to Base64, see below), or the text's length.
std::size_t Xml_First_Escape(const WideText& Text);

// Escapes Text in place for XML element content: the five characters above become the
// predefined entities of XML 1.0 (section 4.6). A value holding a character that XML
// 1.0 does not allow in a document or that a parser would normalise away (below
// U+0020, tab, line feed and carriage return included; a surrogate unit; U+FFFE;
// U+FFFF) is replaced whole by the Base64 text of its UTF-8 bytes, and Base64 is set.
WideText& Xml_Escape(WideText& Text, bool& Base64);

// "&", "<", ">" and the double quote as HTML character references.
WideText Html_Escape(const WideText& Text);

// A CSV field (RFC 4180, section 2): quoted, with every quote doubled, when it holds
// a comma, a quote, a carriage return, a line feed, or the given record separator.
WideText Csv_Field(const WideText& Text, const WideText& Record_Separator);

// The UTF-8 bytes of every unit of the text, zero units included.
std::string Utf8_Bytes(const WideText& Text);

// Line ends of report text. Literal text (names, template text): the escape
// sequences backslash r backslash n, backslash r and backslash n, then CR LF and CR,
// become LF; value text: only CR LF and CR do. Then every LF becomes Separator.
WideText Report_Line_Ends(const WideText& Text, bool Literal, const WideText& Separator);

} // namespace QuorvintaLib
