// The codec and tag parsers that the RIFF audio format and the WAVE and AIFF ID3 chunks
// create, one row per parser, each with the function that builds it from the settings
// the container gives. A parser that is not built yet has a stand-in
// (File_Codec_Stand_In) in its row: building it means changing that row only. The
// framework's own settings (frame budget, keep parsing) are made by the container on
// what the row returns.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class Riff_Codec : std::uint8_t {
    Mpega,
    Ac3,
    Dts,
    Aes3,
    Aac,
    Pcm,
    Adpcm,
    Id3v2,
    Ogg,          // Ogg pages (format tag 6750)
    Ogg_Packets,  // Vorbis header packets (format tag 566F)
    Count,
};

// What the container knows of the stream; each parser takes what it has a member for.
struct Riff_Codec_Settings {
    bool Delay_From_Leading_Bytes = false; // MPEG audio, AC-3
    std::uint8_t Aac_Mode = 0;             // 1 AudioSpecificConfig first, 4 ADTS
    std::uint64_t Container_Sampling_Rate = 0; // AES3
    std::uint32_t Container_Frame_Size = 0;    // AES3: bytes per sample frame
    std::uint32_t Container_Bits_Per_Sample = 0; // AES3
    WideText Codec_Id;                     // PCM, ADPCM: the format tag text
    std::uint16_t Bit_Depth = 0;           // PCM
};

using Riff_Codec_Maker = File__Analyze* (*)(const Riff_Codec_Settings& settings);

// A new parser for the codec; null for Riff_Codec::Count.
File__Analyze* Make_Riff_Codec_Parser(Riff_Codec codec, const Riff_Codec_Settings& settings);

// The maker of a row, which tests may replace for the length of a scope.
Riff_Codec_Maker& Riff_Codec_Maker_Slot(Riff_Codec codec);

} // namespace QuorvintaLib
