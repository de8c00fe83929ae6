// Readers shared by the EBML-based formats (Matroska, the IBI index).
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

void File__Analyze::Pass_Ebml_Unsigned()
{
    // An unsigned integer element (RFC 8794, section 7.2) holds its value in its whole
    // payload. The move is bounded: a payload that runs past the element distrusts it.
    const std::uint64_t element_end = Sat_Sub(Element_Stack[Level].End, Input_Position());
    Pass_Bytes(Sat_Sub(element_end, Element_Cursor));
}

} // namespace QuorvintaLib
