// The writer's ALS, Monkey's Audio, LA, RK Audio, True Audio, Musepack SV7 and SV8 and
// TAK files: through the analysis instance (detection, as the report program sees them)
// and through their parser fed whole and in small odd-sized blocks. Each file has an
// ID3v1 tag behind its audio, on which the jump past the audio lands.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_La.h"
#include "parsers/audio/File_Mpc.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_Rkau.h"
#include "parsers/audio/File_Tak.h"
#include "parsers/audio/File_Tta.h"
#include "parsers/audio/Lossless_Audio_Writer.h"
#include "parsers/audio/Temp_File.h"
#include "parsers/audio/Xiph_Split.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace LosslessTest;
using namespace QuorvintaLib;

namespace {

using Expected = std::vector<std::pair<std::string, std::string>>;
using Make = std::function<std::unique_ptr<File__Analyze>()>;

// Gives a std::function that builds a new Parser on every call. Rows for different parser classes
// can then share the one Make type, and each feed of the same bytes can start from a parser that
// holds nothing from an earlier feed.
template <class Parser> Make Maker()
{
    return [] { return std::make_unique<Parser>(); };
}

// The quotient as text with three decimals, because fields are compared as strings: Ratio(3, 2) is
// "1.500". Callers pass samples times channels times bytes per sample as the first size; the
// second must be above zero.
std::string Ratio(double uncompressed, double compressed)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", uncompressed / compressed);
    return text;
}

// The audio (header and filler of `filler` bytes) and an ID3v1 tag behind it.
Bytes Tagged(const Bytes& header, std::size_t filler = 300) { return With(With(header, Filler(filler)), Id3v1("v1")); }

// One file and what is expected of it. Name labels failures and also names the temporary file, so
// it must be a valid file name. Parser serves only the direct feeds: the report gets just a path
// and has to find the format itself. The value "(absent)" in Fields demands that the field is
// missing.
struct Case {
    const char* Name;
    Make Parser;
    Bytes File;
    Expected Fields;
};

// Holds two readings of the same bytes to one table: the file on disk through the report, and the
// bytes given straight to the parser. A field wrong in the report alone points away from the
// parser, towards detection or the steps around it.
void Check(const Case& c)
{
    SCOPED_TRACE(c.Name);
    // Declared before the file and both readings, so it is destroyed after them, whichever way the
    // function ends.
    QuorvintaTest::Global_Settings_Guard restore;
    const AudioFileTest::Temp_File file(c.Name, c.File);
    const auto report = VideoTest::Report(file.Path());
    // Every split, down to single bytes, still finds the tags behind the audio.
    const auto split = DtsTest::Fields_Of(XiphTest::Same_Streams_For_Every_Split(c.Parser, c.File).Streams);
    for (const auto& [key, value] : c.Fields) {
        // count is asked first because at throws on a missing key, which would end the test
        // instead of reporting one field. The text "(absent)" is also what the tables use to
        // demand a missing field, so both cases go through the same comparison.
        EXPECT_EQ(report.count(key) ? report.at(key) : "(absent)", value) << key << " (report)";
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test. It leaves out General/0/Format and also General/0/Format_Version, which the LA row
        // uses, from the parser comparison; General/0/Title is still compared in both readings.
        if (key.rfind("General/0/Format", 0) != 0) {
            EXPECT_EQ(AudioFileTest::Field(split, key), value) << key << " (parser)";
        }
    }
}

std::string Size(std::size_t bytes) { return std::to_string(bytes); }

} // namespace

