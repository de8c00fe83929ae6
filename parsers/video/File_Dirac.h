// File_Dirac: Dirac video and its VC-2 subset, a chain of parse units each opened by a
// 13-byte parse info header ("BBCD", parse code, next and previous offsets). The
// sequence header gives the source parameters, from one of 21 base video formats and
// its custom overrides; picture units are counted, not decoded.
#pragma once

#include <array>
#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// The kept source parameters: those of a base video format, then of the custom flags.
struct Dirac_Source_Parameters {
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::int32_t chroma_format = -1;   // 0 4:4:4, 1 4:2:2, 2 4:2:0; -1 unknown
    std::int32_t source_sampling = -1; // 0 progressive, 1 interlaced; -1 unknown
    std::uint32_t clean_width = 0;
    std::uint32_t clean_height = 0;
    std::uint32_t left_offset = 0;
    std::uint32_t top_offset = 0;
    float frame_rate = 0;              // 0: unknown
    float pixel_aspect_ratio = 0;      // 0: unknown
};

// The defaults of base_video_format 0 to 20; above 20 everything unknown.
Dirac_Source_Parameters DiracBaseVideoFormat_Defaults(std::uint32_t base_video_format);
// Frame rate index 0 to 10 (others: index 1's value).
float DiracFrameRate_Value(std::uint32_t index);
// Pixel aspect ratio index 0 to 6 (others: 1).
float DiracPixelAspectRatio_Value(std::uint32_t index);

class File_Dirac : public File__Analyze {
public:
    File_Dirac();

    // ---- Creation members ---------------------------------------------------------------
    // Frame_Budget (the framework's member): picture units before population, 1 here.
    // An end-of-sequence unit does not end the parsing (Ogg carries several sequences).
    bool Continue_After_Sequence_End = false;

    // ---- Framework operations -----------------------------------------------------------
    void On_Position_Reset() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Input_End() override;

    // Moves the buffer position over parse units whose wanted flag is clear; true when it
    // stands on one to read, false when more data is needed. A unit that ends past the
    // buffer is dropped as its bytes arrive (Unwanted_Bytes_Left).
    bool Skip_Unwanted_Parse_Units();
    void Read_Sequence_Header();
    void Read_Picture();

    // One flag per parse code.
    std::array<bool, 256> Wanted_Parse_Codes{};
    Dirac_Source_Parameters Source;
    // A sequence header was read soundly.
    bool Sequence_Header_Read = false;
    // Bytes of an unwanted parse unit still to drop, from the next block on.
    std::uint64_t Unwanted_Bytes_Left = 0;
};

} // namespace QuorvintaLib
