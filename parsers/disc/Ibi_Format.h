// The IBI frame-index document: an EBML document (RFC 8794) with its own DocType, one
// element per indexed stream holding delta-coded seek points, and optionally one
// zlib-compressed block (RFC 1950) that inflates to the plain document.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QuorvintaLib {

namespace Ibi {

constexpr char Doc_Type[] = "Quorvinta Index";
constexpr std::uint64_t Doc_Type_Version = 1;

// Element ids as written (their EBML form carries a length marker: 0x81 to 0x84) and as
// compared once read (marker removed).
constexpr std::uint64_t Ebml_Header = 0x0A45DFA3;
constexpr std::uint64_t Ebml_DocType = 0x282;
constexpr std::uint64_t Ebml_DocTypeVersion = 0x285;
constexpr std::uint64_t Ebml_DocTypeReadVersion = 0x287;
constexpr std::uint64_t Ebml_Version = 0x286;
constexpr std::uint64_t Ebml_MaxIdLength = 0x2F2;
constexpr std::uint64_t Ebml_MaxSizeLength = 0x2F3;
constexpr std::uint64_t Ebml_ReadVersion = 0x2F7;
constexpr std::uint64_t Ebml_Crc32 = 0x3F;
constexpr std::uint64_t Ebml_Void = 0x6C;
constexpr std::uint64_t Filler = 0xFFFFFFFF; // a 0x00 byte, read as a one-byte element

// Top level.
constexpr std::uint64_t Stream = 1;
constexpr std::uint64_t Compressed = 2;
// Children of Stream.
constexpr std::uint64_t Stream_Id = 1;
constexpr std::uint64_t StreamOffsets = 2;
constexpr std::uint64_t FrameNumbers = 3;
constexpr std::uint64_t Dts = 4;

// A compressed block is inflated only when its stated plain length is believable:
// deflate cannot shrink data by more than about 1032:1 (RFC 1951 stored-length limits
// of a maximal run), and no index needs more than 64 MiB. The writer keeps to the same
// limit, so that what it compresses can always be read back.
constexpr std::uint64_t Max_Inflate_Ratio = 1032;
constexpr std::uint64_t Max_Plain_Length = 64u * 1024 * 1024;
inline bool Inflated_Length_Believable(std::uint64_t plain_length, std::uint64_t compressed_length)
{
    // The slack covers the zlib wrapper and block headers of tiny streams.
    constexpr std::uint64_t slack = 1024;
    if (plain_length > Max_Plain_Length)
        return false;
    if (compressed_length >= Max_Plain_Length / Max_Inflate_Ratio)
        return true; // no product needed, and none that could wrap
    return plain_length <= compressed_length * Max_Inflate_Ratio + slack;
}
// The writer never nests a compressed block in another one.
constexpr unsigned Max_Compressed_Depth = 1;
// At most this many stream records are taken from one document (an MPEG transport
// stream, the largest user, has 8192 PIDs).
constexpr std::size_t Max_Streams = 8192;

} // namespace Ibi

} // namespace QuorvintaLib
