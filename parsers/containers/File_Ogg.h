// File_Ogg: the Ogg bitstream format (RFC 3533). Pages are found by their capture
// pattern, split into packets with their segment tables and handed, per logical stream
// (serial number), to a File_Ogg_SubElement that identifies the codec. The beginning of
// the file is read until every logical stream has what it needs; then the last 256 KiB,
// for the last granule position of each stream, from which audio durations come.
//
// Two other framings serve the containers that carry Xiph codecs without Ogg pages:
// packets each preceded by a 16-bit big-endian size (MPEG-4 decoder configuration,
// Sized_Packets) and one block of Xiph-laced packets (Matroska codec private data,
// Xiph_Laced). Creators that choose one of them clear the must-synchronise flag.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/containers/File_Ogg_SubElement.h"

namespace QuorvintaLib {

// One logical stream.
struct Ogg_StreamRecord {
    std::unique_ptr<File_Ogg_SubElement> Parser; // created at the stream's first page of the first pass
    StreamCategory Stream_Kind = Stream_None;    // the kind of its stream in the container
    std::int32_t Stream_Pos = -1;
    bool Wants_Packets = true;
    std::uint64_t Last_Granule = 0;              // absolute_granule_position of its latest page
    std::uint64_t Granule_Rate = 0;              // granules per second, 0 when not given
};

class File_Ogg : public File__Analyze {
public:
    File_Ogg();
    ~File_Ogg() override;

    // ---- Construction interface for containers -------------------------------------------
    bool Sized_Packets = false;
    bool Xiph_Laced = false;

    // ---- Framework operations ------------------------------------------------------------
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // The record of a serial, inserted when missing.
    Ogg_StreamRecord& Stream_Of(std::uint64_t serial);

    // ---- State ----------------------------------------------------------------------------
    std::int32_t Streams_Wanting_Packets = 0;
    bool End_Phase = false;
    bool Continued_Packet = false;     // the current page starts inside a packet
    bool End_Of_Stream_Page = false;   // last page of its logical stream
    std::map<std::uint64_t, Ogg_StreamRecord> Streams;
    std::vector<std::uint32_t> Packet_Sizes; // packets, or packet parts, of the current element
    // The lacing values last walked (of a page with segments) and what they gave.
    std::uint8_t Lacing_Values[255] = {};
    std::uint16_t Lacing_Count = 0;
    std::vector<std::uint32_t> Lacing_Sizes;
    std::uint64_t Lacing_Payload = 0;
    bool Lacing_Complete = false;
    bool Last_Packet_Complete = true;  // the last packet of the current page ends on it
    bool Xiph_Sizes_Overrun = false;
    std::uint64_t Xiph_Block_Position = All_Ones; // input position of the block whose lacing was read
    std::uint64_t Xiph_Lacing_Size = 0;           // its count byte and lacing bytes   // the laced sizes ran past the block: distrust it after feeding

private:
    void Read_Page_Header();
    void Walk_Lacing(const std::uint8_t* lacing, std::uint8_t segments);
    void Read_Xiph_Lacing();
    void Feed_Page_Packets(Ogg_StreamRecord& record);
    void End_First_Pass();
};

} // namespace QuorvintaLib
