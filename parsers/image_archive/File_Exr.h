// File_Exr: OpenEXR pictures by their magic number. The version field and the header
// attributes that describe the picture (compression, display window, pixel aspect
// ratio, comments) are read; the image data is passed over by a jump, and each file
// counts one frame. Numbered runs of files are read as one video.
#pragma once

#include <cstdint>
#include <string>

#include "parsers/image_archive/File__Picture_Sequence.h"

namespace QuorvintaLib {

class File_Exr : public File__Picture_Sequence {
public:
    File_Exr();
    ~File_Exr() override;

    // The attribute being read.
    std::string Attribute_Name;
    std::string Attribute_Type;
    // Lengths of the next attribute's name and type, without their zero bytes.
    std::uint32_t Name_Length = 0;
    std::uint32_t Type_Length = 0;
    // Size of the value of the attribute being read.
    std::uint32_t Value_Size = 0;
    // Input position of the end of the file being read (of the current file of a sequence).
    std::uint64_t File_End = All_Ones;

    void On_Format_Confirmed() override;
    bool Check_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

private:
    // The magic number and version field of each file (not the framework's file header,
    // which is not used: every file of a sequence opens with this element).
    void Read_Exr_File_Header();
    void Read_Comments();
    void Read_Compression();
    void Read_Data_Window();
    void Read_Display_Window();
    void Read_Pixel_Aspect_Ratio();

    // A name or type at `p` of at most 30 characters: its length, or Missing_End when
    // the buffer ends before its zero byte, or Too_Long.
    static std::uint32_t Measure_Name(const std::uint8_t* p, std::uint64_t available);
    static constexpr std::uint32_t Missing_End = 0xFFFFFFFF;
    static constexpr std::uint32_t Too_Long = 0xFFFFFFFE;

    struct Attribute_Row {
        const char* Name;
        const char* Type;
        std::uint32_t Size; // 0: any
        void (File_Exr::*Read)();
    };
    static const Attribute_Row Attributes[];
};

} // namespace QuorvintaLib
