// The layout of the SL packet header of an MPEG-4 SL-packetised stream: the fields of
// its SLConfigDescriptor (ISO/IEC 14496-1 10.2.3), in the descriptor's order. The
// transport-stream parser hands one over with the MPEG-4 decoder configuration of a
// PID; the program-stream parser reads each SL packet header with it.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

struct Mpeg_Sl_Config {
    bool useAccessUnitStartFlag = false;
    bool useAccessUnitEndFlag = false;
    bool useRandomAccessPointFlag = false;
    bool hasRandomAccessUnitsOnlyFlag = false;
    bool usePaddingFlag = false;
    bool useTimeStampsFlag = false;
    bool useIdleFlag = false;
    bool durationFlag = false;
    std::uint32_t timeStampResolution = 0;
    std::uint32_t OCRResolution = 0;
    std::uint8_t timeStampLength = 0;
    std::uint8_t OCRLength = 0;
    std::uint8_t AU_Length = 0;
    std::uint8_t instantBitrateLength = 0;
    std::uint8_t degradationPriorityLength = 0;
    std::uint8_t AU_seqNumLength = 0;
    std::uint8_t packetSeqNumLength = 0;
    std::uint32_t timeScale = 0;
    std::uint16_t accessUnitDuration = 0;
    std::uint16_t compositionUnitDuration = 0;
    std::uint64_t startDecodingTimeStamp = 0;
    std::uint64_t startCompositionTimeStamp = 0;
};

} // namespace QuorvintaLib
