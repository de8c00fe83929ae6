// AIFF and AIFC: the common chunk and its 80-bit rate, comments, text chunks and the
// sound data chunk's offset.
#include "parsers/containers/Riff_Test_Support.h"

#include <limits>

using namespace RiffTest;

namespace {

QuorvintaTest::Result_Probe Rate_Probe()
{
    // Both numbers are read from the parser object and land ahead of the field text in the
    // result's Streams, where the tests search for them. The static_cast checks nothing, so use
    // this probe only for runs whose parser is a File_Riff.
    return [](const File__Analyze& parser) {
        const auto& riff = static_cast<const File_Riff&>(parser);
        return "block " + std::to_string(riff.Block_Align) + " byte rate " + std::to_string(riff.Byte_Rate)
               + "\ndescribed\n" + Described(parser);
    };
}

} // namespace

TEST(File_Riff_Aiff, CommonChunk)
{
    // 2 channels of 16 bits at 44100 Hz: blocks of 4 bytes, 176400 bytes a second.
    const Bytes aiff = Aiff(Concat({Comm(2, 44100, 16, 44100), Ssnd(Samples(400))}));
    const QuorvintaTest::Feed_Result run = QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, aiff, nullptr, Rate_Probe());
    EXPECT_NE(run.Streams.find("block 4 byte rate 176400"), std::string::npos) << run.Streams;
    // The duration follows the frame count of the common chunk, 44100 frames at 44100 Hz. The
    // payload does not count: its 400 bytes are only 100 frames, about 2.3 ms.
    EXPECT_TRUE(Has(run.Streams, "Audio 0: Duration = 1000.000")) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "Audio 0: Format = PCM")) << run.Streams;

    // AIFC: the compression type through the MPEG-4 codec table; "sowt" is little-endian.
    const std::string sowt = Describe(Aifc(Concat({Comm(2, 100, 16, 48000, "sowt", "little"), Ssnd(Samples(400))})));
    EXPECT_TRUE(Has(sowt, "Audio 0: Format = PCM")) << sowt;
    EXPECT_TRUE(Has(sowt, "Audio 0: Codec = sowt")) << sowt;
    EXPECT_TRUE(Has(sowt, "Audio 0: Format_Settings_Endianness = Little")) << sowt;
    const std::string twos = Describe(Aifc(Concat({Comm(2, 100, 16, 48000, "twos", ""), Ssnd(Samples(400))})));
    EXPECT_TRUE(Has(twos, "Audio 0: Format_Settings_Endianness = Big")) << twos;
}

TEST(File_Riff_Aiff, RatesThatAreNoRates)
{
    // The 80-bit rate comes from the file: only a finite, positive rate whose byte rate
    // fits 32 bits gives a duration, payload units by rate and seeking.
    const double infinity = std::numeric_limits<double>::infinity();
    // A rate that is not finite writes no sampling rate; -44100 is written but gives no duration.
    // A duration needs only a finite, positive rate: 1e30 and 2e9 have one although Byte_Rate
    // stays 0. With blocks of 4 bytes, 1e9 gives 4000000000, which fits 32 bits, and 2e9 does not.
    const struct {
        double Rate;
        const char* Sampling_Rate; // empty: none written
        bool Duration;
        const char* Rates;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "", false, "block 4 byte rate 0"},
        {infinity, "", false, "block 4 byte rate 0"},
        {-infinity, "", false, "block 4 byte rate 0"},
        {-44100, "-44100", false, "block 4 byte rate 0"},
        {1e30, "1000000000000000019884624838656", true, "block 4 byte rate 0"},
        {2e9, "2000000000", true, "block 4 byte rate 0"}, // 8e9 bytes a second
        {1e9, "1000000000", true, "block 4 byte rate 4000000000"},
    };
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rate);
        const Bytes aiff = Aiff(Concat({Comm(2, 44100, 16, c.Rate), Ssnd(Samples(40000))}));
        const QuorvintaTest::Feed_Result run =
            QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, aiff, nullptr, Rate_Probe());
        EXPECT_NE(run.Streams.find(c.Rates), std::string::npos) << run.Streams;
        // This compares both ways: a case with a rate text must have the line, and a case with an
        // empty text must not.
        EXPECT_EQ(Has(run.Streams, std::string("Audio 0: SamplingRate = ") + c.Sampling_Rate), *c.Sampling_Rate != 0)
            << run.Streams;
        EXPECT_EQ(run.Streams.find("Audio 0: Duration") != std::string::npos, c.Duration) << run.Streams;
        // The payload is still delivered, whole.
        EXPECT_NE(run.Events.find("length=40000"), std::string::npos) << run.Events;
    }
}

