// File_Id3: an ID3v1 tag (the 128-byte "TAG" block, with the ID3v1.1 track number) and
// the "TAG+" extension block that may stand before it, read as a child parser fed
// exactly that tag by its host; it writes General stream 0.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Id3 : public File__Analyze {
public:
    File_Id3();

    static constexpr std::uint64_t Block_Size = 128;
    static constexpr std::uint64_t Extended_Block_Size = 227;

    void On_Raw_Buffer() override;
};

} // namespace QuorvintaLib
