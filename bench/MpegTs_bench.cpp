// Throughput of the transport-stream parser on a generated 1 GiB stream: a PAT and a PMT
// every 40 packets, one PES PID (27 of 40 packets, a payload start with a PCR every 28)
// and null packets, fed in 1 MiB blocks as the local-file reader does. The same 1 MiB of
// packets stands for every MiB of the stream, so that the figure measures the parser and
// not the memory it would take to hold the whole stream.
//
// BM_MpegTs_Packet_Layer feeds every block; BM_MpegTs_Analysis is the whole analysis,
// its jumps followed, at parse speed 0.5 (the first and the last 32 MiB) and 1 (all).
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

// The analysis as a reader runs it: blocks from the position the parser wants, up to
// the end of the 1 GiB or until the parser is done. Argument: parse speed in hundredths.
void BM_MpegTs_Analysis(benchmark::State& state)
{
    Global_Options().Fill_Defaults();
    Global_Options().Write_ParseSpeed(float(state.range(0)) / 100.0f);
    const auto& chunk = Chunk();
    const std::uint64_t total = std::uint64_t(chunk.size()) * Blocks;
    std::uint64_t read = 0;
    std::uint64_t jumps = 0;
    for (auto _ : state) {
        Options_PerFile config;
        File_MpegTs parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(total);
        read = 0;
        jumps = 0;
        std::uint64_t position = 0;
        while (position < total && !parser.Is_Done()) {
            if (parser.Jump_Pending()) {
                position = std::min(parser.Wanted_Position, total);
                parser.Buffer_Start = position - parser.Held_Count;
                parser.Wanted_Position = All_Ones;
                ++jumps;
                continue;
            }
            // The chunk holds whole packets: any offset maps into it.
            const std::size_t at = std::size_t(position % chunk.size());
            const std::size_t length = std::size_t(std::min<std::uint64_t>(chunk.size() - at, total - position));
            parser.Feed_Bytes(chunk.data() + at, length);
            position += length;
            read += length;
        }
        if (!parser.Is_Done())
            parser.Feed_End();
        benchmark::DoNotOptimize(parser.Status);
    }
    Global_Options().Write_ParseSpeed(0.5f);
    state.counters["bytes_read"] = double(read);
    state.counters["jumps"] = double(jumps);
}
BENCHMARK(BM_MpegTs_Analysis)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
