// File_MpegTs: the packet layer. The fast skipper (Verify_Sync_Point) passes over
// whole packets nobody needs and follows PSI versions and program clock references on
// the way; the packets it lets through are read as one element each: the header and
// adaptation field (Read_Element_Header), then the payload by PID (Read_Element_Body).
#include "parsers/mpeg_systems/File_MpegTs.h"

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Sync_Byte = 0x47;
constexpr std::uint64_t Packet_Bytes = 188;
// Adaptation field (ISO/IEC 13818-1 2.4.3.4): the flags byte and the six PCR bytes.
constexpr std::uint8_t Adaptation_Length_With_Pcr = 7;
constexpr std::uint8_t Adaptation_Length_Max = 183;
// One wrap of the PCR: 2^33 x 300 units of 27 MHz.
constexpr std::uint64_t Pcr_Wrap = 600ull << 32;

// program_clock_reference_base (33 bits) x 300 + program_clock_reference_extension
// (9 bits), from the six bytes that follow the adaptation field flags.
std::uint64_t Pcr_Of(const std::uint8_t* b)
{
    const std::uint64_t base = std::uint64_t(b[0]) << 25 | std::uint64_t(b[1]) << 17 | std::uint64_t(b[2]) << 9
                               | std::uint64_t(b[3]) << 1 | std::uint64_t(b[4]) >> 7;
    const std::uint64_t extension = std::uint64_t(b[4] & 0x01) << 8 | b[5];
    return base * 300 + extension;
}

// A PCR only in an adaptation field that holds one and fits in its packet.
bool Has_Pcr(const std::uint8_t* packet)
{
    return (packet[3] & 0x20) && packet[4] >= Adaptation_Length_With_Pcr && packet[4] <= Adaptation_Length_Max
           && (packet[5] & 0x10);
}

} // namespace

// ---- The skipper -------------------------------------------------------------------------

// The section start of a packet of a PSI PID whose tables are followed: true when it is
// to be parsed (an unseen extension, version or section, or a start the skipper cannot
// judge), false when the packet may be passed over. Reads no byte past the packet.
static bool Section_Start_Is_New(File_MpegTs& parser, const std::uint8_t* p, MpegTs_PidRecord& record,
                                 std::uint64_t packet_offset)
{
    MpegTs_StreamState& state = *parser.Stream_State;
    std::uint64_t start = 4;
    if (p[3] & 0x20)
        start += std::uint64_t(p[4]) + 1;
    if (start >= Packet_Bytes)
        return true;
    start += std::uint64_t(p[start]) + 1; // pointer_field
    if (start >= Packet_Bytes)
        return true;
    const std::uint8_t table_id = p[start];
    // The ATSC system time changes with every section.
    if (table_id == 0xCD)
        return true;
    if (table_id == 0x00)
        record.Pat_Offset = packet_offset;
    else if (table_id == 0x02)
        record.Pat_Offset = state.Pid(0).Pat_Offset;
    MpegTs_TableSet* tables = record.Table_Set(table_id);
    if (!tables)
        return false;
    if (start + 1 >= Packet_Bytes || !(p[start + 1] & 0x80))
        return true; // a short-form section is always parsed
    if (start + 8 >= Packet_Bytes)
        return true;
    const std::uint16_t extension = std::uint16_t(p[start + 3] << 8 | p[start + 4]);
    const std::uint8_t version = (p[start + 5] >> 1) & 0x1F;
    const std::uint8_t section_number = p[start + 6];
    MpegTs_SectionState* section = tables->Find_Extension(extension);
    if (!section) {
        if (!tables->Accept_New_Extensions)
            return false;
        section = &tables->Insert_Extension(extension);
        section->Start_Version(version);
        section->Sections_Seen.set(section_number);
        return true;
    }
    if (section->Version != version) {
        section->Start_Version(version);
        section->Sections_Seen.set(section_number);
        return true;
    }
    if (!section->Sections_Seen.test(section_number)) {
        section->Sections_Seen.set(section_number);
        return true;
    }
    // A PMT repeats while other programs still miss theirs: the service information
    // need not wait for them.
    if (table_id == 0x02 && state.Current_Transport().Programs_Without_Pmt != 0)
        state.Enable_Service_Information_Pids();
    return false;
}

