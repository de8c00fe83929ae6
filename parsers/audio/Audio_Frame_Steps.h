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

// A frame went by: a known frame number moves on.
inline void Advance_Frame_Number(File__Analyze& parser)
{
    if (parser.Frame_Number != All_Ones)
        ++parser.Frame_Number;
}

// A frame is counted: the counters, and the show time of the first.
inline void Count_Audio_Frame(File__Analyze& parser)
{
    if (parser.Frame_Count == 0)
        parser.First_Show_Time = parser.Frame_Info.Show_Time;
    ++parser.Frame_Count;
    ++parser.Frame_Count_This_Block;
    Advance_Frame_Number(parser);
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

// A top-level elementary stream has no container to time it: its frames are timed from
// 0 and numbered from 0, from the first frame found and again after a return to the
// start. A child keeps the times its container gives.
inline void Start_Own_Clock(File__Analyze& parser)
{
    if (parser.Is_Child)
        return;
    QuorvintaLib::Frame_Info& times = parser.Frame_Info;
    if (times.Decode_Time == All_Ones)
        times.Decode_Time = 0;
    if (times.Show_Time == All_Ones)
        times.Show_Time = 0;
    if (parser.Frame_Number == All_Ones)
        parser.Frame_Number = 0;
}

// A seek to the start: offset, proportion, time or frame 0.
inline bool Is_Seek_To_Start(std::uint64_t method, std::uint64_t value)
{
    const bool known_method = method == Seek_Byte_Offset || method == Seek_Permyriad
                              || method == Seek_Time_Ns || method == Seek_Frame_Number;
    return known_method && value == 0;
}

// Reading goes back to offset 0 and starts over as the parse without a seek did. A jump
// before recognition would refuse the format: nothing was read to go back over then.
inline int Restart_At_Start(File__Analyze& parser)
{
    if (parser.Is_Recognised())
        parser.Jump_To_Offset(0);
    parser.Reset_Position();
    return 1;
}

// The seek of a top-level elementary stream whose frames give no way to a time, a frame
// or a byte but reading up to it: the start is served here, with the frames timed and
// numbered from 0 again; every other request goes to the frame index.
inline int Seek_Start_Or_Index(File__Analyze& parser, std::uint64_t method, std::uint64_t value,
                               std::uint64_t stream_id)
{
    if (parser.Is_Child || !Is_Seek_To_Start(method, value))
        return parser.File__Analyze::Serve_Seek_Request(method, value, stream_id);
    Restart_At_Start(parser);
    Start_Own_Clock(parser);
    return 1;
}

} // namespace QuorvintaLib
