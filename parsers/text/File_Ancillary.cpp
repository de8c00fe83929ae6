#include "parsers/text/File_Ancillary.h"

namespace QuorvintaLib {

File_Ancillary::File_Ancillary()
{
    Parser_Name = u"Ancillary";
    Status |= Status_Recognised;
}

} // namespace QuorvintaLib
