// File_Vc1: VC-1 video (SMPTE 421M), described as one Video stream. Advanced-profile
// streams are framed by 00 00 01 start codes; simple and main profile come as the 4-byte
// sequence header of SMPTE 421M Annex J, which ASF stores as codec data. The parser reads
// the sequence header, the entry-point header and the first bits of each frame, counts
// frames, follows the field-order and repeat-field flags to detect pulldown, sends one
// picture record per frame and, when asked, cuts the stream into demux frames. It decodes
// no picture.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// Frame-rate codes of the sequence header's display extension (SMPTE 421M 6.1.14.4):
// frameratenr 1 to 7 and frameratedr 1 and 2; 0 for the others.
std::uint32_t Vc1FrameRate_Numerator(std::uint8_t frameratenr);
std::uint32_t Vc1FrameRate_Denominator(std::uint8_t frameratedr);
// Pixel aspect ratio by aspect_ratio code (SMPTE 421M table 7); 0 for code 15, whose
// ratio the header gives.
float Vc1PixelAspectRatio_Value(std::uint8_t aspect_ratio);

// What the last sequence header said.
struct Vc1_Sequence_Values {
    std::uint8_t profile = 0xFF; // 0xFF unknown
    std::uint8_t level = 0xFF;   // 0xFF unknown
    std::uint8_t colordiff_format = 0;
    std::uint16_t max_coded_width = 0;
    std::uint16_t max_coded_height = 0;
    std::uint8_t aspect_ratio = 0;
    std::uint8_t aspect_horiz_size = 0;
    std::uint8_t aspect_vert_size = 0;
    bool interlace = false;
    bool tfcntrflag = false;
    bool pulldown = false;
    bool psf = false;
    bool framerate_flag = false;
    bool framerateind = false;
    std::uint16_t framerateexp = 0;
    std::uint8_t frameratenr = 0;
    std::uint8_t frameratedr = 0;
    bool hrd_param_flag = false;
    std::uint8_t hrd_num_leaky_buckets = 0;
};

class File_Vc1 : public File__Analyze {
public:
    File_Vc1();

    // ---- Creation members ---------------------------------------------------------------
    // Frame_Budget (the framework's member): frames after which the streams are
    // populated, 30 here.
    // When the buffer holds no further start code, the element ends at the buffer end.
    bool Whole_Buffer_Elements = false;
    // Each buffer is one element, a sequence header without start code; Codec "WMV3".
    // The creator also turns Needs_Sync ("Sync_Required") off.
    bool Wmv3_Header_Mode = false;
    // Each block is a frame without its start code (as ASF stores advanced-profile
    // frames once the sequence header came as codec data); a block that begins with a
    // start-code prefix is read by its start codes. The creator also turns Needs_Sync off.
    // Without effect in Wmv3_Header_Mode.
    bool Raw_Frames = false;

    // ---- Framework operations (File_Vc1.cpp) --------------------------------------------
    void On_Position_Reset() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;

    bool Find_Element_End();
    bool Skip_Unwanted_Start_Codes();

    // ---- Header readers (File_Vc1_Headers.cpp) ------------------------------------------
    void Read_Sequence_Header();
    void Read_Entry_Point();
    void Read_Frame_Header();

    // ---- State --------------------------------------------------------------------------
    std::array<bool, 256> Wanted_Start_Codes{};
    std::uint8_t Current_Start_Code = 0;
    Vc1_Sequence_Values Sequence;
    float Header_Frame_Rate = 0;         // frames per second of the last header with one; 0 none
    std::vector<std::uint32_t> Buffer_Sizes; // one per leaky bucket of the last header
    // Frames per frame coding mode: progressive, frame-interlaced, field-interlaced.
    std::array<std::uint64_t, 4> Coding_Mode_Counts{};
    std::uint64_t Top_Field_First_Count = 0;
    std::uint64_t Bottom_Field_First_Count = 0;
    std::uint8_t Reference_Frames_Seen = 0; // I and P frames since the last reset, up to 2
    // (tff, rff) of each frame in display order, at most Field_Pattern_Size entries.
    using Field_Pair = std::pair<bool, bool>;
    static constexpr std::size_t Field_Pattern_Size = 30;
    std::map<std::uint16_t, Field_Pair> Field_Pattern;
    std::uint16_t Field_Pattern_Key = 0;
    // The last reference frame's pair, then those of the frames decoded after it.
    std::vector<Field_Pair> Pending_Field_Pairs;
    // Raw_Frames: the last block was a piece of a frame that the next block goes on with.
    bool Raw_Frame_Open = false;

private:
    // One bit that must be 1, the byte boundary, then zero bytes up to the element end.
    void Check_Trailing_Bits();
    void Set_Next_Ids(std::initializer_list<std::uint8_t> codes);
    std::uint64_t Frame_Duration_Ns() const;
    void Record_Field_Pair(std::uint8_t picture_type, bool tff, bool rff);
};

} // namespace QuorvintaLib
