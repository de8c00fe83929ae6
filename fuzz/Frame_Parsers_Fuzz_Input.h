// One fuzz input of the frame parsers that containers feed one frame per block (ProRes,
// VP8, Theora, Fraps, Lagarith), through the test parent:
//   byte 0  bits 0-2: the class (modulo 5: ProRes, VP8, Theora, Fraps, Lagarith);
//           bit 6: ProRes frames without their size and "icpf" (as Matroska stores them);
//           bit 7: parse speed 1 (else 0.5)
//   then blocks, each a 2-byte big-endian length followed by that many bytes (the last
//   one as far as the input goes).
// Every run is concluded by the parent and reads every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Options_Global.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/video/File_Fraps.h"
#include "parsers/video/File_Lagarith.h"
#include "parsers/video/File_ProRes.h"
#include "parsers/video/File_Theora.h"
#include "parsers/video/File_Vp8.h"
#include "tests/parsers/video/Video_Test_Parent.h"

namespace Frame_Parsers_Fuzz {

using namespace QuorvintaLib;

inline std::unique_ptr<File__Analyze> Make(std::uint8_t choice)
{
    switch ((choice & 7) % 5) {
    case 0: {
        auto prores = std::make_unique<File_ProRes>();
        prores->Frame_Head_Stripped = (choice & 0x40) != 0;
        return prores;
    }
    case 1:
        return std::make_unique<File_Vp8>();
    case 2:
        return std::make_unique<File_Theora>();
    case 3:
        return std::make_unique<File_Fraps>();
    default:
        return std::make_unique<File_Lagarith>();
    }
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Global_Options().Fill_Defaults();
    const float speed = Global_Options().Read_ParseSpeed();
    Global_Options().Write_ParseSpeed(data[0] & 0x80 ? 1.0f : 0.5f);
    {
        VideoTest::Video_Test_Parent parent(Make(data[0]));
        parent.Config.Register_Receiver(Fuzz_Support::Receiver_Text());
        parent.Start();
        std::size_t p = 1;
        while (p + 2 <= size && !parent.Child->Is_Done()) {
            const std::size_t length = std::min<std::size_t>(std::size_t(data[p]) << 8 | data[p + 1], size - p - 2);
            p += 2;
            parent.Feed_Block(data + p, length, p);
            p += length;
        }
        parent.Conclude();
        Fuzz_Support::Read_Every_Field(*parent.Child);
    }
    Global_Options().Write_ParseSpeed(speed);
    return 0;
}

} // namespace Frame_Parsers_Fuzz
