// The small container probes: FLIC, DPG, SKM, IVF, NUT, and the AMV and MIDI probes that
// refuse every input (those files are read by the RIFF parser).
#include <gtest/gtest.h>

#include "parsers/containers/File_Amv.h"
#include "parsers/containers/File_Dpg.h"
#include "parsers/containers/File_Flic.h"
#include "parsers/containers/File_Ivf.h"
#include "parsers/containers/File_Midi.h"
#include "parsers/containers/File_Nut.h"
#include "parsers/containers/File_Skm.h"
#include "parsers/containers/Probe_Headers.h"
#include "parsers/containers/Riff_Avi_Test_Support.h"

using namespace RiffTest;
using namespace ProbeTest;
using ContainerTest::Read_Fixture;

namespace {

template <class Parser> std::unique_ptr<File__Analyze> Make() { return std::make_unique<Parser>(); }

template <class Parser> std::string Probe_Run(const Bytes& input)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make<Parser>, input, nullptr, Avi_Probe()));
}

void Expect_Lines(const std::string& run, const std::vector<const char*>& lines,
                  const std::vector<const char*>& absent = {})
{
    for (const char* line : lines)
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
    for (const char* line : absent)
        EXPECT_FALSE(Has(run, line)) << line << "\n" << run;
}

// True when the parser refused `input` at its first buffer of `block` bytes.
template <class Parser> bool Refused_At_First_Buffer(const Bytes& input, std::size_t block)
{
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    Parser parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    parser.Feed_Bytes(input.data(), std::min(block, input.size()));
    return parser.Is_Done() && !parser.Is_Recognised();
}

std::string Tool(const char* name)
{
    return ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/" + name);
}

} // namespace

TEST(File_Flic, FliAndFlcHeaders)
{
    Expect_Lines(Probe_Run<QuorvintaLib::File_Flic>(Flic({})),
                 {"General 0: Format = FLIC", "Video 0: Format = FLI", "Video 0: Codec = FLI",
                  "Video 0: FrameRate = 14.000", "Video 0: Duration = 7142", "Video 0: FrameCount = 100",
                  "Video 0: Width = 320", "Video 0: Height = 200", "Video 0: BitDepth = 8"},
                 {"Video 0: DisplayAspectRatio = 1.000"});
    Flic_Fields flc;
    flc.Magic = 0xAF12;
    flc.Speed = 40;
    flc.Frames = 250;
    flc.Depth = 24;
    flc.Aspect_X = flc.Aspect_Y = 1;
    Expect_Lines(Probe_Run<QuorvintaLib::File_Flic>(Flic(flc)),
                 {"Video 0: Format = FLC", "Video 0: FrameRate = 25.000", "Video 0: Duration = 10000",
                  "Video 0: BitDepth = 8", "Video 0: DisplayAspectRatio = 1.000"});
    // A speed of 0 gives no rate; another magic is refused.
    flc.Speed = 0;
    Expect_Lines(Probe_Run<QuorvintaLib::File_Flic>(Flic(flc)), {"Video 0: FrameCount = 250"}, {"Video 0: Duration = 0"});
    flc.Magic = 0xAF13;
    EXPECT_EQ(Probe_Run<QuorvintaLib::File_Flic>(Flic(flc)).find("Format = FLIC"), std::string::npos);
}

TEST(File_Dpg, TheAudioBlockThenTheVideoBlock)
{
    const Bytes audio = Read_Fixture("dpg.mp2");
    const Bytes video = Read_Fixture("dpg.m1v");
    const Bytes file = Dpg(12, 0x1800, 32000, audio, video);
    // The video block is read by the MPEG video parser; what the parse consumed (the
    // audio block's first 4 KiB step, then the video block's) does not depend on where
    // the input was cut, a block of 4096 bytes included.
    const std::string run = Probe_Run<QuorvintaLib::File_Dpg>(file);
    Expect_Lines(run, {"General 0: Format = DPG", "Video 0: FrameRate = 24.000", "Video 0: FrameCount = 12",
                       "Audio 0: SamplingRate = 32000", "Video 0: Format = MPEG Video",
                       "Video 0: Format_Version = Version 1", "Video 0: Width = 256", "Video 0: Height = 192",
                       "Audio 0: Format = MPEG Audio"});
    EXPECT_TRUE(Has(run, "Video 0: StreamSize = " + std::to_string(video.size())));
    EXPECT_TRUE(Has(run, "Audio 0: StreamSize = " + std::to_string(audio.size())));
    // The header's frame count stands, not the duration of the frames the parser saw.
    EXPECT_FALSE(Has(run, "Video 0: Duration = 42")) << run;
    const QuorvintaTest::Feed_Result whole = QuorvintaTest::Feed_In_Blocks(Make<QuorvintaLib::File_Dpg>, file, 0);
    EXPECT_EQ(whole.Bytes_Parsed, 8192u);
    for (const std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(4096)})
        EXPECT_EQ(QuorvintaTest::Feed_In_Blocks(Make<QuorvintaLib::File_Dpg>, file, block).Text(), whole.Text())
            << block;

    // The audio parser is fed the audio block up to its recognition; the reader then
    // goes to the video block, whose parser is fed up to its own.
    const Bytes far = Dpg(12, 0x1800, 32000, audio, video, 200000);
    Recording_Riff_Makers makers({Riff_Codec::Mpega, Riff_Codec::Mpegv});
    QuorvintaTest::Read_Log reads;
    QuorvintaTest::Feed_In_Blocks(Make<QuorvintaLib::File_Dpg>, far, 4096, nullptr, nullptr, true, false, &reads);
    EXPECT_EQ(Made_Text(), "Mpega made\nMpega fed 4096\nMpegv made\nMpegv fed 4096\n");
    ASSERT_FALSE(reads.Jumps.empty());
    EXPECT_EQ(reads.Jumps.back(), 36 + audio.size() + 200000);
    // A block from the audio start, then one from the video start.
    ASSERT_GE(reads.Blocks.size(), 2u);
    EXPECT_EQ(reads.Blocks[reads.Blocks.size() - 2].first, 36u);
    EXPECT_EQ(reads.Blocks.back().first, 36 + audio.size() + 200000);
}

