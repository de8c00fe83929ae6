// File_Mpeg_Descriptors: one descriptor loop of a section (ISO/IEC 13818-1 2.6, ETSI
// EN 300 468 6, ATSC A/65 6.9, SCTE 35 10). The section parser builds one per loop,
// copies in where the loop stands (table, program, stream, service, event), feeds it
// the loop's bytes once and destroys it. Each descriptor is one element (id the tag,
// size the descriptor_length); its reader writes what it learns straight into the
// transport-stream state. Nothing is created or reported here.
//
// Which tags a loop reads depends on its table: MPEG and ATSC tags in the PSI tables,
// DVB tags in the DVB tables, ATSC tags in the ATSC tables, the splice descriptors in
// a splice information section; everything else is skipped whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/File__Analyze.h"
#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

class MpegTs_PidRecord;
class MpegTs_StreamState;
struct MpegTs_DvbEvent;
struct MpegTs_ProgramRecord;
struct MpegTs_TransportRecord;

// The texts of the DVB number codes (ETSI EN 300 468): a BCD local time offset
// (hours and minutes, "01:30:00"), a BCD satellite frequency in Hz and a BCD orbital
// position in degrees with one decimal ("19.2").
WideText Dvb_BcdOffset_Text(std::uint16_t value);
WideText Dvb_Frequency_Text(std::uint32_t value);
WideText Dvb_OrbitalPosition_Text(std::uint16_t value);

// One ATSC multiple_string_structure (ATSC A/65 6.10) at the element offset of
// `parser`, its strings as "language:segments" joined with " - ", into `text` (passed
// empty). File_Mpeg_Descriptors_Atsc.cpp.
void Atsc_MultipleString_Read(File__Analyze& parser, WideText& text);

class File_Mpeg_Descriptors : public File__Analyze {
public:
    // A descriptor reader: reads at the element offset of the descriptor's payload.
    using Reader = void (*)(File_Mpeg_Descriptors& parser);
    struct Tag_Row {
        std::uint8_t Tag;
        const char* Name;
        Reader Read;
    };
    // A table of readers, ascending by tag.
    struct Tag_Table {
        const Tag_Row* Rows;
        std::size_t Count;
        const Tag_Row* Find(std::uint8_t tag) const;
    };
    // The readers of the descriptor tags, and of the SCTE 35 splice descriptor tags.
    static const Tag_Table Default_Descriptor_Tags;
    static const Tag_Table Default_Splice_Tags;
    // The tables in use: the defaults unless a test installs its own.
    static Tag_Table Descriptor_Tags;
    static Tag_Table Splice_Tags;

    void Read_Element_Header() override;
    void Read_Element_Body() override;

    static void Pass_Descriptor(File_Mpeg_Descriptors& parser);

    // ---- Readers of ISO/IEC 13818-1 2.6 (File_Mpeg_Descriptors_Mpeg.cpp) ------------------
    static void Read_Video_Stream(File_Mpeg_Descriptors& parser);
    static void Read_Audio_Stream(File_Mpeg_Descriptors& parser);
    static void Read_Registration(File_Mpeg_Descriptors& parser);
    static void Read_Grid_Or_Window(File_Mpeg_Descriptors& parser);
    static void Read_Ca(File_Mpeg_Descriptors& parser);
    static void Read_Iso639_Language(File_Mpeg_Descriptors& parser);
    static void Read_System_Clock(File_Mpeg_Descriptors& parser);
    static void Read_Copyright(File_Mpeg_Descriptors& parser);
    static void Read_Maximum_Bitrate(File_Mpeg_Descriptors& parser);
    static void Read_Smoothing_Buffer(File_Mpeg_Descriptors& parser);
    static void Read_Std(File_Mpeg_Descriptors& parser);
    static void Read_Mpeg4_Audio(File_Mpeg_Descriptors& parser);
    static void Read_Iod(File_Mpeg_Descriptors& parser);
    static void Read_Fmc(File_Mpeg_Descriptors& parser);
    static void Read_Avc_Video(File_Mpeg_Descriptors& parser);
    static void Read_Avc_Timing_Hrd(File_Mpeg_Descriptors& parser);
    static void Read_Auxiliary_Video(File_Mpeg_Descriptors& parser);

