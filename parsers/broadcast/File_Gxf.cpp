// File_Gxf: construction, the packet framing and synchronisation, the dispatch of the
// packet bodies, the parse budget and the position reset.
#include "parsers/broadcast/File_Gxf.h"

#include <algorithm>
#include <cstring>

#include "config/Options_PerFile.h"
#include "framework/Sync_Search.h"
#include "parsers/broadcast/File_Gxf_TimeCode.h"
#include "parsers/broadcast/File_Umf.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 7;
constexpr std::uint8_t Track_Id_Digits = 2;
constexpr std::uint64_t Packet_Header_Size = 16;
constexpr std::uint64_t Sync_Scan_Limit = 65536;

constexpr std::uint8_t Packet_End_Of_Material = 0x00;
constexpr std::uint8_t Packet_Map = 0xBC;
constexpr std::uint8_t Packet_Media = 0xBF;
[[maybe_unused]] constexpr std::uint8_t Packet_End_Of_Stream = 0xFB; // passed over, no reader
constexpr std::uint8_t Packet_Field_Locator = 0xFC;
constexpr std::uint8_t Packet_Umf = 0xFD;

// SMPTE 360M packet leader 00 00 00 00 01 and trailer E1 E2.
bool Is_Packet_Start(const std::uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 1 && p[14] == 0xE1 && p[15] == 0xE2;
}

std::uint32_t Packet_Length(const std::uint8_t* p)
{
    return std::uint32_t(p[6]) << 24 | std::uint32_t(p[7]) << 16 | std::uint32_t(p[8]) << 8 | p[9];
}

struct Packet_Reader {
    std::uint8_t Type;
    void (File_Gxf::*Read)();
};

const Packet_Reader Packet_Readers[] = {
    {Packet_Map, &File_Gxf::Read_Map_Packet},
    {Packet_Media, &File_Gxf::Read_Media_Packet},
    {Packet_Field_Locator, &File_Gxf::Read_Field_Locator_Packet},
    {Packet_Umf, &File_Gxf::Read_Umf_Packet},
};

} // namespace

// ---- Tables ------------------------------------------------------------------------------

double Gxf_Frame_Rate(std::uint32_t code)
{
    static const double rates[] = {60, 60000.0 / 1001, 50, 30, 30000.0 / 1001, 25, 24, 24000.0 / 1001};
    return code >= 1 && code <= 8 ? rates[code - 1] : 0;
}

StreamCategory Gxf_Media_Stream_Kind(std::uint8_t media_type)
{
    switch (media_type) {
    case 3: case 4: case 11: case 12: case 13: case 14: case 15: case 16: case 20: case 22: case 23:
        return Stream_Video;
    case 9: case 10: case 17: case 18:
        return Stream_Audio;
    default:
        return Stream_None;
    }
}

// ---- Construction ------------------------------------------------------------------------

File_Gxf::File_Gxf()
{
    Parser_Name = u"GXF";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = Track_Id_Digits;
    Demux_Level = 2;
    Needs_Sync = true;
    Scan_Limit = Sync_Scan_Limit;
    Give_Up_Limit = All_Ones;
    // The pull mode stops at the first media packet, not at recognition.
    No_Pause_On_Accept = true;
}

File_Gxf::~File_Gxf() = default;

// ---- Synchronisation ---------------------------------------------------------------------

bool File_Gxf::Find_Sync_Point()
{
    const std::uint8_t* const b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Parse_Offset;
    while (n >= Packet_Header_Size && p <= n - Packet_Header_Size) {
        // The first packet must start within the scan limit, however the input is cut
        // into blocks: the search stops there and the framework refuses the format.
        if (!Is_Recognised() && !Is_Child && Sat_Add(Bytes_Parsed, p) >= Scan_Limit)
            break;
        if (!Is_Packet_Start(b + p)) {
            // In a run of zeros the leader (four zeros, then 1) can begin no sooner than
            // four bytes before the run's end: the search would step there one byte at a
            // time, each step failing, unless the scan limit or the buffer's end comes first.
            if (b[p] == 0 && b[p + 4] == 0) {
                std::uint64_t to = std::min(First_Other_Than(b, p + 5, n, 0) - 4, n - Packet_Header_Size + 1);
                if (!Is_Recognised() && !Is_Child)
                    to = std::min(to, Scan_Limit - Bytes_Parsed);
                p = to;
                continue;
            }
            // The leader's four zero bytes hold a zero on every 4-byte step: step over
            // non-zero bytes four at a time, then back to the first zero of the run.
            p += 4;
            while (p < n && b[p] != 0)
                p += 4;
            for (int back = 0; back < 3 && (p >= n || b[p - 1] == 0); ++back)
                --p;
            continue;
        }
        // A packet start counts when the next packet starts where its length says.
        const std::uint64_t length = Packet_Length(b + p);
        if (length > n - p || n - p - length < Packet_Header_Size) {
            Parse_Offset = p;
            return false;
        }
        if (Is_Packet_Start(b + p + length)) {
            Parse_Offset = p;
            if (!Is_Recognised()) {
                Confirm_Format();
                Put_Field_Named(Stream_General, 0, "Format", u"GXF");
                Tracks.resize(Track_Count);
            }
            return true;
        }
        ++p;
    }
    Parse_Offset = p < n ? p : n;
    return false;
}

