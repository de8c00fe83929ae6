// One fuzz input of the TIFF, DPX and OpenEXR parsers. The first three bytes are those
// of Fuzz_Support::Begin:
//   byte 0  bit 1: a generated picture (byte 2 chooses it) damaged by the rest as edits,
//                  else the rest itself; bit 2: parse speed 1 (else 0.5); bit 3: frame
//                  delivery (container level); bit 4: next-packet mode; bit 5: a feed
//                  of the parser chosen by byte 2 with a jump back half way
//   byte 1  block size of the feeds (0: the whole input at once)
//   byte 2  the generated picture
// Each input is pushed through an analysis instance with "Tiff", "Dpx" and "Exr" forced
// in turn. Every run ends the input and reads every field; delivered payloads are read
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/image_archive/File_Dpx.h"
#include "parsers/image_archive/File_Exr.h"
#include "parsers/image_archive/File_Tiff.h"
#include "tests/parsers/image_archive/Film_Writer.h"

namespace Film_Fuzz {

using namespace QuorvintaLib;
using namespace ImageTest;

// Generated pictures, made once: a two-page TIFF of each byte order with values out of
// line, a little-endian DPX with user data, a Cineon of three channels, and an OpenEXR
// with comments, tiled.
inline const Bytes& Base_Picture(std::uint8_t choice)
{
    static Bytes pictures[5];
    Bytes& picture = pictures[choice % 5];
    if (!picture.empty())
        return picture;
    const std::vector<Tiff_Entry> page = {{256, 4, 1, {640}}, {257, 3, 1, {480}}, {258, 3, 4, {8, 8, 8, 8}},
                                          {259, 3, 1, {32773}}, {262, 3, 1, {2}}, {306, 2, 20, {}},
                                          {338, 3, 1, {1}}};
    switch (choice % 5) {
    case 0:
        picture = Tiff_File(true, {page, page});
        break;
    case 1:
        picture = Tiff_File(false, {page, page}, {1, 0});
        break;
    case 2: {
        Dpx_Picture d;
        d.Little_Endian = true;
        d.User = 64;
        d.Image_Size = 200;
        picture = Cat({Dpx_File(d), Dpx_File(d)});
        break;
    }
    case 3:
        picture = Cineon_File({{64, 48}, {64, 48}, {32, 24}}, 200);
        break;
    default: {
        std::vector<Bytes> attributes = Exr_Plain_Attributes(3);
        attributes.push_back(Exr_Attribute("comments", "string", {'a', 'b', 0xE9}));
        picture = Cat({Exr_File(0x202, attributes, 100), Exr_File(2, Exr_Plain_Attributes(), 100)});
        break;
    }
    }
    return picture;
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Base_Picture, head))
        return 0;
    const bool next_packet = (head.Mode & 0x10) != 0;
    Fuzz_Support::Push(head.Input, head.Step, next_packet, u"Tiff");
    Fuzz_Support::Push(head.Input, head.Step, next_packet, u"Dpx");
    Fuzz_Support::Push(head.Input, head.Step, next_packet, u"Exr");
    if (head.Mode & 0x20) {
        switch (head.Choice % 3) {
        case 0:
            Fuzz_Support::Feed_New<File_Tiff>(head.Input, head.Step, true);
            break;
        case 1:
            Fuzz_Support::Feed_New<File_Dpx>(head.Input, head.Step, true);
            break;
        default:
            Fuzz_Support::Feed_New<File_Exr>(head.Input, head.Step, true);
            break;
        }
    }
    return 0;
}

} // namespace Film_Fuzz