TEST(File_Dpg, OtherHeadersAreRefused)
{
    Bytes file = Dpg(12, 0x1800, 32000, Zeros(100), Zeros(100));
    file[16] = 1;
    EXPECT_TRUE(Refused_At_First_Buffer<QuorvintaLib::File_Dpg>(file, 20));
    EXPECT_FALSE(Refused_At_First_Buffer<QuorvintaLib::File_Dpg>(file, 19)); // waits for 20 bytes
}

TEST(File_Skm, TheFirstElementsVideo)
{
    const Bytes m4v = Read_Fixture("skm.m4v");
    const Bytes file = Skm(Concat({Skm_Element(1, m4v), Skm_Element(2, Zeros(100))}));
    const std::string run = Probe_Run<QuorvintaLib::File_Skm>(file);
    Expect_Lines(run, {"General 0: Format = SKM", "Video 0: StreamKind = Video"});
    // The MPEG-4 Visual parser is fed the first element's body, whole.
    Recording_Riff_Makers makers;
    QuorvintaTest::Feed_In_Blocks(Make<QuorvintaLib::File_Skm>, file, 1000);
    EXPECT_EQ(Made_Text(), "Mpeg4v made\nMpeg4v fed " + std::to_string(m4v.size()) + "\n");
    EXPECT_TRUE(Refused_At_First_Buffer<QuorvintaLib::File_Skm>(Read_Fixture("a.wav"), 100));
}

TEST(File_Ivf, HeadersAndTheFixture)
{
    const std::string out = Tool("v.ivf");
    for (const char* line : {"General 0: Format = IVF", "Video 0: Format = VP8", "Video 0: CodecID = VP80",
                             "Video 0: Width = 320", "Video 0: Height = 240", "Video 0: FrameRate = 25.000",
                             "Video 0: FrameCount = 50", "Video 0: StreamSize = 55082"})
        EXPECT_TRUE(ContainerTest::Has_Line(out, line)) << line << "\n" << out;
    Expect_Lines(Probe_Run<QuorvintaLib::File_Ivf>(Read_Fixture("v.ivf")), {"Video 0: StreamSize = 55082"});

    Bytes file = Ivf(0, 32, "VP80", 30, 1, 300);
    file.resize(1000000, 0);
    Expect_Lines(Probe_Run<QuorvintaLib::File_Ivf>(file),
                 {"Video 0: FrameRate = 30.000", "Video 0: FrameCount = 300", "Video 0: StreamSize = 996368"});
    // Version 1: only the format.
    Expect_Lines(Probe_Run<QuorvintaLib::File_Ivf>(Ivf(1, 32, "VP80", 30, 1, 300)), {"General 0: Format = IVF"},
                 {"Video 0: FrameCount = 300"});
    // More frames than the file holds: no stream size.
    Expect_Lines(Probe_Run<QuorvintaLib::File_Ivf>(Ivf(0, 32, "VP80", 30, 1, 0xFFFFFFFF)),
                 {"Video 0: FrameCount = 4294967295"}, {});
    EXPECT_EQ(Probe_Run<QuorvintaLib::File_Ivf>(Ivf(0, 32, "VP80", 30, 1, 0xFFFFFFFF)).find("StreamSize = "),
              std::string::npos);
    // Another signature is refused at once, not waited on.
    EXPECT_TRUE(Refused_At_First_Buffer<QuorvintaLib::File_Ivf>(Read_Fixture("a.wav"), 4));
}

TEST(File_Nut, TheSignatureOnly)
{
    const std::string out = Tool("n.nut");
    EXPECT_TRUE(ContainerTest::Has_Line(out, "General 0: Format = Nut")) << out;
    EXPECT_EQ(out.find("Video 0:"), std::string::npos) << out;
    EXPECT_EQ(out.find("Audio 0:"), std::string::npos);

    Bytes file;
    Text(file, "nut/multimedia container");
    Append(file, Zeros(40));
    Expect_Lines(Probe_Run<QuorvintaLib::File_Nut>(file), {"General 0: Format = Nut"});
    file[0] = 'N';
    EXPECT_TRUE(Refused_At_First_Buffer<QuorvintaLib::File_Nut>(file, file.size()));
}

TEST(File_Amv, AmvAndMidiProbesRefuseEveryInput)
{
    for (const char* name : {"a.wav", "s.swf"}) {
        SCOPED_TRACE(name);
        const Bytes input = Read_Fixture(name);
        EXPECT_TRUE(Refused_At_First_Buffer<QuorvintaLib::File_Amv>(input, 1000));
        EXPECT_TRUE(Refused_At_First_Buffer<QuorvintaLib::File_Midi>(input, 1000));
    }
}
