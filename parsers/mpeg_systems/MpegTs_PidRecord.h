// What a transport stream parser knows of one PID (0 to 8191): its role (PES or PSI
// sections), its sub-parser, the tables followed on it, its clock references, its
// stream and the texts its descriptors gave.
//
// The packet skipper tests one value per packet, Any_Scan(), to pass over the packets
// of PIDs nobody wants. It must never disagree with the six scan flags, so the flags
// are kept here as bits of one byte, written only through their setters, and
// Any_Scan() is that byte being non-zero.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/mpeg_systems/MpegTs_TableSet.h"
#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

// Values of MpegTs_PidRecord::Kind.
enum MpegTs_PidKind : std::int32_t {
    MpegTs_Kind_None = 0,
    MpegTs_Kind_Pes = 1,
    MpegTs_Kind_Psi = 2,
};

class MpegTs_PidRecord {
public:
    static constexpr std::uint64_t None = ~std::uint64_t(0);
    static constexpr std::size_t Table_Id_Count = 256;

    // ---- Scan flags -----------------------------------------------------------------
    // 1: the PID is wanted: section starts of a PSI PID are looked at, PES units of a
    // PES PID are parsed.
    bool Scan_Tables() const { return Scan_Flags & Flag_Tables; }
    // 2: every packet goes to the sub-parser (a section or PES unit is in progress).
    bool Scan_Payload() const { return Scan_Flags & Flag_Payload; }
    // 3: the first PCR of this PID is wanted.
    bool Scan_First_Pcr() const { return Scan_Flags & Flag_First_Pcr; }
    // 4: every PCR of this PID is taken as the latest.
    bool Scan_Last_Pcr() const { return Scan_Flags & Flag_Last_Pcr; }
    // 5: the PES parser is fed until it reports itself done.
    bool Scan_Until_Done() const { return Scan_Flags & Flag_Until_Done; }
    // 6: the PES parser asked for data near the end of the file.
    bool Scan_End_Data() const { return Scan_Flags & Flag_End_Data; }
    // The OR of the six flags.
    bool Any_Scan() const { return Scan_Flags != 0; }

    void Set_Scan_Tables(bool on) { Set_Flag(Flag_Tables, on); }
    void Set_Scan_Payload(bool on) { Set_Flag(Flag_Payload, on); }
    void Set_Scan_First_Pcr(bool on) { Set_Flag(Flag_First_Pcr, on); }
    void Set_Scan_Last_Pcr(bool on) { Set_Flag(Flag_Last_Pcr, on); }
    void Set_Scan_Until_Done(bool on) { Set_Flag(Flag_Until_Done, on); }
    void Set_Scan_End_Data(bool on) { Set_Flag(Flag_End_Data, on); }
    // The six flags of another record.
    void Take_Scan_Flags(const MpegTs_PidRecord& other) { Scan_Flags = other.Scan_Flags; }

    // ---- Tables -----------------------------------------------------------------------
    // The table set of a table_id, or null when that table_id is not followed here.
    MpegTs_TableSet* Table_Set(std::uint8_t table_id) const
    {
        return table_id < Table_Sets.size() ? Table_Sets[table_id].get() : nullptr;
    }
    // Makes this a PSI PID with 256 empty table-set slots (the slots it had are kept).
    void Become_Psi();
    // The table set of a table_id, created (accepting any extension) when missing.
    MpegTs_TableSet& Ensure_Table_Set(std::uint8_t table_id);

