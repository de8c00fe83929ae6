// File_Aes3 on generated input: every word form of the bursts, the data types without a
// payload parser, the fallback to plain PCM, SMPTE 331M elements, SMPTE 302M payloads
// (PCM and bursts in them) and the Dolby E placeholder.
#include "parsers/audio/Aes3_Test_Support.h"
#include "parsers/audio/File_DolbyE.h"

using namespace Aes3Test;
using QuorvintaLib::File_Aes3;

namespace {

// Bursts of AC-3 frames, one per 1536 sample pairs.
Bytes Ac3_Bursts(const Word_Form& form, std::size_t frames = 4)
{
    return Burst_Stream(Ac3_Frames(frames), 1, form, 1536 * 2);
}

struct Form_Case {
    Word_Form Form;
    const char* Format;     // of Audio 0
    const char* Endianness; // Format_Settings_Endianness
    const char* Mode;       // Format_Settings_Mode
};

} // namespace

TEST(File_Aes3, EveryWordFormOfAc3Bursts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Native forms go to the payload parser, the others, repacked, to a nested parser.
    const Form_Case cases[] = {
        {{16, 16, 'B'}, "AC-3", "Big", "16"},    {{16, 16, 'L'}, "AC-3", "Little", "16"},
        {{20, 20, 'B'}, "AC-3", "Big", "20"},    {{24, 24, 'B'}, "AC-3", "Big", "24"},
        {{24, 16, 'L'}, "AC-3", "Little", "24"}, {{24, 20, 'L'}, "AC-3", "Little", "24"},
        {{24, 20, 'B'}, "AC-3", "Big", "24"},    {{32, 16, 'L'}, "AC-3", "Little", "32"},
        {{32, 20, 'L'}, "AC-3", "Little", "32"}, {{32, 24, 'L'}, "AC-3", "Little", "32"},
        // Big-endian containers wider than their data: the data in the high bits too.
        {{24, 16, 'B'}, "AC-3", "Big", "24"},    {{32, 16, 'B'}, "AC-3", "Big", "32"},
        {{32, 20, 'B'}, "AC-3", "Big", "32"},    {{32, 24, 'B'}, "AC-3", "Big", "32"},
        {{24, 24, 'L'}, "AC-3", "Little", "24"},
    };
    for (const Form_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Form.Container_Bits) + "/" + std::to_string(c.Form.Stream_Bits) + " "
                     + c.Form.Endianness);
        const Fields fields = Parse_Every_Split(Ac3_Bursts(c.Form));
        Expect_Fields(fields, {{"General/0/Format", "AES3"},
                               {"Format", c.Format},
                               {"Format_Settings_Endianness", c.Endianness},
                               {"Format_Settings_Mode", c.Mode}});
        Expect_Fields(fields, {{"Channel(s)", "6"}, {"SamplingRate", "48000"}, {"BitRate", "384000"}, {"FrameCount", "4"}});
    }
}

TEST(File_Aes3, LittleEndian32BitWordsOf24BitDataRepackToSixBytesPerPair)
{
    // b3 b2 b1 b7 b6 b5 of each 8-byte pair: the nested parser sees 24-bit big-endian
    // words, and the outer parser takes its fields over.
    const Bytes input = Ac3_Bursts({32, 24, 'L'}, 3);
    QuorvintaTest::Feed_Result run = QuorvintaTest::Feed_In_Blocks(Maker(), input, 0, nullptr,
                                                                   [](const QuorvintaLib::File__Analyze& p) {
                                                                       const auto& outer = static_cast<const File_Aes3&>(p);
                                                                       const auto* nested = dynamic_cast<const File_Aes3*>(
                                                                           outer.Payload_Parser.get());
                                                                       if (!nested)
                                                                           return std::string("no nested\n");
                                                                       return "nested " + std::to_string(nested->Container_Bits)
                                                                              + "/" + std::to_string(nested->Stream_Bits)
                                                                              + nested->Endianness + "\n";
                                                                   });
    EXPECT_NE(run.Streams.find("nested 24/24B"), std::string::npos) << run.Streams;
    const Fields fields = Fields_Of(run.Streams);
    Expect_Fields(fields, {{"Format", "AC-3"}, {"Channel(s)", "6"}, {"BitDepth", "16"}, {"Format_Settings_Mode", "32"}});
}

