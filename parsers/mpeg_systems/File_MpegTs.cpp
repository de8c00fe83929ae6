// File_MpegTs: construction and the global options, the packet forms, the file-header
// guard against look-alike formats, the synchronisation search over 16 packets,
// recognition, and what the first synchronisation prepares: the stream state with its
// 8192 PID records and the read limits of the first pass.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include <cstring>

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Sync_Byte = 0x47;
// Packets in a row that make a synchronisation.
constexpr std::uint64_t Sync_Packets = 16;
// No synchronisation within this many bytes: not a transport stream.
constexpr std::uint64_t Sync_Search_Limit = 0x10000;

} // namespace

File_MpegTs::File_MpegTs()
{
    Parser_Name = u"MpegTs";
    Needs_Sync = true;
    Scan_Limit = Sync_Search_Limit;
    // A transport stream may go on for long before its streams are described.
    Give_Up_Limit = All_Ones;
    Trust_Multiplier = 2;
    Demux_Level = 4;         // elementary
    Level_Id_Digits[0] = 4;  // the PID, in 4 hexadecimal digits
    Level_Source_Ids[0] = 1; // parser id of the demux events
    // Recognition alone does not end a pull-mode read: On_Format_Confirmed does.
    No_Pause_On_Accept = true;

    Options_Global& global = Global_Options();
    Max_Offset = global.Read_MpegTs_MaximumOffset();
    Force_Stream_Display = global.Read_MpegTs_ForceStreamDisplay();
    Max_Scan_Duration = All_Ones;
    if (Parse_Speed < 0.8f) {
        // Nanoseconds to 27 MHz units; a value beyond what 64 bits hold means no limit.
        const std::uint64_t nanoseconds = std::uint64_t(global.Read_MpegTs_MaximumScanDuration());
        Max_Scan_Duration = nanoseconds > All_Ones / 27 ? All_Ones : nanoseconds * 27 / 1000;
    }
}

File_MpegTs::~File_MpegTs() = default;

// ---- File header -------------------------------------------------------------------------

bool File_MpegTs::Check_File_Header()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 8)
        return false;
    const std::uint8_t* p = Buffer + Parse_Offset;
    auto at = [p](std::size_t offset, const char* tag) { return std::memcmp(p + offset, tag, 4) == 0; };
    // Formats whose files can hold 0x47 bytes at packet spacing: a DLG file, RIFF, the
    // ISO base media file boxes, and an MXF partition key (SMPTE 377M).
    const bool foreign = std::memcmp(p, "DLG V1.0", 8) == 0 || at(0, "RIFF") || at(4, "ftyp") || at(4, "free")
                         || at(4, "mdat") || at(4, "moov") || at(4, "skip") || at(4, "wide")
                         || (p[0] == 0x06 && p[1] == 0x0E && p[2] == 0x2B && p[3] == 0x34);
    if (foreign) {
        Refuse_Format();
        return false;
    }
    Packet_Size = Packet_Prefix_Size + Transport_Packet_Size + Packet_Suffix_Size;
    Apply_Duplicate_Requests();
    return true;
}

// ---- Synchronisation ---------------------------------------------------------------------

bool File_MpegTs::Find_Sync_Point()
{
    const std::uint64_t window = Sync_Packets * Packet_Size;
    // Before the first synchronisation the search ends at the scan limit, wherever the
    // blocks end: the framework then refuses the format.
    const bool limited = First_Sync_Position == All_Ones && !Is_Child;
    for (;;) {
        if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < window)
            return false;
        if (limited && Sat_Add(Bytes_Parsed, Parse_Offset) >= Scan_Limit)
            return false;
        const std::uint8_t* first = Buffer + Parse_Offset + Packet_Prefix_Size;
        std::uint64_t k = 0;
        while (k < Sync_Packets && first[k * Packet_Size] == Sync_Byte)
            ++k;
        if (k == Sync_Packets)
            break;
        // On to the next candidate sync byte.
        ++Parse_Offset;
        const std::uint64_t from = Parse_Offset + Packet_Prefix_Size;
        const void* next = from < Buffer_Length ? std::memchr(Buffer + from, Sync_Byte, Buffer_Length - from) : nullptr;
        Parse_Offset = next ? std::uint64_t(static_cast<const std::uint8_t*>(next) - Buffer) - Packet_Prefix_Size
                            : std::max<std::uint64_t>(Parse_Offset, Buffer_Length - Packet_Prefix_Size);
    }
    if (!Is_Recognised())
        Confirm_Format();
    return true;
}

void File_MpegTs::On_First_Sync()
{
    Stream_State = std::make_unique<MpegTs_StreamState>();
    Stream_State->Create_Pid_Records(MpegTs_StreamState::Pid_Count);
    // The program association table on PID 0 and the conditional access table on PID 1,
    // each under any table_id_extension.
    for (std::uint8_t pid : {0, 1}) {
        MpegTs_PidRecord& record = Stream_State->Pid(pid);
        record.Become_Psi();
        record.Ensure_Table_Set(pid);
    }

    // Read limits of the first pass: a file smaller than the limit plus the end window
    // is read in one pass; a larger one for Max_Offset bytes, then its last End_Window.
    Max_Offset = Global_Options().Read_MpegTs_MaximumOffset();
    End_Window = End_Window_Default;
    if (Max_Offset == All_Ones || Sat_Add(Max_Offset, End_Window_Default) >= Input_Size) {
        // Without a limit, any file holding the end window. (Sizes are compared without
        // wrapping: a file one byte short of the window is read in one pass.)
        const std::uint64_t whole_pass_limit = Max_Offset == All_Ones ? End_Window_Default
                                                                      : Sat_Add(Max_Offset, End_Window_Default);
        if (Input_Size >= whole_pass_limit) {
            Max_Offset = Input_Size - End_Window_Default;
        } else {
            End_Window = 0;
            Max_Offset = Input_Size;
        }
    }
    Apply_Duplicate_Requests();
}

void File_MpegTs::On_Format_Confirmed()
{
    const char16_t* format = Packet_Prefix_Size ? u"BDAV" : Packet_Suffix_Size ? u"MPEG-TS 188+16" : u"MPEG-TS";
    Put_Field(Stream_General, 0, std::int32_t(Field_General::Format), format, true);
    // In pull mode the caller gets control back right after recognition.
    if (Config && Config->Read_NextPacket() && Config->Has_Event_Receiver())
        Config->Frame_Pending = true;
}

} // namespace QuorvintaLib
