// The name of an entry of one folder, looked up without regard to the letter case of the
// name's end: camera cards are copied by tools that change the case of every name
// ("CONTENTS/VIDEO/0001AB.MXF" becomes "contents/video/0001ab.mxf"), and the file system
// here is case-sensitive. One listing of the folder per lookup; an entry named exactly
// so is preferred.
#pragma once

#include "util/WideText.h"

#include <cstddef>

namespace QuorvintaLib {

enum class Folder_Entry_Kind { Folder, Regular_File };

// The name (without the folder) of the entry of `folder` of kind `kind` (links followed)
// whose name equals `name`, ASCII letters from position `case_from` on compared without
// regard to case; empty when there is none.
OrnLib::WideText Find_Folder_Entry(const OrnLib::WideText& folder, const OrnLib::WideText& name,
                                   Folder_Entry_Kind kind, std::size_t case_from = 0);

} // namespace QuorvintaLib
