// Steps the audio elementary-stream parsers share: whether the buffer reaches the end of
// the input, an element header that needs more bytes, the counters of a counted frame
// and the frame times it moves on.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// The buffer holds the last byte of an input of known size.
inline bool Buffer_Ends_Input(const File__Analyze& parser)
{
    return parser.Input_Size != All_Ones
           && File__Analyze::Sat_Add(parser.Buffer_Start, parser.Buffer_Length) >= parser.Input_Size;
}

// Whether the element holds `bytes` bytes in the buffer; when it does not, the element
// waits for more, or at the input end is distrusted.
inline bool Element_Holds(File__Analyze& parser, std::uint64_t bytes)
{
    if (parser.Element_Length >= bytes)
        return true;
    if (!Buffer_Ends_Input(parser))
        parser.Ask_More_Data();
    else
        parser.Distrust_Current_Element();
    return false;
}

// A frame is counted: the counters, and the show time of the first.
inline void Count_Audio_Frame(File__Analyze& parser)
{
    if (parser.Frame_Count == 0)
        parser.First_Show_Time = parser.Frame_Info.Show_Time;
    ++parser.Frame_Count;
    ++parser.Frame_Count_This_Block;
    if (parser.Frame_Number != All_Ones)
        ++parser.Frame_Number;
}

// A frame of `duration` ns was counted: it is the frame duration, a known decoding time
// grows by it and a known show time takes the new decoding time.
inline void Advance_Frame_Times(File__Analyze& parser, std::uint64_t duration)
{
    QuorvintaLib::Frame_Info& times = parser.Frame_Info;
    times.Frame_Duration = duration;
    if (times.Decode_Time == All_Ones)
        return;
    times.Decode_Time = File__Analyze::Sat_Add(times.Decode_Time, duration);
    if (times.Show_Time != All_Ones)
        times.Show_Time = times.Decode_Time;
}

} // namespace QuorvintaLib
