// One rewritten table of a transport-stream output: a PAT (by transport_stream_id) or a
// PMT (by program_number) rebuilt with only what the output keeps, held as the whole
// 188-byte packets that are written again each time the input repeats the table.
#pragma once

#include <cstdint>
#include <vector>

namespace QuorvintaLib {

struct MpegTs_OutputTable {
    static constexpr std::uint8_t Unknown = 0xFF;

    std::vector<std::uint8_t> Buffer; // the section being rebuilt, then its packets
    std::uint32_t Write_Pos = 0;      // end of the section data written so far (before CRC_32)
    std::uint32_t Section_Start = 0;  // offset of table_id in Buffer
    std::uint32_t Saved_End = 0;      // Write_Pos when the section was finished
    std::uint32_t Length = 0;         // bytes of Buffer in use: whole packets once finished
    std::uint8_t Continuity = Unknown;  // continuity_counter of the last packet written
    std::uint8_t Out_Version = Unknown; // version_number written in the output
    std::uint8_t In_Version = Unknown;  // version_number of the last input section used
    std::uint8_t Rebuild = 1;           // rebuild from the next section even when its version did not change
};

} // namespace QuorvintaLib
