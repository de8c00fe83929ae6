// Throughput of the transport-stream packet layer on a generated 1 GiB stream: a PAT and
// a PMT every 40 packets, one PES PID (27 of 40 packets, a payload start with a PCR every
// 28) and null packets, fed in 1 MiB blocks as the local-file reader does. The same
// 1 MiB of packets is fed again and again, so that the figure measures the parser and
// not the memory it would take to hold the whole stream.
#include <benchmark/benchmark.h>

#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "tests/parsers/mpeg_systems/Ts_Writer.h"

namespace {

using namespace QuorvintaLib;

constexpr std::size_t Block = 1u << 20;
constexpr std::size_t Blocks = 1024;

// 1 MiB of whole packets, as close as 188-byte packets come.
const std::vector<std::uint8_t>& Chunk()
{
    static const std::vector<std::uint8_t> chunk = [] {
        TsWriter::Stream s;
        const auto pat = TsWriter::Pat(1, 0, {{1, 0x100}});
        const auto pmt = TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}});
        std::uint64_t pcr = 0;
        while (s.Out.size() + 40 * 188 <= Block) {
            s.Sections(0, pat);
            s.Sections(0x100, pmt);
            TsWriter::Bytes pes = TsWriter::Pes(0xE0, TsWriter::Bytes(27 * 184 - 20, 0x5A), pcr / 300);
            s.Pes_Packet(0x101, pes, pcr);
            pcr += 27000000 / 25;
            while (s.Out.size() % (40 * 188) != 0)
                s.Null_Packets(1);
        }
        return s.Out;
    }();
    return chunk;
}

void BM_MpegTs_Packet_Layer(benchmark::State& state)
{
    Global_Options().Fill_Defaults();
    const auto& chunk = Chunk();
    const std::uint64_t total = std::uint64_t(chunk.size()) * Blocks;
    std::uint64_t parsed = 0;
    std::uint64_t position = 0;
    for (auto _ : state) {
        Options_PerFile config;
        File_MpegTs parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(total);
        for (std::size_t i = 0; i < Blocks && !parser.Is_Done(); ++i)
            parser.Feed_Bytes(chunk.data(), chunk.size());
        position = parser.Input_Position();
        parser.Feed_End();
        parsed = parser.Frame_Count;
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(total));
    // Packets read as elements (the PES starts), and where the last block left the parser.
    state.counters["packets_parsed"] = double(parsed);
    state.counters["end_position"] = double(position);
}
BENCHMARK(BM_MpegTs_Packet_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
