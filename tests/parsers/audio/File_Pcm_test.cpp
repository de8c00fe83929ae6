// File_Pcm and File_Adpcm: the settings each codec identifier gives, and the DVD and
// Blu-ray LPCM packet headers, 20-bit samples delivered as 16-bit ones among them.
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Adpcm.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace AudioFileTest;
using QuorvintaLib::File_Adpcm;
using QuorvintaLib::File_Pcm;

namespace {

// A parser is given a codec identifier or a series of disc packets, and the fields it fills are
// compared with tables of expected text, where "(absent)" stands for a field that was not filled.
// The identifier tests need no audio data of their own: they set the parser's members and let
// Describe_Codec_Id return the fields. The disc tests go through Feed_Packets, which also keeps
// the event log, so that the payloads handed on can be checked for length, duration and decode
// time besides the stream's description.
Fields Pcm_Of(const char16_t* codec_id, std::uint16_t bits = 0)
{
    File_Pcm pcm;
    pcm.Codec_Id = codec_id;
    pcm.Bit_Depth = bits;
    return Describe_Codec_Id(pcm);
}

// No bit depth is passed here, unlike for PCM: the ADPCM cases depend on the identifier alone.
Fields Adpcm_Of(const char16_t* codec_id)
{
    File_Adpcm adpcm;
    adpcm.Codec_Id = codec_id;
    return Describe_Codec_Id(adpcm);
}

// The order is shared with Values in the PCM cases, which are read by the same index. A name added
// here needs a value at the same place in every case, or the loop reads past the end of Values.
const char* const Setting_Fields[] = {"Format_Settings", "Format_Settings_Firm", "Format_Settings_Endianness",
                                      "Format_Settings_Sign", "Format_Settings_ITU", "Codec_Settings_Endianness",
                                      "Codec_Settings_Sign", "BitDepth"};

} // namespace

TEST(Pcm, CodecIdentifiersGiveTheirSettings)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string none = "(absent)";
    // Bits matters for identifier "1", which does not settle the sign by itself: 8 bits give
    // Unsigned with no endianness, 16 give Little / Signed, and 0 (depth not known) gives no
    // setting at all. The other identifiers are tried with 0, so a BitDepth among their values,
    // such as 24 for in24, comes from the identifier.
    struct Case {
        const char16_t* Id;
        std::uint16_t Bits;
        std::vector<std::string> Values; // in the order of Setting_Fields
    } cases[] = {
        {u"sowt", 0, {"Little / Signed", none, "Little", "Signed", none, "Little", "Signed", none}},
        {u"twos", 0, {"Big / Signed", none, "Big", "Signed", none, "Big", "Signed", none}},
        // Two's-complement integers, not unsigned ones.
        {u"in24", 0, {"Big / Signed", none, "Big", "Signed", none, "Big", "Signed", "24"}},
        {u"in32", 0, {"Big / Signed", none, "Big", "Signed", none, "Big", "Signed", "32"}},
        {u"fl32", 0, {"Big / Float", none, "Big", "Float", none, "Big", "Float", "32"}},
        {u"45", 0, {"Microsoft / G.726", "Microsoft", none, none, "G.726", none, none, none}},
        {u"3", 0, {"Float", none, none, "Float", none, none, "Float", none}},
        {u"1", 8, {"Unsigned", none, none, "Unsigned", none, none, "Unsigned", none}},
        {u"1", 16, {"Little / Signed", none, "Little", "Signed", none, "Little", "Signed", none}},
        {u"1", 0, {none, none, none, none, none, none, none, none}},
        {u"A_PCM/INT/LITTLE", 0, {"Little", none, "Little", none, none, "Little", none, none}},
        {u"A_PCM/INT/LIT", 0, {"Little", none, "Little", none, none, "Little", none, none}},
        {u"M2TS", 0, {"Big / Signed", none, "Big", "Signed", none, "Big", "Signed", none}},
        {u"SOWT", 0, {none, none, none, none, none, none, none, none}}, // case matters
    };
    for (const Case& c : cases) {
        // The depth is part of the trace because identifier "1" occurs three times.
        SCOPED_TRACE(QuorvintaLib::WideText(c.Id).Encode_Utf8() + " with " + std::to_string(c.Bits) + " bits");
        const Fields fields = Pcm_Of(c.Id, c.Bits);
        EXPECT_EQ(Field(fields, "Audio/0/Format"), "PCM");
        EXPECT_EQ(Field(fields, "Audio/0/BitRate_Mode"), "CBR");
        // Absent fields are compared too, so a setting that appears where none is expected fails
        // as well as a wrong one.
        for (std::size_t i = 0; i < std::size(Setting_Fields); ++i)
            EXPECT_EQ(Field(fields, std::string("Audio/0/") + Setting_Fields[i]), c.Values[i]) << Setting_Fields[i];
    }
}

