// The value of the "file_seek" option: comma-separated items giving the method, the
// value and the stream id of a seek.
#pragma once

#include "util/WideText.h"

#include <cstdint>

namespace QuorvintaLib {

struct Seek_Request {
    // -1 none, 0 byte offset, 1 per ten thousand of the input, 2 time in
    // nanoseconds, 3 frame number.
    int Method = -1;
    std::uint64_t Value = ~std::uint64_t(0);
    std::uint64_t Stream_Id = ~std::uint64_t(0);
};

// Each non-empty item sets the method and value ("50%", "123456", "Frame=100",
// "01:02:03.5") or the stream id ("ID=2"); a later item overrides an earlier one.
Seek_Request Parse_Seek_Request(const OrnLib::WideText& value);

} // namespace QuorvintaLib
