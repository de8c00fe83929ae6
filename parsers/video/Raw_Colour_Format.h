// The colour format a frame parser of the AVI family (Fraps, Lagarith) writes from one
// code of its first frame, as a row of data.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

struct Raw_Colour_Format {
    const char16_t* Color_Space;        // "ColorSpace"; null writes nothing
    const char16_t* Chroma_Subsampling; // "ChromaSubsampling"; null writes nothing
    std::uint8_t Bit_Depth;             // "BitDepth"; 0 writes nothing
};

// Writes the row's fields to Video stream 0.
void Put_Raw_Colour_Format(File__Analyze& parser, const Raw_Colour_Format& format);

} // namespace QuorvintaLib
