// One fuzz input of the JPEG and PNG parsers. The first three bytes are those of
// Fuzz_Support::Begin:
//   byte 0  bit 1: a generated picture (byte 2 chooses it) damaged by the rest as edits,
//                  else the rest itself; bit 2: parse speed 1 (else 0.5); bit 3: frame
//                  delivery (container level); bit 4: next-packet mode
//   byte 1  block size of the feeds (0: the whole input at once)
//   byte 2  the generated picture, and the frame size of the child run (byte 2 + 1) x 16
// Each input is pushed through an analysis instance with "Jpeg" forced, then with "Png"
// forced, then fed as frames to a File_Jpeg child made for an interlaced video track.
// Every run ends the input and reads every field; delivered payloads are read whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "tests/parsers/image_archive/Image_Writer.h"

namespace Jpeg_Png_Fuzz {

using namespace QuorvintaLib;
using namespace ImageTest;

// Generated pictures, made once: two JPEG pictures back to back (an "AVI1" and a JFIF
// segment, restart markers in the data), a JPEG 2000 codestream with an image offset and
// precincts, and a PNG of two pictures.
inline const Bytes& Base_Picture(std::uint8_t choice)
{
    static Bytes pictures[3];
    Bytes& picture = pictures[choice % 3];
    if (!picture.empty())
        return picture;
    switch (choice % 3) {
    case 0: {
        const Bytes avi1 = Segment(0xFFE0, {'A', 'V', 'I', '1', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        const Bytes jfif = Segment(0xFFE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 1, 1, 9, 9, 9});
        const Bytes data = {0x12, 0xFF, 0x00, 0xFF, 0xD0, 0x34, 0xFF, 0xD7, 0x56};
        picture = Cat({Jpeg(Cat({avi1, jfif, Segment(0xFFDB, Bytes(65, 1)), Sof(64, 24, {0x22, 0x11, 0x11})}), data),
                       Jpeg(Sof(32, 16, {0x11}), data)});
        break;
    }
    case 1: {
        const Bytes siz = Siz(80, 60, {{8, 1, 1}, {8, 2, 1}, {10, 2, 2}}, 16, 12);
        const Bytes cod = Segment(0xFF52, {1, 0, 0, 1, 0, 2, 4, 4, 0, 1, 0x77, 0x88, 0x99});
        picture = Cat({Marker(0xFF4F), siz, cod, Segment(0xFF5C, {0x22, 1, 2, 3}),
                       Segment(0xFF90, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), Marker(0xFF93), Bytes(60, 0x44),
                       Marker(0xFFD9)});
        break;
    }
    default:
        picture = Cat({Png(Ihdr_Data(64, 48, 8, 6)), Png(Ihdr_Data(32, 16, 16, 0))});
        break;
    }
    return picture;
}

// The input cut into frames of `frame` bytes, fed to a File_Jpeg child of a video track
// whose descriptor says interlaced.
inline void Feed_As_Frames(const Bytes& input, std::size_t frame)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    File__Analyze parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    File_Jpeg child;
    child.Target_Kind = Stream_Video;
    child.Interlaced = true;
    File__Analyze::Feed_Start_Child(&child, &parent, input.size());
    for (std::size_t position = 0; position < input.size() && !child.Is_Done(); position += frame) {
        const std::size_t length = std::min(frame, input.size() - position);
        File__Analyze::Feed_Bytes_Child(&child, &parent, input.data() + position, length);
    }
    File__Analyze::Conclude_Child(&parent, &child);
    Fuzz_Support::Read_Every_Field(child);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Base_Picture, head))
        return 0;
    const bool next_packet = (head.Mode & 0x10) != 0;
    Fuzz_Support::Push(head.Input, head.Step, next_packet, u"Jpeg");
    Fuzz_Support::Push(head.Input, head.Step, next_packet, u"Png");
    Feed_As_Frames(head.Input, (std::size_t(head.Choice) + 1) * 16);
    return 0;
}

} // namespace Jpeg_Png_Fuzz
