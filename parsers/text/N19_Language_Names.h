// The languages of the EBU N19 (EBU Tech 3264) language code: an ISO 639-1 code where
// one exists, else an English name.
#pragma once

#include "util/WideText.h"

namespace QuorvintaLib {

// The language of the two-character code (digits and upper-case letters); empty for
// any other code.
const char* N19_LanguageNames(const OrnLib::WideText& code);

} // namespace QuorvintaLib
