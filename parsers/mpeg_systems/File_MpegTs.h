// File_MpegTs: MPEG-2 transport streams (ISO/IEC 13818-1), in three packet forms: plain
// 188-byte packets, BDAV packets with a 4-byte arrival-time prefix (192 bytes), and
// 188-byte packets followed by 16 bytes (204, as Reed-Solomon parity or padding). The
// prefix and suffix bytes are never interpreted.
//
// The parser synchronises on 16 packets in a row and then walks the stream packet by
// packet. A fast skipper passes over every packet nobody needs without making an
// element of it, records program clock references on the way and lets through only
// the section starts of a new table version or section; PSI sections go to a
// File_Mpeg_Psi per PID, which fills the MpegTs_StreamState that this parser owns.
//
// Creators set the packet form right after construction (Packet_Prefix_Size 4 for
// BDAV, Packet_Suffix_Size 16 for 188+16); nothing else.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Duplicate.h"
#include "parsers/disc/Frame_Index.h"
#include "parsers/mpeg_systems/Mpeg_Frame_Seek.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"

namespace QuorvintaLib {

class File_MpegPs;

class File_MpegTs : public File__Duplicate {
public:
    static constexpr std::uint32_t Transport_Packet_Size = 188;
    static constexpr std::uint64_t End_Window_Default = 0x2000000; // 32 MiB
    // Refresh requests of the status word (each raised with the changed bit).
    static constexpr std::uint32_t Refresh_Timing = 1u << 16;
    static constexpr std::uint32_t Refresh_Time = 1u << 17;
    static constexpr std::uint32_t Refresh_Epg = 1u << 18;
    static constexpr std::uint32_t Refresh_Programs = 1u << 19;

    File_MpegTs();
    ~File_MpegTs() override;

    // ---- Setup and synchronisation (File_MpegTs.cpp) ----------------------------------
    bool Check_File_Header() override;
    bool Find_Sync_Point() override;
    void On_First_Sync() override;
    void On_Format_Confirmed() override;

    // ---- Outputs (File_MpegTs_Output.cpp) -----------------------------------------------
    // Requests of the per-file "file_duplicate" list: targets and their selections.
    void Apply_Duplicate_Requests() override;
    bool Take_Duplicate_Request(const WideText& request) override;
    // The bytes written into a memory target since the last question (read and reset).
    std::uint64_t Take_Duplicate_Bytes_Named(const WideText& target) override;
    std::uint64_t Take_Duplicate_Bytes_At(std::uint32_t target) override;
    // A packet of a PID with Has_Output, to the output filters that want it.
    void Write_Output_Packet();

    // ---- The packet layer (File_MpegTs_Packets.cpp) -----------------------------------
    bool Verify_Sync_Point() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void Read_Adaptation_Field();
    // The PCR of the current packet: first, latest, and the span against the maximum
    // scan duration.
    void Take_Pcr(std::uint64_t pcr, std::uint64_t packet_offset);

    // ---- Section PIDs (File_MpegTs_Psi.cpp) --------------------------------------------
    void Read_Psi_Packet();
    // A table of PID 0 or of a PMT PID completed: the streams of removed PIDs and
    // programs go (Streams_To_Remove).
    void Remove_Queued_Streams();

    // ---- PES PIDs (File_MpegTs_Pes.cpp) ------------------------------------------------
    // A packet of a PES PID whose scan flags want it, as an element from its payload.
    void Read_Pes_Packet();
    // The part of Read_Pes_Packet that feeds the PID's PES parser the rest of the element.
    void Feed_Pes_Parser(MpegTs_PidRecord& record, File_MpegPs& pes);
    // A packet in the body of a PES packet, fed by the packet skipper itself where the
    // element pass would do nothing more with it: false when it must take the pass.
    bool Feed_Continuation_Packet(MpegTs_PidRecord& record);
    // After every feed of the PES parser of the current PID.
    void After_Pes_Feed();
    void On_Raw_Buffer() override;
    // The PES parser of a PID record, or null.
    static File_MpegPs* Pes_Parser_Of(const MpegTs_PidRecord& record);
    // The end window: AVC PIDs whose pictures before the last random access points
    // need not be parsed, and the packets of a PID held so.
    void Hold_Payloads_Before_Tail(std::uint64_t window_start);
    bool Pass_Held_Packet(MpegTs_PidRecord& record, File_MpegPs& pes);

