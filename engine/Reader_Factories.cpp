#include "engine/Reader_Factories.h"

#include "engine/Reader_Directory.h"

namespace QuorvintaLib {

Reader__Base* Make_Folder_Reader()
{
    return new Reader_Directory;
}

// URL input is not read yet: the instance ends such a run with empty stream tables
// and the progress at its end.
Reader__Base* Make_Url_Reader()
{
    return nullptr;
}

} // namespace QuorvintaLib
