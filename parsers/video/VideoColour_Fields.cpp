/*
 * Writes the names of three colour codes as text fields of one video stream, with an empty text
 * for a code its table does not cover.
 */
#include "parsers/video/VideoColour_Fields.h"

#include "parsers/video/VideoColour_Names.h"

namespace QuorvintaLib {

void Put_VideoColour_Fields(File__Analyze& parser, std::uint32_t position, std::uint8_t primaries,
                            std::uint8_t transfer, std::uint8_t matrix)
{
    // Code 5 becomes index 4, "BT.601 PAL".
    parser.Put_Field_Named_Utf8(Stream_Video, position, "colour_primaries",
                                primaries >= 1 && primaries <= 8 ? VideoColour_PrimariesName(primaries - 1) : "");
    parser.Put_Field_Named_Utf8(Stream_Video, position, "transfer_characteristics",
                                transfer >= 1 && transfer <= 12 ? VideoColour_TransferName(transfer - 1) : "");
    // This table starts at code 0, so nothing is subtracted.
    parser.Put_Field_Named_Utf8(Stream_Video, position, "matrix_coefficients", VideoColour_MatrixName(matrix));
}

} // namespace QuorvintaLib