bool File_MpegTs::Verify_Sync_Point()
{
    MpegTs_StreamState& state = *Stream_State;
    for (;;) {
        if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < Packet_Size)
            return false;
        // The end of the first pass is decided at the packet where it becomes due.
        if (!Is_Populated() && !Is_Child && Pass_Decision_Due()) {
            Pass_Stopped = true;
            return false;
        }
        const std::uint8_t* p = Buffer + Parse_Offset + Packet_Prefix_Size;
        if (p[0] != Sync_Byte) {
            In_Sync = false; // searched again from here
            return true;
        }
        Pid = std::uint16_t((p[1] & 0x1F) << 8 | p[2]);
        MpegTs_PidRecord& record = state.Pid(Pid);
        if (record.Any_Scan()) {
            const std::uint64_t packet_offset = Buffer_Start + Parse_Offset;
            Payload_Start = (p[1] >> 6) & 0x01;
            if (Payload_Start && record.Scan_Tables()) {
                if (record.Kind != MpegTs_Kind_Psi)
                    return true; // a PES unit starts
                if (Section_Start_Is_New(*this, p, record, packet_offset))
                    return true;
            }
            // A held PES PID in the body of a packet whose header was read: the rest of
            // that packet is passed over here (clear packets only: the scrambled ones
            // are counted by the packet reader).
            const bool passed = record.Pass_Continuations && !Payload_Start && !(p[3] & 0xC0);
            if (passed) {
                record.Rest_Passed = 1;
            } else if (record.Scan_Payload() || record.Scan_Until_Done() || record.Scan_End_Data()) {
                // The body of a PES packet, in a packet with nothing but payload: fed here
                // when nothing else is to be done with it.
                const std::uint64_t packet_end = Parse_Offset + Packet_Size;
                if (Payload_Start || (p[3] & 0xF0) != 0x10 || record.Kind != MpegTs_Kind_Pes
                    || !Feed_Continuation_Packet(record))
                    return true;
                if (Parse_Offset != packet_end || (Config && Config->Frame_Pending))
                    return false; // the pass stops after this packet, as it would after its element
                continue;
            }
            if ((record.Scan_First_Pcr() || record.Scan_Last_Pcr()) && Has_Pcr(p))
                Take_Pcr(Pcr_Of(p + 6), packet_offset);
        }
        if (record.Has_Output) {
            Element_Length = Packet_Size;
            Output_Packet_Start = Parse_Offset;
            Write_Output_Packet();
        }
        Parse_Offset += Packet_Size;
    }
}

// ---- Program clock references ------------------------------------------------------------

void File_MpegTs::Take_Pcr(std::uint64_t pcr, std::uint64_t packet_offset)
{
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_PidRecord& record = state.Pid(Pid);
    if (record.Scan_Last_Pcr() && (!record.Scan_End_Data() || record.Is_Pcr_Pid)) {
        record.Last_Pcr = pcr;
        record.Pcr_Changed = 1;
        record.Last_Pcr_Offset = packet_offset;
        Status |= Refresh_Timing | Status_Changed;
    }
    if (record.Scan_First_Pcr()) {
        record.First_Pcr = record.Last_Pcr = pcr;
        record.First_Pcr_Offset = record.Last_Pcr_Offset = packet_offset;
        record.Pcr_Changed = 1;
        record.Set_Scan_First_Pcr(false);
        record.Set_Scan_Last_Pcr(true);
        ++state.Pcr_Pids_Found;
        Status |= Refresh_Timing | Status_Changed;
    }

    // The span of the PCRs of this PID against the maximum scan duration, while the
    // first half of the file is read.
    const std::uint64_t position = Sat_Sub(packet_offset, Bytes_Before_Sync);
    if (record.Scan_Duration_Reached || record.First_Pcr == MpegTs_PidRecord::None
        || Sat_Add(position, position) >= Input_Size)
        return;
    const std::uint64_t unwrapped = pcr < record.First_Pcr ? pcr + Pcr_Wrap : pcr;
    if (unwrapped - record.First_Pcr <= Max_Scan_Duration)
        return;
    record.Scan_Duration_Reached = 1;
    ++state.Pcr_Pids_Done;
    // Every PCR PID has spanned enough while PES PIDs are still awaited: the first pass
    // stops here, and as much is read again at the end of the file.
    if (state.Pes_Pids_Pending != 0 && state.Pcr_Pids_Found != 0 && state.Pcr_Pids_Found == state.Pcr_Pids_Done) {
        Max_Offset = position;
        End_Window = position;
    }
}

