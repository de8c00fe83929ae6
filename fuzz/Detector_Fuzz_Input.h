// One fuzz input of format detection: the bytes after the first are pushed through an
// analysis instance with no parser chosen, so that the detector feeds every candidate
// and hands the input to the one that recognises it. Byte 0 picks the block size (bits
// 0-2: the whole input at once, 1, 7, 188, 1000, 4099, 65536 bytes, or all but the last
// byte and then that one; larger where it would cut the input into more than
// Fuzz_Support::Few_Blocks blocks), the size announced or not (bit 3), next-packet mode
// with frames delivered (bit 4) and parse speed 1 (bit 5). The parser's wanted positions
// are honoured, the input is ended, and every field is read.
// Every block is a pass of each of the ~90 candidates, which mostly read the header they
// wait on again: 7-byte blocks over a 12 KiB input cost 150,000 passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"

namespace Detector_Fuzz {

using namespace QuorvintaLib;

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const std::vector<std::uint8_t> input(data + 1, data + size);
    static constexpr std::size_t Blocks[7] = {0, 1, 7, 188, 1000, 4099, 65536};
    const std::size_t pick = mode & 7;
    const std::size_t wanted = pick < 7 ? Blocks[pick] : (input.size() > 1 ? input.size() - 1 : 0);
    const std::size_t block = Fuzz_Support::Paced_Step(wanted, input.size(), Fuzz_Support::Few_Blocks);

    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
    if (mode & 0x10) {
        instance.Apply_Option(u"File_NextPacket", u"1");
        instance.Apply_Option(u"File_Demux_Unpacketize", u"1");
    }
    // Parsers take the parse speed when they are built: set before the input starts.
    Options_Global& global = Global_Options();
    global.Write_ParseSpeed(mode & 0x20 ? 1.0f : 0.5f);
    Fuzz_Support::Push_Into(instance, input, block, (mode & 0x08) == 0);
    Fuzz_Support::Read_Every_Field(instance);
    global.Write_ParseSpeed(0.5f);
    return 0;
}

} // namespace Detector_Fuzz
