#include "parsers/text/File_Scte20.h"

namespace QuorvintaLib {

File_Scte20::File_Scte20()
{
    Parser_Name = u"SCTE 20";
    Takes_Container_Times = 1;
}

std::string File_Scte20::Member_Text() const
{
    return "structure=" + std::to_string(Picture_Structure) + " progressive_frame=" + std::to_string(Progressive_Frame)
           + " top_field_first=" + std::to_string(Top_Field_First) + " repeat_first_field="
           + std::to_string(Repeat_First_Field) + " progressive_sequence=" + std::to_string(Progressive_Sequence);
}

} // namespace QuorvintaLib
