// Throughput of the parse pass itself: a trivial element parser (3-byte header, a 32-bit
// read per body) over a large synthetic input, fed in reader-sized blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace {

using namespace QuorvintaLib;

// The overrides do almost nothing beyond the field reads, so the timing reflects the element loop
// of the base class.
class Trivial_Parser : public File__Analyze {
public:
    std::uint64_t Sum = 0;

    // The synthetic input has no file header, so the format is confirmed without reading a byte
    // and the first element starts at offset 0.
    void Read_File_Header() override { Confirm_Format(); }
    void Read_Element_Header() override
    {
        std::uint8_t type;
        std::uint16_t length;
        Take_U8(type);
        Take_U16_BE(length);
        Set_Element_Id(type);
        // The total includes the header: a 16-byte element from Make_Input carries length 13, and
        // 3 + 13 gives 16 again.
        Set_Element_Total_Size(3 + std::uint64_t(length));
    }
    void Read_Element_Body() override
    {
        std::uint32_t value;
        // Reads 4 bytes whatever the length says, so the benchmarks need an element_size of at
        // least 7.
        Take_U32_BE(value);
        Sum += value;
    }
};

std::vector<std::uint8_t> Make_Input(std::size_t size, std::size_t element_size)
{
    std::vector<std::uint8_t> input;
    input.reserve(size);
    std::uint32_t n = 0;
    // Stops before an element that would not fit, so the input ends on a whole one. An
    // element_size above 65538 would overflow the 16-bit length field.
    while (input.size() + element_size <= size) {
        const std::size_t payload = element_size - 3;
        input.push_back(std::uint8_t(n & 0x7F));
        input.push_back(std::uint8_t(payload >> 8));
        input.push_back(std::uint8_t(payload));
        for (std::size_t i = 0; i < payload; ++i)
            input.push_back(std::uint8_t(n + i));
        ++n;
    }
    return input;
}

void Parse(benchmark::State& state, std::size_t element_size, std::size_t block)
{
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(1.0f); // read everything
    const std::vector<std::uint8_t> input = Make_Input(64u << 20, element_size);
    for (auto _ : state) {
        // Built anew for each pass, inside the timed loop. The parser is given the address of
        // config, which is declared first and so destroyed last.
        Options_PerFile config;
        Trivial_Parser parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(input.size());
        for (std::size_t at = 0; at < input.size() && !parser.Is_Done(); at += block)
            parser.Feed_Bytes(input.data() + at, std::min(block, input.size() - at));
        parser.Feed_End();
        benchmark::DoNotOptimize(parser.Sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
    // Elements in one pass, not summed over iterations: 64 MiB / 16 = 4194304.
    state.counters["elements"] = double(input.size() / element_size);
}

void BM_Pass_Elements_16B_Blocks_64KiB(benchmark::State& state) { Parse(state, 16, 65536); }
void BM_Pass_Elements_64B_Blocks_64KiB(benchmark::State& state) { Parse(state, 64, 65536); }
void BM_Pass_Elements_1KiB_Blocks_1MiB(benchmark::State& state) { Parse(state, 1024, 1 << 20); }
// 4093 is no multiple of 16, so blocks end inside elements: the first stops 13 bytes into element
// 255, counted from 0. The other three benchmarks use block sizes that are multiples of the
// element size and split none.
void BM_Pass_Elements_16B_Blocks_4093B(benchmark::State& state) { Parse(state, 16, 4093); }

BENCHMARK(BM_Pass_Elements_16B_Blocks_64KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass_Elements_64B_Blocks_64KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass_Elements_1KiB_Blocks_1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass_Elements_16B_Blocks_4093B)->Unit(benchmark::kMillisecond);

} // namespace
