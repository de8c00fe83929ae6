// File_Codec_Id_Audio: the part that File_Pcm and File_Adpcm share, a parser described
// by the codec identifier its container found (a QuickTime four-character code, a WAVE
// format tag in hexadecimal, a Matroska codec id). The container sets it before
// starting the parser and takes the Audio stream over when it is concluded.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Codec_Id_Audio : public File__Analyze {
public:
    ~File_Codec_Id_Audio() override = default;

    WideText Codec_Id;
};

// A new parser of such a class for a container's codec identifier.
template <class Parser> Parser* New_For_Codec_Id(const WideText& codec_id)
{
    auto* parser = new Parser;
    parser->Codec_Id = codec_id;
    return parser;
}

} // namespace QuorvintaLib