bool File_Gxf::Verify_Sync_Point()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < Packet_Header_Size)
        return false;
    const std::uint8_t* const p = Buffer + Parse_Offset;
    if (!Is_Packet_Start(p)) {
        // Resynchronised at once: the bytes here say nothing about what follows.
        In_Sync = false;
        return true;
    }
    const std::uint64_t length = Packet_Length(p);
    // The last packet of the file has no successor to confirm it.
    if (Input_Size != All_Ones && Sat_Add(Input_Position(), Sat_Add(length, Packet_Header_Size)) > Input_Size)
        return true;
    if (length > Buffer_Length - Parse_Offset || Buffer_Length - Parse_Offset - length < Packet_Header_Size)
        return false;
    if (!Is_Packet_Start(p + length))
        In_Sync = false;
    return true;
}

// ---- Packet header and body --------------------------------------------------------------

bool File_Gxf::Check_Element_Header()
{
    if (!Previous_Was_Media || !Config || !Config->Read_Demux_Unpacketize())
        return true;
    // A frame the parser of the last media packet holds back goes out before the next
    // packet.
    Previous_Was_Media = false;
    if (Current_Track_Id < Tracks.size() && Tracks[Current_Track_Id].Parser)
        Feed_Bytes_Child(Tracks[Current_Track_Id].Parser.get(), this, nullptr, 0);
    return !Config->Frame_Pending;
}

void File_Gxf::Read_Element_Header()
{
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    Pass_Bytes(5);
    Take_U8(type);
    Take_U32_BE(length);
    Pass_Bytes(6);
    Set_Element_Id(type);
    Set_Element_Total_Size(length);
    if (type == Packet_Media && !First_Media_Seen) {
        if (Config && Config->Read_NextPacket() && Config->Has_Event_Receiver())
            Config->Frame_Pending = true;
        First_Media_Seen = true;
    }
}

void File_Gxf::Read_Element_Body()
{
    ++Frame_Count;
    Previous_Was_Media = false;
    if (Tracks.size() != Track_Count)
        return; // never synchronised
    if (Element_Id == Packet_End_Of_Material) {
        Enough_Seen();
        return;
    }
    for (const Packet_Reader& reader : Packet_Readers)
        if (reader.Type == Element_Id) {
            (this->*reader.Read)();
            return;
        }
    // Packet_End_Of_Stream and unknown types: the framework passes the packet.
}

void File_Gxf::Check_Parse_Budget()
{
    // The position parsing reached rather than the end of the block in hand, so that
    // where a large file's parse ends does not depend on how it was read.
    if (Input_Position() < Parse_Budget || Is_Done() || Keep_Parsing)
        return;
    if (!Is_Populated())
        Populate_Streams();
    if (Parse_Speed != 1.0f)
        Conclude_Parsing();
}

void File_Gxf::On_Position_Reset()
{
    for (Gxf_Track& track : Tracks)
        if (track.Parser)
            track.Parser->Reset_Position();
    Random_Access_Seen = false;
    Previous_Was_Media = false;
    Last_Video_End = All_Ones;
}

// ---- Helpers -----------------------------------------------------------------------------

std::uint64_t File_Gxf::Known_Gop_Length() const
{
    if (!Umf_Parser || Umf_Parser->Gop_Length == All_Ones)
        return 0;
    return Umf_Parser->Gop_Length;
}

std::uint64_t File_Gxf::Stamp_Base() const
{
    if (Time_Code_Starts.empty())
        return 0;
    const std::int64_t start = Time_Code_Start(Time_Code_Starts.begin()->first);
    return start >= 0 ? std::uint64_t(start) * 1000000 : 0;
}

bool File_Gxf::Has_Picture_Types(std::uint8_t media_type)
{
    // SMPTE 360M media types 11, 12 and 20 (MPEG-2 video), 22 and 23 (MPEG-1 video).
    return media_type == 11 || media_type == 12 || media_type == 20 || media_type == 22 || media_type == 23;
}

std::int64_t File_Gxf::Time_Code_Start(std::uint8_t track_id) const
{
    const auto found = Time_Code_Starts.find(track_id);
    if (found == Time_Code_Starts.end())
        return -1;
    const File_Gxf_TimeCode* parser = Time_Code_Parser(track_id);
    if (parser && parser->First_Time_Code >= 0)
        return parser->First_Time_Code;
    return found->second >= 0 ? found->second : -1;
}

} // namespace QuorvintaLib
