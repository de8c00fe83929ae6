// The identification of Ogg logical streams: the magic table, the OGM headers, skeleton
// packets and the routing of comment tags.
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/containers/Ogg_Page_Writer.h"
#include "parsers/audio/Xiph_Test_Support.h"

using namespace ContainerTest;
using namespace OggTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Text;
using QuorvintaLib::Stream_Video;
using QuorvintaTest::Expect_Same_For_Every_Split;

namespace {

// Stream 0 of each kind with the fields the identification writes, and what the
// recording makers saw. The split checks also push each input through an analysis, whose
// parsers the makers record too: each check starts with what they saw cleared.
QuorvintaTest::Result_Probe Probe()
{
    return [](const File__Analyze& parser) {
        std::string out;
        static const char* const kinds[] = {"General", "Video", "Audio", "Text"};
        for (std::uint32_t kind = 0; kind < 4; ++kind) {
            // The index doubles as the numeric value of the stream category, so the names in kinds
            // must stay in the library's order: 0 General, 1 Video, 2 Audio, 3 Text.
            const auto k = StreamCategory(kind);
            const std::uint32_t count = parser.Count_Items(k);
            // A kind without streams leaves no line, so an expected text without "Audio" also
            // asserts that no audio stream exists. General is printed whatever its count, because
            // Probed searches for that line.
            if (kind > 0 && count == 0)
                continue;
            out += std::string(kinds[kind]) + " x" + std::to_string(count) + ":";
            for (const char* name : {"ID", "Format", "Codec", "CodecID", "MuxingMode", "Title", "Encoded_Library",
                                     "Width", "Height", "FrameRate", "Channel(s)", "SamplingRate", "BitRate", "Duration"}) {
                const std::string value = Field(parser, k, 0, name);
                // Empty fields are left out, so a name missing from an expected text asserts that
                // the field is empty. General's ID is kept: it is where a serial without an
                // identified stream shows up.
                if (!value.empty() && !(kind == 0 && (std::string(name) == "Format" || std::string(name) == "Codec")))
                    out += std::string(" ") + name + "=" + value;
            }
            out += "\n";
        }
        out += Seen_Text();
        Seen().clear();
        return out;
    };
}

// What comes after the probe's marker lines: the kinds and their fields, then the notes.
std::string Probed(const QuorvintaTest::Feed_Result& run)
{
    const std::size_t at = run.Streams.find("General x");
    // Without a General line the result is empty and the comparison in the test fails with a
    // readable text; substr at npos would throw instead.
    return at == std::string::npos ? std::string() : run.Streams.substr(at);
}

// A stream of serial 7: its first packet, then a packet outside the header types.
Bytes Stream_Of_First_Packet(const Bytes& first)
{
    // A page lists serial, granule position, flags, sequence number and packets. The last granule
    // of 10 explains the tiny durations expected: 10 / 44100 s is 0.23 ms and gives Duration=0,
    // while 10 / 16000 s is 0.63 ms and gives the Duration=1 of the Speex case.
    return Write_Pages({{7, 0, Beginning_Of_Stream, 0, {first}}, {7, 10, End_Of_Stream, 1, {Packet("\x09", 20)}}});
}

} // namespace

