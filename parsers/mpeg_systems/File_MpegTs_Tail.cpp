// File_MpegTs: the AVC PIDs of the end window. After the jump to the end of the file
// an AVC parser learns nothing from the pictures it sees but the last presentation
// time, and it starts again at the next parameter sets anyway: its payloads are held
// back up to the first random access point of the last stretch of the file, whose
// length is twice the widest gap between two random access points of the first pass.
// The PES headers are still read throughout, so that the last time stamps are the
// same; the body of each held PES packet is passed over by the packet skipper.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_MpegPs.h"

namespace QuorvintaLib {

namespace {

// The shortest stretch at the end of the file whose pictures are parsed.
constexpr std::uint64_t Held_Tail_Minimum = 0x400000; // 4 MiB

} // namespace

void File_MpegTs::Hold_Payloads_Before_Tail(std::uint64_t window_start)
{
    // Demultiplexing, the frame index and pull delivery want every payload.
    if (Demux_Mask != 0 || Index_Create || (Config && Config->Frame_Pending) || window_start >= Input_Size)
        return;
    for (auto& owned : Stream_State->Pids) {
        if (!owned)
            continue;
        MpegTs_PidRecord& record = *owned;
        File_MpegPs* pes = Pes_Parser_Of(record);
        // Two random access points flagged in the first pass say where the parameter
        // sets come again; not when every other PES packet or more is flagged (some
        // multiplexers flag every picture).
        if (!pes || !record.Scan_End_Data() || record.Has_Output || record.Rap_Spacing == 0
            || record.Rap_Count > record.Unit_Starts / 2 || !pes->Delivery_May_Be_Held())
            continue;
        const std::uint64_t tail = std::max(Held_Tail_Minimum, Sat_Add(record.Rap_Spacing, record.Rap_Spacing));
        if (Input_Size - window_start <= tail)
            continue;
        record.Held_Until = Input_Size - tail;
        pes->Hold_Delivery = true;
    }
}

bool File_MpegTs::Pass_Held_Packet(MpegTs_PidRecord& record, File_MpegPs& pes)
{
    if (!Payload_Start) {
        // A packet the skipper let through (the PES header was not read whole before it):
        // fed, unless the body has begun.
        if (!pes.In_Held_Packet_Body())
            return false;
        record.Rest_Passed = 1;
        Pass_Rest_Of_Element();
        return true;
    }
    if (record.Rest_Passed) {
        // The packet before was not fed whole: nothing of it is awaited any more.
        pes.Drop_Packet_Rest();
        record.Rest_Passed = 0;
    }
    if (Random_Access && Packet_Offset >= record.Held_Until) {
        // The last pictures, from this random access point on.
        pes.Hold_Delivery = false;
        record.Held_Until = MpegTs_PidRecord::None;
        record.Pass_Continuations = 0;
    }
    return false;
}

} // namespace QuorvintaLib
