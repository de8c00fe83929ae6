// File_Dpx: film-scan pictures by their magic number, named "DPX" in both versions:
// Cineon files ("Version 1") and DPX files (SMPTE 268M, "Version 2"), in either byte
// order. A file is read as five sections (generic header, industry header, user data,
// the gap up to the image data, the image data); the headers are read, the rest is
// passed over by a jump, and each file counts one frame. Numbered runs of files are read
// as one video.
#pragma once

#include <cstdint>
#include <vector>

#include "parsers/image_archive/File__Picture_Sequence.h"

namespace QuorvintaLib {

class File_Dpx : public File__Picture_Sequence {
public:
    File_Dpx();
    ~File_Dpx() override;

    // 1 Cineon, 2 DPX.
    std::uint8_t Version = 0;
    bool Little_Endian = false;
    // Sizes of the five sections of the current file, once its generic header is read.
    std::vector<std::uint32_t> Section_Sizes;
    // The section being read, 0 to 4.
    std::uint32_t Section_Index = 0;

    void On_Format_Confirmed() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // Name of a DPX transfer characteristic code; empty for the codes without one.
    static const char* Transfer_Name(std::uint8_t code);
    // Name of a DPX colorimetric specification code; empty for the codes without one.
    static const char* Colorimetric_Name(std::uint8_t code);

private:
    // The lengths a generic header gives, in the order of the file.
    struct Lengths {
        std::uint32_t Image_Offset = 0;
        std::uint32_t Generic = 0;
        std::uint32_t Industry = 0;
        std::uint32_t User = 0;
        std::uint32_t File_Size = 0;
    };

    void Read_Cineon_Header();
    void Read_Cineon_Channel();
    void Read_Dpx_Header();
    void Read_Dpx_Image_Element();
    void Read_Cineon_Industry();
    void Read_Dpx_Industry();
    void Read_Cineon_User();
    void Read_Dpx_User();
    void Read_Gap();
    void Read_Image_Data();
    // Checks the lengths and sizes the sections of the file that starts at `file_start`;
    // false when the file was refused.
    bool Size_Sections(const Lengths& lengths, std::uint64_t file_start);
    // To the next section of nonzero size; after the last, to the next file.
    void Next_Section();
};

} // namespace QuorvintaLib
