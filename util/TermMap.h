// TermMap: an ordered map from text to text (the interface-language terms), keys in
// unit-by-unit order. Its two separators (defaults "\r\n" and ";") are held for its
// owner; its own split reads lines ending at LF with ";" between key and value.
#pragma once

#include "util/WideText.h"

#include <functional>
#include <map>

namespace OrnLib {

class TermMap : public std::map<WideText, WideText, std::less<>> {
public:
    TermMap() = default;

    // Replaces the content: each line holding a ";" gives the key before its first
    // ";" and the value after it; a key met again replaces the earlier value.
    void Split(const WideText& text);

    // The value stored for the key, or the key itself when it has none. Only reads:
    // a key that is not stored is not added.
    WideText Lookup(const WideText& key) const;

    WideText Separators[2] = {WideText(u"\r\n"), WideText(u";")};
};

} // namespace OrnLib
