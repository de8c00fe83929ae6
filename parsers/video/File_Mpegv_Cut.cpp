// File_Mpegv: the cutting of the stream into demux units, each a picture with the
// headers before it: a unit starts at a sequence header or at a picture, and ends at
// the next picture or sequence header after its first picture.
#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Start_Code_Framing.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t Sequence_Header_Code = 0xB3;

} // namespace

bool File_Mpegv::Cut_Demux_Frame()
{
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    if (Parse_Offset > n || n - Parse_Offset < 4 || b[Parse_Offset] != 0 || b[Parse_Offset + 1] != 0
        || b[Parse_Offset + 2] != 1)
        return true;
    const std::uint8_t first = b[Parse_Offset + 3];
    const bool begins_sequence = first == Sequence_Header_Code;
    if (!begins_sequence && !(first == Picture_Start && Sequence_Restart))
        return true;

    if (Cut_Point == 0) {
        Cut_Point = Parse_Offset;
        Sequence_Restart = false; // no picture met yet in this unit
    }
    std::uint64_t p = Cut_Point;
    std::uint64_t end = All_Ones;
    while (p + 4 <= n) {
        p = Find_Start_Code_Prefix(b, p, n, 4);
        if (p + 4 > n)
            break;
        const std::uint8_t code = b[p + 3];
        if (Sequence_Restart) {
            if (code == Picture_Start || code == Sequence_Header_Code) {
                end = p;
                break;
            }
        } else if (code == Picture_Start) {
            Sequence_Restart = true; // the unit's picture
        }
        ++p;
    }
    if (!Start_Code_Framing::Settle_Frame_End(*this, end, p))
        return false;
    if (!Counting_Started && !begins_sequence) {
        Reset_Demux_Span(); // nothing decodable before the first I picture
        return true;
    }
    Emit_Cut_Frame(begins_sequence ? 1 : 0);
    return true;
}

} // namespace QuorvintaLib
