// The codec parsers that the MPEG-4 parser and its descriptor parser give a track, one
// row per class, each with the function that builds it from the settings its creator
// makes. A class that is not built yet would have a stand-in (File_Codec_Stand_In, one
// stream of the track's kind) in its row, so that building it means changing that row
// only; every row has its class now.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class Mpeg4_Codec : std::uint8_t {
    DvDif,
    Mxf,
    Avc,
    H263,
    Mpegv,
    Mpeg4v,
    ProRes,
    Vc1,
    Vc3,
    Dirac,
    Jpeg,
    Png,
    Aac,
    Mpega,
    Ac3,
    Dts,
    Amr,
    Adpcm,
    Pcm,
    ChannelGrouping,
    Cdp,
    Ogg,
    Count,
};

// What a creator sets before it starts the parser; each class reads its own part.
struct Mpeg4_Codec_Settings {
    StreamCategory Kind = Stream_None;  // the track's kind (JPEG: the kind it describes)
    bool Whole_Frames = false;          // AVC, H.263, MPEG video, MPEG-4 Visual, VC-1: each block ends a frame
    bool Avc_Configuration_Next = false; // AVC: an AVC decoder configuration record comes first
    bool Avc_Record_Versioned = false;   // AVC: that record keeps its version byte (not read by the box)
    std::uint8_t Aac_Mode = 0;          // AAC: 1 AudioSpecificConfig, 2 raw frames
    std::uint8_t Aac_Object_Type = 0;   // AAC: a configuration recorded at once when not 0
    std::uint64_t Aac_Sampling_Rate = 0;
    bool Aac_Pass_After_Raw_Data = false; // AAC: what follows the raw data block of a frame is passed
    bool Ac3_Dac3_Next = false;         // AC-3: the content of a dac3 atom comes first
    bool Ac3_Dec3_Next = false;         // AC-3: the content of a dec3 atom comes first
    std::uint64_t Frame_Budget = 0;     // AC-3: frames to analyse; 0 keeps the parser's own
    WideText Codec_Id;                  // AMR, ADPCM, PCM: the container's codec identifier
    // Channel grouping of two mono tracks.
    std::uint8_t Group_Channel_Position = 0;
    std::uint8_t Group_Channel_Count = 0;
    std::uint8_t Group_Bytes_Per_Sample = 0;
    std::uint64_t Group_Sampling_Rate = 0;
    std::uint64_t Group_First_Stream_Id = All_Ones; // second track: the id of the pair's first
    File__Analyze* Group_First = nullptr;           // second track: the grouping parser of the first
    bool Cdp_Final_Cut = false;
    float Cdp_Display_Aspect_Ratio = 0;
};

// Settings changed on a parser already made.
enum class Mpeg4_Codec_Flag : std::uint8_t {
    Avc_Size_Prefixed_Nal,       // samples hold NAL units each preceded by its size
    Mpegv_Decoder_Specific_Info, // the bytes fed next are decoder-specific information
};

using Mpeg4_Codec_Maker = File__Analyze* (*)(const Mpeg4_Codec_Settings& settings);
using Mpeg4_Codec_Flag_Setter = void (*)(File__Analyze& parser, Mpeg4_Codec_Flag flag, bool value);

// A new parser of the class; null for Mpeg4_Codec::Count.
File__Analyze* Make_Mpeg4_Codec_Parser(Mpeg4_Codec codec, const Mpeg4_Codec_Settings& settings = {});
// The same with no setting but the track's kind.
File__Analyze* Make_Mpeg4_Codec_Parser(Mpeg4_Codec codec, StreamCategory kind);
// Sets a flag on a parser the row of `codec` made; a class without that flag ignores it.
void Set_Mpeg4_Codec_Flag(Mpeg4_Codec codec, File__Analyze& parser, Mpeg4_Codec_Flag flag, bool value);

// The maker of a row, which tests may replace for the length of a scope.
Mpeg4_Codec_Maker& Mpeg4_Codec_Maker_Slot(Mpeg4_Codec codec);

} // namespace QuorvintaLib
