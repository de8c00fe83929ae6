/*
 * Writes a colour format row into the fields of Video stream 0, testing each member on its own, so
 * a row may set just some of them.
 */
#include "parsers/video/Raw_Colour_Format.h"

namespace QuorvintaLib {

void Put_Raw_Colour_Format(File__Analyze& parser, const Raw_Colour_Format& format)
{
    if (format.Color_Space)
        parser.Put_Field_Named(Stream_Video, 0, "ColorSpace", WideText(format.Color_Space));
    if (format.Chroma_Subsampling)
        parser.Put_Field_Named(Stream_Video, 0, "ChromaSubsampling", WideText(format.Chroma_Subsampling));
    if (format.Bit_Depth)
        parser.Put_Field_Named_S32(Stream_Video, 0, "BitDepth", format.Bit_Depth);
}

} // namespace QuorvintaLib
