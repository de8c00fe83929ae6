// File_Mpeg_Psi: the section framing shared by all tables (pointer_field, stuffing,
// the section header with its CRC_32, the long-form header), the dispatch on table_id
// and the descriptor-loop runner.
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"

#include <algorithm>
#include <iterator>

#include "config/Options_Global.h"
#include "parsers/mpeg_systems/File_Mpeg_Descriptors.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "parsers/mpeg_systems/Mpeg_Crc32.h"

namespace QuorvintaLib {

namespace {

using Psi = File_Mpeg_Psi;
constexpr Psi::Handler Pass = &Psi::Pass_Body;

// Handlers by table_id: ISO/IEC 13818-1 2.4.4 (0x00 to 0x03), ETSI EN 300 468 5.2
// (0x40 to 0x7F), ATSC A/65 (0xC1 to 0xDA), SCTE 35 (0xFC). Any other table_id is
// passed.
constexpr Psi::Table_Row Table_Rows[] = {
    {0x00, 0x00, "program_association_section", &Psi::Parse_Pat},
    {0x01, 0x01, "conditional_access_section", &Psi::Parse_Table_Descriptors},
    {0x02, 0x02, "TS_program_map_section", &Psi::Parse_Pmt},
    {0x03, 0x03, "transport_stream_description_section", &Psi::Parse_Table_Descriptors},
    {0x40, 0x40, "network_information_section", &Psi::Parse_Nit},
    {0x42, 0x42, "service_description_section", &Psi::Parse_Sdt},
    {0x46, 0x46, "service_description_section (other)", &Psi::Parse_Sdt},
    {0x4E, 0x6F, "event_information_section", &Psi::Parse_Dvb_Eit},
    {0x70, 0x70, "time_date_section", &Psi::Parse_Tdt},
    {0x73, 0x73, "time_offset_section", &Psi::Parse_Tot},
    {0x7F, 0x7F, "selection_information_section", &Psi::Parse_Sit},
    {0xC1, 0xC1, "table 0xC1", &Psi::Parse_Table_C1},
    {0xC7, 0xC7, "master_guide_table", &Psi::Parse_Mgt},
    {0xC8, 0xC9, "virtual_channel_table", &Psi::Parse_Vct},
    {0xCA, 0xCA, "rating_region_table", &Psi::Parse_Rrt},
    {0xCB, 0xCB, "event_information_table", &Psi::Parse_Atsc_Eit},
    {0xCC, 0xCC, "extended_text_table", &Psi::Parse_Ett},
    {0xCD, 0xCD, "system_time_table", &Psi::Parse_Stt},
    {0xD6, 0xD6, "aggregate_event_information_table", &Psi::Parse_Aggregate_Eit},
    {0xDA, 0xDA, "satellite_virtual_channel_table", &Psi::Parse_Vct},
    {0xFC, 0xFC, "splice_info_section", &Psi::Parse_Splice_Info},
};

} // namespace

const File_Mpeg_Psi::Table_Dispatch File_Mpeg_Psi::Default_Tables{Table_Rows, std::size(Table_Rows)};
File_Mpeg_Psi::Table_Dispatch File_Mpeg_Psi::Tables = Default_Tables;

const File_Mpeg_Psi::Table_Row* File_Mpeg_Psi::Table_Dispatch::Find(std::uint8_t table_id) const
{
    for (std::size_t i = 0; i < Count; ++i)
        if (table_id >= Rows[i].First_Table_Id && table_id <= Rows[i].Last_Table_Id)
            return &Rows[i];
    return nullptr;
}

File_Mpeg_Psi::File_Mpeg_Psi() { Force_Stream_Display = Global_Options().Read_MpegTs_ForceStreamDisplay(); }

File_Mpeg_Psi::~File_Mpeg_Psi() = default;

MpegTs_ProgramRecord& File_Mpeg_Psi::Current_Program() { return Stream_State->Program(Program_Number); }

void File_Mpeg_Psi::Pass_Body(File_Mpeg_Psi& parser) { parser.Pass_Rest_Of_Element(); }

// ---- Framing -----------------------------------------------------------------------------

void File_Mpeg_Psi::Read_File_Header()
{
    if (!From_Transport_Stream)
        return;
    // The pointer_field skips the end of a section begun in earlier packets.
    std::uint8_t pointer_field;
    Take_U8(pointer_field);
    Pass_Bytes(pointer_field);
}

bool File_Mpeg_Psi::Check_Element_Header()
{
    // After the last section of a packet, 0xFF bytes stuff the packet to its end
    // (ISO/IEC 13818-1 2.4.4.2); the first byte of the input cannot be stuffing.
    if (Parse_Offset == 0 || Parse_Offset >= Buffer_Length || Buffer[Parse_Offset] != 0xFF)
        return true;
    Confirm_Format();
    Populate_Streams();
    Enough_Seen();
    return false;
}

void File_Mpeg_Psi::Read_Element_Header()
{
    if (!From_Transport_Stream) {
        // The program_stream_map body: everything but the trailing CRC_32, which is
        // neither part of the element nor checked.
        Table_Id = 0xFF;
        Section_Syntax_Indicator = false;
        Set_Element_Id(All_Ones);
        Set_Element_Total_Size(Sat_Sub(Element_Length, 4));
        return;
    }

    std::uint8_t table_id;
    std::uint16_t flags_and_length;
    Take_U8(table_id);
    Take_U16_BE(flags_and_length);
    if (!Current_Element_Is_Sound())
        return;
    const bool section_syntax_indicator = flags_and_length & 0x8000;
    const std::uint16_t section_length = flags_and_length & 0x0FFF;
    Table_Id = table_id;
    Section_Syntax_Indicator = section_syntax_indicator;

    // The long form holds at least table_id_extension to last_section_number and CRC_32.
    if (section_length < (section_syntax_indicator ? 7 : 3)) {
        Refuse_Format();
        Ask_More_Data(); // no element follows: the parser is done
        return;
    }
    const std::uint64_t total = 3u + section_length;
    if (Element_Length < total) {
        Ask_More_Data();
        return;
    }
    // The PSI tables always use the long form.
    if (table_id <= 0x06 && !section_syntax_indicator) {
        Distrust_Current_Element();
        Crc = 0xFFFFFFFFu;
        Refuse_Format();
        return;
    }
    if (section_syntax_indicator || table_id == 0xC1) {
        Crc = Mpeg_Crc32(Buffer + Parse_Offset, std::size_t(total));
        if (Crc != 0) {
            Distrust_Current_Element();
            Refuse_Format();
            return;
        }
    }
    Set_Element_Id(table_id);
    Set_Element_Total_Size(total);
}

void File_Mpeg_Psi::Read_Element_Body()
{
    if (Is_Done())
        return;
    if (From_Transport_Stream && Table_Id <= 0x06 && !Section_Syntax_Indicator) {
        Pass_Whole_Element();
        Enough_Seen();
        return;
    }

    // CRC_32 ends the long form (and table 0xC1): the handlers read up to it.
    Crc_Bytes = 0;
    if (Section_Syntax_Indicator || Table_Id == 0xC1) {
        Crc_Bytes = std::min<std::uint64_t>(4, Element_Length);
        Element_Length -= Crc_Bytes;
    }
    if (Section_Syntax_Indicator) {
        std::uint8_t version_byte;
        std::uint8_t section_number;
        Take_U16_BE(Table_Id_Extension);
        Take_U8(version_byte);
        Take_U8(section_number);
        Take_U8(Last_Section_Number);
        Version_Number = (version_byte >> 1) & 0x1F;
        Current_Next_Indicator = version_byte & 0x01;
    }

    if (Table_Id == 0xFF && Element_Id == All_Ones) {
        Parse_Program_Stream_Map(*this);
    } else {
        const Table_Row* row = Tables.Find(Table_Id);
        (row && row->Parse ? row->Parse : Pass)(*this);
    }

    Element_Length += Crc_Bytes;
    Element_Cursor = Sat_Add(Element_Cursor, Crc_Bytes);
    Crc_Bytes = 0;

    // A section of the service-information tables ends the count of awaited PES PIDs:
    // such streams are not fully announced by their PMTs. A service description names
    // the services the PAT already lists and announces no stream (ETSI EN 300 468 5.2.3),
    // so it leaves the count alone.
    if (Table_Id >= 0x40 && Table_Id != 0x42 && Table_Id != 0x46 && Stream_State
        && Stream_State->Pes_Pids_Pending != -1 && Stream_State->Pes_Pids_Pending != 0)
        Stream_State->Pes_Pids_Pending = -1;

    // A section that ends the bytes given is the end of this parser's work.
    if (Sat_Add(Parse_Offset, Element_Length) == Buffer_Length) {
        Confirm_Format();
        Populate_Streams();
        if (!Is_Done() && !Keep_Parsing) {
            if (!Is_Populated())
                Populate_Streams();
            if (Parse_Speed != 1.0f)
                Conclude_Parsing();
        }
    }
}

// ---- Descriptor loops --------------------------------------------------------------------

void File_Mpeg_Psi::Run_Descriptor_Loop()
{
    if (Sat_Sub(Element_Length, Element_Cursor) < Descriptors_Length) {
        // A loop longer than the rest of its section: nothing of it is read.
        Distrust_Current_Element();
    } else {
        File_Mpeg_Descriptors descriptors;
        descriptors.Stream_State = Stream_State;
        descriptors.Transport_Stream_Id = Transport_Stream_Id;
        descriptors.Pid = Pid;
        descriptors.Table_Id = Table_Id;
        descriptors.Table_Id_Extension = Table_Id_Extension;
        descriptors.Elementary_Pid = Elementary_Pid;
        descriptors.Program_Number = Program_Number;
        descriptors.Stream_Type = Stream_Type;
        descriptors.Event_Id = Event_Id;
        descriptors.In_Es_Loop = In_Es_Loop;
        descriptors.In_Program_Loop = In_Program_Loop;
        descriptors.In_Event_Loop = In_Event_Loop;
        if (Descriptors_Length != 0) {
            Push_Element();
            Feed_Start_Child(&descriptors, this, Input_Size);
            Feed_Child_Bytes(&descriptors, Descriptors_Length);
            Pop_Element();
        }
    }
    // A flag never reaches a later loop, whatever became of this one.
    In_Es_Loop = false;
    In_Program_Loop = false;
    In_Event_Loop = false;
}

} // namespace QuorvintaLib
