// UTF-8 decoding speed over texts of the kinds field values and tables hold: plain
// ASCII, Latin text with accented letters, and CJK text of three-byte sequences.
#include "util/WideText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Repeat_To(const std::string& piece, std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

const std::string& Sample(int kind)
{
    static const std::string ascii =
        Repeat_To("Format;Video;AVC;High@L4.1;1920;1080;25.000;CFR;YUV;4:2:0;8 bits\r\n", 64 * 1024);
    static const std::string latin =
        Repeat_To("Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9""e, \xC3\xA0 la fran\xC3\xA7""aise; ", 64 * 1024);
    static const std::string cjk =
        Repeat_To("\xE6\x98\xA0\xE7\x94\xBB\xE3\x81\xAE\xE5\xAD\x97\xE5\xB9\x95\xE3\x83\x88\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xAF", 64 * 1024);
    return kind == 0 ? ascii : kind == 1 ? latin : cjk;
}

void Decode_Utf8(benchmark::State& state, int kind)
{
    const std::string& text = Sample(kind);
    OrnLib::WideText out;
    for (auto _ : state) {
        out.Decode_Utf8(text.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK_CAPTURE(Decode_Utf8, ascii, 0);
BENCHMARK_CAPTURE(Decode_Utf8, latin, 1);
BENCHMARK_CAPTURE(Decode_Utf8, cjk, 2);

// Short texts, as one field value at a time.
void Decode_Utf8_Counted_Short(benchmark::State& state)
{
    const std::string text = "Advanced Video Codec";
    for (auto _ : state) {
        OrnLib::WideText out;
        out.Decode_Utf8_Counted(text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(Decode_Utf8_Counted_Short);

} // namespace

BENCHMARK_MAIN();
