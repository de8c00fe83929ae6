// The fields of an SLConfigDescriptor (ISO/IEC 14496-1 7.3.2.3), in the descriptor's
// order: the layout of the SL packet header of an SL-packetised stream. The MPEG-4
// descriptor parser reads one; a transport stream hands it, with the decoder
// configuration of its PID, to the PES parser, which reads each SL packet header with it.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

struct Mpeg4_SLConfig {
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
