// File_Opus, File_Celt, File_Speex and File_Vorbis fed one packet per call through the
// test parent: written headers for the edge cases, the packets cut out of the Ogg
// fixtures for the real encoders, and hostile headers (a walk that did not end with its
// bits would run into the test runner's time limit).
#include <gtest/gtest.h>

#include "parsers/audio/File_Celt.h"
#include "parsers/audio/File_Opus.h"
#include "parsers/audio/File_Speex.h"
#include "parsers/audio/File_Vorbis.h"
#include "parsers/audio/Xiph_Test_Support.h"

using namespace XiphTest;
using namespace QuorvintaLib;

namespace {

// Each call makes its own parser, so nothing learnt from one list of packets reaches the next. The
// result is returned by value and can be examined after the parser is gone.
template <class Parser> Packet_Run Run_Codec(const std::vector<Bytes>& packets)
{
    Parser parser;
    return Run_Packets(parser, packets);
}

// The two lists are matched in different ways. A wanted entry is looked up as a line; an unwanted
// one is searched as a substring of the whole text. "ChannelPositions" thus rules out
// ChannelPositions/String2 as well, while "BitRate =" leaves "BitRate_Mode = CBR" alone.
void Expect_Lines(const std::string& lines, const std::vector<std::string>& wanted,
                  const std::vector<std::string>& unwanted = {})
{
    for (const std::string& line : wanted)
        EXPECT_TRUE(Has_Line(lines, line)) << line << "\nin\n" << lines;
    for (const std::string& line : unwanted)
        EXPECT_EQ(lines.find(line), std::string::npos) << line << "\nin\n" << lines;
}

// The Vorbis packets as the Ogg side hands them over: the identification packet whole,
// the setup packet without its type byte; the comment packet goes elsewhere.
std::vector<Bytes> Vorbis_Codec_Packets(const std::vector<Bytes>& packets)
{
    // The first packet that is not empty is taken as the identification packet whatever its type
    // byte says. For packets of type 1, 3 and 5 the result has two entries: the first whole, and
    // the third starting at its "vorbis" letters.
    std::vector<Bytes> out;
    for (const Bytes& packet : packets) {
        // Must come first: the type test below reads packet[0], which an empty packet does not
        // have.
        if (packet.empty())
            continue;
        if (out.empty())
            out.push_back(packet);
        else if ((packet[0] & 0x7F) == 5)
            out.emplace_back(packet.begin() + 1, packet.end());
    }
    return out;
}

} // namespace

