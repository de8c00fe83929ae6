// What a transport stream parser knows of each transport (by transport_stream_id) and
// of each program in it (by program_number): the PIDs of the program, its Menu stream,
// its texts, its guide and its splice information.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/mpeg4/Mpeg4_SLConfig.h"
#include "parsers/mpeg_systems/MpegTs_Epg.h"
#include "util/WideText.h"

namespace QuorvintaLib {

using OrnLib::WideText;

// Four-character codes as numbers, first character in the top byte.
constexpr std::uint32_t Mpeg_Code4(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// The splice information of one program (SCTE 35).
struct MpegTs_Scte35Record {
    // segmentation_event_id to (segment type to state: 0 start, 1 end, 2 early
    // termination, 0xFF created by a look-up).
    std::map<std::uint32_t, std::map<std::uint8_t, std::uint8_t>> Entries;
    std::uint16_t Pid = 0xFFFF; // the PID carrying the program's splice information sections
};

struct MpegTs_ProgramRecord {
    std::map<WideText, WideText> Infos;        // texts for the program's Menu stream
    std::map<WideText, WideText> Epg_Entries;  // the guide as last written to the Menu stream
    std::vector<std::uint16_t> Es_Pids;        // elementary PIDs, ascending after each PMT
    std::int32_t Menu_Pos = -1;                // position of the Menu stream, -1 none
    std::uint32_t Registration = 0;            // program-level format_identifier ("HDMV" ...)
    std::uint16_t Pmt_Pid = 0;                 // program_map_PID from the PAT; 0: not registered
    std::uint16_t Pcr_Pid = 0;                 // PCR_PID of the last PMT (not 0x1FFF)
    std::uint16_t Source_Id = 0xFFFF;          // ATSC source_id from the virtual channel table
    std::uint8_t Source_Id_Known = 0;
    std::uint8_t Pmt_Seen = 0;                 // the PMT was parsed at least once
    std::uint8_t Has_Pes_Data = 0;             // PES data of one of its PIDs was seen
    std::uint8_t Changed = 0;                  // the Menu stream must be written again
    std::uint8_t Es_Removed = 0;               // a real-time PMT update removed a stream
    std::uint8_t Streams_Removed = 0;          // a stream of the transport was removed
    // DVB EIT events of the service: by table_id, then by event_id.
    std::map<std::uint8_t, std::map<std::uint16_t, MpegTs_DvbEvent>> Dvb_Epg;
    std::uint8_t Epg_Changed = 0;
    std::unique_ptr<MpegTs_Scte35Record> Scte35;
    // Pcr_Pid counts once in MpegTs_StreamState::Pcr_Pid_Users: set while it does.
    std::uint8_t Pcr_Pid_Counted = 0;
};

// An MPEG-4 decoder and SL configuration prepared from an IOD descriptor, waiting for
// the PES parser of the PID whose FMC descriptor names its ES_ID. Both are owned here
// until handed over.
struct MpegTs_EsIdConfig {
    std::unique_ptr<File__Analyze> Codec_Parser;
    std::unique_ptr<Mpeg4_SLConfig> Sl_Config; // the SLConfigDescriptor of the MPEG-4 descriptor parser
};

struct MpegTs_TransportRecord {
    std::map<WideText, WideText> Infos;                 // texts of the transport itself
    std::map<std::uint16_t, MpegTs_ProgramRecord> Programs;
    // -1 until the first PAT of this transport, then the number of registered programs
    // whose PMT is still awaited.
    std::int32_t Programs_Without_Pmt = -1;
    std::map<std::uint16_t, MpegTs_EsIdConfig> Es_Id_Configs; // by ES_ID
    std::set<std::uint8_t> Iod_Labels;                  // IOD_label of each IOD parsed
    std::uint16_t Source_Id = 0xFFFF;                   // ATSC source_id naming no program
    std::uint8_t Source_Id_Known = 0;
};

} // namespace QuorvintaLib
