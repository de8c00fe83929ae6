// File_Mpeg_Psi: table sections (ISO/IEC 13818-1 2.4.4): the program-specific
// information of MPEG-2 systems (PAT, CAT, PMT, TSDT), the DVB service information
// tables, the ATSC program and system information tables, SCTE 35 splice information,
// and, inside a program stream, the program_stream_map.
//
// It creates no stream: every handler writes into the MpegTs_StreamState its creator
// hands it, and every descriptor loop runs through a File_Mpeg_Descriptors child that
// writes into the same state. The transport-stream parser creates one per PSI PID at
// each section start it lets through and deletes it once populated or done; which
// sections arrive (table_ids, extensions, versions) is its decision, this parser parses
// every section it is given.
//
// Fed from a transport stream, the input is a PID's payload from a section start: the
// pointer_field, the end of an earlier section, then sections and stuffing. Fed from a
// program stream, it is the body of one program_stream_map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class MpegTs_StreamState;
struct MpegTs_ProgramRecord;

// A DVB date (ETSI EN 300 468 annex C) from its Modified Julian Date: "1993-10-13".
OrnLib::WideText Psi_MjdDate_Text(std::uint16_t mjd);
// Three BCD bytes, hours in the top one: "12:34:56".
OrnLib::WideText Psi_BcdTime_Text(std::uint32_t value);

class File_Mpeg_Psi : public File__Analyze {
public:
    // A table handler, called with the element offset right after the long-form header.
    using Handler = void (*)(File_Mpeg_Psi& parser);
    struct Table_Row {
        std::uint8_t First_Table_Id;
        std::uint8_t Last_Table_Id;
        const char* Name;
        Handler Parse;
    };
    struct Table_Dispatch {
        const Table_Row* Rows;
        std::size_t Count;
        const Table_Row* Find(std::uint8_t table_id) const;
    };
    // The handlers by table_id, and the table in use (the default unless a test
    // installs its own).
    static const Table_Dispatch Default_Tables;
    static Table_Dispatch Tables;

    File_Mpeg_Psi();
    ~File_Mpeg_Psi() override;

    void Read_File_Header() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- Handlers and the operations they share (File_Mpeg_Psi_Programs.cpp) ----------
    static void Parse_Pat(File_Mpeg_Psi& parser);
    static void Parse_Pmt(File_Mpeg_Psi& parser);
    static void Parse_Table_Descriptors(File_Mpeg_Psi& parser); // CAT, TSDT
    static void Parse_Program_Stream_Map(File_Mpeg_Psi& parser);
    static void Pass_Body(File_Mpeg_Psi& parser);

    // ---- DVB service information, ETSI EN 300 468 5.2 (File_Mpeg_Psi_Dvb.cpp) ---------------
    static void Parse_Nit(File_Mpeg_Psi& parser);
    static void Parse_Sdt(File_Mpeg_Psi& parser);
    static void Parse_Dvb_Eit(File_Mpeg_Psi& parser);
    static void Parse_Tdt(File_Mpeg_Psi& parser);
    static void Parse_Tot(File_Mpeg_Psi& parser);
    static void Parse_Sit(File_Mpeg_Psi& parser);

    // ---- ATSC program and system information, A/65 (File_Mpeg_Psi_Atsc.cpp) -----------------
    static void Parse_Table_C1(File_Mpeg_Psi& parser);
    static void Parse_Mgt(File_Mpeg_Psi& parser);
    static void Parse_Vct(File_Mpeg_Psi& parser);
    static void Parse_Rrt(File_Mpeg_Psi& parser);
    static void Parse_Atsc_Eit(File_Mpeg_Psi& parser);
    static void Parse_Aggregate_Eit(File_Mpeg_Psi& parser);
    static void Parse_Ett(File_Mpeg_Psi& parser);
    static void Parse_Stt(File_Mpeg_Psi& parser);
    // A multilingual text string of `length` bytes (table 0xC1) into `text`.
    void Read_Multilingual_Text(std::uint8_t length, OrnLib::WideText& text);
    // The events of one source (steps shared by the event and aggregate event tables).
    void Read_Atsc_Events(bool with_protocol_version);

    // ---- SCTE 35 splice information (File_Mpeg_Psi_Splice.cpp) -------------------------------
    static void Parse_Splice_Info(File_Mpeg_Psi& parser);
    void Parse_Splice_Insert();
    void Parse_Splice_Time();
    void Parse_Break_Duration();
    // Program_Number and Elementary_Pid name the program and the PID.
    void Add_Program();
    void Remove_Program();
    void Add_Elementary_Stream(std::uint16_t pcr_pid);
    void Remove_Elementary_Stream();
    // Runs the descriptor loop of Descriptors_Length bytes at the element offset with
    // the context fields, then clears the three loop flags.
    void Run_Descriptor_Loop();
    // The two-view playlist look-up of a stream_type 0x20 entry (File_Mpeg_Psi_Playlist.cpp).
    void Find_Two_View_Link(std::uint16_t pcr_pid);

    // ---- Fields -------------------------------------------------------------------------
    bool From_Transport_Stream = true;        // false: the body of one program_stream_map
    MpegTs_StreamState* Stream_State = nullptr; // not owned
    std::uint16_t Pid = 0xFFFF;               // PID that carries the sections
    std::uint16_t Descriptors_Length = 0;     // length of the next descriptor loop
    std::uint32_t Crc = 0;                    // CRC remainder of the last checked section
    std::uint16_t Transport_Stream_Id = 0;    // handed to descriptor loops
    std::uint16_t Table_Id_Extension = 0;
    std::uint16_t Elementary_Pid = 0;
    std::uint16_t Program_Number = 0;
    std::uint8_t Stream_Type = 0;
    std::uint16_t Event_Id = 0;
    std::uint8_t Table_Id = 0;                // 0xFF while parsing a program_stream_map
    std::uint8_t Version_Number = 0;
    bool Current_Next_Indicator = false;
    bool Section_Syntax_Indicator = false;
    bool In_Es_Loop = false;
    bool In_Program_Loop = false;
    bool In_Event_Loop = false;
    bool Table_C1_Seen = false;
    bool Force_Stream_Display = false;        // global "mpegts_forcestreamdisplay"

private:
    // Bytes of CRC_32 taken off the element for the body.
    std::uint64_t Crc_Bytes = 0;
    // last_section_number of the current long-form section.
    std::uint8_t Last_Section_Number = 0;
    // The current program: Stream_State's current transport's program Program_Number.
    MpegTs_ProgramRecord& Current_Program();
    // The UTC text of a DVB date and time, and its storing as the stream's times.
    void Store_Dvb_Time(std::uint16_t mjd, std::uint32_t time);
};

} // namespace QuorvintaLib