TEST(Adpcm, CodecIdentifiersGiveProfileAndSettings)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string none = "(absent)";
    // Identifiers are matched as written: alaw gives A-Law but ALAW gives nothing, and neither
    // does 0006 with its leading zeros. An unmatched or empty identifier still leaves a stream
    // described as ADPCM, only without profile and settings.
    const struct {
        const char16_t* Id;
        std::string Profile, Settings;
    } cases[] = {
        {u"ima4", none, "IMA"},    {u"171", "U-Law", "Unisys"}, {u"172", "A-Law", "Unisys"},
        {u"alaw", "A-Law", none},  {u"7", "U-Law", none},       {u"ALAW", none, none},
        {u"0006", none, none},     {u"", none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QuorvintaLib::WideText(c.Id).Encode_Utf8());
        const Fields fields = Adpcm_Of(c.Id);
        EXPECT_EQ(Field(fields, "Audio/0/Format"), "ADPCM");
        EXPECT_EQ(Field(fields, "Audio/0/Codec"), "ADPCM");
        EXPECT_EQ(Field(fields, "Audio/0/BitRate_Mode"), "CBR");
        EXPECT_EQ(Field(fields, "Audio/0/Format_Profile"), c.Profile);
        // One expected value serves four fields, since the firm's name is also the whole of the
        // settings: 171 gives Unisys in each of them.
        for (const char* name : {"Format_Settings", "Format_Settings_Firm", "Codec_Settings", "Codec_Settings_Firm"})
            EXPECT_EQ(Field(fields, std::string("Audio/0/") + name), c.Settings) << name;
    }
}

// ---- Disc LPCM ---------------------------------------------------------------------------

namespace {

// What remains of a run once its parser is gone: the fields as text, the events and the status
// bits.
struct Disc_Run {
    Fields Streams;
    QuorvintaTest::Event_Log Log;
    std::uint32_t Status = 0;
};

// Each packet fed as one block, as the program-stream parser does.
Disc_Run Feed_Packets(const char16_t* codec_id, const std::vector<Bytes>& packets, bool twenty_to_sixteen = false,
                      std::uint64_t first_time = QuorvintaLib::All_Ones)
{
    // Declared before the configuration and the parser, so that the log registered below outlives
    // both.
    Disc_Run run;
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Register_Log(config, run.Log);
    // Set before the parser is attached to the configuration and sees its first packet.
    config.Write_Demux_PCM_20bitTo16bit(twenty_to_sixteen);
    QuorvintaTest::Ensure_Global_Defaults();
    File_Pcm pcm;
    pcm.Codec_Id = codec_id;
    // Together with Keep_Parsing this keeps the parser from stopping after the first packet. The
    // delivery test needs a second one to see the decode time advance.
    pcm.Finish_At_Once = false;
    pcm.Keep_Parsing = true; // every packet is read
    pcm.Cut_Frames = true;   // as the program-stream parser sets when it unpacketizes
    pcm.Demux_Level = 2;
    pcm.Demux_Mask = 2;
    pcm.Attach_Stream_Tables(nullptr, &config, nullptr);
    // No total size is given, as the packets are a part of a stream and not a file.
    pcm.Feed_Start(QuorvintaLib::All_Ones);
    // The time of the first packet, from which the following ones are counted. Tests that do not
    // look at times leave it at All_Ones.
    pcm.Frame_Info.Decode_Time = first_time;
    for (const Bytes& packet : packets)
        pcm.Feed_Bytes(packet.data(), packet.size());
    pcm.Feed_End();
    // The fields are dumped after Feed_End, so that those filled at the end of the stream are
    // included.
    run.Streams = DtsTest::Fields_Of(QuorvintaTest::Dump_Streams(pcm));
    run.Status = pcm.Status;
    return run;
}

} // namespace

