// File_Y4m: YUV4MPEG2 files, raw YUV frames behind a one-line text header. The file is
// described from the header line alone; the frame count and bit rate come from the
// file size, each frame being taken to follow a 6-byte "FRAME" line.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Y4m : public File__Analyze {
public:
    File_Y4m();

    void On_Format_Confirmed() override;
    bool Check_File_Header() override;
    void Read_File_Header() override;

    // Where the search for the end of the header line goes on ("Line_Scan_Offset").
    std::uint64_t Line_Scan_Offset = 0;
};

} // namespace QuorvintaLib
