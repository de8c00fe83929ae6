// End-of-parse completion: the rules that derive missing fields (bit rates, sizes,
// durations, frame and sample counts, the overall fields of the General stream) from
// the fields a parser wrote, the same for every format. File__Analyze::
// Settle_Streams_Global runs them once per top parser at its conclusion:
// the frame count of a lone video stream, then the passes per-stream, per-stream,
// across, per-stream, across, per-stream, across, per-stream.
//
// Every rule writes only into an empty field. Products of sizes, durations and bit
// rates are checked: a rule whose arithmetic would overflow writes nothing.
#pragma once

#include <cstdint>

#include "framework/Stream_Tables.h"

namespace QuorvintaLib {

class File__Analyze;

// Rules for any kind: bit rate and encoded bit rate from size and duration, duration
// from size and bit rate, size from bit rate and duration, the constant-bit-rate mark.
void Settle_Stream_Values(File__Analyze& parser, StreamCategory kind, std::uint32_t position);
// Video rules: frame counts, duration from frames, pixel aspect ratio, television
// standard from the picture size, progressive formats.
void Settle_Video_Values(File__Analyze& parser, std::uint32_t position);
// Audio rules: sampling count, frame count of a lone audio stream, duration from
// samples, size of a constant-rate stream, bit-rate mode from the codec table.
void Settle_Audio_Values(File__Analyze& parser, std::uint32_t position);
// The General stream from the others: overall duration, container overhead, overall
// bit rate and its mode, the video bit rate estimated from the overall one, titles.
void Settle_Across_Streams(File__Analyze& parser);

} // namespace QuorvintaLib
