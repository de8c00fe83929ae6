// The fixtures of PCM, ADPCM and AU made with ffmpeg and sox, through the analysis
// instance: QuickTime sound entries, WAVE format tags, a Matroska A_PCM track, DVD and
// Blu-ray LPCM, and Sun/NeXT files. The report is the same in small odd blocks.
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Au.h"
#include "parsers/containers/File_Mk.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <fstream>
#include <iterator>

using namespace AudioFileTest;

namespace {

std::string Path(const std::string& name) { return std::string(QUORVINTA_FIXTURES) + "/" + name; }

// A file that cannot be opened gives an empty vector and no error, so a caller that would pass on
// no input must check for it, as Expect_Same_In_Blocks does.
Bytes Read_File(const std::string& name)
{
    // Binary mode keeps the samples byte for byte: text mode on Windows would turn CR LF into LF
    // and stop at a 0x1A byte.
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys are kind, stream number and field, as in Audio/0/Format. Only the listed fields are
// compared, so a field left out of a row may hold anything; one that must be missing is listed
// with the value (absent).
struct Fixture_Case {
    const char* File;
    std::vector<std::pair<const char*, const char*>> Fields;
};

void Expect_Report(const Fixture_Case& c)
{
    SCOPED_TRACE(c.File);
    const auto fields = VideoTest::Report(Path(c.File));
    // The count comes first so that a missing field shows up as (absent) beside the expected
    // value, and at() is not reached with a key that is not there.
    for (const auto& [key, value] : c.Fields)
        EXPECT_EQ(fields.count(key) ? fields.at(key) : "(absent)", value) << key;
}

// The streams of the container's parser in small odd blocks are those of the whole file.
template <class Parser> void Expect_Same_In_Blocks(const char* file, const QuorvintaTest::Parser_Factory& made = nullptr)
{
    SCOPED_TRACE(file);
    const Bytes input = Read_File(file);
    // Without this a missing fixture could pass, since no bytes give the same streams in any block
    // size.
    ASSERT_FALSE(input.empty());
    // Each feed needs a fresh parser with no state from the last, hence a factory. The made
    // argument is for a parser that must be set up before its first byte; otherwise Parser is
    // default-constructed.
    const QuorvintaTest::Parser_Factory make =
        made ? made : QuorvintaTest::Parser_Factory([] { return std::make_unique<Parser>(); });
    const auto whole = QuorvintaTest::Feed_In_Blocks(make, input, 0);
    // Both sizes are odd, so block ends fall on even and odd offsets alike (7, 14, 21) and cut
    // through multi-byte fields. 4093 is 3 short of 4096, so its ends drift against power-of-two
    // boundaries.
    for (std::size_t block : {std::size_t(7), std::size_t(4093)}) {
        const auto split = QuorvintaTest::Feed_In_Blocks(make, input, block);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Text(), split.Text()), "") << block;
    }
}

} // namespace

TEST(Pcm_Fixtures, QuickTimeSoundEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // U-law and A-law are expected as Format ADPCM with the law in Format_Profile, not as PCM. The
    // WAVE and AU tests expect the same Format for U-law, so a change of that name touches all
    // three.
    const Fixture_Case cases[] = {
        {"audio/twos.mov",
         {{"Audio/0/Format", "PCM"},
          {"Audio/0/Format_Settings_Endianness", "Big"},
          {"Audio/0/Format_Settings_Sign", "Signed"},
          {"Audio/0/BitRate_Mode", "CBR"}}},
        {"audio/in24.mov", {{"Audio/0/Format_Settings_Sign", "Signed"}, {"Audio/0/BitDepth", "24"}}},
        {"audio/fl32.mov", {{"Audio/0/Format_Settings_Sign", "Float"}, {"Audio/0/BitDepth", "32"}}},
        {"audio/ima4.mov",
         {{"Audio/0/Format", "ADPCM"},
          {"Audio/0/Format_Settings", "IMA"},
          {"Audio/0/Format_Settings_Firm", "IMA"},
          {"Audio/0/BitRate_Mode", "CBR"}}},
        {"audio/ulaw.mov", {{"Audio/0/Format", "ADPCM"}, {"Audio/0/Format_Profile", "U-Law"}}},
        {"audio/alaw.mov", {{"Audio/0/Format", "ADPCM"}, {"Audio/0/Format_Profile", "A-Law"}}},
        {"mpeg4/dv25.mov",
         {{"Audio/0/Format_Settings_Endianness", "Little"}, {"Audio/0/Format_Settings_Sign", "Signed"}}},
    };
    for (const Fixture_Case& c : cases)
        Expect_Report(c);
    // Samples here take 3 bytes, and neither 7 nor 4093 is a multiple of 3, so block ends fall
    // inside samples.
    Expect_Same_In_Blocks<QuorvintaLib::File_Mpeg4>("audio/in24.mov");
    Expect_Same_In_Blocks<QuorvintaLib::File_Mpeg4>("audio/ima4.mov");
}

