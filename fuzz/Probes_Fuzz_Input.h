// One fuzz input of the small containers (CD-XA, SWF, SKM, DPG, IVF, NUT, FLIC), shared
// with the test that replays the inputs the fuzzer found (tests/parsers/containers). The
// first two bytes choose how the rest is used:
//   byte 0  the parser forced on the analysis engine: Cdxa, Swf, Skm, Dpg, Ivf, Nut, Flic
//           (modulo 7)
//   byte 1  bits 0-2: block size of the pushes (Block_Size); bit 3: next-packet mode;
//           bit 4: frame delivery ("Demux" container); bit 5: parse speed 1 (else 0.5);
//           bit 6: the input's size not announced
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "fuzz/Fuzz_Support.h"

namespace Probes_Fuzz {

inline constexpr const char16_t* Parsers[] = {u"Cdxa", u"Swf", u"Skm", u"Dpg", u"Ivf", u"Nut", u"Flic"};

inline std::size_t Block_Size(std::uint8_t code)
{
    static constexpr std::size_t sizes[] = {0, 1, 3, 7, 13, 64, 2352, 4097};
    return sizes[code & 7];
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    auto& global = QuorvintaLib::Global_Options();
    global.Fill_Defaults();
    const std::uint8_t flags = data[1];
    global.Write_Demux((flags & 0x10) ? 2 : 0);
    global.Write_ParseSpeed((flags & 0x20) ? 1.0f : 0.5f);
    const std::vector<std::uint8_t> input(data + 2, data + size);
    const char16_t* parser = Parsers[data[0] % 7];
    if (flags & 0x40) {
        QuorvintaLib::Quorvinta_Internal instance;
        instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
        instance.Apply_Option(u"File_ForceParser", parser);
        Fuzz_Support::Push_Into(instance, input, Block_Size(flags), false);
        Fuzz_Support::Read_Every_Field(instance);
    } else {
        Fuzz_Support::Push(input, Block_Size(flags), (flags & 0x08) != 0, parser);
    }
    global.Write_Demux(0);
    global.Write_ParseSpeed(0.5f);
    return 0;
}

} // namespace Probes_Fuzz
