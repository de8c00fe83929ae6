// File_Ism: a Smooth Streaming server manifest, a SMIL document whose switch elements
// list the video and audio files of the presentation.
#pragma once

#include "parsers/disc/File__Linked_List.h"

namespace QuorvintaLib {

class File_Ism : public File__Linked_List {
public:
    File_Ism();
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
