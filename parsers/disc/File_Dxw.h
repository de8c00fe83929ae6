// File_Dxw: a DXW clip index, an XML list of the clips (media files or image sequences
// listed frame by frame) that make one piece of media.
#pragma once

#include "parsers/disc/File__Linked_List.h"

namespace QuorvintaLib {

class File_Dxw : public File__Linked_List {
public:
    File_Dxw();
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
