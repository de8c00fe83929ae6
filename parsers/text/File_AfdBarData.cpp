#include "parsers/text/File_AfdBarData.h"

namespace QuorvintaLib {

File_AfdBarData::File_AfdBarData()
{
    Parser_Name = u"AfdBarData";
    Status |= Status_Recognised;
}

} // namespace QuorvintaLib