TEST(File_Riff_Aiff, CommentsAndTexts)
{
    // One comment record: 4 bytes of time, 2 of marker, 2 of text length, then the text. The
    // length leaves out the pad byte, so "odd" has length 3 in a record of 8 + 3 + 1 = 12 bytes; a
    // reader that forgot the pad would start the next record one byte early.
    const auto comment = [](std::uint32_t time, const std::string& text) {
        Bytes out;
        Be(out, time, 4);
        Be(out, 0, 2);
        Be(out, text.size(), 2);
        Text(out, text);
        if (text.size() & 1)
            out.push_back(0);
        return out;
    };
    Bytes two;
    Be(two, 2, 2);
    Append(two, comment(1, "odd"));
    Append(two, comment(2, "even"));
    // The COMT texts and the later ANNO text share one Comment field, joined by " / " in file
    // order; the times 1 and 2 do not show in it.
    const std::string described = Describe(Aiff(Concat({Comm(1, 10, 8, 8000), Big_Chunk("COMT", two),
                                                        Text_Chunk_Be("NAME", "Name"), Text_Chunk_Be("AUTH", "Author"),
                                                        Text_Chunk_Be("(c) ", "Right"), Text_Chunk_Be("ANNO", "Note"),
                                                        Text_Chunk_Be("APPL", "ignored"), Ssnd(Samples(10))})));
    for (const char* line : {"General 0: Comment = odd / even / Note", "General 0: Title = Name",
                             "General 0: Performer = Author", "General 0: Copyright = Right"})
        EXPECT_TRUE(Has(described, line)) << line << "\n" << described;

    // A count of 0 must leave the field out altogether, not write an empty one.
    Bytes none;
    Be(none, 0, 2);
    const std::string empty = Describe(Aiff(Concat({Comm(1, 10, 8, 8000), Big_Chunk("COMT", none)})));
    EXPECT_EQ(empty.find("Comment"), std::string::npos) << empty;
    // A count past the chunk: what fits is kept.
    Bytes past;
    // The count claims 9 records, but the chunk ends after one of 8 + 4 = 12 bytes.
    Be(past, 9, 2);
    Append(past, comment(1, "kept"));
    const std::string kept = Describe(Aiff(Concat({Comm(1, 10, 8, 8000), Big_Chunk("COMT", past)})));
    EXPECT_TRUE(Has(kept, "General 0: Comment = kept")) << kept;
}

TEST(File_Riff_Aiff, SamplesBeginAfterTheSoundDataOffset)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    const Bytes samples = Samples(1000);
    // The title after the sound data is found only if reading resumes at the true end of the
    // chunk: the 24 offset bytes belong to the chunk size but not to StreamSize.
    const Bytes aiff = Aiff(Concat({Comm(1, 1000, 8, 8000), Ssnd(samples, 24), Text_Chunk_Be("NAME", "after")}));
    const std::string described = Describe(aiff);
    EXPECT_TRUE(Has(described, "Audio 0: StreamSize = 1000")) << described;
    EXPECT_TRUE(Has(described, "General 0: Title = after")) << described;

    Unit_Log log;
    QuorvintaTest::Feed_In_Blocks(Make_Riff, aiff, 0, [&](QuorvintaLib::Options_PerFile& config) { log.Register(config); });
    Bytes joined;
    for (const Unit& u : log.Units)
        Append(joined, u.Payload);
    EXPECT_TRUE(joined == samples);
    ASSERT_FALSE(log.Units.empty());
    // 12 bytes of FORM header, 26 of COMM (8 of header, 18 of content), 16 for the SSND header
    // with its offset and block size fields, then the 24 skipped bytes: the first sample is at 78.
    EXPECT_EQ(log.Units[0].Position, 12u + 26 + 16 + 24);
}