TEST(File_Ogg_SubElement, IdentifiesEachMagic)
{
    Recording_Makers noting(false, true);
    // Literals with embedded zero bytes are given with their length, or std::string would stop at
    // the first zero: the 8 bytes of the CMML row would shrink to 4. "\x7F" "FLAC" is written as
    // two literals because the F would otherwise be read as a third hex digit of the escape.
    struct Case {
        const char* Name;
        Bytes First;
        const char* Expected; // the probe's lines
        Bytes Second = {};    // the next packet, when not one outside the header types
    } cases[] = {
        {"CELT", XiphTest::Celt_Header("0.11.1"),
         "General x1:\nAudio x1: ID=7 Format=CELT Codec=CELT Channel(s)=2 SamplingRate=44100 Duration=0\n1 made\n"},
        {"CMML", Packet(std::string("CMML\0\0\0\0", 8), 40), "General x1:\nText x1: ID=7 Format=CMML Codec=CMML\n2 made\n"},
        // The Dirac parser is made, but 40 bytes after a parse info prefix are no
        // sequence header: no stream of its own.
        {"BBCD", Packet(std::string("BBCD\0", 5), 40), "General x1:\n3 made\n"},
        {"0x7F FLAC",
         XiphTest::Join({Text_Bytes("\x7F" "FLAC\x01"), Bytes{0, 0, 1}, Text_Bytes("fLaC"),
                         XiphTest::Flac_Block(XiphTest::Stream_Info, true, XiphTest::Stream_Info_Payload())}),
         "General x1:\nAudio x1: ID=7 Format=FLAC Codec=FLAC Channel(s)=2 SamplingRate=44100 Duration=0\n4 made\n"},
        {"JNG", Packet("\x8BJNG\r\n\x1A\n", 40), "General x1:\nVideo x1: ID=7 Format=JNG Codec=JNG\n"},
        {"kate", Packet(std::string("\x80kate\0\0\0", 8), 64), "General x1:\nText x1: ID=7 Format=Kate Codec=Kate\n6 made\n"},
        {"KW-DIRAC", Packet("KW-DIRAC", 40), "General x1:\n3 made\n"},
        {"MggMIDI", Packet(std::string("MggMIDI\0", 8), 40), "General x1:\nAudio x1: ID=7 Format=Midi Codec=Midi\n"},
        {"MNG", Packet("\x8AMNG\r\n\x1A\n", 40), "General x1:\nVideo x1: ID=7 Format=MNG Codec=MNG\n"},
        {"OpusHead", XiphTest::Opus_Head(2, 48000, 0),
         "General x1:\nAudio x1: ID=7 Format=Opus Codec=Opus Channel(s)=2 SamplingRate=48000 Duration=0\n7 made\n"},
        {"PCM", Packet("PCM     ", 40), "General x1:\nAudio x1: ID=7 Format=PCM Codec=PCM\n"},
        {"PNG", Packet("\x89PNG\r\n\x1A\n", 40), "General x1:\nVideo x1: ID=7 Format=PNG Codec=PNG\n"},
        {"Speex", XiphTest::Speex_Header(1, 27800, 0),
         "General x1: Duration=1\nAudio x1: ID=7 Format=Speex Codec=Speex Encoded_Library=1.2.1 Channel(s)=1 "
         "SamplingRate=16000 BitRate=27800 Duration=1\n8 made\n"},
        {"theora", Packet("\x80theora", 42), "General x1:\nVideo x1: ID=7 Format=Theora Codec=Theora\n9 made\n"},
        {"vorbis", XiphTest::Vorbis_Identification(2, 44100, 0, 128000, 0),
         "General x1:\nAudio x1: ID=7 Format=Vorbis Codec=Vorbis Channel(s)=2 SamplingRate=44100 BitRate=128000 "
         "Duration=0\n10 made\n"},
        {"YUV4MPEG", Packet("YUV4MPEG", 40), "General x1:\nVideo x1: ID=7 Format=YUV Codec=YUV\n"},
        {"OGM video", Ogm_Video_Header("DIVX", 400000, 320, 240),
         "General x1:\nVideo x1: ID=7 Format=MPEG-4 Visual Codec=DIVX CodecID=DIVX Width=320 Height=240 "
         "FrameRate=25.000\n11 made\n"},
        {"OGM audio", Ogm_Audio_Header("0055", 44100, 2, 16000),
         "General x1:\nAudio x1: ID=7 Format=MPEG Audio Codec=55 CodecID=55 Channel(s)=2 SamplingRate=44100 "
         "BitRate=128000 Duration=0\n12 made\n"},
        {"OGM text", Packet(std::string("\x01text\0\0\0", 8), 57), "General x1:\nText x1: ID=7 Format=Subrip Codec=Subrip\n"},
        {"fLaC of 4 bytes", Text_Bytes("fLaC"),
         "General x1:\nAudio x1: ID=7 Format=FLAC Codec=FLAC MuxingMode=pre-FLAC 1.1.1 Channel(s)=2 SamplingRate=44100 "
         "Duration=0\n5 made\n",
         XiphTest::Flac_Block(XiphTest::Stream_Info, true, XiphTest::Stream_Info_Payload())},
        {"fishead", Packet(std::string("fishead\0\3\0", 10), 64), "General x1: ID=7\n"},
        {"fisbone", Packet(std::string("fisbone\0\x2C\0\0\0", 12), 64), "General x1: ID=7\n"},
        {"unknown", Packet("NOTHING!", 40), "General x1: ID=7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Second serves the fLaC row: its first packet is the bare 4-byte marker, and the stream
        // information block opens the next page, so the channels and sampling rate have to come
        // from that second packet.
        const Bytes file = c.Second.empty() ? Stream_Of_First_Packet(c.First)
                                            : Write_Pages({{7, 0, Beginning_Of_Stream, 0, {c.First}},
                                                           {7, 10, End_Of_Stream, 1, {c.Second, Packet("\x09", 20)}}});
        Seen().clear();
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
        // The mask keeps other status bits out of the comparison. Recognition belongs to the
        // container: rows whose stream stays unidentified, such as "unknown", must pass this too.
        EXPECT_EQ(run.Status & QuorvintaLib::Status_Recognised, QuorvintaLib::Status_Recognised);
        EXPECT_EQ(Probed(run), c.Expected);
    }
}

TEST(File_Ogg_SubElement, SkeletonPacketsLeaveTheSerialUnidentified)
{
    Recording_Makers noting(false, true);
    // fishead, then fisbone: neither describes a stream; each is identified afresh.
    const Bytes file = Write_Pages({{7, 0, Beginning_Of_Stream, 0, {Packet(std::string("fishead\0\3\0", 10), 64)}},
                                    {7, 0, 0, 1, {Packet(std::string("fisbone\0\x2C\0\0\0", 12), 64)}},
                                    {7, 0, 0, 2, {Packet(std::string("fisbone\0\x2C\0\0\0", 12), 64)}},
                                    {7, 0, End_Of_Stream, 3, {}}});
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
    EXPECT_EQ(Probed(run), "General x1: ID=7\n");
}

// Header values are converted on the way: the tag 0055 is shown as 55 with the format MPEG Audio,
// 16000 bytes per second become 16000 * 8 = 128000 bits per second, and 5 channels are reported as
// 6, though 2 stay 2 in the table above. The duration is the last granule over the sampling rate:
// 441000 / 44100 = 10 s, or 10000 ms.
TEST(File_Ogg_SubElement, OgmAudioHeaderGivesCodecChannelsAndDuration)
{
    const Bytes file = Write_Pages({{7, 0, Beginning_Of_Stream, 0, {Ogm_Audio_Header("0055", 44100, 5, 16000)}},
                                    {7, 0, 0, 1, {Packet("\x09", 10)}},
                                    {7, 441000, End_Of_Stream, 2, {Packet("\x08", 100)}}});
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
    EXPECT_EQ(Probed(run), "General x1: Duration=10000\nAudio x1: ID=7 Format=MPEG Audio Codec=55 CodecID=55 Channel(s)=6 "
                           "SamplingRate=44100 BitRate=128000 Duration=10000\n");
}

// The time unit is the length of a frame in steps of 100 ns, 10,000,000 to the second: 10,000,000
// / 400000 gives 25.000.
TEST(File_Ogg_SubElement, OgmVideoFrameRateComesFromItsTimeUnit)
{
    struct Case {
        std::uint64_t Time_Unit;
        const char* Expected;
    } cases[] = {
        {400000, "General x1:\nVideo x1: ID=7 Format=RGB Codec=RGB2 CodecID=RGB2 Width=64 Height=48 FrameRate=25.000\n"},
        // A time unit of 0 (a broken header): no frame rate rather than a division by zero.
        {0, "General x1:\nVideo x1: ID=7 Format=RGB Codec=RGB2 CodecID=RGB2 Width=64 Height=48\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Time_Unit);
        Seen().clear();
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(
            Make_Ogg, Stream_Of_First_Packet(Ogm_Video_Header("RGB2", c.Time_Unit, 64, 48)), nullptr, Probe());
        EXPECT_EQ(Probed(run), c.Expected);
    }
}

// ---- Comments ------------------------------------------------------------------------------

namespace {

// The two-serial case relies on this layout when it replaces and interleaves pages by index: 0
// holds the identification packet, 1 the comment and set-up packets, 2 the data packet that ends
// the stream. The last granule gives 100 / 44100 s = 2.27 ms, the Duration=2 of the expected
// texts.
std::vector<Page> Vorbis_Pages(std::uint32_t serial, std::uint32_t first_sequence)
{
    return {{serial, 0, Beginning_Of_Stream, first_sequence, {XiphTest::Vorbis_Identification(2, 44100, 0, 128000, 0)}},
            {serial, 0, 0, first_sequence + 1, {Packet("\x03vorbis", 40), Packet("\x05vorbis", 50)}},
            {serial, 100, End_Of_Stream, first_sequence + 2, {Packet("\x09", 20)}}};
}

File__Analyze* Ogg_Child() { return new File_Ogg; }

} // namespace

// The three numbers after "comment kinds" are stream categories: the kind of the commented stream,
// then where its tags go, then where the common fields go. "2 0 0" is an audio stream with both on
// General, "2 2 0" keeps the tags on the audio stream, and "2 0 2" keeps the common fields there.
// Title shows the second number at work in the fields, Encoded_Library the third.
TEST(File_Ogg_SubElement, CommentTagsGoToTheFileOrToTheirStream)
{
    // The comment packets written here hold no tag text, just a type, a codec name and filler;
    // Title=x and Encoded_Library=lib come from the recording makers.
    Recording_Makers comments(true, true);
    // One serial: the tags and the common fields describe the file.
    {
        const QuorvintaTest::Feed_Result run =
            Expect_Same_For_Every_Split(Make_Ogg, Write_Pages(Vorbis_Pages(7, 0)), nullptr, Probe());
        EXPECT_EQ(Probed(run), "General x1: Title=x Encoded_Library=lib Duration=2\nAudio x1: ID=7 Format=Vorbis "
                               "Codec=Vorbis Channel(s)=2 SamplingRate=44100 BitRate=128000 Duration=2\n10 made\n"
                               "comment kinds 2 0 0\n");
    }
    // Two serials: the tags go to each stream.
    {
        std::vector<Page> audio = Vorbis_Pages(7, 0);
        std::vector<Page> video = Vorbis_Pages(9, 0);
        video[0].Packets = {Packet("\x80theora", 42)};
        video[1].Packets = {Packet("\x81theora", 40), Packet("\x82theora", 50)};
        // Both beginning pages stand before the first comment packet, as Ogg asks of streams that
        // run side by side. The parser thus knows of two serials when the first tags arrive and
        // can keep them off General.
        const Bytes file = Write_Pages({audio[0], video[0], audio[1], video[1], audio[2], video[2]});
        Seen().clear();
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
        // The Video line comes first because Probe goes by category, while the notes keep the
        // order of the pages: 10 for the Vorbis stream, then 9 for Theora. Title appears on both
        // streams and not on General; the library name still goes to General.
        EXPECT_EQ(Probed(run), "General x1: Encoded_Library=lib Duration=2\nVideo x1: ID=9 Format=Theora Codec=Theora Title=x\nAudio x1: ID=7 "
                               "Format=Vorbis Codec=Vorbis Title=x Channel(s)=2 SamplingRate=44100 BitRate=128000 "
                               "Duration=2\n10 made\n9 made\ncomment kinds 2 2 0\ncomment kinds 1 1 0\n");
    }
    // Inside another container: the common fields describe the stream.
    {
        Seen().clear();
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(
            [] { return std::make_unique<Container_Fuzz::Carrier>(Ogg_Child); }, Write_Pages(Vorbis_Pages(7, 0)),
            nullptr, Probe());
        // As a child the parser reports neither ID nor Duration here, although the pages are those
        // of the first case. The tags still go to General.
        EXPECT_EQ(Probed(run), "General x1: Title=x\nAudio x1: Format=Vorbis Codec=Vorbis Encoded_Library=lib Channel(s)=2 "
                               "SamplingRate=44100 BitRate=128000\n10 made\ncomment kinds 2 0 2\n");
    }
}
