// File_Dvdv: the information files of a DVD-Video disc. VIDEO_TS.IFO (the video manager,
// "DVDVIDEO-VMG") and VTS_nn_0.IFO (a title set, "DVDVIDEO-VTS"), and their .BUP copies,
// are made of 2048-byte sectors, big-endian. The first sector holds the information
// management table: where each further table starts, and the video, audio and
// sub-picture attributes of the menus or of the title set, which become the streams.
// The parse then walks the file table by table; the title program chains become Menu
// streams (duration, chapters, the streams each uses) and give the audio and sub-picture
// streams their ids.
//
// Its parts: the first sector, the attributes and the sector map (File_Dvdv.cpp), the
// table walk and the program chains (File_Dvdv_Tables.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Dvdv : public File__Analyze {
public:
    File_Dvdv();
    ~File_Dvdv() override;

    // The kinds of table, by the sector where each starts.
    enum Table_Type : std::uint8_t {
        Vts_Ptt_Srpt = 1,
        Vts_Pgci = 2,
        Vtsm_Pgci_Ut = 3,
        Vts_Tmapti = 4,
        Vtsm_C_Adt = 5,
        Vtsm_Vobu_Admap = 6,
        Vts_C_Adt = 7,
        Vts_Vobu_Admap = 8,
        Tt_Srpt = 9,
        Vmgm_Pgci_Ut = 10,
        Vmg_Ptl_Mait = 11,
        Vmg_Vts_Atrt = 12,
        Vmg_Txtdt_Mg = 13,
        Vmgm_C_Adt = 14,
        Vmgm_Vobu_Admap = 15,
    };

    static constexpr std::uint64_t Sector_Size = 2048;

    // ---- Framework operations -----------------------------------------------------------
    void Read_File_Header() override;
    void On_Conclude() override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- The first sector (File_Dvdv.cpp) -----------------------------------------------
    void Read_Vmg_Header();
    void Read_Vts_Header();
    void Read_Video_Attributes();
    void Read_Audio_Attributes();
    void Read_Subpicture_Attributes();
    void Read_Multichannel_Extension();
    // The menu or title-set attributes from offset 0x100 or 0x200: video, audio count and
    // eight slots, sub-picture count and `subpicture_slots` slots.
    void Read_Attribute_Block(std::uint32_t subpicture_slots);
    // The sector map from the last sector and the tables' sectors, in the order of
    // `first_type`, `first_type` + 1...
    void Build_Sectors(std::uint32_t last_sector, const std::uint32_t* table_sectors, std::uint32_t count,
                       std::uint8_t first_type);

    // ---- Tables and program chains (File_Dvdv_Tables.cpp) -------------------------------
    void Read_Vts_Ptt_Srpt();
    void Read_Vts_Pgci();
    void Read_Vtsm_Pgci_Ut();
    void Read_Vts_Tmapti();
    void Read_C_Adt();
    void Read_Vobu_Admap();
    void Read_Vmg_Vts_Atrt();
    void Read_Program_Chain(std::uint64_t chain_start, bool title);
    std::uint64_t Read_Playback_Time();
    // The table's end address as stored, limited to the element's last byte.
    std::uint64_t Limited_End(std::uint32_t end) const;
    // "ID" and "ID/String" of an audio or sub-picture stream a title chain uses.
    void Put_Id(StreamCategory kind, std::uint32_t position, std::uint32_t value);
    // Moves forward to `offset` in the element; an offset behind the position is not
    // followed.
    void Move_Forward_To(std::uint64_t offset);

    // The sector map: the sector where each table starts and its type. Sectors from 0 to
    // Sector_Count - 1 belong to the walk; a table's element runs to the next table's
    // sector. Sector_Count 0: no walk (emptied, or never built).
    std::map<std::uint32_t, std::uint8_t> Sectors;
    std::uint64_t Sector_Count = 0;

    bool Create_Streams = false;
    bool Format_Written = false;
    std::uint8_t Element_Type = 0;        // the type of the element being read
    std::uint8_t Audio_Count = 0;         // audio slots of the last attribute block read
};

} // namespace QuorvintaLib
