// File_Png: the PNG family by its 8-byte signatures: PNG pictures (ISO/IEC 15948), whose
// chunks are walked for the size, bit depth and compression of the IHDR chunk, and MNG
// animations and JNG pictures, which are named only. It reads single files, numbered
// sequences of them, and the frames of PNG tracks. Pixel data is never decompressed.
#pragma once

#include <cstdint>

#include "parsers/image_archive/File__Picture_Sequence.h"

namespace QuorvintaLib {

class File_Png : public File__Picture_Sequence {
public:
    File_Png();

    // False while the next element is a signature, true while chunks follow.
    bool In_Chunks = false;

    // ---- Framework operations ------------------------------------------------------------
    void On_Format_Confirmed() override;
    void On_Position_Reset() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

private:
    void Read_Signature();
    void Read_Ihdr();
};

} // namespace QuorvintaLib
