#include "parsers/text/File_Teletext.h"

namespace QuorvintaLib {

File_Teletext::File_Teletext()
{
    Parser_Name = u"Teletext";
    Level_Source_Ids[0] = 0xF7;
    Takes_Container_Times = 1;
    Is_Elementary = true;
}

void File_Teletext::On_Raw_Buffer()
{
    // Recognised at once, as the other subtitle stubs are: a stream that is never
    // recognised would never get its Text stream.
    Confirm_Format();
    Populate_Streams();
    if (!Is_Done() && !Keep_Parsing && Parse_Speed != 1.0f)
        Conclude_Parsing();
}

void File_Teletext::On_Populate_Streams() { Create_Stream(Stream_Text); }

} // namespace QuorvintaLib