// Unless a row says otherwise, a file is a header, 300 filler bytes and a 128-byte ID3v1 tag. The
// expected StreamSize is therefore the file size less 128, and ratios and bit rates are worked out
// from that same number, so a change in a header's length needs no change here.
TEST(Lossless_Files, HeaderOnlyFormats)
{
    const Bytes als = Tagged(Als({}));
    Ape_Header normal; // 3990, level 2000: 73728 + 1000 samples
    Ape_Header old;    // 3970, 24 bits: 294912 + 1000 samples, the WAVE header and a seek table
    old.Version = 3970;
    old.Flags = 0x0008;
    old.Seek_Entries = 3;
    old.Level = 3000;
    // A level with no setting name: its row wants the format recognised but
    // Encoded_Library_Settings missing, where 2000 gives "Normal" and 3000 gives "High".
    Ape_Header unnamed;
    unnamed.Level = 1500;
    // 10 samples at 44100 Hz last 0.23 ms, which is cut to a Duration of 0. The row then wants a
    // BitRate of 0, so a division by that duration must not take place.
    Ape_Header instant; // 10 samples: under 1 ms
    instant.Total_Frames = 1;
    instant.Final_Blocks = 10;
    const Bytes ape = Tagged(Ape(normal));
    const Bytes ape_old = Tagged(Ape(old));
    const Bytes ape_instant = Tagged(Ape(instant));
    const Bytes la = Tagged(La({}));
    const Bytes rkau = Tagged(Rkau({}));
    // The only file of this table with a tag at both ends. The two titles differ, "lead" in front
    // and "v1" behind, so the Title field shows which tag was kept.
    const Bytes tta = With(Id3v2("lead"), Tagged(Tta({})));
    // Both tags lie outside the audio, so the sum of their sizes is taken off the file size for
    // StreamSize and for the ratio.
    const std::size_t tta_tag = Id3v2("lead").size() + 128;

    // Durations are whole milliseconds, cut and not rounded: 74728 samples at 44100 Hz are 1694.5
    // ms and give 1694. The ratios start from the decoded size: 74728 * 4 for two channels of 2
    // bytes, 295912 * 6 for two channels of 3 bytes, and 88200 for the one-channel ALS second.
    const Case cases[] = {
        {"a.als", Maker<File_Als>(), als,
         {{"General/0/Format", "ALS"},
          {"General/0/Title", "v1"},
          {"Audio/0/Format", "ALS"},
          {"Audio/0/Codec", "ALS"},
          {"Audio/0/Channel(s)", "1"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/Duration", "1000"},
          {"Audio/0/StreamSize", Size(als.size() - 128)},
          {"Audio/0/Compression_Ratio", Ratio(88200, als.size() - 128)}}},
        {"a.ape", Maker<File_Ape>(), ape,
         {{"General/0/Format", "Monkey's Audio"},
          {"General/0/Title", "v1"},
          {"Audio/0/Format", "Monkey's Audio"},
          {"Audio/0/Codec", "APE"},
          {"Audio/0/Encoded_Library_Settings", "Normal"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/Duration", "1694"},
          {"Audio/0/StreamSize", Size(ape.size() - 128)},
          {"Audio/0/BitRate", std::to_string((ape.size() - 128) * 8000 / 1694)},
          {"Audio/0/Compression_Ratio", Ratio(74728.0 * 4, ape.size() - 128)}}},
        {"old.ape", Maker<File_Ape>(), ape_old,
         {{"Audio/0/Format", "Monkey's Audio"},
          {"Audio/0/Encoded_Library_Settings", "High"},
          {"Audio/0/BitDepth", "24"},
          {"Audio/0/Duration", "6710"},
          {"Audio/0/Compression_Ratio", Ratio(295912.0 * 6, ape_old.size() - 128)}}},
        {"unnamed.ape", Maker<File_Ape>(), Tagged(Ape(unnamed)),
         {{"Audio/0/Format", "Monkey's Audio"}, {"Audio/0/Encoded_Library_Settings", "(absent)"}}},
        {"instant.ape", Maker<File_Ape>(), ape_instant,
         {{"Audio/0/Duration", "0"}, {"Audio/0/BitRate", "0"}}},
        {"a.la", Maker<File_La>(), la,
         {{"General/0/Format", "LA"},
          {"General/0/Format_Version", "0.4"},
          {"Audio/0/Format_Version", "0.4"},
          {"Audio/0/Codec", "LA"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/Duration", "1000"},
          // The samples count both channels: 88200 of 2 bytes.
          {"Audio/0/Compression_Ratio", Ratio(176400, la.size() - 128)}}},
        {"a.rka", Maker<File_Rkau>(), rkau,
         {{"General/0/Format", "RK Audio"},
          {"Audio/0/Codec", "Rkau"},
          {"Audio/0/Encoded_Library", "1.07"},
          {"Audio/0/Compression_Mode", "Lossless"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/Duration", "1000"},
          {"Audio/0/BitRate_Mode", "VBR"},
          {"Audio/0/StreamSize", Size(rkau.size() - 128)},
          {"Audio/0/Compression_Ratio", Ratio(176400, rkau.size() - 128)}}},
        {"lead.tta", Maker<File_Tta>(), tta,
         {{"General/0/Format", "TTA"},
          {"General/0/Title", "lead"}, // the leading tag, kept until recognition, wins
          {"Audio/0/Codec", "TTA "},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/Duration", "1000"},
          {"Audio/0/BitRate_Mode", "VBR"},
          {"Audio/0/StreamSize", Size(tta.size() - tta_tag)},
          {"Audio/0/Compression_Ratio", Ratio(176400, tta.size() - tta_tag)}}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Lossless_Files, Musepack)
{
    // Builds an SV7 file with a tag at each end, whose titles are "sv7" and "v1". The three
    // arguments are the header fields that the rows vary; the others keep the defaults of
    // Mpc_Header.
    const auto sv7 = [](std::uint32_t frames, std::uint8_t profile, std::uint8_t encoder) {
        Mpc_Header h;
        h.Frames = frames;
        h.Profile = profile;
        h.Encoder = encoder;
        return With(Id3v2("sv7"), Tagged(Mpc(h)));
    };
    // 100 frames of 1152 samples are 115200 samples, or 2612 ms at 44100 Hz. Encoder 116 is
    // expected as "1.16 Beta", while 115 gives "1.15 Alpha" and 110 a plain "1.10".
    const Bytes beta = sv7(100, 10, 116);
    const std::size_t lead = Id3v2("sv7").size();
    // An SV8 file is its four-letter signature and then a chain of packets, each with a two-letter
    // key. EI, RG, SO and CT stand between the stream header and AP, and no row checks a field for
    // them: they are there to be passed over without losing the place in the chain.
    Bytes sv8{'M', 'P', 'C', 'K'};
    // 441000 samples with rate index 0, which is 44100 Hz, make exactly 10000 ms.
    Append(sv8, Sv8_Stream_Header(441000, 0));
    Append(sv8, Sv8_Packet("EI", {0x8B, 1, 16, 3}));
    Append(sv8, Sv8_Packet("RG", {1, 0x10, 0, 0, 0, 0x10, 0, 0, 0}));
    Append(sv8, Sv8_Packet("SO", Var(1234)));
    Append(sv8, Sv8_Packet("CT", Filler(20)));
    Append(sv8, Sv8_Packet("AP", Filler(200)));
    sv8 = With(sv8, Id3v1("v1"));
    // A sample count of 0 with rate index 1. The rate of 48000 must still be given, but
    // SamplingCount, Duration and BitRate must be missing and not 0. No ID3v1 tag follows, so the
    // file ends with its AP packet.
    Bytes sv8_empty{'M', 'P', 'C', 'K'};
    Append(sv8_empty, Sv8_Stream_Header(0, 1));
    Append(sv8_empty, Sv8_Packet("AP", Filler(50)));
    Bytes sv8_rate7{'M', 'P', 'C', 'K'};
    Append(sv8_rate7, Sv8_Stream_Header(1000, 7));
    Append(sv8_rate7, Sv8_Packet("AP", Filler(50)));

    // The two versions treat an empty stream differently: SV7 with 0 frames has a Duration of 0
    // and no BitRate, SV8 with 0 samples has neither. The expected bit rates repeat integer
    // divisions from left to right, so regrouping them could change the last digit.
    const Case cases[] = {
        {"beta.mpc", Maker<File_Mpc>(), beta,
         {{"General/0/Format", "Musepack SV7"},
          {"General/0/Title", "sv7"},
          {"Audio/0/Codec", "SV7"},
          {"Audio/0/Codec_Settings", "Standard (q=5)"},
          {"Audio/0/Encoded_Library", "1.16 Beta"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/SamplingCount", "115200"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/Duration", "2612"},
          {"Audio/0/BitRate", std::to_string((beta.size() - 25) * 44100 * 8 / 100 / 1152)},
          {"Audio/0/StreamSize", Size(beta.size() - lead - 128)}}},
        {"zero.mpc", Maker<File_Mpc>(), sv7(0, 3, 0),
         {{"Audio/0/Encoded_Library", "0.00"},
          {"Audio/0/Codec_Settings", "(absent)"},
          {"Audio/0/Duration", "0"},
          {"Audio/0/BitRate", "(absent)"}}},
        {"110.mpc", Maker<File_Mpc>(), sv7(10, 0, 110), {{"Audio/0/Encoded_Library", "1.10"}}},
        {"115.mpc", Maker<File_Mpc>(), sv7(10, 0, 115), {{"Audio/0/Encoded_Library", "1.15 Alpha"}}},
        {"a.mpc", Maker<File_MpcSv8>(), sv8,
         {{"General/0/Format", "Musepack SV8"},
          {"General/0/Title", "v1"},
          {"Audio/0/Codec", "SV8"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/SamplingCount", "441000"},
          {"Audio/0/Duration", "10000"},
          {"Audio/0/BitRate", std::to_string(sv8.size() * 44100 * 8 / 441000)},
          {"Audio/0/BitDepth", "16"}}},
        {"empty.mpc", Maker<File_MpcSv8>(), sv8_empty,
         {{"Audio/0/SamplingRate", "48000"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/SamplingCount", "(absent)"},
          {"Audio/0/Duration", "(absent)"},
          {"Audio/0/BitRate", "(absent)"}}},
        // Index 7 has no rate: nothing derived from one.
        {"rate7.mpc", Maker<File_MpcSv8>(), sv8_rate7,
         {{"Audio/0/Format", "Musepack SV8"},
          {"Audio/0/SamplingRate", "(absent)"},
          {"Audio/0/Duration", "(absent)"},
          {"Audio/0/BitRate", "(absent)"},
          {"Audio/0/SamplingCount", "1000"}}},
        // A leading tag is read before the signature, as for the other tagged formats.
        {"lead.mpc", Maker<File_MpcSv8>(), With(Id3v2("sv8"), sv8),
         {{"Audio/0/Format", "Musepack SV8"}, {"Audio/0/SamplingCount", "441000"}}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Lossless_Files, Tak)
{
    // Only the stream information and the preset byte vary. The version bytes are passed lowest
    // part first: 1, 3, 2 is expected as "2.3.1".
    const auto tak = [](const Tak_Info& info, std::uint8_t preset) {
        return Tagged(Tak({Tak_Stream_Info(info), Tak_Object(2, {0, 0, 0, 0, 0, 0, 0}), Tak_Encoder(1, 3, 2, preset)}));
    };
    // Settings far from the defaults: the row built from them wants 6000 Hz, one channel and no
    // BitDepth at all.
    Tak_Info low;
    low.R = 15;
    low.D = 3;
    low.Stereo = false;
    // In the preset byte the low four bits give the number and the high four the suffix: 0x14 is
    // "-p4e", 0x0A is "-p10" and 0xB2 is "-p2-B".
    const Bytes standard = tak({}, 0x14);
    // What is left after the 300 filler bytes and the 128-byte tag is the part before the audio.
    // The StreamSize expected below is the file size less this, 428 bytes, so for TAK the trailing
    // tag is counted in, unlike in the other tables.
    const std::size_t header = standard.size() - 300 - 128;
    // Stream information alone, with no filler and no tag: the file ends where the audio would
    // start. The format must still be accepted, with a StreamSize of 0.
    const Bytes last_byte = Tak({Tak_Stream_Info({})});

    const Case cases[] = {
        {"a.tak", Maker<File_Tak>(), standard,
         {{"General/0/Format", "TAK"},
          {"General/0/Title", "v1"},
          {"Audio/0/Codec", "TAK"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/Duration", "4000"},
          {"Audio/0/Encoded_Library", "TAK"},
          {"Audio/0/Encoded_Library/Version", "2.3.1"},
          {"Audio/0/Encoded_Library/String", "TAK 2.3.1"},
          {"Audio/0/Encoded_Library_Settings", "-p4e"},
          {"Audio/0/StreamSize", Size(standard.size() - header)}}},
        {"p10.tak", Maker<File_Tak>(), tak({}, 0x0A), {{"Audio/0/Encoded_Library_Settings", "-p10"}}},
        {"p2b.tak", Maker<File_Tak>(), tak(low, 0xB2),
         {{"Audio/0/Encoded_Library_Settings", "-p2-B"},
          {"Audio/0/SamplingRate", "6000"},
          {"Audio/0/Channel(s)", "1"},
          {"Audio/0/BitDepth", "(absent)"}}},
        {"last.tak", Maker<File_Tak>(), last_byte, {{"Audio/0/Format", "TAK"}, {"Audio/0/StreamSize", "0"}}},
    };
    for (const Case& c : cases)
        Check(c);
}

namespace {

// A fixture by name, and fed to its parser whole and in every split (the push sweep of
// the fixtures pushes it through the detector in blocks too).
void Check_Fixture(const char* name, const Make& parser, const Expected& fields)
{
    SCOPED_TRACE(name);
    QuorvintaTest::Global_Settings_Guard restore;
    const auto report = VideoTest::Report(XiphTest::Fixture(name));
    // The fixture is read into memory for this pass, so the parser gets the bytes with no
    // detection before it.
    const auto split = DtsTest::Fields_Of(
        XiphTest::Same_Streams_For_Every_Split(parser, XiphTest::Read_File(XiphTest::Fixture(name))).Streams);
    // Unlike Check, this compares every key in both readings, with no exception for
    // General/0/Format. Tables for this function therefore name the format by its Audio/0/Format
    // field.
    for (const auto& [key, value] : fields) {
        EXPECT_EQ(AudioFileTest::Field(report, key), value) << key << " (report)";
        EXPECT_EQ(AudioFileTest::Field(split, key), value) << key << " (parser)";
    }
}

} // namespace

// The channel count is the 4-bit field of the stream information, not its lowest bit.
TEST(Lossless_Files, TakChannelCountOfFourBits)
{
    // One bit has two values and could not tell these three counts apart. Depths of 16 and 24 bits
    // are mixed in, so a shift in the neighbouring fields would show too.
    const struct {
        const char* File;
        const char* Channels;
        const char* Bit_Depth;
    } cases[] = {{"tak4.tak", "4", "16"}, {"tak6.tak", "6", "24"}, {"tak3.tak", "3", "16"}};
    for (const auto& c : cases)
        Check_Fixture(c.File, Maker<File_Tak>(),
                      {{"Audio/0/Format", "TAK"},
                       {"Audio/0/Channel(s)", c.Channels},
                       {"Audio/0/BitDepth", c.Bit_Depth},
                       {"Audio/0/SamplingRate", "48000"},
                       {"Audio/0/Duration", "2000"}});
}

// SV7 codes two channels only; SV8 gives the count in its stream header, and is found
// after a leading ID3v2 tag, which is merged.
TEST(Lossless_Files, MusepackChannelsAndLeadingTag)
{
    Check_Fixture("sv7.mpc", Maker<File_Mpc>(), {{"Audio/0/Format", "Musepack SV7"}, {"Audio/0/Channel(s)", "2"}});
    Check_Fixture("sv8-1.mpc", Maker<File_MpcSv8>(), {{"Audio/0/Format", "Musepack SV8"}, {"Audio/0/Channel(s)", "1"}});
    // General/0/StreamSize is expected to be 0 here and 30 in the fixture with the leading tag
    // below.
    Check_Fixture("sv8-2.mpc", Maker<File_MpcSv8>(),
                  {{"Audio/0/Channel(s)", "2"}, {"Audio/0/Duration", "10000"}, {"General/0/StreamSize", "0"}});
    // The 30 bytes fit an ID3v2 tag with a single text frame: 10 for the tag header, 10 for the
    // frame header, 1 for the text encoding and 9 for "LeadTitle".
    Check_Fixture("sv8-id3.mpc", Maker<File_MpcSv8>(),
                  {{"Audio/0/Format", "Musepack SV8"},
                   {"Audio/0/Channel(s)", "2"},
                   {"General/0/Title", "LeadTitle"},
                   {"General/0/StreamSize", "30"}});
}
