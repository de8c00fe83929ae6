// Throughput of the DV parser on a generated 25 Mbit/s 625/50 stream: the description
// pass (the whole stream read, as at parse speed 1), in 64 KiB blocks and in the read
// sizes the parser asks for, and the frame-delivering pass in 64 KiB blocks; and the
// synchronisation search over bytes that hold no frame start.
#include <benchmark/benchmark.h>

#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "parsers/broadcast/File_DvDif.h"
#include "tools/make_dv_lib.h"

namespace {

using namespace QuorvintaLib;

const std::vector<std::uint8_t>& Stream()
{
    static const std::vector<std::uint8_t> stream = [] {
        std::vector<std::string> args = {"--system", "pal", "--frames", "100", "out.dv"};
        DvGen::Options options;
        DvGen::Parse_Args(args, options);
        std::vector<std::uint8_t> bytes;
        DvGen::Write_Stream(options, [&](const std::uint8_t* data, std::size_t size) {
            bytes.insert(bytes.end(), data, data + size);
        });
        return bytes;
    }();
    return stream;
}

// Fed in blocks of `block` bytes, or (0) in the read sizes the parser asks for, as the
// local-file reader reads.
void Parse(const std::vector<std::uint8_t>& input, bool cut, std::size_t block)
{
    Options_PerFile config;
    if (cut)
        config.Write_Demux_Unpacketize(true);
    std::uint32_t hint = 65536;
    config.Apply_Option(u"File_Buffer_Size_Hint_Pointer",
                        OrnLib::WideText::Text_Of_U64(reinterpret_cast<std::uintptr_t>(&hint)));
    File_DvDif parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    for (std::size_t position = 0; position < input.size() && !parser.Is_Done();) {
        const std::size_t length = std::min<std::size_t>(block ? block : hint, input.size() - position);
        parser.Feed_Bytes(input.data() + position, length);
        position += length;
    }
    parser.Feed_End();
    benchmark::DoNotOptimize(parser.Frame_Count);
}

void BM_DvDif_Describe_Whole_Stream(benchmark::State& state)
{
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(1.0f);
    const auto& input = Stream();
    for (auto _ : state)
        Parse(input, false, 65536);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
}
BENCHMARK(BM_DvDif_Describe_Whole_Stream)->Unit(benchmark::kMillisecond);

void BM_DvDif_Describe_Whole_Stream_Read_As_Asked(benchmark::State& state)
{
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(1.0f);
    const auto& input = Stream();
    for (auto _ : state)
        Parse(input, false, 0);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
}
BENCHMARK(BM_DvDif_Describe_Whole_Stream_Read_As_Asked)->Unit(benchmark::kMillisecond);

void BM_DvDif_Cut_Frames(benchmark::State& state)
{
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(1.0f);
    Global_Options().Write_Demux(2);
    const auto& input = Stream();
    for (auto _ : state)
        Parse(input, true, 65536);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
    Global_Options().Write_Demux(0);
}
BENCHMARK(BM_DvDif_Cut_Frames)->Unit(benchmark::kMillisecond);

void BM_DvDif_Search_Without_Frame_Start(benchmark::State& state)
{
    Global_Options().Fill_Defaults();
    // Bytes that pass the quick test of a header block more often than chance would.
    std::vector<std::uint8_t> input(65000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::uint8_t(i % 3 == 0 ? 0x1F : i % 3 == 1 ? 0x07 : 0x00);
    for (auto _ : state)
        Parse(input, false, 4096);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.size()));
}
BENCHMARK(BM_DvDif_Search_Without_Frame_Start);

} // namespace
