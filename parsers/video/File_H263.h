// File_H263: ITU-T H.263 video, a raw elementary stream or the samples of an MP4/3GP
// track. The parser synchronises on the 22-bit picture start code, reads each picture
// header far enough to follow the temporal reference, the source format and the pixel
// aspect ratio, and recognises the format only after a run of pictures whose temporal
// references go forward. It describes one Video stream.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Width and height by source format (ITU-T H.263 table 1); 0 for the custom and
// extended formats and for the forbidden 0.
std::uint16_t H263SourceFormat_Width(std::uint8_t source_format);
std::uint16_t H263SourceFormat_Height(std::uint8_t source_format);

class File_H263 : public File__Analyze {
public:
    File_H263();

    // ---- Creation members ---------------------------------------------------------------
    // Frame_Budget (the framework's member): pictures of one run needed before the format
    // is recognised, 8 at a parse speed of at least 0.3, else 2.
    // Each block holds whole pictures: the last one ends at the block end.
    bool Whole_Buffer_Elements = false;

    // ---- Framework operations -----------------------------------------------------------
    void On_Position_Reset() override;
    void On_Format_Confirmed() override;
    void On_Populate_Streams() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Input_End() override;

    bool Find_Element_End();
    void Read_Picture_Header();

    // ---- State --------------------------------------------------------------------------
    // The temporal reference that follows the last picture's (valid when
    // Temporal_Reference_Seen).
    std::uint8_t Expected_Temporal_Reference = 0;
    bool Temporal_Reference_Seen = false;
    std::uint8_t Source_Format = 0;
    std::uint8_t Par_Width = 12;
    std::uint8_t Par_Height = 11;
    // The source format of the last OPPTYPE (0 before one), which a picture with UFEP 0
    // keeps, and the size of the last custom picture format (CPFMT).
    std::uint8_t Updated_Source_Format = 0;
    std::uint16_t Custom_Width = 0;
    std::uint16_t Custom_Height = 0;
    // Picture elements read, and whether a break of the temporal references (or a
    // position reset) has split them into more than one run.
    std::uint64_t Pictures_Read = 0;
    bool Run_Broken = false;

private:
    // A temporal reference within this many steps after the expected one continues the
    // run: references count at 30000/1001 Hz, so a stream at a lower frame rate steps
    // by more than 1; 30 steps is one second.
    static constexpr std::uint8_t Longest_Step = 30;
};

} // namespace QuorvintaLib
