// TermMap: split of a key;value text and look-up.
#include "util/TermMap.h"

namespace OrnLib {

void TermMap::Split(const WideText& text)
{
    clear();
    For_Each_Term(text, [this](std::u16string_view key, std::u16string_view value) {
        insert_or_assign(WideText(key), WideText(value));
    });
}

WideText TermMap::Lookup(const WideText& key) const
{
    auto found = find(key);
    return found != end() ? found->second : key;
}

} // namespace OrnLib
