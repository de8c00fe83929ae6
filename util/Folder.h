// Folder: whether a path is a folder, and the listing of what lies under one.
#pragma once

#include "util/TextList.h"
#include "util/WideText.h"

#include <cstdint>
#include <vector>

namespace OrnLib {

class Folder {
public:
    // Listing options (bits; others are ignored).
    static constexpr uint32_t List_Hidden = 0x04;    // also names beginning with "."
    static constexpr uint32_t List_Recursive = 0x10; // descend into sub-folders

    // True when the path exists and is a folder (symbolic links followed).
    static bool Is_Folder(const WideText& path);

    // Full names of the files found: the content of a folder (path names a
    // folder) or the entries matching a pattern ("*" and "?" in the last part
    // of the path). Folders themselves are never listed. Entries come in byte
    // order of their names, each sub-folder's files where the sub-folder was
    // met. Symbolic links to folders are neither listed nor descended.
    static TextList List_Files(const WideText& path, uint32_t options = 0);
};

} // namespace OrnLib
