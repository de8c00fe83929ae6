// SWF: the movie header, the sound and video definitions, sprites, the tag budget, and
// compressed movies (buffered whole, decompressed, parsed by a second parser), with the
// lengths a compressed header may not claim.
#include <gtest/gtest.h>

#include "parsers/containers/File_Swf.h"
#include "parsers/containers/Riff_Avi_Test_Support.h"
#include "parsers/containers/Swf_Writer.h"

using namespace RiffTest;
using ContainerTest::Read_Fixture;
using QuorvintaLib::File_Swf;
using namespace SwfTest;

namespace {

std::unique_ptr<File__Analyze> Make_Swf() { return std::make_unique<File_Swf>(); }

std::string Swf_Run(const Bytes& input)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Swf, input, nullptr, Avi_Probe()));
}

// The lines of the Video and Audio streams.
std::string Media_Lines(const std::string& run)
{
    std::string out;
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t end = std::min(run.find('\n', at), run.size());
        const std::string line = run.substr(at, end - at);
        if (line.rfind("Video ", 0) == 0 || line.rfind("Audio ", 0) == 0)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

bool Recognised(const Bytes& input, bool size_known = true)
{
    return QuorvintaTest::Feed_In_Blocks(Make_Swf, input, 0, nullptr, nullptr, size_known).Status
           & QuorvintaLib::Status_Recognised;
}

} // namespace

