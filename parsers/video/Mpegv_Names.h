// Value tables of MPEG-1 and MPEG-2 video (ISO/IEC 11172-2, 13818-2): frame rates,
// aspect ratios and the names the stream description writes. Each look-up answers 0 or
// an empty text for a value past its table.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// frame_rate_code to frames per second (13818-2 Table 6-4); 0 for the reserved codes.
float Mpegv_Frame_Rate_Value(std::uint8_t frame_rate_code);
// The exact rate of a frame_rate_code as a fraction; false for the reserved codes.
bool Mpegv_Frame_Rate_Fraction(std::uint8_t frame_rate_code, std::uint64_t& numerator, std::uint64_t& denominator);

// MPEG-1 pel_aspect_ratio (11172-2 2.4.3.2): height over width of a pixel; 0 when
// forbidden or reserved.
float Mpegv_Pixel_Aspect_Value(std::uint8_t aspect_ratio_information);
// MPEG-2 aspect_ratio_information (13818-2 Table 6-3): the display aspect ratio; 1 for
// square pixels, 0 when forbidden or reserved.
float Mpegv_Display_Aspect_Value(std::uint8_t aspect_ratio_information);

// chroma_format (Table 6-5): "4:2:0", "4:2:2", "4:4:4"; empty for 0.
const char16_t* Mpegv_Chroma_Format_Name(std::uint8_t chroma_format);
// video_format (Table 6-6): "Component", "PAL", "NTSC", "SECAM", "MAC"; empty for 5 to 7.
const char16_t* Mpegv_Video_Format_Name(std::uint8_t video_format);
// picture_coding_type (Table 6-12) as a letter: "I", "P", "B", "D"; empty otherwise.
const char16_t* Mpegv_Picture_Type_Letter(std::uint8_t picture_coding_type);

// The profile (3 bits) and level (4 bits) of profile_and_level_indication (Table 8-2, 8-3).
const char16_t* Mpegv_Profile_Name(std::uint8_t profile);
const char16_t* Mpegv_Level_Name(std::uint8_t level);
// The whole profile_and_level_indication when its escape bit is set (Table 8-1); empty
// for a value outside the table.
const char16_t* Mpegv_Profile_Escape_Name(std::uint8_t profile_and_level_indication);

} // namespace QuorvintaLib
