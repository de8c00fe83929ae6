// What the parsers of the codec header packets that Ogg carries (Opus, CELT, Speex,
// Vorbis) share: every packet handed over is one element spanning it whole, and the
// CELT and Speex comment packets are plain (length, text) records.
#pragma once

#include <functional>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// From Read_Element_Header: the packet is the element.
inline void Open_Whole_Packet(File__Analyze& parser)
{
    parser.Set_Element_Id(0);
    parser.Set_Element_Total_Size(parser.Element_Length);
}

// Reads the packet as 32-bit little-endian lengths, each followed by that many bytes of
// text in the local code page, up to its end; a record that runs past the end distrusts
// the packet and ends the walk. Each text that `special` does not take and that is not
// empty is added to the Audio "Comment".
void Read_Comment_Records(File__Analyze& parser, const std::function<bool(const WideText&)>& special);

} // namespace QuorvintaLib