TEST(Ogg_Codec_Headers, OpusIdentification)
{
    // A channel count is always reported, but positions only where the mapping family has a layout
    // for that count: family 0 covers 1 and 2 channels, family 1 goes up to 8, and family 255
    // defines none. An input rate of 0 means unspecified in an Opus header, and 48000 is expected
    // in its place.
    const struct {
        const char* Name;
        Bytes Head;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
    } cases[] = {
        {"stereo", Opus_Head(2, 44100, 0),
         {"Audio 0: Format = Opus", "Audio 0: Codec = Opus", "Audio 0: SamplingRate = 44100", "Audio 0: Channel(s) = 2",
          "Audio 0: ChannelPositions = Front: L R", "Audio 0: ChannelPositions/String2 = 2/0/0"},
         {}},
        {"family 0 with 3 channels", Opus_Head(3, 48000, 0), {"Audio 0: Channel(s) = 3"}, {"ChannelPositions"}},
        {"family 1 with 6 channels", Opus_Head(6, 48000, 1),
         {"Audio 0: ChannelPositions = Front: L C R, Rear: L R, LFE", "Audio 0: ChannelPositions/String2 = 3/2/1"},
         {}},
        {"input rate 0", Opus_Head(1, 0, 0), {"Audio 0: SamplingRate = 48000", "Audio 0: ChannelPositions = Front: C"}, {}},
        {"family 1 with 9 channels has no row", Opus_Head(9, 48000, 1), {"Audio 0: Channel(s) = 9"}, {"ChannelPositions"}},
        {"family 255", Opus_Head(2, 48000, 255), {"Audio 0: Channel(s) = 2"}, {"ChannelPositions"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second packet is the bare "OpusTags" signature with no content behind it. That is
        // enough for the parser to finish, so Done does not depend on the comments being readable.
        const Packet_Run run = Run_Codec<File_Opus>({c.Head, Bytes{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'}});
        EXPECT_TRUE(run.Recognised);
        EXPECT_TRUE(run.Done);
        Expect_Lines(run.Lines, c.Lines, c.Absent);
    }
}

TEST(Ogg_Codec_Headers, OpusWithAShortMappingTableIsNotRecognised)
{
    // A header of family 1 ends with one mapping byte per channel. Cutting 100 bytes leaves 155 of
    // the 255, so the packet is shorter than its own channel count requires.
    Bytes head = Opus_Head(255, 48000, 1);
    head.resize(head.size() - 100);
    // The short header is sent twice, to show that a second attempt does not succeed on what the
    // first one left behind.
    const Packet_Run run = Run_Codec<File_Opus>({head, head});
    EXPECT_FALSE(run.Recognised);
    // Searching for "Channel" covers both the count and the positions: no part of a refused header
    // may reach the stream.
    EXPECT_EQ(run.Lines.find("Channel"), std::string::npos);
    // Whole, 255 channels of family 1 are counted but have no positions.
    const Packet_Run whole = Run_Codec<File_Opus>({Opus_Head(255, 48000, 1)});
    Expect_Lines(whole.Lines, {"Audio 0: Channel(s) = 255"}, {"ChannelPositions"});
}

TEST(Ogg_Codec_Headers, SpeexIdentificationAndComments)
{
    // 0xFFFFFFFF is -1 as a signed 32-bit number, the mark for an unknown bit rate, so no BitRate
    // line may appear. The last argument selects the mode: 0 gives CBR here and 1 gives VBR below.
    // Vendor text and comments are joined into one Comment field with " / " between them.
    const Packet_Run cbr = Run_Codec<File_Speex>({Speex_Header(1, 0xFFFFFFFF, 0), Records({"vendor", "TITLE=x"})});
    EXPECT_TRUE(cbr.Done);
    Expect_Lines(cbr.Lines,
                 {"Audio 0: Format = Speex", "Audio 0: Encoded_Library = 1.2.1", "Audio 0: SamplingRate = 16000",
                  "Audio 0: Channel(s) = 1", "Audio 0: BitRate_Mode = CBR", "Audio 0: Comment = vendor / TITLE=x"},
                 {"BitRate ="});
    const Packet_Run vbr = Run_Codec<File_Speex>({Speex_Header(1, 24000, 1), Records({})});
    Expect_Lines(vbr.Lines, {"Audio 0: BitRate = 24000", "Audio 0: BitRate_Mode = VBR"});
    // Version id 2: no stream, but the second packet is still read and the parser ends.
    const Packet_Run version_2 = Run_Codec<File_Speex>({Speex_Header(2, 24000, 0), Records({"c"})});
    EXPECT_FALSE(version_2.Recognised);
    EXPECT_TRUE(version_2.Done);
    // "Audio" must not occur at all: with version id 2 the parser may end, but it must not have
    // created a stream.
    EXPECT_EQ(version_2.Lines.find("Audio"), std::string::npos);
    // A record length past the packet ends the walk; the texts before it stay.
    Bytes cut = Records({"first"});
    // The largest 32-bit length, with only four bytes behind it. It also tests the bounds check
    // itself: adding it to an offset in 32 bits wraps round, so that 10 becomes 9 and would seem
    // to lie inside the packet.
    Put_Le(cut, 0xFFFFFFFF, 4);
    Put_Text(cut, "rest");
    const Packet_Run past = Run_Codec<File_Speex>({Speex_Header(1, 24000, 0), cut});
    Expect_Lines(past.Lines, {"Audio 0: Comment = first"}, {"rest"});
}

TEST(Ogg_Codec_Headers, CeltVersionComment)
{
    // The first record names the library. It is split into name and version, loses the part in
    // brackets and must not turn up again in Comment, where only "TITLE=c" belongs; in Speex the
    // vendor text stays in Comment.
    const Packet_Run run = Run_Codec<File_Celt>({Celt_Header("0.11.1"), Records({"CELT 0.11.1 (Xiph.Org)", "TITLE=c"})});
    EXPECT_TRUE(run.Done);
    Expect_Lines(run.Lines,
                 {"Audio 0: Format = CELT", "Audio 0: SamplingRate = 44100", "Audio 0: Channel(s) = 2",
                  "Audio 0: Encoded_Library = CELT 0.11.1", "Audio 0: Encoded_Library/Name = CELT",
                  "Audio 0: Encoded_Library/Version = 0.11.1", "Audio 0: Comment = TITLE=c"},
                 {"Comment = CELT"});
    // An empty version text keeps Format and Codec only.
    const Packet_Run empty = Run_Codec<File_Celt>({Celt_Header(""), Records({})});
    Expect_Lines(empty.Lines, {"Audio 0: Format = CELT", "Audio 0: Codec = CELT"}, {"SamplingRate", "Channel(s)"});
}

TEST(Ogg_Codec_Headers, VorbisIdentification)
{
    // The three rates are maximum, nominal and minimum, in the order of the Vorbis header. All
    // three equal means CBR, and BitRate is taken from the nominal one.
    const Packet_Run cbr = Run_Codec<File_Vorbis>({Vorbis_Identification(2, 44100, 128000, 128000, 128000)});
    Expect_Lines(cbr.Lines, {"Audio 0: Format = Vorbis", "Audio 0: BitRate = 128000", "Audio 0: BitRate_Maximum = 128000",
                             "Audio 0: BitRate_Minimum = 128000", "Audio 0: BitRate_Mode = CBR",
                             "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100"});
    // With -1 and 0 none of the three rates is set: the mode falls to VBR and BitRate is left out,
    // not written as 0 or as a huge unsigned number.
    const Packet_Run no_nominal = Run_Codec<File_Vorbis>({Vorbis_Identification(1, 8000, -1, 0, -1)});
    Expect_Lines(no_nominal.Lines, {"Audio 0: BitRate_Mode = VBR"}, {"BitRate ="});
    // A version other than 0 is not recognised; the next packet is tried again.
    Bytes future = Vorbis_Identification(1, 8000, 0, 0, 0);
    // Byte 7 is the low byte of the version, after the type byte and the six letters of "vorbis".
    future[7] = 1;
    // The refused packet has a nominal rate of 0, so the 64000 can come only from the second
    // packet.
    const Packet_Run retried = Run_Codec<File_Vorbis>({future, Vorbis_Identification(1, 8000, 0, 64000, 0)});
    Expect_Lines(retried.Lines, {"Audio 0: BitRate = 64000"});
}

TEST(Ogg_Codec_Headers, VorbisSetupWalk)
{
    // The walk has to read each codebook to its last bit, as nothing in the setup packet gives a
    // codebook's length. One value too many or too few shifts everything after it, and the next
    // sync pattern is missed. Reaching the floor type is therefore the proof that the codebooks
    // before it were read correctly.
    const Bytes id = Vorbis_Identification(2, 44100, 0, 112000, 0);
    const Codebook plain{};
    // Lookup type 1 with 9 entries in 2 dimensions stores 3 values, since 3 * 3 is 9. Type 2, in
    // the next codebook, stores one value per entry and dimension, so 5 entries make 10.
    const Codebook ordered{2, 9, 1, true};
    const Codebook lookup2{2, 5, 2, false};
    const struct {
        const char* Name;
        Bytes Setup;
        std::vector<std::string> Lines;
        std::vector<std::string> Absent;
        bool Done;
    } cases[] = {
        {"floor 1", Vorbis_Setup({plain, ordered, lookup2}, 1),
         {"Audio 0: Format_Settings_Floor = 1", "Audio 0: Codec_Settings_Floor = 1"}, {"Floor0"}, true},
        {"floor 0", Vorbis_Setup({plain}, 0),
         {"Audio 0: Format_Settings_Floor = 0", "Audio 0: Format_Settings = Floor0", "Audio 0: Codec_Settings = Floor0"},
         {},
         true},
        {"stored count 255", Vorbis_Setup(std::vector<Codebook>(256, plain), 1), {"Audio 0: Format_Settings_Floor = 1"},
         {}, true},
        // 256 codebooks stored, one written: the walk ends at the missing sync, unfinished.
        {"count past the codebooks", Vorbis_Setup({plain}, 1, 255), {}, {"Floor"}, false},
        // Lookup type 1 with 0 dimensions: no value is passed and the walk goes on.
        {"lookup 1 of 0 dimensions", Vorbis_Setup({Codebook{0, 4, 1, false}, plain}, 1),
         {"Audio 0: Format_Settings_Floor = 1"}, {}, true},
        {"lookup type 3", Vorbis_Setup({Codebook{1, 4, 3, false}}, 1), {}, {"Floor"}, false},
    };
    // Recognition comes from the identification packet, so it is expected even where the setup is
    // broken. Done is what tells a finished walk from one that was given up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Packet_Run run = Run_Codec<File_Vorbis>({id, c.Setup});
        EXPECT_TRUE(run.Recognised);
        EXPECT_EQ(run.Done, c.Done);
        Expect_Lines(run.Lines, c.Lines, c.Absent);
    }
}

TEST(Ogg_Codec_Headers, Lookup1ValuesAreTheLargestWholeRoot)
{
    // The result is the largest v whose power v^Dimensions is not above Entries: 3^4 is exactly
    // 81, so 80 drops to 2. A floating-point root cut to an integer could miss the exact case.
    // With 65535 dimensions even 2 to that power fits no integer type, so the search has to stop
    // as soon as it passes Entries. 0 dimensions give 0.
    const struct {
        std::uint32_t Entries, Dimensions, Values;
    } cases[] = {{81, 4, 3}, {80, 4, 2}, {16777215, 1, 16777215}, {1, 65535, 1}, {16777215, 65535, 1}, {4, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Vorbis_Lookup1_Values(c.Entries, c.Dimensions), c.Values) << c.Entries << "^(1/" << c.Dimensions << ")";
}

TEST(Ogg_Codec_Headers, HostileVorbisSetupEndsAtItsBits)
{
    // 256 codebooks of 2^24 - 1 entries announced in a short packet.
    Bytes setup{'v', 'o', 'r', 'b', 'i', 's', 255};
    // One codebook header: a 24-bit sync, 16 bits of dimensions and 24 bits of entries, then the
    // flags. The 200 bits after them hold 40 codeword lengths of 5 bits, against the 16777215
    // announced, so the loop must end on lack of bits and not on its count.
    Bits_Le bits;
    bits.Put(0x564342, 24);
    bits.Put(1, 16);
    bits.Put(0xFFFFFF, 24);
    bits.Put(0, 1);
    bits.Put(0, 1);
    bits.Put(0x1F, 200);
    setup.insert(setup.end(), bits.Out.begin(), bits.Out.end());
    Bytes ordered = setup;
    // The index is 7 bytes for the letters and the codebook count, plus 8 bytes for the 64 bits of
    // sync, dimensions and entries. Vorbis fills bytes from the lowest bit, so bit 0 of that byte
    // is the ordered flag.
    ordered[7 + 8] |= 0x01; // the ordered flag: the length runs then walk out of bits
    for (const Bytes& packet : {setup, ordered}) {
            const Packet_Run run = Run_Codec<File_Vorbis>({Vorbis_Identification(2, 44100, 0, 1, 0), packet});
        EXPECT_FALSE(run.Done);
        EXPECT_EQ(run.Lines.find("Floor"), std::string::npos);
        }
}

TEST(Ogg_Codec_Headers, PacketsCutOutOfTheFixtures)
{
    {
        SCOPED_TRACE("oggenc.ogg");
        const auto packets = Ogg_Packets(Read_File(Fixture("oggenc.ogg")), 3);
        // ASSERT and not EXPECT, because packets[1] is indexed below and must exist.
        ASSERT_EQ(packets.size(), 3u);
        const Packet_Run run = Run_Codec<File_Vorbis>(Vorbis_Codec_Packets(packets));
        EXPECT_TRUE(run.Done);
        Expect_Lines(run.Lines, {"Audio 0: Format = Vorbis", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100",
                                 "Audio 0: BitRate = 112000", "Audio 0: BitRate_Mode = VBR",
                                 "Audio 0: Format_Settings_Floor = 1"});
        // The comment packet, after its type byte and "vorbis", as the Ogg side gives it.
        const Bytes& comments = packets[1];
        const Packet_Run tags = Run_Comment_Block(Bytes(comments.begin() + 7, comments.end()),
                                                  {Stream_Audio, Stream_General, Stream_General});
        Expect_Lines(tags.Lines, {"General 0: Title = ogg tone", "General 0: Performer = Tester",
                                  "Audio 0: Encoded_Library/Name = libVorbis"});
    }
    {
        SCOPED_TRACE("opusenc.opus");
        const auto packets = Ogg_Packets(Read_File(Fixture("opusenc.opus")), 3);
        ASSERT_EQ(packets.size(), 3u);
        const Packet_Run run = Run_Codec<File_Opus>(packets);
        EXPECT_TRUE(run.Done);
        Expect_Lines(run.Lines, {"Audio 0: Format = Opus", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100",
                                 "Audio 0: ChannelPositions = Front: L R"});
        // Skips the eight letters of "OpusTags"; Opus has no type byte in front of them, so the
        // offset is 8 where Vorbis needs 7.
        const Packet_Run tags = Run_Comment_Block(Bytes(packets[1].begin() + 8, packets[1].end()),
                                                  {Stream_Audio, Stream_General, Stream_General});
        Expect_Lines(tags.Lines, {"General 0: Title = opus tone",
                                  "Audio 0: Encoded_Library = libopus 1.3.1, libopusenc 0.2.1"});
    }
    {
        SCOPED_TRACE("speex.spx");
        const auto packets = Ogg_Packets(Read_File(Fixture("speex.spx")), 3);
        // Two packets are enough here: Speex puts its header in the first and its comments in the
        // second, and no packet is picked out by index.
        ASSERT_GE(packets.size(), 2u);
        const Packet_Run run = Run_Codec<File_Speex>(packets);
        EXPECT_TRUE(run.Done);
        Expect_Lines(run.Lines, {"Audio 0: Format = Speex", "Audio 0: SamplingRate = 16000", "Audio 0: Channel(s) = 1",
                                 "Audio 0: BitRate = 27800", "Audio 0: BitRate_Mode = CBR",
                                 "Audio 0: Encoded_Library = 1.2.1"});
    }
}
