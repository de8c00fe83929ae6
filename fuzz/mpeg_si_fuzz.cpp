// libFuzzer target of the service-information handlers and the descriptor readers: one
// section of the table_id the first byte names, its CRC_32 written so that the body
// reaches the handler (Mpegts_Fuzz_Input.h).
#include "fuzz/Mpegts_Fuzz_Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Mpegts_Fuzz::Run_Single_Section(data, size);
    return 0;
}