TEST(Pcm_Fixtures, WaveAndMatroskaTracks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Fixture_Case cases[] = {
        // PCM in WAVE (tag 1) is described by File_Pcm as in AVI, while the DTS and AES3
        // candidates look at its samples; WAVE's byte order is that of samples of more
        // than one byte, and of no coded format.
        {"audio/pcm16.wav",
         {{"Audio/0/Format", "PCM"},
          {"Audio/0/Format_Settings", "Little / Signed"},
          {"Audio/0/Format_Settings_Endianness", "Little"},
          {"Audio/0/Format_Settings_Sign", "Signed"}}},
        {"audio/pcm8.wav",
         {{"Audio/0/Format", "PCM"},
          {"Audio/0/BitDepth", "8"},
          {"Audio/0/Format_Settings_Sign", "Unsigned"},
          {"Audio/0/Format_Settings_Endianness", "(absent)"}}},
        {"audio/f32.wav",
         {{"Audio/0/Format", "PCM"},
          {"Audio/0/Format_Settings_Sign", "Float"},
          {"Audio/0/Format_Settings_Endianness", "Little"}}},
        {"audio/adpcm.wav", {{"Audio/0/Format", "ADPCM"}, {"Audio/0/Format_Settings_Endianness", "(absent)"}}},
        {"audio/ulaw.wav",
         {{"Audio/0/Format", "ADPCM"},
          {"Audio/0/Format_Profile", "U-Law"},
          {"Audio/0/Format_Settings_Endianness", "(absent)"}}},
        {"audio/mp3.wav", {{"Audio/0/Format", "MPEG Audio"}, {"Audio/0/Format_Settings_Endianness", "(absent)"}}},
        {"audio/dts.wav", {{"Audio/0/Format", "DTS"}, {"Audio/0/Format_Settings_Endianness", "(absent)"}}},
        {"audio/ac3.wav", {{"Audio/0/Format", "AC-3"}, {"Audio/0/Format_Settings_Endianness", "Big"}}},
        // AES3 bursts in 16-bit samples: the stream taken over keeps no PCM sign.
        {"audio/ac3spdif.wav",
         {{"Audio/0/Format", "AC-3"},
          {"Audio/0/Format_Settings_Endianness", "Little"},
          {"Audio/0/Format_Settings_Sign", "(absent)"},
          {"Audio/0/Format_Settings", "(absent)"}}},
        {"audio/pcm.mkv", {{"Audio/0/Format", "PCM"}, {"Audio/0/Format_Settings_Endianness", "Little"}}},
    };
    for (const Fixture_Case& c : cases)
        Expect_Report(c);
    Expect_Same_In_Blocks<QuorvintaLib::File_Riff>("audio/pcm8.wav");
    // The AC-3 bursts are found in the samples and take over a stream declared as PCM, so this
    // checks that the takeover does not depend on how much arrives at once.
    Expect_Same_In_Blocks<QuorvintaLib::File_Riff>("audio/ac3spdif.wav");
    Expect_Same_In_Blocks<QuorvintaLib::File_Mk>("audio/pcm.mkv");
}

