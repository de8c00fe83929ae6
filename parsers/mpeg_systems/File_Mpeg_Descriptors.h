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

namespace QuorvintaLib {

class MpegTs_StreamState;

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

    // Passes the descriptor: the readers of the descriptor subsystem stand here until
    // they are built.
    static void Pass_Descriptor(File_Mpeg_Descriptors& parser);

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
};

} // namespace QuorvintaLib
