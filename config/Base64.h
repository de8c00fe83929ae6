// Base64 of RFC 4648 (section 4 alphabet, "=" padding, no line breaks).
#pragma once

#include <string>
#include <string_view>

namespace QuorvintaLib {

// The Base64 text of a byte string, padded with "=" to a multiple of four characters.
std::string Encode_Base64(std::string_view Bytes);

// The bytes of a Base64 text. Groups of four characters are decoded from the start;
// "=" ends the data; a final group of two or three characters gives one or two bytes.
// Decoding stops at the first character outside the alphabet (white space included);
// a final lone character gives nothing.
std::string Decode_Base64(std::string_view Text);

} // namespace QuorvintaLib