TEST(File_Aes3, DataTypesWithoutAPayloadParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes payload(600, 0x5A);
    const std::vector<Bytes> frames(3, payload);
    // Dolby E: the placeholder refuses the payload; the name comes from the data type.
    Expect_Fields(Parse_Every_Split_Ending_Early(Burst_Stream(frames, 28, {16, 16, 'B'}, 1600)),
                  {{"Format", "Dolby E"}, {"Text/0/Format", "(absent)"}});
    // Captioning: a Text stream, and the PCM stream since no Audio stream exists.
    Expect_Fields(Parse_Every_Split_Ending_Early(Burst_Stream(frames, 29, {16, 16, 'B'}, 1600)),
                  {{"Text/0/Format", "Captioning"}, {"Format", "PCM"}, {"Format_Settings_Endianness", "Big"}});
    // KLV: a Menu stream.
    Expect_Fields(Parse_Every_Split_Ending_Early(Burst_Stream(frames, 27, {16, 16, 'B'}, 1600)), {{"Menu/0/Format", "KLV"}});
}

TEST(File_Aes3, DolbyEPlaceholderRefusesAnyInput)
{
    for (const Bytes& input : {Bytes(100, 0), Ac3_Bursts({16, 16, 'B'}, 2), Bytes{0x07, 0x8E, 0x1F}}) {
        const QuorvintaTest::Feed_Result run = QuorvintaTest::Feed_In_Blocks(
            [] { return std::make_unique<QuorvintaLib::File_DolbyE>(); }, input, 0);
        EXPECT_EQ(run.Status & (QuorvintaLib::Status_Recognised | QuorvintaLib::Status_Done), QuorvintaLib::Status_Done);
        EXPECT_EQ(run.Streams, "");
    }
}

TEST(File_Aes3, ChildWithoutBurstsFallsBackToPlainPcm)
{
    const Bytes silence(4096, 0);
    struct Case {
        const char* Name;
        std::uint32_t Channel_Count;
        int Buffers_Before_Pcm; // buffers fed when plain PCM is on
    };
    for (const Case c : {Case{"stereo", 0, 2}, Case{"MXF mono", 1, 1}}) {
        SCOPED_TRACE(c.Name);
        Child_Run run([&](File_Aes3& p) {
            p.Channel_Count = c.Channel_Count;
            p.Endianness = 'L';
        });
        int buffers = 0;
        while (!run.Parser->Plain_Pcm && buffers < 3) {
            run.Feed(silence);
            ++buffers;
        }
        EXPECT_EQ(buffers, c.Buffers_Before_Pcm);
        run.Feed(silence);
        const Fields fields = run.Finish();
        Expect_Fields(fields, {{"General/0/Format", "AES3"}, {"Format", "PCM"}, {"Format_Settings_Endianness", "Little"}});
    }
}

TEST(File_Aes3, TopParserWithoutBurstsWritesNoFrameCount)
{
    // A top parser whose frame would be a read block: no count of blocks as frames.
    const Bytes bursts = Ac3_Bursts({16, 16, 'L'}, 2);
    for (std::size_t block : {std::size_t(0), std::size_t(4096)}) {
        SCOPED_TRACE(block);
        const Fields fields = Fields_Of(QuorvintaTest::Feed_In_Blocks(Maker([](File_Aes3& p) { p.Channel_Count = 1; }),
                                                                     Bytes(50000, 0x11), block)
                                            .Streams);
        Expect_Fields(fields, {{"Format", "PCM"}, {"FrameCount", "(absent)"}, {"General/0/DataSize", "(absent)"}});
    }
    // With bursts the frame is the burst period.
    Expect_Fields(Parse_Every_Split(bursts), {{"FrameCount", "2"}, {"General/0/DataSize", "12288"}});
}

// ---- SMPTE 331M elements ------------------------------------------------------------------

