// The NAL unit types File_Avc tells apart (ITU-T H.264 Table 7-1), and the start codes
// of its byte streams (Annex B).
#pragma once

#include <cstdint>

namespace QuorvintaLib::Avc_Nal {

constexpr std::uint8_t Slice = 1;
constexpr std::uint8_t Idr_Slice = 5;
constexpr std::uint8_t Sei = 6;
constexpr std::uint8_t Sps = 7;
constexpr std::uint8_t Pps = 8;
constexpr std::uint8_t Access_Unit_Delimiter = 9;
constexpr std::uint8_t End_Of_Sequence = 10;
constexpr std::uint8_t End_Of_Stream = 11;
constexpr std::uint8_t Filler_Data = 12;
constexpr std::uint8_t Prefix = 14;
constexpr std::uint8_t Subset_Sps = 15;
constexpr std::uint8_t Slice_Extension = 20;

// 00 00 01 or 00 00 00 01 at `b` (4 bytes readable).
inline bool Is_Start_Code(const std::uint8_t* b)
{
    return b[0] == 0 && b[1] == 0 && (b[2] == 1 || (b[2] == 0 && b[3] == 1));
}

// Offset of the NAL unit header after the 3- or 4-byte start code at `b`.
inline std::uint64_t Header_Offset(const std::uint8_t* b) { return b[2] == 0 ? 4 : 3; }

// A coded slice that continues a picture: first_mb_in_slice is not 0, which its first
// payload bit (the leading bit of the Exp-Golomb code) tells.
inline bool Is_Continuing_Slice(std::uint8_t nal_unit_type, std::uint8_t first_payload_byte)
{
    return (nal_unit_type == Slice || nal_unit_type == Idr_Slice) && !(first_payload_byte & 0x80);
}

} // namespace QuorvintaLib::Avc_Nal
