// File_DvbSubtitle: DVB subtitling segments (ETSI EN 300 743) in the PES data fields
// that the MPEG systems parsers hand it. It synchronises on the PES data field header,
// walks the segments, keeps the regions that page and region composition segments
// name, counts the PES data fields, and describes one Text stream with the regions'
// identifiers, positions, sizes and depths.
#pragma once

#include <cstdint>
#include <map>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

struct Dvb_Region {
    std::uint16_t Horizontal_Address = 0;
    std::uint16_t Vertical_Address = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint8_t Depth_Code = 0;  // region_depth, 3 bits
    bool Page_Seen = false;       // a page composition segment gave the position
    bool Region_Seen = false;     // a region composition segment gave size and depth
};

// Bits per pixel of a region depth code (1: 2 bits, 2: 4 bits, 3: 8 bits); 0 for the
// reserved codes.
std::uint8_t Dvb_DepthBits(std::uint8_t depth_code);

class File_DvbSubtitle : public File__Analyze {
public:
    // Region records kept at most: a stream naming more is not described further.
    static constexpr std::size_t Most_Regions = 256;

    File_DvbSubtitle();

    void On_Position_Reset() override;
    void On_Populate_Streams() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;

    void Read_Page_Composition();
    void Read_Region_Composition();

    // The next bytes are a PES data field header (data_identifier, subtitle_stream_id).
    bool Awaiting_Pes_Header = true;
    std::uint8_t Subtitle_Stream_Id = 0;
    std::uint16_t Page_Id = 0;
    // By subtitle stream id, page id and region id (key: id << 24 | page << 8 | region).
    std::map<std::uint32_t, Dvb_Region> Regions;

private:
    // The record of a region of the current page, made on first mention; null once the
    // records are full.
    Dvb_Region* Region_Of(std::uint8_t region_id);
};

} // namespace QuorvintaLib
