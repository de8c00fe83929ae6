#include "parsers/video/File_DtvccTransport.h"

namespace QuorvintaLib {

File_DtvccTransport::File_DtvccTransport()
{
    Parser_Name = u"DTVCC Transport";
    Level_Source_Ids[0] = 0xF1;
    Level_Id_Digits[0] = 1;
    Takes_Container_Times = 1;
}

void File_DtvccTransport::On_Raw_Buffer()
{
    if (!Is_Recognised())
        Confirm_Format();
    // What a test follows is small; a long stream keeps its first blocks only.
    if (Element_Length == 0 || Fed.size() >= Fed_Limit)
        return;
    const std::uint8_t* bytes = Buffer + Parse_Offset;
    Fed.push_back({std::vector<std::uint8_t>(bytes, bytes + Element_Length), Frame_Info});
    Element_Cursor = Element_Length;
}

} // namespace QuorvintaLib
