// What a program-stream parser knows of one elementary stream, and the tables that
// hold those records by stream_id, by private_stream_1 sub-stream id and by
// stream_id_extension.
//
// A transport stream makes one program-stream parser per PES PID, up to 8159 of them,
// and each uses two or three records. A table therefore holds its 256 records sparsely:
// an index without a record reads as a default record, and the three per-index flags
// that the first synchronisation and the first pack header set in bulk (payload wanted,
// first and last time stamps wanted) live in bit sets beside the records.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

struct MpegPs_StreamRecord {
    static constexpr std::uint64_t None = ~std::uint64_t(0);

    std::int32_t Kind = Stream_None;   // kind of the stream made for this record
    std::int32_t Pos = 0;              // its position within Kind
    std::uint8_t Stream_Type = 0;      // MPEG-2 stream_type; 0 none
    std::uint32_t Program_Registration = 0; // program-level format_identifier of the map
    std::uint32_t Es_Registration = 0; // the stream's own format_identifier of the map
    // The elementary parser, or the candidates until one recognises its format.
    std::vector<std::unique_ptr<File__Analyze>> Parsers;
    std::uint64_t First_Pts_Offset = None;
    std::uint64_t First_Pts = None;    // 90 kHz
    std::uint64_t First_Dts = None;
    std::uint64_t Last_Pts_Offset = None;
    std::uint64_t Last_Pts = None;     // made monotonic across 33-bit wraps
    std::uint64_t Last_Dts_Offset = None;
    std::uint64_t Last_Dts = None;
    std::uint32_t Packet_Count = 0;    // packets handled by the body reader
    std::uint8_t Populated_Counted = 0; // the sole parser was counted as populated
    // A private_stream_1 sub-stream seen with a DVD sub-stream header keeps that form
    // and header size for the packets that only continue a frame.
    std::uint8_t Dvd_Header_Size = 0;

    File__Analyze* First_Parser() const { return Parsers.empty() ? nullptr : Parsers.front().get(); }
};

class MpegPs_StreamTable {
public:
    static constexpr std::size_t Size = 256;

    // The record of an index, created with the defaults when missing.
    MpegPs_StreamRecord& operator[](std::uint8_t index) { return Records[index]; }
    // The record of an index, or null when it holds nothing but the defaults.
    MpegPs_StreamRecord* Find(std::uint8_t index)
    {
        const auto found = Records.find(index);
        return found == Records.end() ? nullptr : &found->second;
    }
    const MpegPs_StreamRecord* Find(std::uint8_t index) const
    {
        const auto found = Records.find(index);
        return found == Records.end() ? nullptr : &found->second;
    }

    // Payload, first and last time stamps wanted, all three.
    void Want_All(std::uint8_t index)
    {
        Want_Payload.set(index);
        Want_First_Time.set(index);
        Want_Last_Time.set(index);
    }

    // Packets of the index are parsed and their payload fed; otherwise skipped whole.
    std::bitset<Size> Want_Payload;
    // The first PTS and DTS are still to be recorded.
    std::bitset<Size> Want_First_Time;
    // Every PTS and DTS updates the last ones.
    std::bitset<Size> Want_Last_Time;
    // The records that differ from the defaults, in index order.
    std::map<std::uint8_t, MpegPs_StreamRecord> Records;
};

// The three tables of a program-stream parser, made at its first synchronisation.
struct MpegPs_StreamTables {
    MpegPs_StreamTable Streams;            // by stream_id
    MpegPs_StreamTable Streams_Private1;   // by private_stream_1 sub-stream id
    MpegPs_StreamTable Streams_Extension;  // by stream_id_extension

    // Table numbers: 0 Streams, 1 Streams_Private1, 2 Streams_Extension.
    MpegPs_StreamTable& Table(std::uint8_t number)
    {
        return number == 1 ? Streams_Private1 : number == 2 ? Streams_Extension : Streams;
    }
};

} // namespace QuorvintaLib
