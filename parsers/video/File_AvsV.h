// File_AvsV: AVS video (GB/T 20090.2), described as one Video stream. The stream is
// framed by 00 00 01 start codes; the parser reads the sequence header, the sequence
// display extension, user data and picture headers, counts pictures by scan structure
// and describes the stream after a number of pictures. It decodes no picture.
#pragma once

#include <array>
#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// "Base" for profile_id 0x20, else its decimal number.
WideText AvsvProfile_Name(std::uint8_t profile_id);
// "@2.0", "@4.0", "@4.2", "@6.0", "@6.2" for the listed levels, "" for 0, else "@" and
// the decimal number.
WideText AvsvLevel_Name(std::uint8_t level_id);

class File_AvsV : public File__Analyze {
public:
    File_AvsV();

    // ---- Creation members ---------------------------------------------------------------
    // Frame_Budget (the framework's member): pictures before population, 30 here.
    // Each input block ends on an element boundary.
    bool Whole_Buffer_Elements = false;

    // ---- Framework operations -----------------------------------------------------------
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    bool Skip_Unwanted_Start_Codes();
    void Read_Sequence_Header();
    void Read_Sequence_End();
    void Read_User_Data();
    void Read_Extension();
    void Read_Picture_Header();
    void Read_Slice();
    void Read_System_Start_Code();

    // ---- State --------------------------------------------------------------------------
    std::array<bool, 256> Wanted_Start_Codes{};

    // Sequence header.
    std::uint8_t profile_id = 0;
    std::uint8_t level_id = 0;
    bool progressive_sequence = false;
    std::uint16_t horizontal_size = 0;
    std::uint16_t vertical_size = 0;
    std::uint8_t chroma_format = 0;
    std::uint8_t aspect_ratio = 0;
    std::uint8_t frame_rate_code = 0;
    std::uint32_t Bit_Rate = 0; // bit_rate_upper << 18 | bit_rate_lower
    bool low_delay = false;
    // Sequence display extension.
    std::uint8_t video_format = 5;
    std::uint16_t display_horizontal_size = 0;
    std::uint16_t display_vertical_size = 0;

    std::uint32_t Progressive_Frames = 0;
    std::uint32_t Top_Field_First_Count = 0;
    std::uint32_t Bottom_Field_First_Count = 0;
    bool Sequence_Header_Seen = false;
    WideText Library_Text;

private:
    // Zero bytes may follow a header up to the next start code; anything else distrusts.
    void Check_Tail();
    // After a header: the byte boundary, then an optional stuffing byte that must begin
    // with a 1 bit, then the tail check.
    void End_Header();
    void Want_First_Sync_Codes();
    void Confirm_At_File_End();
};

} // namespace QuorvintaLib
