// File_Flac and the frame of the tagged audio files, on written files: the STREAMINFO
// values, the end of the metadata, pictures, Vorbis comments, leading and trailing tags,
// the child forms (Matroska, Ogg) and hostile blocks. Each file is fed whole and in
// small odd-sized blocks with the same result.
#include <gtest/gtest.h>

#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_Flac.h"
#include "parsers/audio/Xiph_Split.h"

using namespace XiphTest;
using QuorvintaLib::File_Flac;

namespace {

// Every value checked through here has also passed the split comparison. The helper takes a
// factory rather than a parser, so each call of the lambda yields a new File_Flac that carries no
// state from an earlier feed.
AudioFileTest::Fields Parse(const Bytes& file)
{
    return DtsTest::Fields_Of(Same_Streams_For_Every_Split([] { return std::make_unique<File_Flac>(); }, file).Streams);
}

// Only the listed keys are compared, so extra fields written by the parser go unnoticed. A key
// that must not be written has to be listed with the text "(absent)". The key is added to the
// failure message because one call compares several.
void Expect_Fields(const AudioFileTest::Fields& fields, const std::vector<std::pair<const char*, const char*>>& wanted)
{
    for (const auto& [key, value] : wanted)
        EXPECT_EQ(AudioFileTest::Field(fields, key), value) << key;
}

// An ID3v1 tag is exactly 128 bytes. The marker and the eight title characters take 11, and resize
// fills the other 117 with zeros, which leaves the remaining fields empty.
Bytes Id3v1_Tag()
{
    Bytes tag{'T', 'A', 'G'};
    Put_Text(tag, "v1 title");
    tag.resize(128, 0);
    return tag;
}

// A 10-byte ID3v2.3 header and one TIT2 frame, `padding` zero bytes after it.
Bytes Id3v2_Tag(const std::string& title, std::size_t padding)
{
    Bytes frame{'T', 'I', 'T', '2'};
    // The frame size counts the encoding byte as well as the text, hence the + 1: "lead" gives 5.
    Put_Be(frame, title.size() + 1, 4);
    frame.push_back(0);
    frame.push_back(0);
    frame.push_back(0); // ISO 8859-1
    Put_Text(frame, title);
    // The padding comes after the frame size has been stored, so it belongs to the tag but not to
    // TIT2.
    frame.resize(frame.size() + padding, 0);
    Bytes tag{'I', 'D', '3', 3, 0, 0};
    const std::size_t size = frame.size();
    // The tag size leaves out the 10-byte header and is stored as four groups of seven bits,
    // highest first. For "lead" with 5000 bytes of padding it is 15 + 5000 = 5015, written as 0,
    // 0, 39, 23 because 39 * 128 + 23 = 5015.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(std::uint8_t((size >> shift) & 0x7F));
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

// The false leaves the last-block flag clear, so a file that starts with Info needs a later block
// with the flag set for its metadata to end.
const Bytes Info = Flac_Block(Stream_Info, false, Stream_Info_Payload());

} // namespace

TEST(File_Flac, StreamInfoValues)
{
    Stream_Info_Values cbr;
    cbr.Min_Frame = cbr.Max_Frame = 1000;
    Stream_Info_Values unknown;
    // Zero stands for an unknown size in STREAMINFO. The two sizes are equal here as well, yet the
    // expected mode is VBR, so equality alone must not select CBR.
    unknown.Min_Frame = unknown.Max_Frame = 0;
    Stream_Info_Values empty;
    empty.Samples = 0;
    Stream_Info_Values hi_res;
    hi_res.Rate = 96000;
    hi_res.Channels = 6;
    hi_res.Bits = 24;
    // This is the largest value of the 36-bit sample count. 68719476735 samples at 96000 Hz last
    // 715827882.66 ms, and the expected duration drops the fraction. Samples times 1000 does not
    // fit in 32 bits.
    hi_res.Samples = 0xFFFFFFFFFull;
    const struct {
        const char* Name;
        Stream_Info_Values Values;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"fixture values", {},
         {{"Audio/0/Format", "FLAC"},
          {"Audio/0/Codec", "FLAC"},
          {"Audio/0/BitRate_Mode", "VBR"},
          {"Audio/0/SamplingRate", "44100"},
          {"Audio/0/Channel(s)", "2"},
          {"Audio/0/BitDepth", "16"},
          {"Audio/0/Duration", "4000"}}},
        {"equal frame sizes", cbr, {{"Audio/0/BitRate_Mode", "CBR"}}},
        {"unknown frame sizes", unknown, {{"Audio/0/BitRate_Mode", "VBR"}}},
        {"no samples", empty, {{"Audio/0/Duration", "0"}}},
        {"largest sample count", hi_res,
         {{"Audio/0/Channel(s)", "6"}, {"Audio/0/BitDepth", "24"}, {"Audio/0/Duration", "715827882"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // STREAMINFO carries the last-block flag itself, so each of these files has it as the only
        // metadata block.
        const Bytes file = Flac_File({Flac_Block(Stream_Info, true, Stream_Info_Payload(c.Values))});
        Expect_Fields(Parse(file), c.Fields);
    }
}

TEST(File_Flac, SizesAfterTheMetadataAndTheTrailingTags)
{
    const Bytes comment = Flac_Block(Vorbis_Comment, false, Comment_Block("v", {"TITLE=t"}));
    const Bytes padding = Flac_Block(Padding, true, Bytes(100, 0));
    const Bytes plain = Flac_File({Info, comment, padding}, 5000);
    Bytes with_v1 = plain;
    const Bytes v1 = Id3v1_Tag();
    // The audio size is expected to run from the end of the metadata to the end of the file, so
    // the appended tag is counted in it: 5000 + 128 = 5128. General reports the 128 bytes too. ID3
    // titles appear as Track and the Vorbis TITLE as Title, which keeps the two sources apart in
    // the checks.
    with_v1.insert(with_v1.end(), v1.begin(), v1.end());
    const Bytes leading = Id3v2_Tag("lead", 5000); // larger than most blocks of the split feeds
    Bytes with_v2 = leading;
    with_v2.insert(with_v2.end(), plain.begin(), plain.end());
    // With no byte after the metadata the size must still be written, as 0.
    const Bytes at_end = Flac_File({Info, comment, padding}, 0);
    // The table stores only a char pointer, so this string has to live until the loop is done;
    // c_str() of a temporary would dangle. The value is 10 + 15 + 5000 = 5025.
    const std::string leading_size = std::to_string(leading.size());
    const struct {
        const char* Name;
        const Bytes& File;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"no tag", plain, {{"Audio/0/StreamSize", "5000"}, {"General/0/StreamSize", "0"}, {"General/0/Title", "t"}}},
        {"ID3v1 after the audio", with_v1,
         {{"Audio/0/StreamSize", "5128"}, {"General/0/StreamSize", "128"}, {"General/0/Track", "v1 title"}}},
        {"ID3v2 before the marker", with_v2,
         {{"Audio/0/StreamSize", "5000"},
          {"General/0/StreamSize", leading_size.c_str()},
          {"General/0/Track", "lead"},
          {"General/0/Title", "t"}}},
        {"last block at the file end", at_end, {{"Audio/0/StreamSize", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse(c.File), c.Fields);
    }
}

TEST(File_Flac, PicturesAndApplicationBlocks)
{
    const Bytes first = Flac_Block(Picture, false, Picture_Payload(3, "image/png", "front", {1, 2, 3}));
    const Bytes second = Flac_Block(Picture, false, Picture_Payload(4, "image/jpeg", "back", {4, 5, 6}));
    // The application block sits between the two pictures to show that passing over it does not
    // disturb the reading of the second one.
    const Bytes application = Flac_Block(Application, false, {'r', 'i', 'f', 'f', 9, 9});
    const Bytes file = Flac_File({Info, first, application, second, Flac_Block(Padding, true, {})});
    // Each picture adds one entry to every cover field, joined by " / " in file order. The data is
    // Base64 of each picture by itself: bytes 1, 2, 3 give AQID and 4, 5, 6 give BAUG.
    Expect_Fields(Parse(file), {{"General/0/Cover", "Yes / Yes"},
                                {"General/0/Cover_Type", "Cover (front) / Cover (back)"},
                                {"General/0/Cover_Mime", "image/png / image/jpeg"},
                                {"General/0/Cover_Description", "front / back"},
                                {"General/0/Cover_Data", "AQID / BAUG"},
                                {"Audio/0/StreamSize", "1000"}});
}

TEST(File_Flac, ChildFormsWriteNoSizes)
{
    const Bytes file = Flac_File({Info, Flac_Block(Padding, true, {})}, 0);
    // As Matroska hands it over: the metadata in one block, then frames.
    File_Flac mk;
    const Packet_Run child = Run_Packets(mk, {file, Bytes(200, 0xF8)});
    EXPECT_TRUE(child.Recognised);
    EXPECT_TRUE(Has_Line(child.Lines, "Audio 0: SamplingRate = 44100")) << child.Lines;
    EXPECT_EQ(child.Lines.find("Duration"), std::string::npos) << child.Lines;
    EXPECT_EQ(child.Lines.find("StreamSize"), std::string::npos) << child.Lines;

    // The FLAC-in-Ogg mapping: 0x7F "FLAC", version 1.0, one header, then "fLaC" at 9;
    // the first nine bytes are not checked.
    const Bytes mapping{0x7F, 'F', 'L', 'A', 'X', 9, 9, 0, 1};
    // The marker and STREAMINFO share the first packet, while the second holds a bare block
    // without a marker, so the parser has to remember between packets that it is inside the
    // metadata. The last-block flag in the second packet is what lets the run end as done.
    std::vector<Bytes> packets = {Join({mapping, Bytes{'f', 'L', 'a', 'C'}, Info}),
                                  Flac_Block(Vorbis_Comment, true, Comment_Block("v", {"TITLE=o"}))};
    File_Flac ogg;
    // This has to be set before the first packet is fed, because that packet starts with the
    // mapping bytes and not with the marker.
    ogg.Ogg_Header_Packet = true;
    const Packet_Run mapped = Run_Packets(ogg, packets);
    EXPECT_TRUE(mapped.Done);
    EXPECT_TRUE(Has_Line(mapped.Lines, "Audio 0: Channel(s) = 2")) << mapped.Lines;
    EXPECT_TRUE(Has_Line(mapped.Lines, "General 0: Title = o")) << mapped.Lines;
    EXPECT_EQ(mapped.Lines.find("StreamSize"), std::string::npos) << mapped.Lines;
}

TEST(File_Flac, NoMarkerIsRefused)
{
    File_Flac flac;
    // Only the fourth byte differs from the marker, so a comparison of fewer than four bytes would
    // accept this packet.
    const Packet_Run run = Run_Packets(flac, {Bytes{'f', 'L', 'a', 'X', 0, 0, 0, 0}});
    EXPECT_FALSE(run.Recognised);
    const auto result = Same_Streams_For_Every_Split([] { return std::make_unique<File_Flac>(); }, Bytes(300, 'x'));
    EXPECT_FALSE(result.Status & QuorvintaLib::Status_Recognised);
}

TEST(File_Flac, HostileBlocks)
{
    const struct {
        const char* Name;
        Bytes File;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"picture data length 0xFFFFFFFF",
         Flac_File({Info, Flac_Block(Picture, true, Picture_Payload(3, "m", "d", {1, 2}, 0xFFFFFFFF))}),
         {{"General/0/Cover", "(absent)"}, {"Audio/0/StreamSize", "1000"}}},
        {"MIME length 0xFFFFFFFF",
         Flac_File({Info, Flac_Block(Picture, true, Picture_Payload(3, "m", "d", {1, 2}, ~0ull, 0xFFFFFFFF))}),
         {{"General/0/Cover", "(absent)"}, {"Audio/0/StreamSize", "1000"}}},
        {"vendor length 0xFFFFFFFF",
         Flac_File({Info, Flac_Block(Vorbis_Comment, true, Comment_Block("v", {"TITLE=x"}, ~0ull, 0xFFFFFFFF))}),
         {{"General/0/Title", "(absent)"}, {"Audio/0/SamplingRate", "44100"}}},
        {"block length 0xFFFFFF past the file end",
         Flac_File({Info, Flac_Block(Padding, false, {1, 2, 3}, 0xFFFFFF)}),
         {{"Audio/0/SamplingRate", "44100"}}},
        {"stream info of rate 0", Flac_File({Flac_Block(Stream_Info, true, Stream_Info_Payload({0, 2, 16, 1, 0, 0}))}),
         {{"Audio/0/Format", "(absent)"}}},
        {"short stream info", Flac_File({Flac_Block(Stream_Info, true, Bytes(10, 1))}, 0), {{"Audio/0/Format", "(absent)"}}},
    };
    // A length inside a picture or comment that exceeds its block drops the fields of that block
    // only. The block header still tells where the block ends, so the audio size of 1000 is found
    // after a bad picture. Where the block header itself claims 0xFFFFFF bytes, the values already
    // read from STREAMINFO must remain. A rate of 0 cannot give a duration, and 10 bytes are too
    // few for STREAMINFO, so neither writes a Format.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Expect_Fields(Parse(c.File), c.Fields);
    }
}

TEST(File_Flac, APictureAboveTheDefaultHoldLimitKeepsTheBlocksAfterIt)
{
    // A 5 MiB cover scan, then the comments: both are read and the audio size is known.
    Bytes scan(5u << 20);
    // The factor 7 is odd, so the bytes run through all 256 values before they repeat.
    for (std::size_t i = 0; i < scan.size(); ++i)
        scan[i] = std::uint8_t(i * 7);
    const Bytes file = Flac_File({Info, Flac_Block(Picture, false, Picture_Payload(3, "image/jpeg", "", scan)),
                                  Flac_Block(Vorbis_Comment, true, Comment_Block("v", {"TITLE=after"}))});
    // Neither 65537 nor 1000003 divides the picture length of 5242880, so the picture spans many
    // blocks in one run and a few in the other, and its end falls inside a block.
    for (std::size_t block : {std::size_t(0), std::size_t(65537), std::size_t(1000003)}) {
        SCOPED_TRACE(block);
        const auto result =
            QuorvintaTest::Feed_In_Blocks([] { return std::make_unique<File_Flac>(); }, file, block);
        const auto fields = DtsTest::Fields_Of(result.Streams);
        Expect_Fields(fields, {{"General/0/Cover", "Yes"}, {"General/0/Title", "after"}, {"Audio/0/StreamSize", "1000"}});
    }
}
