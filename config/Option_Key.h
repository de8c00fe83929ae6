// The form an option key is looked up in, shared by the process-wide and the per-file
// dispatchers.
#pragma once

#include "util/WideText.h"

namespace QuorvintaLib {

// Lower-cases "A" to "Z" in front of the first "=" (everywhere when there is none); the
// rest, a value given inside the key, is kept as it stands.
inline OrnLib::WideText Normalised_Key(const OrnLib::WideText& Key)
{
    OrnLib::WideText key = Key;
    std::size_t end = key.find(u'=');
    if (end == OrnLib::WideText::npos)
        end = key.size();
    for (std::size_t i = 0; i < end; ++i)
        if (key[i] >= u'A' && key[i] <= u'Z')
            key[i] = char16_t(key[i] - u'A' + u'a');
    return key;
}

} // namespace QuorvintaLib
