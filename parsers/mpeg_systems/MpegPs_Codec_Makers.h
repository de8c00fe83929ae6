// The elementary-stream parsers that the program-stream parser creates, one row per
// creator: the class, the settings it receives, whether the demux rule applies to it
// (with "file_demux_unpacketize" the elementary parser cuts and delivers the frames),
// and the function that builds it. A class that is not built yet has no function: a
// stand-in takes its place, so that building the class means filling its row only.
//
// A stand-in made as a record's only parser recognises its input at once and describes
// one stream of its class's kind, without a format; a stand-in among candidates never
// recognises, so that no class claims a payload it has not looked at. Neither cuts
// frames: the program-stream parser delivers their payloads itself.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class MpegPs_Codec : std::uint8_t {
    Mpegv,       // File_Mpegv: MPEG version of the packets; keep-parsing
    Mpeg4v,      // File_Mpeg4v: frame budget 1
    Avc,         // File_Avc
    AvsV,        // File_AvsV, constructed plainly
    Vc1,         // File_Vc1: frame budget 30
    Dirac,       // File_Dirac: frame budget 1
    Mpega,       // File_Mpega: frame budget 1
    Aac_Adts,    // File_Aac, mode 4
    Aac_Latm,    // File_Aac, mode 5
    Aac,         // File_Aac, default mode
    Ac3,         // File_Ac3: frame budget 2
    Dts,         // File_Dts: frame budget 2
    Pcm,         // File_Pcm: codec "M2TS" (stream_type 0x80), "EVOB" (0x83) or "VOB"; not at once
    Rle,         // File_Rle
    DvbSubtitle, // File_DvbSubtitle
    Teletext,    // File_Teletext
    Aes3,        // File_Aes3: one AES3 frame per PES packet
    Unknown,     // File_Unknown
    Ps2Audio,    // File_Ps2Audio
    Pgs,         // File_Pgs
    Count,
};

// What a creator reads of the program-stream parser that asks for the parser.
struct MpegPs_Codec_Context {
    std::uint8_t Mpeg_Version = 0;   // 1 MPEG-1 packets, 2 MPEG-2 PES
    std::uint8_t Ts_Stream_Type = 0; // stream_type of the transport-stream PID
};

// Builds a real class with the settings of its row.
using MpegPs_Codec_Maker = File__Analyze* (*)(const MpegPs_Codec_Context& context);

struct MpegPs_Codec_Row {
    const char* Class;      // the class the row creates
    StreamCategory Kind;    // the kind of the stream a sole stand-in describes
    bool Demux_Rule;        // the elementary parser cuts the frames when unpacketized
    MpegPs_Codec_Maker Make; // null while the class is not built
};

// A parser made for a record.
struct MpegPs_New_Parser {
    File__Analyze* Parser = nullptr;
    bool Real = false;       // a parser of its class, not a stand-in
    bool Demux_Rule = false; // the row's demux rule
};

// A new parser for the codec: the real class when its row has a maker, otherwise a
// stand-in that recognises at once (`candidate` false) or never (`candidate` true).
MpegPs_New_Parser Make_MpegPs_Codec_Parser(MpegPs_Codec codec, const MpegPs_Codec_Context& context, bool candidate);

// The row of a codec. Tests may replace the maker of a row for the length of a scope.
const MpegPs_Codec_Row& MpegPs_Codec_Row_Of(MpegPs_Codec codec);
MpegPs_Codec_Maker& MpegPs_Codec_Maker_Slot(MpegPs_Codec codec);

} // namespace QuorvintaLib
