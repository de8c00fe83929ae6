// A section of a transport-stream output spread over several packets, collected until
// it is complete: the whole packet that started it, then the payload of each
// continuation packet (ISO/IEC 13818-1 2.4.4).
#pragma once

#include <cstdint>
#include <vector>

namespace QuorvintaLib {

struct MpegTs_PendingSection {
    std::vector<std::uint8_t> Data; // the bytes collected; its size is the length
    std::uint32_t Capacity = 0;     // the most bytes the section may take
};

} // namespace QuorvintaLib
