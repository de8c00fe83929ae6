// The AAC fixtures made by ffmpeg: ADTS (with and without an ID3v2 tag, and with a
// program config element), LOAS/LATM, an ADIF file made from the ADTS frames, and the
// same stream in MP4, Matroska, FLV and MPEG-TS, the last also cut into one payload per
// ADTS frame.
#include "parsers/audio/Aac_Test_Support.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace AacTest;

namespace {

using Ac3Test::Path;
using Ac3Test::Read_File;

const std::initializer_list<Expected> Lc_Stereo = {
    {"Format", "AAC"},          {"Format_Profile", "LC"}, {"Codec", "AAC LC"},
    {"SamplingRate", "44100"},  {"Channel(s)", "2"},      {"ChannelPositions", "Front: L R"},
    {"ChannelPositions/String2", "2/0/0"},
};

} // namespace

TEST(Aac_Fixtures, AdtsInEveryBlockSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes lc = Read_File("aac-lc.aac");
    const Fields fields = Parse_Every_Split(lc);
    Expect_Fields(fields, Lc_Stereo);
    Expect_Fields(fields, {{"General/0/Format", "ADTS"}, {"Format_Version", "Version 4"}, {"BitRate_Mode", "VBR"}});

    const Fields tagged = Parse_Every_Split(Read_File("aac-id3.aac"));
    Expect_Fields(tagged, Lc_Stereo);
    Expect_Fields(tagged, {{"General/0/Track", "T"}});

    Expect_Fields(Parse_Every_Split(Read_File("aac-quad.aac")),
                  {{"Channel(s)", "4"}, {"ChannelPositions", "Front: L R, Back: L R"},
                   {"ChannelPositions/String2", "2/0/2"}, {"SamplingRate", "48000"}, {"Format_Profile", "LC"}});

    // At parse speed 1, the extremes of the frames at the stream's rate.
    restore.With_Parse_Speed(1);
    const std::vector<Bytes> frames = Adts_Frames(lc);
    ASSERT_GT(frames.size(), 100u);
    const auto [smallest, largest] = std::minmax_element(frames.begin(), frames.end(), [](const Bytes& a, const Bytes& b) {
        return a.size() < b.size();
    });
    const Fields whole = Parse_Every_Split(lc);
    EXPECT_EQ(Get(whole, "Audio/0/BitRate_Minimum"), std::to_string(smallest->size() * 8 * 44100 / 1024));
    EXPECT_EQ(Get(whole, "Audio/0/BitRate_Maximum"), std::to_string(largest->size() * 8 * 44100 / 1024));
}

// ADTS frames do not say the stream's length: the file's size over the mean frame does.
TEST(Aac_Fixtures, AdtsDurationFromTheFileSize)
{
    for (const float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        Expect_Fields(Parse_Every_Split(Read_File("adts-1s.aac")),
                      {{"FrameCount", "48"}, {"Duration", "1024"}, {"SamplingCount", "49152"},
                       {"General/0/Duration", "1024"}, {"StreamSize", "9329"}});
    }
    // Read to the end, every frame counts, the short last one too (14 bytes of silence
    // in aac-lc.aac); a frame cut by the end of the file is none.
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    const Bytes lc = Read_File("aac-lc.aac");
    const std::vector<Bytes> frames = Adts_Frames(lc);
    ASSERT_EQ(frames.size(), 174u);
    Expect_Fields(Parse_Every_Split(lc), {{"FrameCount", "174"}, {"Duration", "4040"}});
    std::size_t cut = 0;
    for (std::size_t i = 0; i < 20; ++i)
        cut += frames[i].size();
    const Bytes head(lc.begin(), lc.begin() + std::ptrdiff_t(cut + frames[20].size() / 2));
    Expect_Fields(Parse_Every_Split(head), {{"FrameCount", "20"}, {"SamplingCount", "20480"}});
}

TEST(Aac_Fixtures, LatmInEveryBlockSize)
{
    Expect_Fields(Parse_Every_Split(Read_File("aac.latm")),
                  {{"General/0/Format", "LATM"}, {"Format", "AAC"}, {"Format_Profile", "LC"}, {"SamplingRate", "44100"},
                   {"Channel(s)", "2"}});
}

TEST(Aac_Fixtures, AdifFromTheAdtsFrames)
{
    std::vector<Bytes> blocks;
    for (const Bytes& frame : Adts_Frames(Read_File("aac-lc.aac")))
        blocks.emplace_back(frame.begin() + 7, frame.end());
    Pce stereo;
    stereo.Front = {true};
    Bytes adif = Adif_File(true, 128000, stereo, blocks);
    const Fields fields = Parse_Every_Split(adif);
    Expect_Fields(fields, {{"General/0/Format", "ADIF"}, {"General/0/OverallBitRate_Mode", "VBR"},
                           {"BitRate_Mode", "VBR"}, {"BitRate_Maximum", "128000"}, {"Channel(s)", "2"}});
    EXPECT_NE(Get(fields, "General/0/HeaderSize"), "(absent)");
    // The trailing tags are still looked for (the fields compared: the status of the
    // 1-byte run differs in its changed flag).
    Bytes tag(128, 0);
    const char title[] = "TAGEnd";
    std::copy(title, title + 6, tag.begin());
    Append(adif, tag);
    for (std::size_t block : {std::size_t(0), std::size_t(7), std::size_t(4093)}) {
        SCOPED_TRACE(block);
        const Fields tagged = Fields_Of(QuorvintaTest::Feed_In_Blocks(Maker(0), adif, block).Streams);
        Expect_Fields(tagged, {{"General/0/Format", "ADIF"}, {"General/0/Title", "End"}, {"Channel(s)", "2"}});
    }
    EXPECT_EQ(VideoTest::Report(Path("aac-lc.aac"))["General/0/Format"], "ADTS");
}

TEST(Aac_Fixtures, ContainersGiveTheStreamFields)
{
    Expect_Fields(VideoTest::Report(std::string(QUORVINTA_FIXTURES) + "/mpeg4/a.mp4"),
                  {{"Format", "AAC"}, {"Format_Profile", "LC"}, {"SamplingRate", "48000"}, {"Channel(s)", "2"}});
    for (const char* file : {"aac.mkv", "aac.flv", "aac.ts"}) {
        SCOPED_TRACE(file);
        Expect_Fields(VideoTest::Report(Path(file)), Lc_Stereo);
    }
    const Fields raw = VideoTest::Report(Path("aac-lc.aac"));
    Expect_Fields(raw, Lc_Stereo);
    Expect_Fields(VideoTest::Report(Path("aac.latm")), {{"General/0/Format", "LATM"}, {"Format", "AAC"}});
}

TEST(Aac_Fixtures, TransportStreamCutsOnePayloadPerAdtsFrame)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const auto make = []() -> std::unique_ptr<QuorvintaLib::File__Analyze> {
        return std::make_unique<QuorvintaLib::File_MpegTs>();
    };
    const auto setup = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"File_Demux_Unpacketize", u"1");
    };
    std::vector<std::string> expected;
    for (const Bytes& frame : Adts_Frames(Read_File("aac-lc.aac")))
        expected.push_back(std::to_string(frame.size()));
    const Bytes ts = Read_File("aac.ts");
    for (std::size_t block : {std::size_t(0), std::size_t(188), std::size_t(4093)}) {
        SCOPED_TRACE(block);
        const auto result = QuorvintaTest::Feed_In_Blocks(make, ts, block, setup);
        EXPECT_EQ(VideoTest::Event_Values(result.Events, "payload v3", "length"), expected);
    }
}
