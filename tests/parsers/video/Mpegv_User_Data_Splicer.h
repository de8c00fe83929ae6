// Puts one user-data element into an MPEG-2 video stream after each picture's coding
// extension, its payload made from the picture's display index (the first frame of its
// group of pictures plus its temporal_reference), so that the order in which a parser
// hands the data on can be checked against the display order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "parsers/video/Mpegv_Writer.h"

namespace MpegvTest {

struct Spliced_Stream {
    Bytes Stream;
    // The display index of each picture, in stream (decoding) order.
    std::vector<std::uint32_t> Display_Indexes;
};

inline Spliced_Stream Splice_User_Data(const Bytes& input, const std::function<Bytes(std::uint32_t)>& payload)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 3 < input.size(); ++i)
        if (input[i] == 0 && input[i + 1] == 0 && input[i + 2] == 1)
            starts.push_back(i);
    Spliced_Stream out;
    std::uint32_t pictures = 0;   // pictures before the current group
    std::uint32_t group_first = 0;
    std::uint32_t display = 0;
    bool after_picture = false;
    std::size_t copied = 0;
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const std::size_t at = starts[s];
        const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : input.size();
        const std::uint8_t code = input[at + 3];
        if (code == 0xB8) {
            group_first = pictures;
        } else if (code == 0x00 && at + 5 < input.size()) {
            display = group_first + ((std::uint32_t(input[at + 4]) << 2) | (input[at + 5] >> 6));
            ++pictures;
            after_picture = true;
        } else if (code == 0xB5 && at + 4 < input.size() && (input[at + 4] >> 4) == 8 && after_picture) {
            after_picture = false;
            out.Stream.insert(out.Stream.end(), input.begin() + std::ptrdiff_t(copied), input.begin() + std::ptrdiff_t(end));
            copied = end;
            Append(out.Stream, Element(0xB2, payload(display)));
            out.Display_Indexes.push_back(display);
        }
    }
    out.Stream.insert(out.Stream.end(), input.begin() + std::ptrdiff_t(copied), input.end());
    return out;
}

} // namespace MpegvTest
