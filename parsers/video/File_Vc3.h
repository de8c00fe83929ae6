// File_Vc3: VC-3 compressed frames (SMPTE ST 2019-1), as raw files or as the essence of
// MXF and QuickTime tracks. Each frame opens with a 640-byte header whose compression id
// fixes the frame size; the header of a frame is read and the frame skipped whole.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Vc3 : public File__Analyze {
public:
    File_Vc3();

    // ---- Creation members ---------------------------------------------------------------
    // Frames per second from the container (MXF's descriptor); 0: unknown, no bit rate.
    float Frame_Rate = 0;
    // Frame_Budget (the framework's member): frames after which the parsing ends, 2 here.

    // ---- Framework operations -----------------------------------------------------------
    void On_Populate_Streams() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;

    // The frame header, in its four parts.
    void Read_Header_Prefix();
    void Read_Header_Flags();
    void Read_Picture_Layout();
    void Read_Compression_Id();

    // Bytes of a frame of this compression id; 0 for an id not listed.
    static std::uint32_t Frame_Size_Of(std::uint32_t compression_id);

    // Kept from the last frame header.
    std::uint16_t Lines = 0;
    std::uint16_t Samples_Per_Line = 0;
    std::uint8_t Bit_Depth_Code = 0;
    bool Interlaced = false;
    std::uint32_t Compression_Id = 0;

private:
    // Moves the element offset to `offset` when that lies inside the element or at its
    // end; otherwise distrusts the element.
    void Skip_To(std::uint64_t offset);
};

} // namespace QuorvintaLib
