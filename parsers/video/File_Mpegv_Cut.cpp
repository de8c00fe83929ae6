// File_Mpegv: the cutting of the stream into demux units, each a picture with the
// headers before it: a unit starts at a sequence header or at a picture, and ends at
// the next picture or sequence header after its first picture.
#include "config/Options_PerFile.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t Sequence_Header_Code = 0xB3;

} // namespace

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
    Emit_Cut_Frame(begins_sequence ? 1 : 0);
    return true;
}

} // namespace QuorvintaLib
