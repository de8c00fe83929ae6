#include "parsers/audio/File_DolbyE.h"

namespace QuorvintaLib {

File_DolbyE::File_DolbyE()
{
    Parser_Name = u"Dolby E";
    Needs_Sync = true;
    Scan_Limit = 0x8000;
}

// Never reached before the header test refuses; answers without marking a sync point.
bool File_DolbyE::Find_Sync_Point() { return true; }

bool File_DolbyE::Check_File_Header()
{
    Refuse_Format();
    return true;
}

} // namespace QuorvintaLib
