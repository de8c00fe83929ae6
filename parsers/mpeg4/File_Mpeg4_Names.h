// The small look-ups of the MPEG-4 parser: the name of the vendor whose handlers wrote a
// file, the text of a media header's language code, and the stream field a metadata item
// goes to, by its four-character code or by its text key.
#pragma once

#include <cstdint>
#include <string>

#include "util/WideText.h"

namespace QuorvintaLib {

// The vendor of a handler manufacturer code; unknown codes give their four characters.
OrnLib::WideText Mpeg4_Handler_Vendor_Name(std::uint32_t code);

// A QuickTime (Macintosh) language code: "en", "fr", "de", "es" or the number.
OrnLib::WideText QuickTime_Language_Name(std::uint16_t code);

// The 16-bit language of a media header: a QuickTime code below 256, otherwise packed
// ISO 639-2 (three 5-bit letters, ISO/IEC 14496-12 8.4.2); empty for 0x7FFF and 0xFFFF.
OrnLib::WideText Mpeg4_Language_Text(std::uint16_t code);

// The field a metadata item goes to, and the method number that tells the item readers
// how its value is stored (0 drops the item).
struct Mpeg4_Metadata_Field {
    std::string Name;
    unsigned Method = 1;
};

// By four-character code; `plain` asks for the code's own four bytes. The custom field
// mapping of the format "MP4" replaces the name when it has one for the code.
Mpeg4_Metadata_Field Mpeg4_Metadata_Field_Name(std::uint32_t code, bool plain);

// By text key (keyed metadata); an empty name drops the item.
std::string Mpeg4_Metadata_Key_Field_Name(const std::string& key);

} // namespace QuorvintaLib
