// The codec parsers that the ASF parser creates, one row per parser, each with the
// function that builds it and, for VC-1, the setters of the flags the container changes
// while it feeds. A parser that is not built yet has a stand-in (File_Codec_Stand_In)
// in its row, whose setters do nothing: building the parser means changing its row
// only. The framework's own settings (frame budget, keep parsing, must synchronise) are
// made by the container on what the row returns.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class Wm_Codec : std::uint8_t {
    Mpega,
    Vc1,
    Mpegv,
    Count,
};

// What the container sets at creation; each parser takes what it has a member for.
struct Wm_Codec_Settings {
    bool Wmv3_Mode = false;       // VC-1: Simple/Main profile input, no start codes
    bool Frame_Per_Block = false; // VC-1: each block fed ends a frame
};

struct Wm_Codec_Row {
    File__Analyze* (*Make)(const Wm_Codec_Settings& settings) = nullptr;
    // VC-1 only: each block fed ends a frame, or not.
    void (*Set_Frame_Per_Block)(File__Analyze& parser, bool value) = nullptr;
    // VC-1 only: the blocks fed are raw frames, without start codes.
    void (*Set_Raw_Frames)(File__Analyze& parser) = nullptr;
};

// A new parser for the codec; null for Wm_Codec::Count.
File__Analyze* Make_Wm_Codec_Parser(Wm_Codec codec, const Wm_Codec_Settings& settings);

// The row of a codec, which tests may replace for the length of a scope.
Wm_Codec_Row& Wm_Codec_Row_Slot(Wm_Codec codec);

} // namespace QuorvintaLib
