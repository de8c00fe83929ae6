/*
 * Sets the caption block keeper's source identifier and container-time option, and gives its
 * format and aspect ratio as text.
 */
#include "parsers/video/File_DtvccTransport.h"

namespace QuorvintaLib {

File_DtvccTransport::File_DtvccTransport()
{
    Parser_Name = u"DTVCC Transport";
    Level_Source_Ids[0] = 0xF1;
    Level_Id_Digits[0] = 1;
    Takes_Container_Times = 1;
}

std::string File_DtvccTransport::Member_Text() const
{
    return "format=" + std::to_string(Format) + " aspect=" + std::to_string(Aspect_Ratio);
}

} // namespace QuorvintaLib
