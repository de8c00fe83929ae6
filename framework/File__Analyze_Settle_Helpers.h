// Helpers shared by the completion rules: field access by name, the number readers the
// rules use, checked products and the effective duration of a stream.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "framework/File__Analyze.h"
#include "framework/Stream_Value_Rules.h"

namespace QuorvintaLib::Settle_Detail {

inline WideText Text(const File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name)
{
    return p.Read_Field_Named(kind, position, name);
}
inline bool Empty(const File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name)
{
    return Text(p, kind, position, name).empty();
}
inline std::uint64_t U64(const File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name)
{
    return Text(p, kind, position, name).Parse_U64();
}
inline std::int64_t S64(const File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name)
{
    return Text(p, kind, position, name).Parse_S64();
}
inline double F64(const File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name)
{
    return Text(p, kind, position, name).Parse_F64();
}
inline std::uint32_t Count(const File__Analyze& p, StreamCategory kind) { return p.Count_Items(kind); }

// Writes without replacing: every rule has found its target empty first. A field the
// parser keeps empty is not written.
inline void Write(File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name,
                  const WideText& value)
{
    if (p.Kept_Empty_At_Settle(kind, position, name))
        return;
    p.Put_Field_Named(kind, position, name, value);
}
inline void Write_U64(File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name,
                      std::uint64_t value)
{
    Write(p, kind, position, name, WideText::Text_Of_U64(value));
}

// A float result is written as a whole number. A result that is not finite, negative or
// beyond 64 bits comes from absurd inputs and is not written.
inline bool Fits_Whole(double value) { return std::isfinite(value) && value >= 0 && value < 18446744073709551616.0; }
inline bool Write_Whole(File__Analyze& p, StreamCategory kind, std::uint32_t position, const char* name,
                        double value)
{
    if (!Fits_Whole(value))
        return false;
    Write(p, kind, position, name, WideText::Text_Of_F64(value, 0));
    return true;
}

// The duration in ms a bit rate is computed over: for a Video stream with a frame count
// and a frame rate, frames x 1000 / rate (exact, where "Duration" is rounded to whole
// milliseconds); else "Duration". Nothing when the frame product overflows.
inline std::optional<double> Effective_Duration(const File__Analyze& p, StreamCategory kind, std::uint32_t position)
{
    double duration = 0;
    if (kind == Stream_Video && !Empty(p, kind, position, "FrameCount") && !Empty(p, kind, position, "FrameRate")) {
        const std::uint64_t frame_count = U64(p, kind, position, "FrameCount");
        const double frame_rate = F64(p, kind, position, "FrameRate");
        if (frame_count != 0 && frame_rate != 0) {
            const std::optional<std::uint64_t> product = Checked_Mul(frame_count, 1000);
            if (!product)
                return std::nullopt;
            duration = double(*product) / frame_rate;
        }
    }
    if (duration == 0)
        duration = F64(p, kind, position, "Duration");
    return duration;
}

// The parse got to the end of the input; a buffer that holds the last byte while the
// parse stopped before it does not count, so that the result does not depend on how
// much of the input one block held.
inline bool Input_End_Reached(const File__Analyze& p) { return p.Input_End_Parsed; }

} // namespace QuorvintaLib::Settle_Detail
