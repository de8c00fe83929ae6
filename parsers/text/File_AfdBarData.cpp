#include "parsers/text/File_AfdBarData.h"

namespace QuorvintaLib {

File_AfdBarData::File_AfdBarData()
{
    Parser_Name = u"AfdBarData";
    Status |= Status_Recognised;
}

std::string File_AfdBarData::Member_Text() const
{
    return "carrier=" + std::to_string(Carrier) + " coded_aspect=" + std::to_string(Coded_Aspect);
}

} // namespace QuorvintaLib
