// A File_Avc set up as a container sets it for NAL units behind length fields, with the
// length size given as a configuration record gives it (the record is not read here).
#pragma once

#include "parsers/video/File_Avc.h"

namespace AvcTest {

class Avc_Length_Prefixed : public QuorvintaLib::File_Avc {
public:
    // `length_size_minus_one`: 0 to 3, or 255 as before any configuration record.
    explicit Avc_Length_Prefixed(std::uint8_t length_size_minus_one) : Size_Minus_One(length_size_minus_one)
    {
        Length_Prefixed = true;
        Whole_Buffer_Elements = true;
        Needs_Sync = false;
    }
    // The first synchronisation forgets the length size; a record read after it sets it.
    void On_First_Sync() override
    {
        File_Avc::On_First_Sync();
        Length_Size_Minus_One = Size_Minus_One;
    }

private:
    std::uint8_t Size_Minus_One;
};

} // namespace AvcTest
