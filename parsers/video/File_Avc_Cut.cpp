// File_Avc: the cutting of a byte stream into access units (ITU-T H.264 7.4.1.2.3) for
// demux events.
#include "config/Options_PerFile.h"
#include "framework/Start_Code_Search.h"
#include "parsers/video/Avc_Nal_Unit_Types.h"
#include "parsers/video/File_Avc.h"

namespace QuorvintaLib {

namespace {

// profile_idc values ITU-T H.264 7.4.2.1.1 and its annexes define.
bool Is_Known_Profile(std::uint8_t profile_idc)
{
    static constexpr std::uint8_t Known[] = {44, 66, 77, 83, 86, 88, 100, 110, 118, 122, 128, 134, 135, 138, 139, 144, 244};
    for (std::uint8_t known : Known)
        if (profile_idc == known)
            return true;
    return false;
}

// Whether the access unit from `at` (on its start code) to `end` is the start of an AVC
// stream: led by a sequence parameter set (after an access unit delimiter) of a known
// profile, holding a picture parameter set and the first slice of a picture, every NAL
// unit header with its forbidden_zero_bit clear and the parameter sets with a non-zero
// nal_ref_idc (7.4.1).
bool Unit_Vouches(const std::uint8_t* b, std::uint64_t at, std::uint64_t end)
{
    bool leading = true, pps = false, picture = false;
    for (std::uint64_t p = at; p + 5 <= end; ++p) {
        p = Find_Start_Code_Prefix(b, p, end, 5);
        if (p + 5 > end)
            break;
        const std::uint8_t header = b[p + 3];
        const std::uint8_t type = header & 0x1F;
        const bool referenced = (header & 0x60) != 0;
        if (header & 0x80)
            return false;
        if (leading && type != Avc_Nal::Access_Unit_Delimiter) {
            if (type != Avc_Nal::Sps || !referenced || !Is_Known_Profile(b[p + 4]))
                return false;
            leading = false;
        }
        if (type == Avc_Nal::Pps && referenced)
            pps = true;
        if ((type == Avc_Nal::Slice || type == Avc_Nal::Idr_Slice) && (b[p + 4] & 0x80))
            picture = true;
    }
    return !leading && pps && picture;
}

} // namespace

bool File_Avc::Cut_Demux_Frame()
{
    // Byte streams only, standing on a start code with its header and a payload byte.
    const std::uint8_t* b = Buffer;
    const std::uint64_t n = Buffer_Length;
    if (!Needs_Sync || Parse_Offset > n || n - Parse_Offset < 6 || !Avc_Nal::Is_Start_Code(b + Parse_Offset))
        return true;
    const std::uint64_t first_header = Parse_Offset + Avc_Nal::Header_Offset(b + Parse_Offset);
    const std::uint8_t first_type = b[first_header] & 0x1F;
    // No access unit starts at a continuing slice or at filler data.
    if (Avc_Nal::Is_Continuing_Slice(first_type, b[first_header + 1]) || first_type == Avc_Nal::Filler_Data)
        return true;

    if (Cut_Point == 0) {
        Cut_Point = Parse_Offset;
        Sequence_Restart = false; // no picture met yet in this access unit
    }
    std::uint64_t p = Cut_Point;
    std::uint64_t end = All_Ones;
    while (p + 6 <= n) {
        p = Find_Start_Code_Prefix(b, p, n, 6);
        if (p + 6 > n)
            break;
        const std::uint8_t type = b[p + 3] & 0x1F;
        const bool continues = Avc_Nal::Is_Continuing_Slice(type, b[p + 4]) || type == Avc_Nal::Filler_Data;
        if (Sequence_Restart) {
            if (!continues) {
                end = p;
                break;
            }
        } else if ((type == Avc_Nal::Slice || type == Avc_Nal::Idr_Slice) && (b[p + 4] & 0x80)) {
            Sequence_Restart = true; // the access unit's first picture
        }
        ++p;
    }
    if (end == All_Ones) {
        const bool buffer_ends_input = Input_Size != All_Ones && Sat_Add(Buffer_Start, n) >= Input_Size;
        if (!Whole_Buffer_Elements && !buffer_ends_input) {
            Cut_Point = p;
            return false;
        }
        end = n;
    } else if (end > Parse_Offset && b[end - 1] == 0) {
        --end; // the first zero of the next unit's four-byte start code
    }

    // A random-access point: the first unit, after an access unit delimiter, is a
    // sequence parameter set.
    std::uint8_t leading_type = first_type;
    if (leading_type == Avc_Nal::Access_Unit_Delimiter) {
        const std::uint64_t next = Find_Start_Code_Prefix(b, first_header + 1, end, 4);
        leading_type = next + 4 <= end ? b[next + 3] & 0x1F : 0;
    }
    const bool random_access = leading_type == Avc_Nal::Sps;

    if (!Is_Recognised()) {
        // A top parser tried on a file of another format meets start codes by chance (in
        // the payload of ADTS frames): only a unit that is an AVC stream's start takes
        // the file. Any other is dropped, and the parse of its units decides the format
        // as it does without frame cutting.
        if (!Is_Child && !Unit_Vouches(b, Parse_Offset, end)) {
            Cut_Point = end;
            Reset_Demux_Span();
            return true;
        }
        Confirm_Format();
        if (Config && Config->Frame_Pending) {
            Cut_Point = p; // the same search gives the same end on the way back
            return false;
        }
    }

    Cut_Point = end;
    if (Intra_Picture_Count == 0 && !random_access) {
        Reset_Demux_Span(); // nothing decodable before the first random-access point
        return true;
    }

    const std::uint64_t show_time = Frame_Info.Show_Time;
    const std::uint64_t frame_number = Frame_Number;
    if (!Is_Child)
        Frame_Info.Show_Time = All_Ones;
    // A field pair half done belongs to the frame before.
    if (Frame_Number != All_Ones && Top_Field_Count != Bottom_Field_Count)
        --Frame_Number;
    Emit_Cut_Frame(random_access ? 1 : 0);
    Frame_Info.Show_Time = show_time;
    Frame_Number = frame_number;
    return true;
}

} // namespace QuorvintaLib
