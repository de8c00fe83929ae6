// File_Mpegv: the cutting of the stream into demux units, each a picture with the
// headers before it: a unit starts at a sequence header or at a picture, and ends at
// the next picture or sequence header after its first picture.
#include <algorithm>

#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t Sequence_Header_Code = 0xB3;

} // namespace

void File_Mpegv::Time_Unit_Picture(std::uint64_t end)
{
    // A unit is cut before its picture header is read. When its packet gave no time
    // stamp, its presentation time follows from its picture's type and
    // temporal_reference as counting the picture will find it, not from the picture
    // before it in decoding order.
    const std::uint64_t last = std::min(end, Buffer_Length);
    std::uint64_t frame = Frame_Duration_Ns;
    if (frame == 0 && Parse_Offset + 8 <= last && Buffer[Parse_Offset + 3] == Sequence_Header_Code)
        frame = Frame_Duration_Of(Buffer[Parse_Offset + 7] & 0x0F); // the first sequence header, read after the cut
    Settle_Passed_Pictures(frame);
    if (!Times_Are_Own())
        return;
    for (std::uint64_t at = Parse_Offset; at + 6 <= last; ++at) {
        at = Find_Start_Code_Prefix(Buffer, at, last, 6);
        if (at + 6 > last)
            return;
        const std::uint8_t* b = Buffer + at;
        if (b[3] != Picture_Start)
            continue;
        const std::uint16_t temporal_reference = std::uint16_t(b[4] << 2 | b[5] >> 6);
        const std::uint64_t time = Own_Show_Time(std::uint8_t(b[5] >> 3 & 7), temporal_reference, frame);
        if (time != All_Ones) {
            Frame_Info.Show_Time = time;
            Own_Show = time;
        }
        return;
    }
}

bool File_Mpegv::Cut_Demux_Frame()
{
    std::uint64_t end = All_Ones, searched = 0;
    if (!Start_Code_Framing::Find_Demux_Unit_End(*this, Picture_Start, Sequence_Header_Code, end, searched))
        return true;
    const bool begins_sequence = Buffer[Parse_Offset + 3] == Sequence_Header_Code;
    // A unit of a stream not recognised yet vouches for it by its sequence header and
    // its picture.
    const bool vouched = Is_Recognised()
                         || (begins_sequence && Sequence_Restart
                             && Start_Code_Framing::Sequence_Header_Vouches(*this, Parse_Offset));
    const auto settled = Start_Code_Framing::Settle_Frame_End(*this, end, searched, vouched);
    if (settled == Start_Code_Framing::Settled::Wait)
        return false;
    if (settled == Start_Code_Framing::Settled::Dropped)
        return true;
    if (!Counting_Started && !begins_sequence) {
        Reset_Demux_Span(); // nothing decodable before the first I picture
        return true;
    }
    Time_Unit_Picture(end);
    Emit_Cut_Frame(begins_sequence ? 1 : 0);
    return true;
}

} // namespace QuorvintaLib
