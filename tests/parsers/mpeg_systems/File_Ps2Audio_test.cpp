// The PS2 audio header: the blocks fed one payload at a time, as the program-stream
// parser does, and a PS2 stream inside a program stream.
#include "parsers/mpeg_systems/File_Ps2Audio.h"
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using namespace TsWriter;
using QuorvintaLib::File_Ps2Audio;

namespace {

// The payloads fed one by one to a File_Ps2Audio, at the given parse speed.
Ps_Result Feed_Payloads(const std::vector<Bytes>& payloads, float parse_speed = 0.5f)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(parse_speed);
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_Ps2Audio parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(QuorvintaLib::All_Ones);
    for (const Bytes& payload : payloads)
        if (!parser.Is_Done())
            parser.Feed_Bytes(payload.data(), payload.size());
    parser.Feed_End();
    QuorvintaTest::Feed_Result run;
    run.Streams = QuorvintaTest::Dump_Streams(parser);
    run.Status = parser.Status;
    return Parse_Run(run);
}

} // namespace

TEST(Ps2Audio, HeaderAndBodyBlocks)
{
    struct Case {
        const char* Name;
        std::vector<Bytes> Payloads;
        std::map<std::string, std::string> Fields; // "-" for a field that must be absent
    } cases[] = {
        {"PCM", {Cat({Ps2_Header(1, 48000, 2), Ps2_Body(1536000)})},
         {{"Audio 0 Format", "PCM"}, {"Audio 0 Codec", "PCM"}, {"Audio 0 MuxingMode", "PS2"},
          {"Audio 0 SamplingRate", "48000"}, {"Audio 0 Channel(s)", "2"}, {"Audio 0 BitRate", "1536000"},
          {"Audio 0 StreamSize", "1536000"}, {"Audio 0 Duration", "8000"}}},
        {"ADPCM", {Cat({Ps2_Header(16, 44100, 1), Ps2_Body(1000)})}, {{"Audio 0 Format", "ADPCM"}}},
        {"type 2", {Cat({Ps2_Header(2, 44100, 1), Ps2_Body(1000)})},
         {{"Audio 0 Format", "-"}, {"Audio 0 Codec", "-"}, {"Audio 0 MuxingMode", "PS2"}}},
        {"header of 20 bytes", {Cat({Ps2_Header(1, 48000, 2, 20), Ps2_Body(1000)})}, {{"Audio 0 MuxingMode", "-"}}},
        {"body first", {Cat({Ps2_Body(1000), Ps2_Header(1, 48000, 2)})}, {{"Audio 0 MuxingMode", "-"}}},
        {"no channels", {Cat({Ps2_Header(1, 48000, 0), Ps2_Body(1000)})},
         {{"Audio 0 BitRate", "0"}, {"Audio 0 Duration", "-"}, {"Audio 0 StreamSize", "1000"}}},
        // Two 32-bit values: the bit rate in 64 bits, 2 x 2^31 x 16 = 2^36.
        {"2 channels at 2^31", {Cat({Ps2_Header(1, 0x80000000u, 2), Ps2_Body(0xFFFFFFFFu)})},
         {{"Audio 0 BitRate", "68719476736"}, {"Audio 0 Duration", "499"}}},
        {"other bytes", {Filler(100)}, {{"Audio 0 MuxingMode", "-"}}},
        {"three bytes", {{'S', 'S', 'h'}}, {{"Audio 0 MuxingMode", "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Ps_Result r = Feed_Payloads(c.Payloads);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Has(name) ? r[name] : "-", value) << name;
    }
}

TEST(Ps2Audio, SamplesAfterTheBodyAreNoHeader)
{
    // At parse speed 1 the parser is fed the payloads of samples that follow: they must
    // not refuse the stream found.
    const Ps_Result r = Feed_Payloads({Cat({Ps2_Header(1, 48000, 2), Ps2_Body(1536000)}), Filler(2000)}, 1.0f);
    EXPECT_EQ(r["Audio 0 Format"], "PCM");
    EXPECT_EQ(r["Audio 0 Duration"], "8000");
    EXPECT_EQ(r.Status & 1u, 1u);
}

TEST(Ps2Audio, InAProgramStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes first = Cat({{0xFF, 0xA0, 0x00, 0x00}, Ps2_Header(1, 48000, 2), Ps2_Body(1536000, 1500)});
    const Bytes next = Cat({{0xFF, 0xA0, 0x00, 0x00}, Filler(1800)});
    const Ps_Result r = Run_Every_Split(Cat({Pack_Mpeg2(), Pes2(0xBD, first, At(900)), Pack_Mpeg2(),
                                             Pes2(0xBD, next, At(4500))}));
    EXPECT_EQ(r["Audio 0 ID"], "189");
    EXPECT_EQ(r["Audio 0 Format"], "PCM");
    EXPECT_EQ(r["Audio 0 MuxingMode"], "PS2");
    EXPECT_EQ(r["Audio 0 SamplingRate"], "48000");
    EXPECT_EQ(r["Audio 0 Duration"], "8000");
    EXPECT_EQ(r["p1.00.Packets"], "2");
}
