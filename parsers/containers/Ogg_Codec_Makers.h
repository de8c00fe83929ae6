// The codec parsers that the Ogg logical-stream identification creates, one row per
// parser and creation setting, each with the function that builds it. A codec whose
// parser is not built yet has a stand-in (File_Codec_Stand_In) in its row; building
// the parser means changing that row only.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

enum class Ogg_Codec : std::uint8_t {
    None,
    Celt,
    Cmml,
    Dirac_Continue_After_End, // an End of Sequence parse unit does not finish it
    Flac_Ogg_Mapping,         // the "fLaC" signature follows 9 bytes into the first packet
    Flac,
    Kate,
    Opus,
    Speex,
    Theora,
    Vorbis,
    Mpeg4v_Whole_Frames,      // each block fed holds whole frames
    Mpega,
    Ac3_Two_Frames,           // frame budget 2
    Count,
};

using Ogg_Codec_Maker = File__Analyze* (*)();
// The Vorbis-comment parser: the kind of the stream's own fields, the kind receiving
// the tags and the kind receiving the common fields.
using Ogg_Comment_Maker = File__Analyze* (*)(StreamCategory specific, StreamCategory multiple,
                                              StreamCategory common);

// A new parser for the codec; null for Ogg_Codec::None.
File__Analyze* Make_Ogg_Codec_Parser(Ogg_Codec codec);
File__Analyze* Make_Ogg_Comment_Parser(StreamCategory specific, StreamCategory multiple, StreamCategory common);

// The maker of a row, which tests may replace for the length of a scope.
Ogg_Codec_Maker& Ogg_Codec_Maker_Slot(Ogg_Codec codec);
Ogg_Comment_Maker& Ogg_Comment_Maker_Slot();

} // namespace QuorvintaLib
