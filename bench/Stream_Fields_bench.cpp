// Field writes as a parser makes them: a General stream, then streams of video and
// audio, 30 fields each, with the readable forms on (the default) or off.
#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "framework/Stream_Fields.h"

#include <benchmark/benchmark.h>

using namespace QuorvintaLib;

namespace {

// Owns all the storage that a field writer works on. `Fields` gives out the addresses of these
// members, so the object must stay in place and outlive the writers made from it.
struct Parser_State {
    StreamValueTable Values;
    StreamExtraTable Extras;
    PendingFieldList Pending;
    std::uint32_t Status = Stream_Fields::Status_Recognised;
    std::uint64_t Input_Size = 123456789;
    WideText File_Name;
    StreamCategory Last_Kind = Stream_None;
    // Starts below the first stream position, 0, to match `Stream_None` before a stream exists.
    std::int32_t Last_Position = -1;
    Stream_Fields Fields()
    {
        return Stream_Fields(Stream_Field_State{&Values, &Extras, &Pending, &Status, false, &Input_Size, &File_Name,
                                                &Last_Kind, &Last_Position});
    }
};

// Makes exactly 30 writes, the number the rate counter in `Parse_Like` assumes; adding or removing
// a `put` means changing that factor too. The numbers agree with each other: 12500000 bit/s over
// 5025 s, divided by 8, is the stream size of 7851562500 bytes.
void Write_Video(Stream_Fields& f, std::uint32_t p)
{
    using namespace Field_Video;
    const StreamCategory k = Stream_Video;
    auto put = [&](std::size_t field, const char16_t* value) { f.Put_Field(k, p, std::int32_t(field), value); };
    put(ID, u"224");
    put(Format, u"AVC");
    put(Format_Profile, u"High@L4.1");
    put(Format_Settings_CABAC, u"Yes");
    put(Format_Settings_RefFrames, u"4");
    put(CodecID, u"avc1");
    put(CodecID_Info, u"Advanced Video Coding");
    put(Duration, u"5025000");
    put(BitRate_Mode, u"VBR");
    put(BitRate, u"12500000");
    put(BitRate_Maximum, u"25000000");
    put(Width, u"1920");
    put(Height, u"1080");
    put(PixelAspectRatio, u"1.000");
    put(DisplayAspectRatio, u"1.778");
    put(FrameRate_Mode, u"CFR");
    put(FrameRate, u"23.976");
    put(FrameCount, u"120480");
    put(ColorSpace, u"YUV");
    put(ChromaSubsampling, u"4:2:0");
    put(BitDepth, u"8");
    put(ScanType, u"Progressive");
    put(Compression_Mode, u"Lossy");
    put(Delay, u"0");
    put(StreamSize, u"7851562500");
    put(Language, u"eng");
    put(Encoded_Library, u"x264 core 148");
    put(Encoded_Library_Name, u"x264");
    put(Default, u"Yes");
    // The one value that ends in a line break, so the writes include a text with control
    // characters.
    put(Title, u"Main feature\r\n");
}

// Also exactly 30 writes, so that a stream costs the same count whichever kind it is. `k` and `p`
// are fixed in the lambda, which leaves only field and text to vary.
void Write_Audio(Stream_Fields& f, std::uint32_t p)
{
    using namespace Field_Audio;
    const StreamCategory k = Stream_Audio;
    auto put = [&](std::size_t field, const char16_t* value) { f.Put_Field(k, p, std::int32_t(field), value); };
    put(ID, u"189");
    put(Format, u"AC-3");
    put(Format_Settings_Endianness, u"Big");
    put(CodecID, u"A_AC3");
    put(Codec, u"2000");
    put(Duration, u"5025000");
    put(BitRate_Mode, u"CBR");
    put(BitRate, u"447000");
    put(Channel_s_, u"6");
    put(ChannelPositions, u"Front: L C R, Side: L R, LFE");
    put(SamplingRate, u"48000");
    put(FrameCount, u"157031");
    put(BitDepth, u"16");
    put(Compression_Mode, u"Lossy");
    put(Delay, u"-40");
    put(Delay_Source, u"Container");
    put(StreamSize, u"281250000");
    put(Language, u"fre");
    put(Default, u"No");
    put(Forced, u"No");
    put(Title, u"Surround");
    put(Encoded_Library, u"Dolby");
    put(Format_Version, u"Version 1");
    put(Format_Profile, u"Dolby Digital");
    put(MuxingMode, u"Header stripping");
    put(CodecID_Info, u"Dolby AC3");
    put(Codec_CC, u"2000");
    put(Resolution, u"16");
    put(Video_Delay, u"-40");
    put(Source_Duration, u"5025000");
}

void Parse_Like(benchmark::State& state, bool readable)
{
    Global_Options().Fill_Defaults();
    // Set after the defaults are filled in, so that they cannot replace the choice under test.
    Global_Options().Write_ReadByHuman(readable);
    const std::uint32_t streams = std::uint32_t(state.range(0));
    for (auto _ : state) {
        // A fresh state for each pass keeps the tables from growing across iterations; building
        // and destroying it is part of the measured time.
        Parser_State p;
        Stream_Fields f = p.Fields();
        f.Create_Stream(Stream_General, 0xFFFFFFFF);
        f.Put_Field(Stream_General, 0, std::int32_t(Field_General::Format), u"Matroska");
        // Even indexes make video and odd ones audio, so 16 streams are 8 of each. The position
        // returned by `Create_Stream` tells the writer which stream to fill.
        for (std::uint32_t i = 0; i < streams; ++i) {
            if (i % 2 == 0)
                Write_Video(f, std::uint32_t(f.Create_Stream(Stream_Video, 0xFFFFFFFF)));
            else
                Write_Audio(f, std::uint32_t(f.Create_Stream(Stream_Audio, 0xFFFFFFFF)));
        }
        benchmark::DoNotOptimize(p.Values);
    }
    // Total writes, turned into a rate by the library: 16 streams give 480 writes a pass. The
    // single General write is left out of the count.
    state.counters["field_writes"] =
        benchmark::Counter(double(streams) * 30 * double(state.iterations()), benchmark::Counter::kIsRate);
    // The options are global to the process, so the readable forms are switched back on for the
    // benchmarks that run next.
    Global_Options().Write_ReadByHuman(true);
}

void BM_Field_Writes_Readable(benchmark::State& state) { Parse_Like(state, true); }
void BM_Field_Writes_Plain(benchmark::State& state) { Parse_Like(state, false); }

BENCHMARK(BM_Field_Writes_Readable)->Arg(2)->Arg(16)->Arg(64);
BENCHMARK(BM_Field_Writes_Plain)->Arg(2)->Arg(16)->Arg(64);

} // namespace
