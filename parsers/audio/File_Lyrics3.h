// File_Lyrics3: a Lyrics3 tag of version 1 ("LYRICSBEGIN", the lyrics, "LYRICSEND"),
// read as a child parser fed exactly the tag by its host. The lyrics are not read: the
// tag gives a Text stream.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Lyrics3 : public File__Analyze {
public:
    File_Lyrics3();

    void On_Raw_Buffer() override;

    // The tag's length, set by the creator; all ones: the bytes of the first buffer.
    std::uint64_t Tag_Size = All_Ones;
};

} // namespace QuorvintaLib