TEST(Pcm_Fixtures, DiscLpcm)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // BitRate follows from the other fields: 48000 Hz x 2 channels x 16 bits = 1536000. The next
    // file gives 96000 x 2 x 24 = 4608000.
    Expect_Report({"audio/lpcm.vob",
                   {{"Audio/0/Format", "PCM"},
                    {"Audio/0/BitDepth", "16"},
                    {"Audio/0/SamplingRate", "48000"},
                    {"Audio/0/Channel(s)", "2"},
                    {"Audio/0/BitRate", "1536000"}}});
    // Sampling-frequency code 1 is 96 kHz (DVD-Video).
    Expect_Report({"audio/lpcm96.vob",
                   {{"Audio/0/BitDepth", "24"},
                    {"Audio/0/SamplingRate", "96000"},
                    {"Audio/0/Channel(s)", "2"},
                    {"Audio/0/BitRate", "4608000"}}});
    // The same 4608000 as the DVD file above, by another product: 6 channels x 16 bits x 48000 Hz.
    // In 3/2/0.1 the numbers are the front, side and LFE channels.
    Expect_Report({"audio/lpcm.m2ts",
                   {{"Audio/0/Format", "PCM"},
                    {"Audio/0/Channel(s)", "6"},
                    {"Audio/0/ChannelPositions", "Front: L C R, Side: L R, LFE"},
                    {"Audio/0/ChannelPositions/String2", "3/2/0.1"},
                    {"Audio/0/MuxingMode", "Blu-ray"},
                    {"Audio/0/BitDepth", "16"},
                    {"Audio/0/BitRate", "4608000"}}});
    Expect_Same_In_Blocks<QuorvintaLib::File_MpegPs>("audio/lpcm.vob");
    Expect_Same_In_Blocks<QuorvintaLib::File_MpegTs>("audio/lpcm.m2ts", [] {
        auto bdav = std::make_unique<QuorvintaLib::File_MpegTs>();
        // Blu-ray streams put 4 bytes before each 188-byte transport packet, making units of 192.
        // It is set inside the factory so that each of the three feeds has it before its first
        // byte.
        bdav->Packet_Prefix_Size = 4;
        return bdav;
    });
}

TEST(Pcm_Fixtures, SunAudioFiles)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The numbers agree with each other: 44100 x 2 channels x 2 bytes = 176400 bytes a second, so
    // this StreamSize lasts 1000 ms.
    Expect_Report({"audio/s16.au",
                   {{"General/0/Format", "AU"},
                    {"Audio/0/Format", "PCM"},
                    {"Audio/0/CodecID", "16-bit signed linear"},
                    {"Audio/0/Codec", "16-bit signed linear"},
                    {"Audio/0/Channel(s)", "2"},
                    {"Audio/0/SamplingRate", "44100"},
                    {"Audio/0/StreamSize", "176400"},
                    {"Audio/0/BitRate_Mode", "CBR"},
                    {"Audio/0/Duration", "1000"}}});
    // One byte a sample here: 8000 bytes at 8000 Hz in one channel last 1000 ms. The comment
    // belongs to the file as a whole, so it is expected on General and not on Audio.
    Expect_Report({"audio/ulaw.au",
                   {{"Audio/0/Format", "ADPCM"},
                    {"Audio/0/Codec", "8-bit mu-law"},
                    {"Audio/0/SamplingRate", "8000"},
                    {"Audio/0/Channel(s)", "1"},
                    {"Audio/0/StreamSize", "8000"},
                    {"Audio/0/Duration", "1000"},
                    {"General/0/Comment", "Processed by SoX"}}});
    for (const char* file : {"audio/s16.au", "audio/ulaw.au"}) {
        SCOPED_TRACE(file);
        Parse_Every_Split<QuorvintaLib::File_Au>(Read_File(file));
    }
}