TEST(Pcm, BluRayHeadersGiveLayoutAndBitRates)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The arguments are the channel assignment, the codes of sampling rate and depth, the size
    // written in the header and the size really supplied.
    const Disc_Run six = Feed_Packets(u"M2TS", {Bd_Lpcm(9, 1, 2, 720, 720)});
    EXPECT_EQ(Field(six.Streams, "Audio/0/Channel(s)"), "6");
    EXPECT_EQ(Field(six.Streams, "Audio/0/SamplingRate"), "48000");
    EXPECT_EQ(Field(six.Streams, "Audio/0/BitDepth"), "20");
    EXPECT_EQ(Field(six.Streams, "Audio/0/ChannelPositions"), "Front: L C R, Side: L R, LFE");
    EXPECT_EQ(Field(six.Streams, "Audio/0/ChannelPositions/String2"), "3/2/0.1");
    // 48000 Hz x 6 channels x 20 bits. The channel count is even, so no channel is added and no
    // separate encoded rate is given.
    EXPECT_EQ(Field(six.Streams, "Audio/0/BitRate"), "5760000");
    EXPECT_EQ(Field(six.Streams, "Audio/0/BitRate_Encoded"), "(absent)");
    EXPECT_EQ(Field(six.Streams, "Audio/0/MuxingMode"), "Blu-ray");
    EXPECT_EQ(Field(six.Streams, "Audio/0/Format_Settings_Endianness"), "Big");

    // Three channels are carried as four.
    const Disc_Run three = Feed_Packets(u"M2TS", {Bd_Lpcm(4, 1, 1, 480, 480)});
    // 48000 x 3 x 16 is the rate of the real channels; with the fourth one carried it is 48000 x 4
    // x 16 = 3072000.
    EXPECT_EQ(Field(three.Streams, "Audio/0/BitRate"), "2304000");
    EXPECT_EQ(Field(three.Streams, "Audio/0/BitRate_Encoded"), "3072000");

    // A payload that does not end where its size says describes nothing of the layout.
    const Disc_Run wrong = Feed_Packets(u"M2TS", {Bd_Lpcm(9, 1, 2, 720, 700)});
    // The header says 720 bytes and 700 follow, so even its valid channel assignment is not used.
    EXPECT_EQ(Field(wrong.Streams, "Audio/0/Channel(s)"), "(absent)");
    // An unknown assignment: the stream without its layout.
    const Disc_Run unknown = Feed_Packets(u"M2TS", {Bd_Lpcm(2, 1, 1, 64, 64)});
    // The rate code is the same valid 1 as above, yet no rate is given: an unknown assignment
    // drops the sampling rate along with the channels, and only the muxing mode remains.
    EXPECT_EQ(Field(unknown.Streams, "Audio/0/MuxingMode"), "Blu-ray");
    EXPECT_EQ(Field(unknown.Streams, "Audio/0/SamplingRate"), "(absent)");
}

TEST(Pcm, DvdHeadersGiveRateDepthChannelsAndLayout)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Codes 0, 1 and 2 of Quantisation mean 16, 20 and 24 bits; codes 0 to 3 of Frequency mean
    // 48000, 96000, 44100 and 32000 Hz. Bit_Rate is the product with the channels, as in 96000 x 1
    // x 20 = 1920000. Six channels have a count but no positions.
    const struct {
        std::uint8_t Quantisation, Frequency, Channels;
        std::string Bits, Rate, Bit_Rate, Positions, Counts;
    } cases[] = {
        {0, 0, 2, "16", "48000", "1536000", "Front: L R", "2/0/0.0"},
        {1, 1, 1, "20", "96000", "1920000", "Front: C", "1/0/0.0"},
        {2, 0, 6, "24", "48000", "6912000", "(absent)", "(absent)"},
        {0, 2, 2, "16", "44100", "1411200", "Front: L R", "2/0/0.0"},
        {2, 3, 2, "24", "32000", "1536000", "Front: L R", "2/0/0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bit_Rate);
        const Disc_Run run = Feed_Packets(u"VOB", {Vob_Lpcm(c.Quantisation, c.Frequency, c.Channels, 1000)});
        EXPECT_EQ(Field(run.Streams, "Audio/0/Format"), "PCM");
        EXPECT_EQ(Field(run.Streams, "Audio/0/BitDepth"), c.Bits);
        EXPECT_EQ(Field(run.Streams, "Audio/0/SamplingRate"), c.Rate);
        EXPECT_EQ(Field(run.Streams, "Audio/0/Channel(s)"), std::to_string(c.Channels));
        EXPECT_EQ(Field(run.Streams, "Audio/0/BitRate"), c.Bit_Rate);
        EXPECT_EQ(Field(run.Streams, "Audio/0/BitRate_Mode"), "CBR");
        EXPECT_EQ(Field(run.Streams, "Audio/0/ChannelPositions"), c.Positions);
        EXPECT_EQ(Field(run.Streams, "Audio/0/ChannelPositions/String2"), c.Counts);
        EXPECT_EQ(Field(run.Streams, "Audio/0/Format_Settings"), "Big / Signed");
    }
}