    // ---- Readers of ETSI EN 300 468 6.2 (File_Mpeg_Descriptors_Dvb.cpp) -------------------
    static void Read_Network_Name(File_Mpeg_Descriptors& parser);
    static void Read_Service_List(File_Mpeg_Descriptors& parser);
    static void Read_Satellite_Delivery(File_Mpeg_Descriptors& parser);
    static void Read_Service(File_Mpeg_Descriptors& parser);
    static void Read_Linkage(File_Mpeg_Descriptors& parser);
    static void Read_Short_Event(File_Mpeg_Descriptors& parser);
    static void Read_Component(File_Mpeg_Descriptors& parser);
    static void Read_Content(File_Mpeg_Descriptors& parser);
    static void Read_Parental_Rating(File_Mpeg_Descriptors& parser);
    static void Read_Teletext(File_Mpeg_Descriptors& parser);
    static void Read_Local_Time_Offset(File_Mpeg_Descriptors& parser);
    static void Read_Subtitling(File_Mpeg_Descriptors& parser);
    static void Read_Terrestrial_Delivery(File_Mpeg_Descriptors& parser);
    static void Read_Multilingual_Service_Name(File_Mpeg_Descriptors& parser);
    static void Read_Partial_Transport_Stream(File_Mpeg_Descriptors& parser);
    static void Read_Data_Broadcast(File_Mpeg_Descriptors& parser);
    static void Read_Ac3(File_Mpeg_Descriptors& parser);
    static void Read_Enhanced_Ac3(File_Mpeg_Descriptors& parser);
    static void Read_Dts(File_Mpeg_Descriptors& parser);
    static void Read_Aac(File_Mpeg_Descriptors& parser);

    // ---- Readers of ATSC A/52, A/65 and SCTE 35 (File_Mpeg_Descriptors_Atsc.cpp) ----------
    static void Read_Atsc_Ac3_Audio(File_Mpeg_Descriptors& parser);
    static void Read_Caption_Service(File_Mpeg_Descriptors& parser);
    static void Read_Content_Advisory(File_Mpeg_Descriptors& parser);
    static void Read_Extended_Channel_Name(File_Mpeg_Descriptors& parser);
    static void Read_Service_Location(File_Mpeg_Descriptors& parser);
    static void Read_Component_Name(File_Mpeg_Descriptors& parser);
    static void Read_Scte35_Avail(File_Mpeg_Descriptors& parser);
    static void Read_Scte35_Segmentation(File_Mpeg_Descriptors& parser);

    // ---- What the readers share ----------------------------------------------------------
    // N bytes of DVB text (ETSI EN 300 468 annex A): a leading character-table selector
    // is consumed; table 0x10 with number 2 is ISO-8859-2, every other text is read in
    // the local code page.
    void Take_Dvb_Text(std::uint64_t length, WideText& out);
    // The two-letter form of an ISO 639-2 code, or the three letters when it has none.
    static WideText Language_Text(std::uint32_t code);
    // The element is sound and there is a state to write into.
    bool Can_Write() const;
    // An ES_info loop of a program map (or of a program_stream_map).
    bool In_Program_Map_Es_Loop() const { return Table_Id == 0x02 && In_Es_Loop; }
    // The targets of the readers; each look-up inserts a default record when missing.
    MpegTs_PidRecord& Es_Record();
    MpegTs_TransportRecord& Current_Transport();
    MpegTs_ProgramRecord& Map_Program();
    MpegTs_ProgramRecord& Section_Service();
    MpegTs_DvbEvent& Dvb_Event();
    // The programs of Transports[Transport_Stream_Id]: their guide changed.
    void Mark_Dvb_Epg_Changed();

    // ---- Context, set by the section parser before feeding ---------------------------
    MpegTs_StreamState* Stream_State = nullptr;
    std::uint16_t Transport_Stream_Id = 0;
    std::uint16_t Pid = 0;
    std::uint8_t Table_Id = 0;          // a program_stream_map is handed over as 0x02
    std::uint16_t Table_Id_Extension = 0;
    std::uint16_t Elementary_Pid = 0;
    std::uint16_t Program_Number = 0;
    std::uint8_t Stream_Type = 0;
    std::uint16_t Event_Id = 0;
    bool In_Es_Loop = false;
    bool In_Program_Loop = false;
    bool In_Event_Loop = false;

    // A content descriptor of this loop wrote the event's genres.
    bool Genres_Written = false;
};

} // namespace QuorvintaLib
