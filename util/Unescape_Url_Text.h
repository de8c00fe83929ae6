// Percent escapes of names taken from URLs and playlists (RFC 3986, section
// 2.1, with "+" as a blank as in HTML form encoding).
#pragma once

#include "util/WideText.h"

namespace OrnLib {

// "%" and two hexadecimal digits give the unit of that byte value; "+" gives
// a blank; everything else is copied. The result holds byte values as units:
// escaped UTF-8 sequences are not combined. An escape that is malformed or
// stands for the byte 0 is kept as it stands, so that no U+0000 unit can cut
// a name short further on.
WideText Unescape_Url_Text(const WideText& text);

} // namespace OrnLib