TEST(Pcm, TwentyBitDvdSamplesAreDeliveredAsSixteenBitOnes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 2000 bytes hold 800 samples of 20 bits, which become 1600 bytes at 16 bits. In stereo that
    // is 400 per channel, or 8333333 ns, rounded down. With six channels a group of two samples
    // per channel takes 30 bytes: 66 groups give 792 samples, 1584 bytes and 132 samples per
    // channel, and the last 20 bytes are not delivered.
    const struct {
        std::uint8_t Channels;
        std::size_t Length;
        std::string Duration; // ns of one packet: samples per channel over 48 kHz
    } cases[] = {
        // 2000 bytes: 400 groups of two stereo samples, 200 mono groups, 66 whole groups of six channels.
        {2, 1600, "8333333"},
        {1, 1600, "16666666"},
        {6, 1584, "2750000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Channels));
        const Disc_Run run = Feed_Packets(u"VOB", {Vob_Lpcm(1, 0, c.Channels, 2000), Vob_Lpcm(1, 0, c.Channels, 2000)},
                                          true, 0);
        const auto lengths = VideoTest::Event_Values(run.Log.Text(), "payload v3 ", "length");
        const auto durations = VideoTest::Event_Values(run.Log.Text(), "payload v3 ", "duration");
        const auto decodes = VideoTest::Event_Values(run.Log.Text(), "payload v3 ", "decode");
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_EQ(lengths[0], std::to_string(c.Length));
        EXPECT_EQ(durations[0], c.Duration);
        // The second packet starts where the first ends.
        char second[32];
        // The log writes decode times in hexadecimal. The first packet is at 0, so the second is
        // at the duration itself: 8333333 is logged as 7F2815.
        std::snprintf(second, sizeof second, "%llX", std::stoull(c.Duration));
        EXPECT_EQ(decodes[1], second);
    }
    // Without the option the payload after the header goes as it is.
    const Disc_Run plain = Feed_Packets(u"VOB", {Vob_Lpcm(1, 0, 2, 2000)});
    // The length counts the samples alone, without the header, and they are still packed at 20
    // bits.
    EXPECT_EQ(VideoTest::Event_Values(plain.Log.Text(), "payload v3 ", "length"), std::vector<std::string>{"2000"});
}

TEST(Pcm, ShortPacketsDescribeNoLayout)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A DVD packet shorter than its header, and a 20-bit one with less than one group.
    const Disc_Run five = Feed_Packets(u"VOB", {Bytes{1, 0, 4, 0, 0x01}}, true);
    EXPECT_EQ(Field(five.Streams, "Audio/0/SamplingRate"), "(absent)");
    const Disc_Run seven = Feed_Packets(u"VOB", {Vob_Lpcm(1, 0, 2, 7)}, true);
    // The header is complete, so the depth is known, but a stereo group of four 20-bit samples
    // takes 10 bytes. The 7 supplied make no group, and no empty payload is sent in its place.
    EXPECT_EQ(Field(seven.Streams, "Audio/0/BitDepth"), "20");
    EXPECT_TRUE(VideoTest::Event_Values(seven.Log.Text(), "payload v3 ", "length").empty());
    // Three bytes end before the depth, which is in the fourth byte of the Blu-ray header, so the
    // assignment already present is not reported.
    const Disc_Run bd = Feed_Packets(u"M2TS", {Bytes{0, 4, 0x31}});
    EXPECT_EQ(Field(bd.Streams, "Audio/0/Channel(s)"), "(absent)");
}
