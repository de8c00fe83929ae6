// File_Swf: Flash movies (SWF). The header gives the movie's frame size, rate and count,
// described as one Video stream; the sound and video definitions among the tags become
// further Audio and Video streams. A compressed movie ("CWS": everything after the
// 8-byte header is one zlib stream) is decompressed whole and its body parsed by a
// second File_Swf. Only headers are read: no sub-parser, no frame delivery.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Swf : public File__Analyze {
public:
    File_Swf();

    // ---- Framework operations ------------------------------------------------------------
    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- Members -------------------------------------------------------------------------
    // Tags looked at before the parse ends.
    std::uint64_t Tag_Budget = 1024;
    // Set by a decompressing parent: the input is the body after the 8-byte header.
    std::uint32_t File_Length = 0;
    std::uint8_t Version = 0;

    // The tag bodies read.
    void Define_Sound();
    void Sound_Stream_Head();
    void Define_Video_Stream();
    // The compressed body, decompressed whole and parsed by a child.
    void Decompress();

private:
    bool Reads_Body_Only() const { return File_Length != 0 || Version != 0; }
};

} // namespace QuorvintaLib
