#include "engine/Reader_Factories.h"

namespace QuorvintaLib {

// Folder input (BDMV, P2 and XDCAM structures) and URL input are not read yet: the
// instance ends such a run with empty stream tables and the progress at its end.

Reader__Base* Make_Folder_Reader()
{
    return nullptr;
}

Reader__Base* Make_Url_Reader()
{
    return nullptr;
}

} // namespace QuorvintaLib
