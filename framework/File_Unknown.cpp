#include "framework/File_Unknown.h"

namespace QuorvintaLib {

void File_Unknown::On_Input_Start()
{
    Confirm_Format();
    Enough_Seen();
}

void File_Unknown::On_Raw_Buffer()
{
    // Nothing in the bytes is of interest.
    Pass_Rest_Of_Element();
}

} // namespace QuorvintaLib
