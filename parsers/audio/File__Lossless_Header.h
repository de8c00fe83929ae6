// File__Lossless_Header: the lossless audio files described from their file header
// alone (MPEG-4 ALS, Monkey's Audio, LA, RK Audio, True Audio). The header gives the
// duration and the decoded size; the conclusion turns the bytes between the tags into the
// stream size and the compression ratio.
#pragma once

#include <cstdint>

#include "parsers/audio/File__Tagged_Audio.h"

namespace QuorvintaLib {

class File__Lossless_Header : public File__Tagged_Audio {
public:
    explicit File__Lossless_Header(Tagged_Audio_Kind kind) : File__Tagged_Audio(kind) {}

    std::uint64_t Duration_Ms = 0;
    // The decoded audio in bytes, 64-bit: a 32-bit product wraps above 4 GiB of audio.
    std::uint64_t Uncompressed_Size = 0;

protected:
    // a × b / c without overflow (saturated), 0 when c is 0.
    static std::uint64_t Mul_Div(std::uint64_t a, std::uint64_t b, std::uint64_t c)
    {
        if (c == 0)
            return 0;
        const unsigned __int128 q = (unsigned __int128)a * b / c;
        return q > All_Ones ? All_Ones : std::uint64_t(q);
    }
    // The file less the tags read.
    std::uint64_t Compressed_Size() const { return Sat_Sub(Input_Size, Tags_Bytes); }
    // "Compression_Ratio" with 3 decimals; nothing for an empty stream.
    void Put_Compression_Ratio();
    // Audio "StreamSize", the ratio, "VBR" when asked, then the tag sizes.
    void Conclude_Stream_Size(bool variable_rate);
    // At a sound header: recognised, the Audio stream, its format and codec.
    void Describe(const char16_t* format, const char16_t* codec);
    // A short or unusable header of a format that then ends its audio part unrecognised:
    // false while the file still has the bytes that may complete it.
    bool End_Audio_Unless_Waiting();
    // The common fields of the header.
    void Put_Audio_Values(std::uint32_t bit_depth, std::uint32_t channels, std::uint32_t sampling_rate);
};

} // namespace QuorvintaLib
