// File_Scte20: the parser of SCTE 20 caption user data of MPEG-2 video (ANSI/SCTE 20),
// fed each picture's caption blocks in display order with that picture's field order.
//
// This is the stand-in until the caption parsers are built: it has the members the video
// parser sets, is recognised at once, creates no stream, and keeps what it is fed (see
// Block_Keeper). The caption decoder takes its place under the same name.
#pragma once

#include <cstdint>

#include "parsers/text/Block_Keeper.h"

namespace QuorvintaLib {

class File_Scte20 : public Block_Keeper {
public:
    File_Scte20();

    // Of the picture the block belongs to (ISO/IEC 13818-2 picture coding extension).
    std::uint8_t Picture_Structure = 3;
    bool Progressive_Sequence = false;
    bool Progressive_Frame = false;
    bool Top_Field_First = false;
    bool Repeat_First_Field = false;

protected:
    std::string Member_Text() const override;
};

} // namespace QuorvintaLib
