// The codec and tag parsers that the RIFF stream formats, the WAVE and AIFF ID3 chunks
// and the AVI INFO ID3 item create, one row per parser, each with the function that builds it from the settings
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
    Mpegv,
    Mpeg4v,
    Avc,
    Jpeg,
    Fraps,
    Lagarith,
    DvDif,
    OtherText,
    Id3,          // ID3v1 and "TAG+" (an AVI INFO IID3 item)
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
    bool Whole_Frames = false;             // video: each block fed ends a frame
    bool Duration_From_Frame_Count = false; // MPEG video: not from the GOP time codes
    bool Video_Kind = false;               // JPEG: a Video stream, not an Image
    bool Ignore_Audio = false;             // DV: the DIF audio is carried apart
    bool Config_Record_First = false;      // AVC: the first block is a configuration record
    bool Length_Prefixed = false;          // AVC: NAL units behind length fields
};

using Riff_Codec_Maker = File__Analyze* (*)(const Riff_Codec_Settings& settings);

// A new parser for the codec; null for Riff_Codec::Count.
File__Analyze* Make_Riff_Codec_Parser(Riff_Codec codec, const Riff_Codec_Settings& settings);

// The maker of a row, which tests may replace for the length of a scope.
Riff_Codec_Maker& Riff_Codec_Maker_Slot(Riff_Codec codec);

} // namespace QuorvintaLib
