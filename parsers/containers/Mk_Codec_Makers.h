// The codec parsers that the Matroska parser gives a track, one row per class, each with
// the function that builds it from the settings the codec setup makes and, for AAC, the
// operations the container calls on a parser already made. A class not built yet has a
// stand-in (File_Codec_Stand_In, one stream of the track's kind, populated at once) in
// its row, whose operations do nothing: building the class means changing its row only.
// The framework's own settings (frame budget, must synchronise) are made by the
// container on what the row returns.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class Mk_Codec : std::uint8_t {
    Mpeg4v,
    Avc,
    Vc1,
    Dirac,
    Mpegv,
    Vp8,
    Ogg,
    Rm,
    Ac3,
    Dts,
    Aac,
    Mpega,
    Flac,
    Opus,
    Wvpk,
    Pcm,
    ProRes,
    Count,
};

// What the codec setup sets at creation; each class takes what it has a member for.
struct Mk_Codec_Settings {
    StreamCategory Kind = Stream_None;   // the track's kind
    bool Whole_Frames = false;           // MPEG-4 Visual, AVC, MPEG video, VC-1: each block is one frame
    bool Avc_Length_Prefixed = false;    // AVC: a configuration record first, NAL units behind sizes
    std::uint8_t Aac_Mode = 0;           // AAC: 1 AudioSpecificConfig first, 4 ADTS
    std::uint32_t Rm_Codec_Private_Kind = Stream_None; // RealMedia: 1 video, 2 audio type-specific data
    WideText Codec_Id;                   // PCM: the container's codec identifier
};

struct Mk_Codec_Row {
    File__Analyze* (*Make)(const Mk_Codec_Settings& settings) = nullptr;
    // AAC only: the input mode (2: raw frames, no configuration first).
    void (*Set_Aac_Mode)(File__Analyze& parser, std::uint8_t mode) = nullptr;
    // AAC only: records a configuration as an AudioSpecificConfig would give it.
    void (*Aac_Config_Fill)(File__Analyze& parser, std::uint8_t object_type, std::uint64_t sampling_rate,
                            bool sbr, bool ps) = nullptr;
};

// A new parser of the class; null for Mk_Codec::Count.
File__Analyze* Make_Mk_Codec_Parser(Mk_Codec codec, const Mk_Codec_Settings& settings);

// The row of a class, which tests may replace for the length of a scope.
Mk_Codec_Row& Mk_Codec_Row_Slot(Mk_Codec codec);

} // namespace QuorvintaLib