TEST(File_Swf, TheFlashMovieOfTheFixture)
{
    const std::string out = ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/s.swf");
    for (const char* line :
         {"General 0: Format = ShockWave", "Video 0: Width = 320", "Video 0: Height = 240", "Video 0: FrameRate = 25.000",
          "Video 0: FrameCount = 50", "Audio 0: Format = MPEG Audio", "Audio 0: Format_Version = Version 1",
          "Audio 0: Format_Profile = Layer 3", "Audio 0: Codec = MPEG-1L3", "Audio 0: SamplingRate = 44100",
          "Audio 0: Channel(s) = 2", "Video 1: ID = 0", "Video 1: Format = H.263", "Video 1: Codec = Sorenson H263",
          "Video 1: Width = 320", "Video 1: Height = 240", "Video 1: FrameCount = 50"})
        EXPECT_TRUE(ContainerTest::Has_Line(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("Audio 0: BitDepth"), std::string::npos);
}

TEST(File_Swf, ACompressedMovieCutShortGivesWhatInflated)
{
    // The zlib stream of ct.swf ends with the file, long before the movie does: the
    // header and the definitions came out before.
    const std::string out = ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/ct.swf");
    for (const char* line : {"General 0: Format = ShockWave", "Video 0: Width = 64", "Video 0: Height = 48",
                             "Video 0: FrameRate = 25.000", "Video 1: Format = H.263", "Audio 0: Format = MPEG Audio"})
        EXPECT_TRUE(ContainerTest::Has_Line(out, line)) << line << "\n" << out;
    // A stream damaged after its start breaks off there: the same.
    Bytes damaged = Compressed(Read_Fixture("s.swf"));
    for (std::size_t i = 3000; i < 3400; ++i)
        damaged[i] = std::uint8_t(i);
    const std::string run = Swf_Run(damaged);
    EXPECT_TRUE(Has(run, "Video 0: Width = 320")) << run;
    EXPECT_TRUE(Has(run, "Audio 0: Format = MPEG Audio")) << run;
}

TEST(File_Swf, CompressedMoviesGiveTheStreamsOfThePlainOne)
{
    const Bytes plain = Read_Fixture("s.swf");
    const std::string expected = Media_Lines(Swf_Run(plain));
    ASSERT_NE(expected.find("Video 1: Format = H.263"), std::string::npos) << expected;

    // Padded after its End tag so that the file length ends in the byte 0x02: buffered
    // whole however the input arrives.
    Bytes padded = plain;
    while ((padded.size() & 0xFF) != 0x02)
        padded.push_back(0);
    padded[4] = std::uint8_t(padded.size());
    padded[5] = std::uint8_t(padded.size() >> 8);
    padded[6] = std::uint8_t(padded.size() >> 16);
    for (const Bytes& movie : {Compressed(plain), Compressed(padded)}) {
        SCOPED_TRACE(movie[4]);
        const std::string run = Swf_Run(movie);
        EXPECT_TRUE(Has(run, "General 0: Format = ShockWave")) << run;
        EXPECT_EQ(Media_Lines(run), expected);
    }
    // The size not known: nothing is decompressed, and the file is not recognised.
    EXPECT_FALSE(Recognised(Compressed(plain), false));
}

TEST(File_Swf, HeaderAndDefinitions)
{
    const struct {
        const char* Name;
        Bytes Input;
        std::vector<const char*> Lines;
        std::vector<const char*> Absent;
    } cases[] = {
        {"version 6, 24 frames a second", Movie(6, 11000, 8000, 0x00, 0x18, 120, {}),
         {"General 0: Format = ShockWave", "Video 0: Width = 550", "Video 0: Height = 400",
          "Video 0: FrameRate = 24.000", "Video 0: FrameCount = 120"},
         {"Video 1: Width = 550"}},
        {"version 8, 8.8 rate", Movie(8, 11000, 8000, 0x80, 0x1D, 1, {}), {"Video 0: FrameRate = 29.500"}, {}},
        {"MP3 sound", Movie(6, 20, 20, 0, 12, 1, Define_Sound(7, 0x2F)),
         {"Audio 0: ID = 7", "Audio 0: Format = MPEG Audio", "Audio 0: Format_Version = Version 1",
          "Audio 0: Format_Profile = Layer 3", "Audio 0: Codec = MPEG-1L3", "Audio 0: SamplingRate = 44100",
          "Audio 0: Channel(s) = 2"},
         {"Audio 0: BitDepth = 16"}},
        {"little-endian PCM sound", Movie(6, 20, 20, 0, 12, 1, Define_Sound(1, 0x34)),
         {"Audio 0: Format = PCM", "Audio 0: Codec = Uncompressed Little Endian", "Audio 0: SamplingRate = 11025",
          "Audio 0: BitDepth = 8", "Audio 0: Channel(s) = 1"},
         {}},
        {"Speex stream head, long record header", Movie(6, 20, 20, 0, 12, 1, Tag(45, {0, 0xB6, 10, 0}, true)),
         {"Audio 0: Format = Speex", "Audio 0: SamplingRate = 11025", "Audio 0: BitDepth = 16"},
         {"Audio 0: ID = 0", "Audio 0: Codec = Speex"}},
        {"stream head without samples", Movie(6, 20, 20, 0, 12, 1, Sound_Head(18, 0x2F, 0)), {},
         {"Audio 0: Format = MPEG Audio"}},
        {"VP6 video stream", Movie(6, 20, 20, 0, 12, 1, Define_Video_Stream(3, 10, 64, 48, 4)),
         {"Video 1: ID = 3", "Video 1: Format = VP6", "Video 1: Codec = On2 VP6", "Video 1: Width = 64",
          "Video 1: Height = 48", "Video 1: FrameCount = 10"},
         {}},
        {"unknown video codec", Movie(6, 20, 20, 0, 12, 1, Define_Video_Stream(3, 10, 64, 48, 200)),
         {"Video 1: ID = 3", "Video 1: Width = 64"},
         {"Video 1: Format = VP6"}},
        {"stream head inside a sprite",
         Movie(6, 20, 20, 0, 12, 1,
               Tag(39, Concat({Bytes{1, 0, 1, 0}, Tag(1, {}), Sound_Head(45, 0x2F, 1152), Tag(0, {})}))),
         {"Audio 0: Format = MPEG Audio", "Audio 0: Channel(s) = 2"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string run = Swf_Run(c.Input);
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
        for (const char* line : c.Absent)
            EXPECT_FALSE(Has(run, line)) << line << "\n" << run;
    }
    // Another signature: refused.
    Bytes other = Movie(6, 20, 20, 0, 12, 1, {});
    other[0] = 'X';
    EXPECT_FALSE(Recognised(other));
}

TEST(File_Swf, TheTagBudgetEndsTheParseAfter1024Tags)
{
    // Two sounds: one in the 1023rd tag, one in the 1025th.
    Bytes tags;
    for (int i = 0; i < 1022; ++i)
        Append(tags, Tag(1, {}));
    Append(tags, Define_Sound(1, 0x2F));
    Append(tags, Tag(1, {}));
    Append(tags, Define_Sound(2, 0x2F));
    for (int i = 0; i < 975; ++i)
        Append(tags, Tag(1, {}));
    const std::string run = Swf_Run(Movie(6, 20, 20, 0, 12, 1, tags));
    EXPECT_TRUE(Has(run, "Audio 0: ID = 1")) << run;
    EXPECT_FALSE(Has(run, "Audio 1: ID = 2"));
}

TEST(File_Swf, CompressedHeadersThatClaimTooMuchOrTooLittle)
{
    const Bytes plain = Movie(6, 6400, 4800, 0, 25, 50, Concat({Define_Video_Stream(1, 50, 320, 240, 2), Bytes(3000, 0)}));
    const Bytes packed = Compressed(plain);
    // Lengths that no buffer is sized by: refused as a broken stream is.
    for (const std::uint64_t length : {std::uint64_t(4), std::uint64_t(0xFFFFFFFF), 2000 * std::uint64_t(packed.size())}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(Recognised(Compressed(plain, std::int64_t(length))));
    }
    // A zlib stream cut short (here of its check value): what came out is parsed when it
    // holds the movie header; with less, the file is refused as before.
    const std::string cut = Swf_Run(Bytes(packed.begin(), packed.end() - 4));
    EXPECT_TRUE(Has(cut, "Video 0: Width = 320")) << cut;
    EXPECT_TRUE(Has(cut, "Video 1: Format = H.263")) << cut;
    EXPECT_FALSE(Recognised(Bytes(packed.begin(), packed.begin() + 10)));
    // A stream that ends before the announced length: the second parser gets only the
    // bytes produced (the rest of the buffer is never read).
    const std::string run = Swf_Run(Compressed(plain, std::int64_t(plain.size() + 5000)));
    EXPECT_TRUE(Has(run, "Video 1: Format = H.263")) << run;
    EXPECT_TRUE(Has(run, "Video 0: Width = 320"));
    // A stream longer than announced: an error.
    EXPECT_FALSE(Recognised(Compressed(plain, std::int64_t(plain.size() - 100))));
}
