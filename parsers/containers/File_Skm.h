// File_Skm: SKM files, MPEG-4 Visual video behind a "DMSKM" signature, in elements of a
// 15-byte header each. The first element's video describes the file.
#pragma once

#include <memory>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Skm : public File__Analyze {
public:
    File_Skm();
    ~File_Skm() override;

    void On_Conclude() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // The video parser of the last element read.
    std::unique_ptr<File__Analyze> Sub_Parser;
};

} // namespace QuorvintaLib
