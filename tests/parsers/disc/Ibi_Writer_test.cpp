// The IBI writer: the number and element encoders, stream elements, the document and
// its compressed form.
#include <gtest/gtest.h>

#include <zlib.h>

#include "config/Base64.h"
#include "parsers/disc/Ibi_Test_Support.h"

namespace {

using namespace IbiTest;

// Encodes one number and checks that a call with a null buffer, which only measures, reports the
// same length as the call that writes.
Bytes Number(std::uint64_t value)
{
    std::uint8_t coded[8] = {};
    const std::size_t length = Ebml_Number_Write(coded, value);
    EXPECT_EQ(Ebml_Number_Write(nullptr, value), length);
    return Bytes(coded, coded + length);
}

// Each byte of length adds 7 value bits, and the pattern with all value bits set is reserved. A
// length of n bytes thus holds at most 2^(7n) - 2: 126 fits in one byte, while 127 needs two.
TEST(IbiWriter, NumbersUseTheShortestLengthLeavingOutAllOnes)
{
    struct Case {
        std::uint64_t value;
        const char* coded;
    };
    // Most rows sit on either side of a length limit. From 2^56 - 1 upwards nothing fits in eight
    // bytes, so the single byte FF is written and the exact value is lost.
    const Case cases[] = {
        {0, "80"},
        {126, "FE"},
        {127, "40 7F"},
        {16382, "7F FE"},
        {16383, "20 3F FF"},
        {90000, "21 5F 90"},
        {2097150, "3F FF FE"},
        {2097151, "10 1F FF FF"},
        {1000000000, "08 3B 9A CA 00"},
        {562949953421310, "03 FF FF FF FF FF FE"},
        {562949953421311, "01 01 FF FF FF FF FF FF"},
        {0x00ABCDEF01234567, "01 AB CD EF 01 23 45 67"}, // bits 48-55 in the second byte
        {72057594037927934, "01 FF FF FF FF FF FF FE"},
        {72057594037927935, "FF"},
        {None, "FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Number(c.value)), c.coded) << c.value;
}

// A null buffer asks for the size needed: one id byte, one size byte and three of payload make 5.
// An empty payload yields no element at all, hence 0.
TEST(IbiWriter, ElementsAreWrittenOnlyWhenTheyFit)
{
    const std::uint8_t payload[] = {1, 2, 3};
    EXPECT_EQ(Ebml_Element_Write(nullptr, 0, 2, payload, 3), 5u);
    EXPECT_EQ(Ebml_Element_Write(nullptr, 0, 2, payload, 0), 0u);

    // The 0xEE filling shows whether a refused write touched the buffer: with room for 4 of the 5
    // bytes, nothing may change.
    std::uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Ebml_Element_Write(buffer, 4, 2, payload, 3), 0u);
    EXPECT_EQ(Hex(Bytes(buffer, buffer + 8)), "EE EE EE EE EE EE EE EE");
    EXPECT_EQ(Ebml_Element_Write(buffer, 5, 2, payload, 3), 5u);
    EXPECT_EQ(Hex(Bytes(buffer, buffer + 5)), "82 83 01 02 03");
}

TEST(IbiWriter, OneStreamDocumentIsWrittenPlain)
{
    // A parser's own index at the default frequency: two points, 144000 bytes and 40 ms
    // apart.
    Frame_Index index;
    // No id child appears in the bytes expected below, because this stream has none. Values after
    // the first are stored as differences from the one before.
    Frame_Index_Stream& stream = index.Find_Or_Create(Frame_Index::No_Stream_Id);
    stream.Entries = {Point(0, 0, 0), Point(144000, 1, 40000000)};
    Ibi_Writer writer;
    writer.Add_Index(index);

    const Bytes element = {0x81, 0x97,                                     // stream, 23 bytes
                           0x82, 0x84, 0x80, 0x22, 0x32, 0x80,             // offsets 0, 144000
                           0x83, 0x82, 0x80, 0x81,                         // frames 0, 1
                           0x84, 0x8B, 0x08, 0x3B, 0x9A, 0xCA, 0x00, 0x81, // 1000000000 / 1
                           0x80, 0x12, 0x62, 0x5A, 0x00};                  // times 0, 40000000
    const Bytes expected = Cat({Header(), element});
    ASSERT_EQ(expected.size(), 52u);
    EXPECT_EQ(Hex(writer.Get_Document()), Hex(expected));
    const WideText base64 = writer.Get_Document_Base64();
    EXPECT_EQ(base64.Encode_Utf8(), Encode_Base64(Text(expected)));
    EXPECT_EQ(writer.Get_Document_Base64(), base64); // asking again gives the same
}

// The id byte 0x81 has two meanings by level: the outer one opens the stream, the inner one holds
// its id. The stream's 16 bytes are 3 for the id, 3 for offsets, 3 for frames and 7 for times.
TEST(IbiWriter, StreamIdAndFrequencyChildren)
{
    Frame_Index index;
    Frame_Index_Stream& stream = index.Find_Or_Create(0);
    stream.Dts_Numerator = 90000;
    stream.Entries = {Point(5, 6, 7)};
    const Bytes document = Write(index);
    // Stream id 0 is written (81 81 80); the times start with 90000 and 1.
    EXPECT_EQ(Hex(Bytes(document.begin() + 27, document.end())),
              "81 90 81 81 80 82 81 85 83 81 86 84 85 21 5F 90 81 87");
}

// Differences are taken in unsigned 64-bit arithmetic, so a step back becomes a huge number and is
// coded as FF. The size of that step cannot be recovered from the document.
TEST(IbiWriter, AbsentValuesAndStepsBackWrapModuloTwoToTheSixtyFour)
{
    Frame_Index index;
    Frame_Index_Stream& stream = index.Find_Or_Create(None);
    stream.Entries = {Point(10, None, 0), Point(4, 2, None)};
    const Bytes document = Write(index);
    // Offsets: 10, then 4 - 10 wraps above 2^56 - 2 (FF). Frames: all ones (FF), then 2
    // minus all ones = 3. Times: 0, then all ones (FF).
    EXPECT_EQ(Hex(Bytes(document.begin() + 27, document.end())),
              "81 92 82 82 8A FF 83 82 FF 83 84 88 08 3B 9A CA 00 81 80 FF");
}

// A stream without entries writes no element, and when no stream is left even the header is
// omitted.
TEST(IbiWriter, NothingToWrite)
{
    Frame_Index index;
    index.Find_Or_Create(3); // no entries
    Ibi_Writer writer;
    writer.Add_Index(index);
    EXPECT_TRUE(writer.Get_Document().empty());
    EXPECT_TRUE(writer.Get_Document_Base64().empty());
}

TEST(IbiWriter, LargeDocumentIsCompressedAndInflatesToThePlainOne)
{
    // Four streams of 500 regular entries give zlib enough repetition to save well over the 100
    // bytes asserted below.
    const Frame_Index index = Sample_Index(500);
    Ibi_Writer writer;
    writer.Add_Index(index);
    const std::string plain = writer.Plain_Document();
    const Bytes document = Of(writer.Get_Document());
    ASSERT_LT(document.size() + 100, plain.size());

    // Header, 0x82, the payload size, the plain length, the zlib stream.
    ASSERT_EQ(Hex(Bytes(document.begin(), document.begin() + 27)), Hex(Header()));
    // At the top level 0x82 marks the compressed form, where a plain document has 0x81.
    ASSERT_EQ(document[27], 0x82);
    const Bytes coded_plain = Number(plain.size());
    // Skips the 27 header bytes and the 0x82 just checked.
    std::size_t at = 28;
    // The payload size: one EBML number, its length given by its marker bit.
    const unsigned size_length = unsigned(__builtin_clz(unsigned(document[at]))) - 23;
    // The mask drops the marker bit: for length 2 it is 0x3F. The remaining bytes follow, most
    // significant first.
    std::uint64_t payload_size = document[at] & (0xFFu >> size_length);
    for (unsigned i = 1; i < size_length; ++i)
        payload_size = payload_size << 8 | document[at + i];
    at += size_length;
    // The payload covers the coded plain length as well as the zlib stream, so this check comes
    // before `at` moves past that length.
    EXPECT_EQ(payload_size, document.size() - at);
    EXPECT_EQ(Hex(Bytes(document.begin() + std::ptrdiff_t(at), document.begin() + std::ptrdiff_t(at + coded_plain.size()))),
              Hex(coded_plain));
    at += coded_plain.size();
    std::string inflated(plain.size(), '\0');
    // On entry this is the room available, and uncompress replaces it with the number of bytes
    // produced.
    uLongf length = uLongf(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, document.data() + at,
                         uLong(document.size() - at)),
              Z_OK);
    EXPECT_EQ(length, plain.size());
    EXPECT_TRUE(inflated == plain);
}

TEST(IbiWriter, SmallDocumentsStayPlain)
{
    // However repetitive, a plain document of 100 bytes or fewer cannot save 100 bytes.
    Frame_Index index;
    Frame_Index_Stream& stream = index.Find_Or_Create(None);
    // Every number here takes one byte. The three lists need 20, 20 and 26 bytes, the stream's id
    // and size 2, the header 27: 95 in all.
    for (std::uint64_t i = 0; i < 18; ++i)
        stream.Entries.push_back(Point(i, i, i));
    Ibi_Writer writer;
    writer.Add_Index(index);
    ASSERT_LE(writer.Plain_Document().size(), 100u);
    EXPECT_EQ(writer.Get_Document(), writer.Plain_Document());
}

} // namespace
