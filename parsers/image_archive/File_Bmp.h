// File_Bmp: Windows bitmaps ("BM"): the file header and the information header's size,
// dimensions, bit count and compression. The pixels are not read.
#pragma once

#include <cstdint>

#include "parsers/image_archive/File__Probe.h"

namespace QuorvintaLib {

class File_Bmp : public File__Probe {
public:
    bool Check_File_Header() override;

protected:
    void Read_Probe() override;

private:
    // BITMAPINFOHEADER.
    void Read_Info_Header_40();
    // The larger headers (52, 56, 108, 124 bytes...), which begin as the 40-byte one.
    void Read_Info_Header_108(std::uint32_t size);
    // The 20 bytes every information header of 40 bytes or more begins with.
    void Read_Info_Fields();
};

} // namespace QuorvintaLib
