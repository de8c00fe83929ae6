// The WAVE audio format and the chunks around it: the stream fields of each format case,
// the parsers made for the payload and what they are fed, the broadcast extension's
// delay, and the fact and data chunks' duration and bit-rate checks.
#include "parsers/containers/Riff_Test_Support.h"

#include "parsers/containers/Ogg_Page_Writer.h"

using namespace RiffTest;

namespace {

Bytes Wave_Of(const Wave_Format& format, std::size_t payload = 4000)
{
    return Wave(Concat({Fmt(format), Data(Samples(payload))}));
}

Wave_Format With_Extension(Wave_Format format, const Bytes& extension)
{
    format.Has_Extension = true;
    format.Extension = extension;
    return format;
}

// Vorbis header packets: identification, comment and set-up, of the sizes given.
Bytes Vorbis_Packet(std::uint8_t type, std::size_t size)
{
    Bytes packet = {type, 'v', 'o', 'r', 'b', 'i', 's'};
    packet.resize(size, 0);
    return packet;
}

// What the recording makers saw of a run, the same for the whole input and for blocks
// of 13 and 4097 bytes.
std::string Made_For_Every_Split(const Bytes& input)
{
    std::string whole;
    for (std::size_t block : {std::size_t(0), std::size_t(13), std::size_t(4097)}) {
        Made().clear();
        QuorvintaTest::Feed_In_Blocks(Make_Riff, input, block);
        if (block == 0)
            whole = Made_Text();
        else
            EXPECT_EQ(Made_Text(), whole) << "blocks of " << block;
    }
    return whole;
}

} // namespace

