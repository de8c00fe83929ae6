// File_Dpg: DPG files (Nintendo DS movies): a fixed header, then an MPEG audio block and
// an MPEG-1 video block at the offsets it gives. The audio block is read first, then the
// parser jumps to the video block.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Dpg : public File__Analyze {
public:
    File_Dpg();
    ~File_Dpg() override;

    void On_Raw_Buffer() override;
    bool Check_File_Header() override;
    void Read_File_Header() override;
    // The block's parser has what it needs, or the block was all fed: the next block, or
    // the end.
    void Block_Done(bool audio);

    std::unique_ptr<File__Analyze> Sub_Parser;
    std::uint32_t Audio_Start = 0;
    std::uint32_t Audio_Size = 0; // 0 once the video block is read
    std::uint32_t Video_Start = 0;
    std::uint32_t Video_Size = 0;
};

} // namespace QuorvintaLib