    // ---- Data, in the order of the record's description --------------------------------
    std::unique_ptr<File__Analyze> Sub_Parser; // File_MpegPs for PES, File_Mpeg_Psi for sections
    std::vector<std::uint16_t> Program_Numbers; // programs whose PAT or PMT lists this PID
    std::vector<std::unique_ptr<MpegTs_TableSet>> Table_Sets; // PSI: 256 slots by table_id
    std::map<WideText, WideText> Infos;         // texts for the PID's stream ("CodecID" ...)
    std::map<std::uint8_t, WideText> Caption_Languages; // caption channel to language code
    std::map<std::uint32_t, std::map<WideText, WideText>> Sub_Stream_Infos; // texts per sub-stream
    std::int32_t Stream_Kind = Stream_None;     // kind of the stream made for this PID
    std::int32_t Descriptor_Kind = Stream_None; // kind implied by the descriptors
    std::int32_t Stream_Pos = -1;               // position of that stream (the last, when several)
    std::uint32_t Streams_Made = 0;             // streams made for this PID, ending at Stream_Pos
    std::int32_t Kind = MpegTs_Kind_None;
    std::uint8_t Given_Up = 0;                  // PES parsing ended early, already uncounted
    std::uint8_t Is_Pcr_Pid = 0;                // a PMT names this PID as PCR_PID
    double Pcr_Duration_Ms = 0;
    std::uint64_t First_Pcr = None;             // 27 MHz units (base x 300 + extension)
    std::uint64_t First_Pcr_Offset = None;      // file offset of the packet that carried it
    std::uint64_t Last_Pcr = None;
    std::uint64_t Last_Pcr_Offset = None;
    std::uint16_t Program_Pcr_Pid = 0;          // PCR_PID of the program that added this PID
    std::uint8_t Pcr_Changed = 0;               // a PCR was stored since the last timing refresh
    std::uint32_t Es_Registration = 0;          // format_identifier in the ES_info loop
    std::uint16_t Es_Id = 0;                    // ES_ID from an FMC descriptor
    std::int16_t Atsc_Table_Type = 0;           // MGT table_type (bit 9 set: stored minus 256)
    std::uint8_t Stream_Type = 0xFF;            // from the PMT; 0xFF none
    std::uint8_t Format_Descriptor = 0xFF;      // tag of the descriptor naming the format
    std::uint8_t Es_Id_Known = 0;
    std::uint8_t Scan_Duration_Reached = 0;     // the PCR span reached the maximum scan duration
    std::uint8_t Has_Output = 0;                // an output filter takes this PID's packets
    std::uint8_t Pes_Seen = 0;                  // the first PES packet was handled
    std::uint8_t Fill_Needed = 0;               // the stream must be created or filled again
    std::uint8_t Parser_Changed = 0;            // the sub-parser reported changed streams
    std::uint8_t Payload_Encrypted = 0;         // CA_system_ID 0x4B13 in the ES_info loop
    std::uint32_t Scrambled_Count = 0;          // scrambled payload packets less clear ones
    std::uint16_t Ca_System_Id = 0;             // names the stream's "Encryption"; 0 none
    std::uint16_t Linked_Pid = 0;               // the other PID of a stream_type 0x20 pair
    std::uint64_t Pat_Offset = None;            // offset of the last PAT: the index sync point
    // AVC payloads in the end window: the parser needs only the last pictures for the
    // stream's last presentation time, from a random access point on (File_MpegTs_Tail.cpp).
    std::uint64_t Rap_Offset = None;            // first pass: the last unit start flagged random access
    std::uint64_t Rap_Spacing = 0;              // first pass: the widest gap between two of them
    std::uint32_t Rap_Count = 0;                // first pass: the unit starts flagged random access
    std::uint32_t Unit_Starts = 0;              // first pass: the PES unit starts read
    std::uint64_t Held_Until = None;            // end window: no payload delivered before this offset
    std::uint8_t Pass_Continuations = 0;        // the packets after a read PES header are passed over
    std::uint8_t Rest_Passed = 0;               // some were: the PES parser drops what it awaited

private:
    enum : std::uint8_t {
        Flag_Tables = 1 << 0,
        Flag_Payload = 1 << 1,
        Flag_First_Pcr = 1 << 2,
        Flag_Last_Pcr = 1 << 3,
        Flag_Until_Done = 1 << 4,
        Flag_End_Data = 1 << 5,
    };
    void Set_Flag(std::uint8_t flag, bool on)
    {
        Scan_Flags = on ? std::uint8_t(Scan_Flags | flag) : std::uint8_t(Scan_Flags & ~flag);
    }
    std::uint8_t Scan_Flags = 0;
};

} // namespace QuorvintaLib