TEST(File_Aes3, MxfElementsBecomeLittleEndianPcm)
{
    struct Case {
        std::uint8_t Flags;
        std::uint32_t Quantization_Bits;
        const char* Channels;
        std::uint32_t Bytes_Per_Sample;
    };
    std::vector<std::uint32_t> samples;
    for (std::uint32_t i = 0; i < 8 * 10; ++i)
        samples.push_back(0x123456 + i);
    const Bytes element = Aes3_Element(samples, 0);
    for (const Case c : {Case{0x03, 24, "2", 6}, Case{0x0F, 16, "4", 8}, Case{0x01, 0, "1", 3}}) {
        SCOPED_TRACE(int(c.Flags));
        Bytes input = element;
        input[3] = c.Flags;
        Child_Run run([&](File_Aes3& p) {
            p.From_Mxf_Element = true;
            p.Quantization_Bits = c.Quantization_Bits;
            p.Sampling_Rate = 48000;
            p.Demux_Mask = 0xFF;
        });
        run.Feed(input);
        run.Feed(input);
        const Fields fields = run.Finish();
        Expect_Fields(fields, {{"Format", "PCM"}, {"Channel(s)", c.Channels}, {"Format_Settings_Endianness", "Little"}});
        const std::vector<std::string> payloads = Payload_Lines(run.Log);
        ASSERT_EQ(payloads.size(), 2u) << run.Log.Text();
        const std::string length = "length=" + std::to_string(10 * c.Bytes_Per_Sample) + " ";
        EXPECT_NE(payloads[0].find(length), std::string::npos) << payloads[0];
    }
    // The bytes of channel 0 then 1 of the first sample: bits 4 to 27 of each subframe,
    // little-endian, 24 or (their upper) 16 bits.
    Bytes input = element;
    input[3] = 0x03;
    File_Aes3 parser;
    QuorvintaLib::Options_PerFile config;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.From_Mxf_Element = true;
    parser.Feed_Start(input.size());
    parser.Feed_Bytes(input.data(), input.size());
    EXPECT_TRUE(parser.Is_Recognised());
    EXPECT_EQ(parser.Smpte302_Bits_Code, 2);
}

// ---- SMPTE 302M ------------------------------------------------------------------------------

namespace {

// PCM of `pairs` sample pairs, little-endian, `sample` bytes per sample.
Bytes Sine_Pcm(std::size_t pairs, unsigned sample)
{
    Bytes pcm;
    for (std::size_t i = 0; i < pairs * 2; ++i) {
        const std::uint32_t v = std::uint32_t(i * 2654435761u) >> 8;
        for (unsigned b = 0; b < sample; ++b)
            pcm.push_back(std::uint8_t(v >> (8 * b)));
    }
    return pcm;
}

// A SMPTE 302M child fed payloads of `pairs` sample pairs at 48 kHz, each with its
// presentation time as the program stream gives it.
Fields Run_Smpte302(const std::vector<Bytes>& payloads, std::size_t pairs, std::size_t piece = 0,
                    File_Aes3** nested_out = nullptr, std::unique_ptr<Child_Run>* keep = nullptr)
{
    auto run = std::make_unique<Child_Run>([](File_Aes3& p) { p.From_Smpte302 = true; });
    std::uint64_t time = 1000000000;
    for (const Bytes& payload : payloads) {
        run->Parser->Frame_Info.Show_Time = time;
        run->Parser->Frame_Info.Decode_Time = time;
        run->Feed(payload, piece);
        time += pairs * 1000000000ull / 48000;
    }
    Fields fields = run->Finish();
    if (nested_out)
        *nested_out = dynamic_cast<File_Aes3*>(run->Parser->Payload_Parser.get());
    if (keep)
        *keep = std::move(run);
    return fields;
}

} // namespace

TEST(File_Aes3, Smpte302PcmRateFromSizesAndTimes)
{
    struct Case {
        std::uint8_t Bits_Code;
        unsigned Sample;
        const char* Depth;
        const char* Bit_Rate;
    };
    // 48000 / 6 x 24 x 7 x 2 for 24 bits; 48000 / 4 x 16 x 5 x 2 for 16 bits.
    for (const Case c : {Case{2, 3, "24", "2688000"}, Case{0, 2, "16", "1920000"}, Case{1, 3, "20", "2304000"}}) {
        SCOPED_TRACE(c.Depth);
        const std::size_t pairs = 1600;
        const Bytes payload = Smpte302_Payload(Sine_Pcm(pairs, c.Sample), 0, c.Bits_Code);
        for (std::size_t piece : {std::size_t(0), std::size_t(777), std::size_t(13)}) {
            SCOPED_TRACE(piece);
            const Fields fields = Run_Smpte302({payload, payload, payload}, pairs, piece);
            Expect_Fields(fields, {{"General/0/Format", "AES3"},
                                   {"Format", "PCM"},
                                   {"MuxingMode", "AES3"},
                                   {"Codec", "AES3"},
                                   {"Channel(s)", "2"},
                                   {"ChannelPositions", "Front: L R"},
                                   {"ChannelPositions/String2", "2/0/0.0"},
                                   {"BitDepth", c.Depth},
                                   {"SamplingRate", "48000"},
                                   {"BitRate", c.Bit_Rate}});
        }
    }
}