    // ---- Stream, program and guide fill (File_MpegTs_Fill.cpp, File_MpegTs_Epg.cpp) ----
    void On_Refresh_Streams() override;
    void Fill_Programs();
    void Fill_Menu(std::uint16_t program_number, MpegTs_ProgramRecord& program, bool display);
    void Fill_Pid_Stream(std::uint16_t pid);
    void Fill_Captions(std::uint16_t pid, MpegTs_PidRecord& record, File__Analyze& sub);
    void Fill_Epg();
    void Write_Program_Epg(MpegTs_ProgramRecord& program);
    void Fill_Timing();
    void Cover_Stream_Durations();

    // ---- Pass end, jumps, conclusion and seeking (File_MpegTs_Pass.cpp, _Seek.cpp) ----
    void On_Pass_Done() override;
    // The first pass is over: every PMT and PES PID dealt with, or the read limit reached.
    bool Pass_Decision_Due() const;
    bool Pmts_Never_Came() const;
    void On_Position_Reset() override;
    void On_Conclude() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    // The last step of After_Pes_Feed while a time seek is being refined.
    void Refine_Seek();

    // ---- Members --------------------------------------------------------------------------
    std::uint32_t Packet_Prefix_Size = 0; // 4 for BDAV packets; set by the creator
    std::uint32_t Packet_Suffix_Size = 0; // 16 for 188+16 packets; set by the creator
    std::uint32_t Packet_Size = Transport_Packet_Size; // prefix + 188 + suffix, from the header check
    std::uint16_t Pid = 0;               // PID of the packet being handled
    std::uint8_t Scrambling = 0;         // its transport_scrambling_control bits, in place (byte 3 & 0xC0)
    std::uint8_t Payload_Start = 0;      // its payload_unit_start_indicator
    std::uint8_t Random_Access = 0;      // its random_access_indicator
    std::unique_ptr<MpegTs_StreamState> Stream_State; // created at the first synchronisation
    std::uint64_t Max_Offset;            // bytes after the first synchronisation the first pass may read
    std::uint64_t End_Window = End_Window_Default; // bytes read at the end after the first pass; 0 none
    std::uint64_t Max_Scan_Duration;     // PCR span (27 MHz) after which a PCR PID counts as scanned
    std::uint8_t Force_Stream_Display;   // describe every announced elementary stream
    std::uint8_t Until_Done_On_Create = 1; // a new PES parser is fed until done
    std::map<std::uint16_t, std::uint64_t> Pes_Frame_Numbers; // parked by a frame seek
    // Where the PES packets of each PID begin, as a reading of the whole input meets them:
    // for each PAT (the place PES data is taken from after a jump, its offset the key)
    // the number of the first frame of the PID's first packet after it. A seek lands on
    // a PAT: each PID is handed the number of the first frame it delivers from there.
    // Offset: the PAT's; Frame: First_Pes for the PID's first packet, All_Ones when not
    // numbered.
    static constexpr std::uint64_t First_Pes = All_Ones - 1;
    std::map<std::uint16_t, std::vector<Mpeg_Stream_Start>> Pes_Starts;
    // After a jump to `target`: the PID's frame number from Pes_Starts, unless it is the
    // PID a seek handed its entry's number (Seek_Frame_Pid, until the jump's reset).
    void Hand_On_Pes_Start(std::uint16_t pid, std::uint64_t target);
    static constexpr std::uint16_t No_Seek_Pid = 0xFFFF;
    std::uint16_t Seek_Frame_Pid = No_Seek_Pid;
    // A time seek between two index entries, refined while reading (Mpeg_Frame_Seek.h):
    // the caller's time in nanoseconds, the index stream (all ones: none), the entry
    // the seek ends on when the refinement gives up, and the end of the bracket.
    Mpeg_Seek_State Seek;
    // (Index_Loaded, the index was loaded or built for seeking, is the framework's.)
    QuorvintaLib::Frame_Index Frame_Index; // one stream per PES PID, keyed by the PID

private:
    std::uint64_t Packet_Offset = 0; // file offset of the current packet (its first prefix byte)
    std::uint64_t Output_Packet_Start = 0; // buffer offset of the packet handed to the outputs
    bool Pass_Stopped = false;       // the skipper ended the pass where its decision became due
    bool Pids_Concluded = false;     // the PID parsers gave their last durations
    bool Durations_Covered = false;  // the General and Menu durations cover their streams
};

} // namespace QuorvintaLib
