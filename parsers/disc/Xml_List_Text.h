// Small readers of the XML lists: element and attribute texts as the system's text, the
// child elements of an element in document order.
#pragma once

#include "util/WideText.h"

#include <tinyxml2.h>

#include <string>

namespace QuorvintaLib {

// The text of an element (empty when it has none, or for no element).
inline OrnLib::WideText Xml_Text(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? OrnLib::WideText::Text_Of_Utf8(text) : OrnLib::WideText();
}

// The text of an attribute; null when the element has no such attribute.
inline const char* Xml_Attribute(const tinyxml2::XMLElement* element, const char* name)
{
    return element ? element->Attribute(name) : nullptr;
}

inline OrnLib::WideText Xml_Wide(const char* utf8)
{
    return utf8 ? OrnLib::WideText::Text_Of_Utf8(utf8) : OrnLib::WideText();
}

} // namespace QuorvintaLib
