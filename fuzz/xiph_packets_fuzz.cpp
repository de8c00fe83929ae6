// libFuzzer target of the Vorbis-comment parser and the Ogg codec header parsers (Opus,
// CELT, Speex, Vorbis) fed packet by packet; the use of each input is described in
// Xiph_Packets_Fuzz_Input.h, which the regression test replays too.
#include "fuzz/Xiph_Packets_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Xiph_Packets_Fuzz::Run(data, size);
}