TEST(File_Aes3, Smpte302SampleLayoutRoundTrips)
{
    // Each sample size: the PCM the parser delivers is the PCM the payload was made of.
    for (std::uint8_t code : {0, 1, 2}) {
        SCOPED_TRACE(int(code));
        const unsigned sample = code == 0 ? 2 : 3;
        Bytes pcm = Sine_Pcm(100, sample);
        if (code == 1)
            for (std::size_t i = 0; i < pcm.size(); i += 3)
                pcm[i] &= 0xF0; // 20 bits in the upper bits
        Child_Run run([](File_Aes3& p) {
            p.From_Smpte302 = true;
            p.Demux_Mask = 0xFF;
        });
        run.Feed(Smpte302_Payload(pcm, 0, code));
        const std::vector<std::string> payloads = Payload_Lines(run.Log);
        ASSERT_EQ(payloads.size(), 1u);
        std::uint64_t hash = 1469598103934665603ull;
        for (std::uint8_t b : pcm)
            hash = (hash ^ b) * 1099511628211ull;
        char expected[64];
        std::snprintf(expected, sizeof expected, "length=%zu data=%016llX", pcm.size(), static_cast<unsigned long long>(hash));
        EXPECT_NE(payloads[0].find(expected), std::string::npos) << payloads[0];
    }
}

TEST(File_Aes3, BurstsInSmpte302Pcm)
{
    struct Case {
        const char* Name;
        Word_Form Form; // of the bursts in the PCM
        std::uint8_t Bits_Code;
        unsigned Sample;
    };
    // 16-bit PCM holds 16-bit little-endian bursts; 20-bit PCM the 24/20 little-endian
    // form, whose PCM starts 20 87 6F F0 E1 54.
    for (const Case c : {Case{"16", {16, 16, 'L'}, 0, 2}, Case{"20", {24, 20, 'L'}, 1, 3}}) {
        SCOPED_TRACE(c.Name);
        const Bytes pcm = Ac3_Bursts(c.Form, 4);
        if (c.Bits_Code == 1) {
            const Bytes start = {0x20, 0x87, 0x6F, 0xF0, 0xE1, 0x54};
            ASSERT_TRUE(std::equal(start.begin(), start.end(), pcm.begin()));
        }
        // 1920 sample pairs per payload, as a 25 Hz program stream carries them.
        const std::size_t pairs = 1920;
        std::vector<Bytes> payloads;
        for (std::size_t at = 0; at + pairs * 2 * c.Sample <= pcm.size(); at += pairs * 2 * c.Sample)
            payloads.push_back(Smpte302_Payload(Bytes(pcm.begin() + std::ptrdiff_t(at),
                                                      pcm.begin() + std::ptrdiff_t(at + pairs * 2 * c.Sample)),
                                                0, c.Bits_Code));
        File_Aes3* nested = nullptr;
        std::unique_ptr<Child_Run> keep;
        const Fields fields = Run_Smpte302(payloads, pairs, 0, &nested, &keep);
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->Container_Bits, c.Form.Container_Bits);
        EXPECT_EQ(nested->Stream_Bits, c.Form.Stream_Bits);
        EXPECT_EQ(nested->Endianness, 'L');
        EXPECT_NE(dynamic_cast<File_Aes3*>(nested->Payload_Parser.get()), nullptr); // the native one
        Expect_Fields(fields, {{"Format", "AC-3"}, {"Channel(s)", "6"}, {"MuxingMode", "AES3"}});
        for (std::size_t piece : {std::size_t(1001), std::size_t(97)}) {
            SCOPED_TRACE(piece);
            Expect_Fields(Run_Smpte302(payloads, pairs, piece), {{"Format", "AC-3"}, {"Channel(s)", "6"}});
        }
    }
}

