// File_Flic: FLI and FLC animations, described from their 128-byte header.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Flic : public File__Analyze {
public:
    File_Flic();

    void Read_File_Header() override;

private:
    // Passes n bytes, or what the header still holds: the reserved parts of a short
    // header are not needed.
    void Pass_Bounded(std::uint64_t n);
};

} // namespace QuorvintaLib