TEST(File_Riff_Audio, FormatCases)
{
    Wave_Format pcm;
    Wave_Format short_format = pcm;
    short_format.Has_Bits = false;
    Wave_Format no_channel = pcm;
    no_channel.Channels = 0;
    Wave_Format ac3 = pcm;
    ac3.Tag = 0x2000;
    ac3.Channels = 5;
    ac3.Byte_Rate = 48000;
    const Wave_Format five = With_Extension([] {
        Wave_Format f;
        f.Tag = 0xFFFE;
        f.Channels = 5;
        f.Byte_Rate = 480000;
        f.Block_Align = 10;
        return f;
    }(), Extensible_Extension(16, 0x607, 1));
    Wave_Format mp3 = pcm;
    mp3.Tag = 0x55;
    mp3.Byte_Rate = 16000;
    mp3.Block_Align = 1;
    mp3.Has_Bits = false;
    Wave_Format zero_rate = mp3;
    zero_rate.Byte_Rate = 0;
    Wave_Format float_pcm = pcm;
    float_pcm.Tag = 3;
    float_pcm.Bits = 32;
    const Wave_Format short_extensible = With_Extension([] {
        Wave_Format f;
        f.Tag = 0xFFFE;
        return f;
    }(), Bytes(20, 0));

    const struct {
        const char* Name;
        Wave_Format Format;
        std::vector<const char*> Lines;
        std::vector<const char*> Absent;
    } cases[] = {
        {"16-byte PCM", pcm,
         {"Audio 0: Codec = 1", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 48000", "Audio 0: BitRate = 1536000",
          "Audio 0: BitDepth = 16"},
         {}},
        {"14-byte format", short_format, {"Audio 0: Codec = 1"}, {"Audio 0: BitDepth = 16"}},
        {"no channel", no_channel, {}, {"Audio 0: Codec = 1"}},
        {"5 channels, tag 2000", ac3, {"Audio 0: Format = AC-3", "Audio 0: Channel(s) = 6"}, {}},
        {"5 channels, extensible", five,
         {"Audio 0: Channel(s) = 5", "Audio 0: ChannelPositions = Front: L C R, Side: L R",
          "Audio 0: ChannelPositions/String2 = 3/2/0", "Audio 0: CodecID = 00000001-0000-0010-8000-00AA00389B71"},
         {}},
        {"MPEG audio, 12-byte extension", With_Extension(mp3, Bytes(12, 1)),
         {"Audio 0: Format = MPEG Audio", "Audio 0: BitRate = 128000"}, {}},
        {"MPEG audio, 30-byte extension", With_Extension(mp3, Bytes(30, 1)), {"Audio 0: Format = MPEG Audio"}, {}},
        // A byte rate of 0 still describes the stream, without a bit rate from the format.
        {"MPEG audio, no byte rate", zero_rate, {"Audio 0: Format = MPEG Audio", "Audio 0: SamplingRate = 48000"},
         {"Audio 0: BitRate = 0"}},
        {"IEEE float", float_pcm, {"Audio 0: Format = PCM", "Audio 0: Codec = 3", "Audio 0: Format_Profile = Float"}, {}},
        {"extensible extension of 20 bytes", short_extensible, {"Audio 0: Codec = FFFE"},
         {"Audio 0: ChannelPositions/String2 = 0/0/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Describe(Wave_Of(c.Format));
        for (const char* line : c.Lines)
            EXPECT_TRUE(Has(described, line)) << line << "\n" << described;
        for (const char* line : c.Absent)
            EXPECT_FALSE(Has(described, line)) << line << "\n" << described;
        if (c.Absent.empty() || std::string(c.Name) != "extensible extension of 20 bytes")
            continue;
        EXPECT_EQ(described.find("CodecID = 0000"), std::string::npos) << described;
    }
}

TEST(File_Riff_Audio, ParsersMadeForThePayload)
{
    Wave_Format pcm;
    Wave_Format float_pcm = pcm;
    float_pcm.Tag = 3;
    float_pcm.Bits = 32;
    float_pcm.Byte_Rate = 384000;
    float_pcm.Block_Align = 8;
    Wave_Format mp3 = pcm;
    mp3.Tag = 0x55;
    mp3.Byte_Rate = 16000;
    Wave_Format ac3 = pcm;
    ac3.Tag = 0x2000;
    Wave_Format adpcm = pcm;
    adpcm.Tag = 2;
    adpcm.Bits = 4;
    Wave_Format aac = pcm;
    aac.Tag = 0xFF;
    const struct {
        const char* Name;
        Wave_Format Format;
        const char* Made;
    } cases[] = {
        // PCM samples of a WAVE file may carry DTS or SMPTE 337M data: both are tried,
        // after the PCM description of the format.
        {"PCM", pcm, "Pcm made codec 1 depth 16\nDts made\nAes3 made rate 48000 frame 4 bits 16\nDts fed 4000\nAes3 fed 4000\n"},
        {"IEEE float", float_pcm, "Pcm made codec 3 depth 32\n"},
        // 16000 bytes a second in blocks of 4: units of 640 bytes.
        {"MPEG audio", mp3,
         "Mpega made delay\nMpega fed 640\nMpega fed 640\nMpega fed 640\nMpega fed 640\nMpega fed 640\n"
         "Mpega fed 640\nMpega fed 160\n"},
        {"AC-3", ac3, "Ac3 made delay\nAc3 fed 4000\n"},
        {"ADPCM", adpcm, "Adpcm made codec 2 depth 0\n"},
        {"AAC without configuration", aac, "Aac made mode 4\nAac fed 4000\n"},
        {"AAC with an AudioSpecificConfig", With_Extension(aac, {0x12, 0x10}),
         "Aac made mode 4\nAac made mode 1\nAac fed 2\nAac fed 4000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Recording_Riff_Makers makers;
        EXPECT_EQ(Made_For_Every_Split(Wave_Of(c.Format)), c.Made);
    }

    // Of two candidates, the one that recognises the payload stays; one that refuses it
    // is dropped, and the next takes the same unit.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Parse_Speed(1.0f);
    Recording_Riff_Makers makers({Riff_Codec::Aes3});
    EXPECT_EQ(Made_For_Every_Split(Wave(Concat({Fmt(pcm), Data(Samples(20000))}))), "Pcm made codec 1 depth 16\nDts made\nAes3 made rate 48000 frame 4 bits 16\n"
                           "Dts fed 7680\nAes3 fed 7680\nAes3 fed 7680\nAes3 fed 4640\n");
}

TEST(File_Riff_Audio, VorbisHeaderPackets)
{
    // Tag 566F: two sizes, then the three packets, the last running to the chunk end,
    // each followed by an empty feed that ends it.
    Wave_Format vorbis;
    vorbis.Tag = 0x566F;
    vorbis.Byte_Rate = 0;
    Bytes extension = {2, 30, 100};
    Append(extension, Vorbis_Packet(1, 30));
    Append(extension, Vorbis_Packet(3, 100));
    Append(extension, Vorbis_Packet(5, 3000));
    const Bytes input = Wave_Of(With_Extension(vorbis, extension));
    {
        Recording_Riff_Makers makers;
        EXPECT_EQ(Made_For_Every_Split(input),
                  "Ogg_Packets made\nOgg_Packets fed 30\nOgg_Packets fed 100\nOgg_Packets fed 3000\n");
        // The ffmpeg file: packets of 30, 93 and the rest of the extension.
        EXPECT_EQ(Made_For_Every_Split(ContainerTest::Read_Fixture("vorb.wav")),
                  "Ogg_Packets made\nOgg_Packets fed 30\nOgg_Packets fed 93\nOgg_Packets fed 3832\n");
        // A table larger than the chunk, and one that claims 255 packets in a 20-byte
        // extension, feed nothing.
        for (const Bytes& table : {Bytes{2, 200, 200, 1, 'v', 'o', 'r', 'b', 'i', 's'}, Bytes(20, 255)}) {
            EXPECT_EQ(Made_For_Every_Split(Wave_Of(With_Extension(vorbis, table))), "Ogg_Packets made\n");
            EXPECT_TRUE(Has(Describe(Wave_Of(With_Extension(vorbis, table))), "Audio 0: Codec = 566F"));
        }
    }
    // Through the Ogg identification to the Vorbis parser; "BitDepth" is erased.
    ContainerTest::Recording_Makers ogg_makers;
    const std::string described = Describe(input);
    EXPECT_TRUE(Has(described, "Audio 0: Format = Vorbis")) << described;
    EXPECT_FALSE(Has(described, "Audio 0: BitDepth = 16")) << described;
    ContainerTest::Seen().clear();
    QuorvintaTest::Feed_In_Blocks(Make_Riff, input, 0);
    const std::string v = std::to_string(int(QuorvintaLib::Ogg_Codec::Vorbis));
    EXPECT_EQ(ContainerTest::Seen_Text().rfind(v + " made\n" + v + " fed 30\n", 0), 0u) << ContainerTest::Seen_Text();
}

TEST(File_Riff_Audio, VorbisPagesGoToTheOggParser)
{
    ContainerTest::Recording_Makers ogg_makers;
    Wave_Format vorbis;
    vorbis.Tag = 0x6750;
    vorbis.Byte_Rate = 16000;
    OggTest::Page first;
    first.Serial = 7;
    first.Header_Type = OggTest::Beginning_Of_Stream;
    first.Packets = {Vorbis_Packet(1, 30)};
    OggTest::Page second = first;
    second.Header_Type = 0;
    second.Sequence = 1;
    second.Packets = {Vorbis_Packet(3, 60)};
    Bytes extension(8, 0);
    Append(extension, OggTest::Write_Pages({first, second}));
    const Bytes input = Wave_Of(With_Extension(vorbis, extension));
    const std::string described = Describe(input);
    EXPECT_TRUE(Has(described, "Audio 0: Format = Vorbis")) << described;
    ContainerTest::Seen().clear();
    QuorvintaTest::Feed_In_Blocks(Make_Riff, input, 0);
    const std::string v = std::to_string(int(QuorvintaLib::Ogg_Codec::Vorbis));
    EXPECT_EQ(ContainerTest::Seen_Text().rfind(v + " made\n" + v + " fed 30\n", 0), 0u) << ContainerTest::Seen_Text();
}

TEST(File_Riff_Audio, BroadcastExtensionDelay)
{
    // 96000 samples at 48000 samples a second: 2 s, whichever chunk comes first; bext
    // alone, before any format, knows no rate.
    Bext_Fields b;
    b.Time_Reference = 96000;
    b.Date = "2021-02-03";
    b.Time = "04:05:06";
    b.Reference = "REF";
    const Wave_Format pcm;
    for (const Bytes& chunks : {Concat({Bext(b), Fmt(pcm), Data(Samples(400))}),
                                Concat({Fmt(pcm), Bext(b), Data(Samples(400))})}) {
        const std::string described = Describe(Wave(chunks));
        EXPECT_TRUE(Has(described, "Audio 0: Delay = 2000")) << described;
        EXPECT_TRUE(Has(described, "Audio 0: Delay_Source = Container (bext)")) << described;
        EXPECT_TRUE(Has(described, "General 0: Encoded_Date = 2021-02-03 04:05:06")) << described;
        EXPECT_TRUE(Has(described, "General 0: Producer_Reference = REF")) << described;
    }
    const std::string alone = Describe(Wave(Bext(b)));
    EXPECT_EQ(alone.find("Delay"), std::string::npos) << alone;
    // A chunk shorter than its fixed part writes nothing.
    const Bytes whole_bext = Bext(b);
    const std::string cut =
        Describe(Wave(Concat({Fmt(pcm), Chunk("bext", Bytes(whole_bext.begin() + 8, whole_bext.begin() + 400))})));
    EXPECT_EQ(cut.find("Encoded_Date"), std::string::npos) << cut;
}

TEST(File_Riff_Audio, FactAndDataChecks)
{
    const Wave_Format pcm; // 192000 bytes a second
    const struct {
        const char* Name;
        Bytes Input;
        const char* Duration;
        const char* Bit_Rate;
    } cases[] = {
        // 4800 samples: 100 ms, and the file size says about the same.
        {"fact agrees", Wave(Concat({Fmt(pcm), Fact(4800), Data(Samples(19200))})), "100", "1536000"},
        // The file size says 100 ms, the fact chunk 1 s: not believed; the duration then
        // comes from the payload and the bit rate.
        {"fact disagrees", Wave(Concat({Fmt(pcm), Fact(48000), Data(Samples(19200))})), "100", "1536000"},
        // The file says 100 ms, as does the fact chunk, but the payload holds 50 ms at
        // the format's rate: the bit rate is recomputed.
        {"bit rate recomputed", Wave(Concat({Fmt(pcm), Fact(4800), Data(Samples(9600)), Chunk("junk", Zeros(9600))})),
         "100", "768000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string described = Describe(c.Input);
        EXPECT_TRUE(Has(described, std::string("Audio 0: Duration = ") + c.Duration)) << described;
        EXPECT_TRUE(Has(described, std::string("Audio 0: BitRate = ") + c.Bit_Rate)) << described;
    }
}

TEST(File_Riff_Audio, TheStreamRecordKeepsItsRowAndParsers)
{
    const auto record = [](const File__Analyze& parser) {
        const auto& riff = static_cast<const File_Riff&>(parser);
        const auto found = riff.Streams.find(File_Riff::Wave_Stream_Id);
        if (found == riff.Streams.end())
            return std::string("no record\n");
        const QuorvintaLib::Riff_StreamRecord& r = found->second;
        return "kind " + std::to_string(r.Stream_Kind) + " position " + std::to_string(r.Stream_Position) + " parsers "
               + std::to_string(r.Parsers.size()) + " type " + std::to_string(r.Stream_Type == QuorvintaLib::Riff_Code("auds"))
               + " compression " + std::to_string(r.Compression) + " bytes " + std::to_string(r.Avg_Bytes_Per_Sec) + "\n";
    };
    Wave_Format pcm;
    Wave_Format none = pcm;
    none.Channels = 0;
    // Before any payload: PCM in WAVE has two candidates; no channel makes no row.
    for (const auto& [format, expected] : {std::pair{pcm, "kind 2 position 0 parsers 2 type 1 compression 1 bytes 192000"},
                                           std::pair{none, "kind 7 position 0 parsers 0 type 1 compression 0 bytes 0"}}) {
        const QuorvintaTest::Feed_Result run =
            QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, Wave(Fmt(format)), nullptr, record);
        EXPECT_NE(run.Streams.find(expected), std::string::npos) << run.Streams;
    }
}
