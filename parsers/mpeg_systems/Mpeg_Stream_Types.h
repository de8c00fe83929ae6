// What the stream_type of a program map entry (ISO/IEC 13818-1 table 2-34) says of an
// elementary stream, with the registration that applies to it: a format name, a codec
// name and a stream kind. The standard values are read first whatever the
// registration; the private values (0x80 and up, and the reserved ones) by the
// registration's family: ATSC and SCTE, Blu-ray ("HDMV"), the DV recorders ("TSHV"),
// or the common private values of any other stream.
//
// A registration is a format_identifier read big-endian ("HDMV" is 0x48444D56); all
// ones means that no registration is to be consulted. The answers are constant texts:
// nothing is allocated.
#pragma once

#include <cstdint>

#include "framework/Stream_Tables.h"

namespace QuorvintaLib {

constexpr std::uint32_t No_Registration = 0xFFFFFFFFu;

// The format name, the empty text when none is known.
const char* StreamType_FormatName(std::uint8_t stream_type, std::uint32_t registration);
// The codec name, the empty text when none is known.
const char* StreamType_CodecName(std::uint8_t stream_type, std::uint32_t registration);
// Video, Audio, Text, General (the recorder data of "TSHV"), or Stream_None.
StreamCategory StreamType_KindOf(std::uint8_t stream_type, std::uint32_t registration);

} // namespace QuorvintaLib
