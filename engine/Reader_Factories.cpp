/*
 * Allocates a fresh folder or URL reader per call, handing ownership to the caller as a base
 * pointer.
 */
#include "engine/Reader_Factories.h"

#include "engine/Reader_Directory.h"
#include "engine/Reader_libcurl.h"

namespace QuorvintaLib {

Reader__Base* Make_Folder_Reader()
{
    return new Reader_Directory;
}

Reader__Base* Make_Url_Reader()
{
    return new Reader_libcurl;
}

} // namespace QuorvintaLib