TEST(File_Aes3, Smpte302SampleLayoutMatchesFfmpeg)
{
    // ffmpeg's s302m packets (its "data" output: the payloads one after the other) and
    // its decoding of them: 16-bit samples, 20- and 24-bit ones in 32-bit words. Each
    // payload delivered is the decoded PCM of its packet.
    for (const char* bits : {"16", "20", "24"}) {
        SCOPED_TRACE(bits);
        const Bytes packets = Read_File(std::string("smpte302/s302m-") + bits + ".data");
        const Bytes decoded = Read_File(std::string("smpte302/ref") + bits + ".raw");
        ASSERT_FALSE(packets.empty());
        Bytes expected;
        if (std::string(bits) == "16")
            expected = decoded;
        else
            for (std::size_t at = 0; at + 4 <= decoded.size(); at += 4)
                expected.insert(expected.end(), decoded.begin() + std::ptrdiff_t(at + 1),
                                decoded.begin() + std::ptrdiff_t(at + 4));
        Child_Run run([](File_Aes3& p) {
            p.From_Smpte302 = true;
            p.Keep_Parsing = true;
            p.Demux_Mask = 0xFF;
        });
        std::vector<std::string> wanted;
        std::size_t pcm_at = 0;
        const std::size_t pcm_per_pair = std::string(bits) == "16" ? 4 : 6;
        const std::size_t pair_in = std::string(bits) == "16" ? 5 : std::string(bits) == "20" ? 6 : 7;
        for (std::size_t at = 0; at + 4 <= packets.size();) {
            const std::size_t size = 4 + (std::size_t(packets[at]) << 8 | packets[at + 1]);
            ASSERT_LE(at + size, packets.size());
            run.Feed(Bytes(packets.begin() + std::ptrdiff_t(at), packets.begin() + std::ptrdiff_t(at + size)));
            const std::size_t length = (size - 4) / pair_in * pcm_per_pair;
            ASSERT_LE(pcm_at + length, expected.size());
            std::uint64_t hash = 1469598103934665603ull;
            for (std::size_t i = pcm_at; i < pcm_at + length; ++i)
                hash = (hash ^ expected[i]) * 1099511628211ull;
            char text[64];
            std::snprintf(text, sizeof text, "length=%zu data=%016llX", length, static_cast<unsigned long long>(hash));
            wanted.push_back(text);
            pcm_at += length;
            at += size;
        }
        EXPECT_EQ(pcm_at, expected.size());
        const std::vector<std::string> payloads = Payload_Lines(run.Log);
        ASSERT_EQ(payloads.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i)
            EXPECT_NE(payloads[i].find(wanted[i]), std::string::npos) << payloads[i] << "\n" << wanted[i];
    }
}

TEST(File_Aes3, ChildrenWithTheSettingsOfTheirCreators)
{
    // WAVE: rate, block size, quantization bits, keep parsing, the data chunk in read
    // blocks. Channel grouping: rate and the block size of a pair of 24-bit channels.
    struct Case {
        const char* Name;
        Bytes Input;
        std::uint32_t Block_Align;
        std::uint32_t Quantization_Bits;
        bool Keep_Parsing;
        const char* Mode;
    };
    const Case cases[] = {
        {"WAVE", Read_File("ac3.spdif"), 4, 16, true, "16"},
        {"grouping", Ac3_Bursts({24, 16, 'L'}, 4), 6, 0, false, "24"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t(0), std::size_t(4096), std::size_t(1001)}) {
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(piece));
            Child_Run run([&](File_Aes3& p) {
                p.Sampling_Rate = 48000;
                p.Block_Align = c.Block_Align;
                p.Quantization_Bits = c.Quantization_Bits;
                p.Keep_Parsing = c.Keep_Parsing;
            });
            run.Feed(c.Input, piece);
            Expect_Fields(run.Finish(), {{"General/0/Format", "AES3"},
                                         {"Format", "AC-3"},
                                         {"Channel(s)", "6"},
                                         {"MuxingMode", "AES3"},
                                         {"Format_Settings_Endianness", "Little"},
                                         {"Format_Settings_Mode", c.Mode},
                                         {"FrameCount", "(absent)"}});
        }
    }
}

TEST(File_Aes3, FirstBurstAfterARunOfZeros)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The search passes over zeros quickly; a form that opens with zero bytes must still
    // be found where the run ends, whatever the blocks the input comes in. The bursts
    // themselves are padded with zeros between frames.
    const Form_Case cases[] = {
        {{16, 16, 'B'}, "AC-3", "Big", "16"},
        {{32, 16, 'L'}, "AC-3", "Little", "32"}, // 00 00 72 F8
        {{24, 16, 'L'}, "AC-3", "Little", "24"}, // 00 72 F8
    };
    for (const Form_Case& c : cases)
        for (std::size_t zeros : {std::size_t(0), std::size_t(24), std::size_t(4104)}) {
            SCOPED_TRACE(std::to_string(c.Form.Container_Bits) + "/" + std::to_string(c.Form.Stream_Bits) + " "
                         + c.Form.Endianness + " after " + std::to_string(zeros) + " zeros");
            Bytes input(zeros, 0);
            const Bytes bursts = Ac3_Bursts(c.Form);
            input.insert(input.end(), bursts.begin(), bursts.end());
            const Fields fields = Parse_Every_Split(input);
            Expect_Fields(fields, {{"General/0/Format", "AES3"},
                                   {"Format", c.Format},
                                   {"Format_Settings_Endianness", c.Endianness},
                                   {"Format_Settings_Mode", c.Mode},
                                   {"FrameCount", "4"}});
        }
}
