// The codec parsers that the FLV parser creates for its audio and video tags, one row
// per parser, each with the function that builds it with the settings FLV gives. A
// parser that is not built yet, or that cannot take FLV's form of its stream yet, has a
// stand-in (File_Codec_Stand_In) in its row: building it means changing that row only.
// The framework's own settings (must synchronise) are made by the container on what
// the row returns.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class Flv_Codec : std::uint8_t {
    Avc,   // an AVCDecoderConfigurationRecord first, then length-prefixed NAL units
    Mpega, // MPEG audio frames
    Aac,   // an AudioSpecificConfig first, then raw frames (File_Aac::Mode 1)
    Count,
};

using Flv_Codec_Maker = File__Analyze* (*)();

// A new parser for the codec; null for Flv_Codec::Count.
File__Analyze* Make_Flv_Codec_Parser(Flv_Codec codec);

// The maker of a row, which tests may replace for the length of a scope.
Flv_Codec_Maker& Flv_Codec_Maker_Slot(Flv_Codec codec);

} // namespace QuorvintaLib
