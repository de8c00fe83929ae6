// File_Tga: Truevision TGA pictures. There is no signature at the start: the 18-byte
// header, the image identifier and the colour map are read, and the last 26 bytes are
// looked at for the version 2 footer ("TRUEVISION-XFILE."); a version 1 file must
// also have a header that makes sense for its image type. The pixels are not read.
#pragma once

#include <cstdint>

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Tga : public File__Probe {
public:
    File_Tga();
    bool Check_File_Header() override;
    void On_Populate_Streams() override;

    // The header.
    std::uint8_t Id_Length = 0;
    std::uint8_t Color_Map_Type = 0;
    std::uint8_t Image_Type = 0;
    std::uint16_t Color_Map_First_Entry = 0;
    std::uint16_t Color_Map_Length = 0;
    std::uint8_t Color_Map_Entry_Size = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint8_t Pixel_Depth = 0;
    std::uint8_t Image_Descriptor = 0;
    WideText Image_Id;
    std::uint8_t Version = 1;

protected:
    void Read_Probe() override;

private:
    void Read_Header();
    // The identifier and the colour map, then the image data up to the footer's place.
    void Read_Body();
    void Read_Footer();
    // Version 1 plausibility, the recognition and the end.
    void Decide();

    // The header was read and the image data passed: the footer comes next.
    bool Footer_Next = false;
};

} // namespace QuorvintaLib
