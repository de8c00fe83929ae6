// The IBI reader: as the parser of an IBI file and embedded in another parser.
#include <gtest/gtest.h>

#include <zlib.h>

#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "parsers/disc/Ibi_Test_Support.h"

namespace {

using namespace IbiTest;
using QuorvintaTest::Expect_Same_For_Every_Split;

// The document of the two-point example: offsets 0 and 144000, frames 0 and 1, times 0
// and 40 ms, for a stream without id.
Bytes Example_Document()
{
    // 0x97 is a size of 23 bytes. Lists hold differences: in 0x82 the bytes 0x80 and 0x22 0x32
    // 0x80 are 0 and 144000, in 0x83 the frames are 0 and 1. The list 0x84 starts with the
    // frequency, 0x08 0x3B 0x9A 0xCA 0x00 = 1000000000 over 0x81 = 1, followed by the times 0 and
    // 0x12 0x62 0x5A 0x00 = 40000000, which is 40 ms.
    return Cat({Header(),
                {0x81, 0x97, 0x82, 0x84, 0x80, 0x22, 0x32, 0x80, 0x83, 0x82, 0x80, 0x81, 0x84, 0x8B, 0x08, 0x3B, 0x9A,
                 0xCA, 0x00, 0x81, 0x80, 0x12, 0x62, 0x5A, 0x00}});
}

Bytes Zlib(const Bytes& plain)
{
    // compressBound gives the worst case for the buffer. compress2 then replaces length with the
    // bytes really written, and the resize below cuts the rest.
    uLongf length = compressBound(uLong(plain.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, plain.data(), uLong(plain.size()), 9), Z_OK);
    out.resize(length);
    return out;
}

// A compressed block: 0x82, payload size, the stated plain length, the zlib bytes.
Bytes Compressed_Block(const Bytes& plain, std::uint64_t stated_length, const Bytes& zlib)
{
    std::uint8_t coded[8];
    // The stated length is written as given, whatever the real one is, so that a test can make a
    // block that lies about it.
    const std::size_t coded_length = Ebml_Number_Write(coded, stated_length);
    Bytes payload(coded, coded + coded_length);
    payload.insert(payload.end(), zlib.begin(), zlib.end());
    (void)plain;
    Bytes element = {0x82};
    // The size covers the coded plain length as well as the zlib bytes. The buffer can be used
    // again here because payload already holds a copy of the first number.
    const std::size_t size_length = Ebml_Number_Write(coded, payload.size());
    element.insert(element.end(), coded, coded + size_length);
    element.insert(element.end(), payload.begin(), payload.end());
    return element;
}
// The honest block: the stated length is the real one and the zlib bytes belong to the plain ones.
Bytes Compressed_Block(const Bytes& plain) { return Compressed_Block(plain, plain.size(), Zlib(plain)); }

// What a top-level run leaves: the description, the index and some queries.
std::string Probe(const File__Analyze& parser)
{
    // The cast to a reference throws std::bad_cast if the parser is not a File_Ibi, so a wrong
    // factory fails the test instead of giving an empty text.
    auto& ibi = const_cast<File_Ibi&>(dynamic_cast<const File_Ibi&>(parser));
    // A reader that has made no index gives an empty dump. The first query line follows the dump
    // directly, which CompressedBlocks relies on to compare the whole index.
    std::string text = "index:\n" + (ibi.Index ? Dump(*ibi.Index) : std::string());
    for (const char16_t* query : {u"0", u"1", u"Format"})
        text += "query " + WideText(query).Encode_Utf8() + ": "
            + ibi.Field_Info_Named(Stream_General, 0, WideText(query)).Encode_Utf8() + "\n";
    text += std::string("keepinfo: ") + (parser.Config && parser.Config->Read_KeepInfo() ? "1" : "0") + "\n";
    return text;
}

// Made without a target index, the reader runs as the parser of a file. The embedded tests hand it
// one instead.
auto Make_Reader = [] { return std::make_unique<File_Ibi>(); };

TEST(FileIbi, ExampleDocumentAsTheParserOfAFile)
{
    const auto result = Expect_Same_For_Every_Split(Make_Reader, Example_Document(), nullptr, Probe);
    EXPECT_TRUE(result.Status & Status_Recognised);
    const std::string& text = result.Streams;
    EXPECT_NE(text.find("Format = Ibi"), std::string::npos) << text;
    const std::size_t video = text.find("stream 1/0\n");
    ASSERT_NE(video, std::string::npos) << text;
    // The missing id is shown as 2^64 - 1, the largest 64-bit number. The search starts at the
    // video stream, so an ID line before it cannot satisfy the check.
    EXPECT_NE(text.find("  ID = 18446744073709551615\n", video), std::string::npos) << text;
    EXPECT_EQ(text.find("stream 1/1"), std::string::npos) << text;
    EXPECT_NE(text.find("-@1000000000/1: 0:0:0:1 144000:1:40000000:1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("query 0: StreamOffset=0 / FrameNumber=0 / Dts=0\n"), std::string::npos) << text;
    // The last entry (the end) holds no frame; a field name is no frame number.
    EXPECT_NE(text.find("query 1: \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("query Format: StreamOffset"), std::string::npos) << text;
    EXPECT_NE(text.find("keepinfo: 1"), std::string::npos) << text;
}

TEST(FileIbi, QueryFindsTheEntryHoldingTheFrame)
{
    Frame_Index index;
    Frame_Index_Stream& stream = index.Find_Or_Create(None);
    // The last point marks the end of the stream. It limits the frames of the entry before it and
    // answers no query itself.
    stream.Entries = {Point(0, 0, 0), Point(1000, 10, 400), Point(1500, 12, 480), Point(9000, 30, 1200)};
    Frame_Index target;
    // The reader fills the caller's index, which has to live as long as the reader is queried.
    File_Ibi reader(&target);
    const Bytes document = Write(index);
    reader.Feed_Start(document.size());
    reader.Feed_Bytes(document.data(), document.size());
    struct Case {
        const char16_t* frame;
        const char* answer;
    };
    // The answer is the last entry whose frame number is not above the one asked for: 29 lies
    // between 12 and 30 and gives the entry at offset 1500. Frame 30 belongs to the end point, so
    // it and anything later give an empty text.
    const Case cases[] = {
        {u"0", "StreamOffset=0 / FrameNumber=0 / Dts=0"},
        {u"9", "StreamOffset=0 / FrameNumber=0 / Dts=0"},
        {u"10", "StreamOffset=1000 / FrameNumber=10 / Dts=400"},
        {u"11", "StreamOffset=1000 / FrameNumber=10 / Dts=400"},
        {u"29", "StreamOffset=1500 / FrameNumber=12 / Dts=480"},
        {u"30", ""},
        {u"31", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader.Field_Info_Named(Stream_General, 0, WideText(c.frame)).Encode_Utf8(), c.answer)
            << WideText(c.frame).Encode_Utf8();
}

TEST(FileIbi, RoundTripThroughBase64PlainAndCompressed)
{
    // One size on each side of the point where the writer starts to compress.
    for (std::size_t entries : {3u, 600u}) {
        const Frame_Index index = Sample_Index(entries);
        Ibi_Writer writer;
        writer.Add_Index(index);
        const WideText text = writer.Get_Document_Base64();
        Options_PerFile config;
        config.Write_Ibi(text);
        const Bytes document = Of(config.Read_Ibi());
        // Stops the test before byte 27 is read from a document that is too short.
        ASSERT_GT(document.size(), 27u);
        EXPECT_EQ(document[27], entries > 100 ? 0x82 : 0x81) << entries; // compressed only when large

        // Compared with As_Read_Back and not with the index itself, since the expected result is
        // what the reader makes of the written document.
        EXPECT_EQ(Dump(Read_Embedded(document)), Dump(As_Read_Back(index))) << entries;
        // Read as a file, in blocks, the index is the same.
        const auto result = QuorvintaTest::Feed_In_Blocks(Make_Reader, document, 97, nullptr, Probe);
        EXPECT_NE(result.Streams.find(Dump(As_Read_Back(index))), std::string::npos) << entries;
    }
}

TEST(FileIbi, ElementRules)
{
    struct Case {
        const char* name;
        Bytes body; // after the header
        const char* index;
    };
    // Values add up within a list: 0x82 0x81 0x81 gives the offsets 1 and 2. Where one list is
    // longer, the entry exists with "-" for the value it lacks. The frequency case holds 1 and
    // then 0x21 0x5F 0x90 = 90000, and still reads as 90000/1. In the cut list, 0x40 announces a
    // two-byte number with one byte left, so 1 and 3 stay. In the overwriting case the offsets 5
    // and 11 become 9 and 11.
    const Case cases[] = {
        {"stream without id", {0x81, 0x86, 0x82, 0x81, 0x85, 0x83, 0x81, 0x86}, "-@1000000000/1: 5:6:-:1\n"},
        {"id after the lists moves them",
         {0x81, 0x89, 0x82, 0x81, 0x85, 0x83, 0x81, 0x86, 0x81, 0x81, 0x87},
         "7@1000000000/1: 5:6:-:1\n"},
        {"shorter frame list", {0x81, 0x87, 0x82, 0x82, 0x81, 0x81, 0x83, 0x81, 0x85}, "-@1000000000/1: 1:5:-:1 2:-:-:1\n"},
        {"longer frame list", {0x81, 0x87, 0x82, 0x81, 0x81, 0x83, 0x82, 0x85, 0x85}, "-@1000000000/1: 1:5:-:1 -:10:-:1\n"},
        {"frequency written the other way round; times first create the stream",
         {0x81, 0x86, 0x84, 0x84, 0x81, 0x21, 0x5F, 0x90},
         "-@90000/1:\n"},
        {"filler, CRC-32 and Void inside a stream",
         {0x81, 0x8E, 0xBF, 0x84, 1, 2, 3, 4, 0xEC, 0x81, 0x00, 0x00, 0x82, 0x81, 0x85},
         "-@1000000000/1: 5:-:-:1\n"},
        {"0xFF in a list counts the bytes to the end of the input",
         {0x81, 0x84, 0x82, 0x82, 0xFF, 0x81},
         "-@1000000000/1: 2:-:-:1 3:-:-:1\n"},
        {"a second element with the same id overwrites from the first entry",
         {0x81, 0x87, 0x81, 0x81, 0x81, 0x82, 0x82, 0x85, 0x86, 0x81, 0x86, 0x81, 0x81, 0x81, 0x82, 0x81, 0x89},
         "1@1000000000/1: 9:-:-:1 11:-:-:1\n"},
        {"a number cut by the list's end keeps the values before it",
         {0x81, 0x85, 0x82, 0x83, 0x81, 0x82, 0x40},
         "-@1000000000/1: 1:-:-:1 3:-:-:1\n"},
        {"an unknown top-level element ends the reading",
         {0x81, 0x83, 0x82, 0x81, 0x81, 0x85, 0x81, 0x00, 0x81, 0x83, 0x82, 0x81, 0x82},
         "-@1000000000/1: 1:-:-:1\n"},
        {"a zero byte at the top level ends the reading",
         {0x00, 0x81, 0x83, 0x82, 0x81, 0x82},
         ""},
        {"values of an element with its id first stay away from an earlier stream without id",
         {0x81, 0x84, 0x82, 0x82, 0x81, 0x81, 0x81, 0x86, 0x81, 0x81, 0x85, 0x82, 0x81, 0x89},
         "5@1000000000/1: 9:-:-:1\n-@1000000000/1: 1:-:-:1 2:-:-:1\n"},
        {"stream elements only, no stream", {}, ""},
    };
    // The expected text is the complete dump, so a stray stream or entry fails a case too. An
    // empty text means that no stream was created.
    for (const Case& c : cases)
        EXPECT_EQ(Dump(Read_Embedded(Cat({Header(), c.body}))), c.index) << c.name;
}

TEST(FileIbi, HeaderWithCrcAndVoidIsAccepted)
{
    // The header size 0x9C is 28: 3 bytes of DocType id and size, 15 letters, 6 bytes of CRC-32
    // and 4 of Void. Anything added to the header has to change this byte.
    Bytes document = {0x1A, 0x45, 0xDF, 0xA3, 0x9C, 0x42, 0x82, 0x8F};
    for (char c : std::string("Quorvinta Index"))
        document.push_back(std::uint8_t(c));
    document.insert(document.end(), {0xBF, 0x84, 1, 2, 3, 4, 0xEC, 0x82, 0, 0});
    document.insert(document.end(), {0x81, 0x83, 0x82, 0x81, 0x85});
    // Starts as true, so the check below passes only if the reader has cleared it.
    bool refused = true;
    EXPECT_EQ(Dump(Read_Embedded(document, &refused)), "-@1000000000/1: 5:-:-:1\n");
    EXPECT_FALSE(refused);
}

TEST(FileIbi, WrongDocTypeIsRefused)
{
    Bytes document = Example_Document();
    // The DocType text starts at byte 8, after 4 + 1 bytes of header id and size and 2 + 1 of its
    // own, so its 15th and last letter is byte 22.
    document[22] = 'y'; // "Quorvinta Indey"
    bool refused = false;
    EXPECT_TRUE(Read_Embedded(document, &refused).Empty());
    EXPECT_TRUE(refused);

    const auto result = QuorvintaTest::Feed_In_Blocks(Make_Reader, document, 0);
    // Both bits are masked and only Status_Done may be set: the reader gives up without claiming
    // the format.
    EXPECT_EQ(result.Status & (Status_Recognised | Status_Done), Status_Done);
    EXPECT_TRUE(result.Streams.empty()) << result.Streams;

    // Without the header, the first element already says it is another format.
    const Bytes example = Example_Document();
    refused = false;
    // The example's header is 27 bytes long, so the copy starts at the first stream element.
    EXPECT_TRUE(Read_Embedded(Bytes(example.begin() + 27, example.end()), &refused).Empty());
    EXPECT_TRUE(refused);
    const Bytes headerless(example.begin() + 27, example.end());
    EXPECT_EQ(QuorvintaTest::Feed_In_Blocks(Make_Reader, headerless, 0).Status & Status_Done, Status_Done);
}

TEST(FileIbi, CompressedBlocks)
{
    // Id 5 with one entry at offset 5; stream_six is the same with 6. The numbers tell in the dump
    // which of the two was read.
    const Bytes stream_five = {0x81, 0x86, 0x81, 0x81, 0x85, 0x82, 0x81, 0x85};
    const Bytes stream_six = {0x81, 0x86, 0x81, 0x81, 0x86, 0x82, 0x81, 0x86};
    const Bytes inner = Cat({Header(), stream_five});
    Bytes foreign = inner;
    // Byte 8 is the first letter of the DocType, so the inflated document is well formed but of
    // another type.
    foreign[8] = 'X';
    Bytes damaged = Zlib(inner);
    // Changing a byte in the middle leaves the sizes right. What fails is the inflating itself or
    // the checksum at the end of the zlib data.
    damaged[damaged.size() / 2] ^= 0x55;
    struct Case {
        const char* name;
        Bytes body;
        const char* index;
    };
    // Each block is followed by stream_six, which has to be read whatever happens to the block.
    // That shows that a skipped block is passed over by exactly its size. In the nesting case
    // stream 5 sits two blocks deep and must not appear.
    const Case cases[] = {
        {"inflated into the same index", Cat({Compressed_Block(inner), stream_six}),
         "5@1000000000/1: 5:-:-:1\n6@1000000000/1: 6:-:-:1\n"},
        {"a block that does not inflate is skipped",
         Cat({Compressed_Block(inner, inner.size(), damaged), stream_six}), "6@1000000000/1: 6:-:-:1\n"},
        {"a block stating too short a length is skipped",
         Cat({Compressed_Block(inner, inner.size() - 1, Zlib(inner)), stream_six}), "6@1000000000/1: 6:-:-:1\n"},
        {"a block stating an unbelievable length is skipped",
         Cat({Compressed_Block(inner, std::uint64_t(1) << 40, Zlib(inner)), stream_six}), "6@1000000000/1: 6:-:-:1\n"},
        {"blocks do not nest", Cat({Compressed_Block(Cat({Header(), Compressed_Block(inner), stream_six})), stream_six}),
         "6@1000000000/1: 6:-:-:1\n"},
        {"a foreign document inside is skipped", Cat({Compressed_Block(foreign), stream_six}),
         "6@1000000000/1: 6:-:-:1\n"},
    };
    for (const Case& c : cases) {
        const Bytes document = Cat({Header(), c.body});
        EXPECT_EQ(Dump(Read_Embedded(document)), c.index) << c.name;
        // Blocks of 5 bytes cut through the compressed data, so the result must not depend on a
        // block arriving whole.
        const auto result = QuorvintaTest::Feed_In_Blocks(Make_Reader, document, 5, nullptr, Probe);
        // The text is framed by "index:" and the first "query", so it has to be the whole index
        // and not merely a part of it.
        EXPECT_NE(result.Streams.find(std::string("index:\n") + c.index + "query"), std::string::npos)
            << c.name << "\n" << result.Streams;
    }
}

TEST(FileIbi, EmbeddedReaderLeavesItsCallersSettingsAlone)
{
    QuorvintaTest::Ensure_Global_Defaults();
    Options_PerFile config;
    File__Analyze parent;
    // The parent works with this config, so a setting changed through the child would show in it.
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(1000);

    Frame_Index index;
    File_Ibi reader(&index);
    const Bytes document = Example_Document();
    File__Analyze::Feed_Start_Child(&reader, &parent, document.size());
    reader.Feed_Bytes(document.data(), document.size());
    EXPECT_TRUE(reader.Is_Done());
    EXPECT_EQ(index.Count(), 1u);
    // The same document read as a file leaves this setting on, as the first test expects. An
    // embedded reader must not switch it on for its caller.
    EXPECT_FALSE(config.Read_KeepInfo());
    // The index belongs to the test, so the reader must not count it as its own.
    EXPECT_FALSE(reader.Owns_Index);
}

} // namespace