// ---- Packet header and adaptation field --------------------------------------------------

void File_MpegTs::Read_Element_Header()
{
    Packet_Offset = Input_Position();
    Pass_Bytes(Packet_Prefix_Size);
    std::uint8_t sync_byte;
    std::uint16_t pid_field;
    std::uint8_t control;
    Take_U8(sync_byte);
    Take_U16_BE(pid_field);
    Take_U8(control);
    Payload_Start = (pid_field >> 14) & 0x01;
    Scrambling = control & 0xC0;
    Random_Access = 0;
    if (control & 0x20)
        Read_Adaptation_Field();
    if ((control & 0x10) && Scrambling) {
        MpegTs_PidRecord& record = Stream_State->Pid(Pid);
        if (record.Scrambled_Count != 0xFFFFFFFFu)
            ++record.Scrambled_Count;
    }
    Set_Element_Total_Size(Packet_Size);
}

void File_MpegTs::Read_Adaptation_Field()
{
    std::uint8_t adaptation_field_length;
    Take_U8(adaptation_field_length);
    const std::uint64_t after_length = Element_Cursor;
    if (adaptation_field_length > Adaptation_Length_Max) {
        adaptation_field_length = Adaptation_Length_Max; // and no flag or PCR is read
    } else if (adaptation_field_length != 0 && adaptation_field_length < Adaptation_Length_With_Pcr) {
        std::uint8_t flags;
        Look_U8(flags);
        Random_Access = flags & 0x40;
    } else if (adaptation_field_length >= Adaptation_Length_With_Pcr) {
        std::uint8_t flags;
        std::uint64_t pcr_bytes;
        Take_U8(flags);
        Take_U48_BE(pcr_bytes);
        Random_Access = flags & 0x40;
        if ((flags & 0x10) && Current_Element_Is_Sound()) {
            std::uint8_t b[6];
            for (int i = 0; i < 6; ++i)
                b[i] = std::uint8_t(pcr_bytes >> (40 - 8 * i));
            Take_Pcr(Pcr_Of(b), Packet_Offset);
        }
    }
    Element_Cursor = after_length;
    Pass_Bytes(adaptation_field_length);
}

// ---- Payload -----------------------------------------------------------------------------

void File_MpegTs::Read_Element_Body()
{
    ++Frame_Count;
    // The trailing bytes of a 188+16 packet are not payload.
    const std::uint64_t suffix = Packet_Suffix_Size && Element_Length > Packet_Suffix_Size ? Packet_Suffix_Size : 0;
    Element_Length -= suffix;

    MpegTs_PidRecord& record = Stream_State->Pid(Pid);
    if (record.Has_Output) {
        Output_Packet_Start = Sat_Sub(Parse_Offset, Header_Length);
        Write_Output_Packet();
    }
    if (!record.Scan_Tables() && !record.Scan_Payload() && !record.Scan_Until_Done() && !record.Scan_End_Data())
        Pass_Rest_Of_Element();
    else if (record.Kind == MpegTs_Kind_Pes)
        Read_Pes_Packet();
    else if (record.Kind == MpegTs_Kind_Psi)
        Read_Psi_Packet();

    Element_Length += suffix;
}

} // namespace QuorvintaLib
