// File_N19: subtitle files of the EBU subtitling data exchange format (EBU Tech 3264,
// disk format codes "STL25.01" and "STL30.01"). The General Subtitle Information block
// gives the General and Text fields; the first Text and Timing Information block gives
// the start time and the last one, reached by a jump, the end time. The subtitle texts
// are not decoded.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_N19 : public File__Analyze {
public:
    bool Check_File_Header() override;
    void Read_File_Header() override { Read_Gsi_Block(); }
    void Read_Element_Header() override;
    void Read_Element_Body() override { Read_Tti_Block(); }

    void Read_Gsi_Block();
    void Read_Tti_Block();

    // The GSI disk format code as one big-endian number: it gives the frame rate.
    std::uint64_t Disk_Format_Code = 0;
    // Start time of the first TTI block in milliseconds; all ones until it is read.
    std::uint64_t First_Time_In = All_Ones;

private:
    std::uint64_t Frame_Rate() const;
    // Hours, minutes, seconds, frames: one byte each.
    std::uint64_t Time_Code_Ms(std::uint32_t time_code) const;
};

} // namespace QuorvintaLib
