// The ZIP and RAR record readers on written archives: the records walked, the jumps
// taken, and the records that cannot be trusted.
#include "parsers/image_archive/Image_Archive_Test_Support.h"

#include "parsers/image_archive/File_Rar.h"

using namespace ImageArchiveTest;

namespace {

void Local_Header(Bytes& out, const std::string& name, std::uint32_t data_size, bool descriptor)
{
    Le(out, 0x04034B50, 4);
    Le(out, 20, 2);
    Le(out, descriptor ? 8 : 0, 2);
    Le(out, 8, 2);
    Le(out, 0, 8); // time, date, CRC
    Le(out, data_size, 4);
    Le(out, data_size, 4);
    Le(out, name.size(), 2);
    Le(out, 0, 2);
    Text(out, name);
    out.resize(out.size() + data_size, 0x77);
    if (descriptor)
        out.resize(out.size() + 12, 0);
}

void End_Record(Bytes& out, std::uint32_t directory_offset, const std::string& comment)
{
    Le(out, 0x06054B50, 4);
    Le(out, 0, 4);
    Le(out, 1, 2);
    Le(out, 1, 2);
    Le(out, 0, 4);
    Le(out, directory_offset, 4);
    Le(out, comment.size(), 2);
    Text(out, comment);
}

// One entry, its central directory header, optional ZIP64 records and the end record.
Bytes Zip(std::uint32_t data_size, const std::string& comment, std::uint64_t zip64_size = 0)
{
    Bytes out;
    Local_Header(out, "s.png", data_size, true);
    const std::uint32_t directory = std::uint32_t(out.size());
    Le(out, 0x02014B50, 4);
    out.resize(out.size() + 24, 0);
    Le(out, 5, 2); // name length
    Le(out, 0, 4); // extra and comment lengths
    out.resize(out.size() + 12, 0);
    Text(out, "s.png");
    if (zip64_size) {
        Le(out, 0x06064B50, 4);
        Le(out, zip64_size, 8);
        out.resize(out.size() + 44, 0);
    }
    End_Record(out, directory, comment);
    return out;
}

// A RAR block: CRC, type, flags, header size, then `fields` and `body` bytes of data.
void Rar_Block(Bytes& out, std::uint8_t type, std::uint16_t flags, const Bytes& fields, std::size_t body = 0)
{
    Le(out, 0, 2);
    out.push_back(type);
    Le(out, flags, 2);
    Le(out, 7 + fields.size(), 2);
    out.insert(out.end(), fields.begin(), fields.end());
    out.resize(out.size() + body, 0x33);
}

Bytes Rar_File_Fields(std::uint32_t packed, const Bytes& name, std::uint32_t high = 0, bool large = false)
{
    Bytes f;
    Le(f, packed, 4);
    Le(f, packed, 4);
    f.push_back(3);
    Le(f, 0, 8);
    f.push_back(29);
    f.push_back(0x30);
    Le(f, name.size(), 2);
    Le(f, 0x20, 4);
    if (large) {
        Le(f, high, 4);
        Le(f, high, 4);
    }
    f.insert(f.end(), name.begin(), name.end());
    return f;
}

Bytes Rar_Start()
{
    Bytes out;
    Text(out, "Rar!");
    out.push_back(0x1A);
    out.push_back(0x07);
    out.push_back(0x00);
    Rar_Block(out, 0x73, 0, Bytes(6, 0));
    return out;
}

} // namespace

namespace {

// The ZIP reader's jumps leave the bytes counted as parsed depending on whether the
// reader went to a target or read through to it (the framework does not count what a
// raw-buffer pass read before a jump): every split is compared on its status, streams
// and events, the end event without its position.
std::string Without_End_Position(const std::string& events)
{
    const std::size_t end = events.rfind("end ");
    return end == std::string::npos ? events : events.substr(0, end + 3);
}

Feed_Result Parse_Zip(const Bytes& input)
{
    const Feed_Result whole = QuorvintaTest::Feed_In_Blocks(Maker(u"Zip"), input, 0);
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const Feed_Result split = QuorvintaTest::Feed_In_Blocks(Maker(u"Zip"), input, block);
        EXPECT_EQ(split.Status, whole.Status) << block;
        EXPECT_EQ(split.Streams, whole.Streams) << block;
        EXPECT_EQ(Without_End_Position(split.Events), Without_End_Position(whole.Events)) << block;
    }
    return whole;
}

} // namespace

TEST(File_Zip, NamedAtRecognitionWhateverIsJumpedOver)
{
    for (std::uint32_t data : {1000u, 200000u}) {
        SCOPED_TRACE(data);
        const Feed_Result result = Parse_Zip(Zip(data, ""));
        ASSERT_TRUE(Recognised(result));
        EXPECT_TRUE(Has(General(result), "Format = ZIP"));
    }
    // The jump target lies inside the comment: no known signature, the analysis ends.
    const Feed_Result commented = Parse_Zip(Zip(1000, "a comment of some length"));
    EXPECT_TRUE(Recognised(commented));
    EXPECT_TRUE(Has(General(commented), "Format = ZIP"));
    EXPECT_NE(commented.Status & QuorvintaLib::Status_Done, 0u);
}

TEST(File_Zip, Zip64RecordSmallerThanItsFields)
{
    // Read from the start (the end record does not lead there): the local header, its
    // data and descriptor, the directory, then the ZIP64 record of size 20.
    const Bytes archive = Zip(100, "", 20);
    QuorvintaTest::Read_Log reads;
    const Feed_Result result =
        QuorvintaTest::Feed_In_Blocks(Maker(u"Zip"), archive, 16, nullptr, nullptr, false, false, &reads);
    EXPECT_TRUE(Recognised(result));
    EXPECT_NE(result.Status & QuorvintaLib::Status_Done, 0u);
    EXPECT_LE(reads.Bytes_Read, archive.size());
    EXPECT_TRUE(Recognised(Parse_Zip(archive)));
}

TEST(File_Rar, BlocksPassedByJumps)
{
    Bytes rar = Rar_Start();
    Rar_Block(rar, 0x74, 0x8000, Rar_File_Fields(5000, {'a', '.', 'b', 'i', 'n'}), 5000);
    // Large sizes: 1 x 2^32 + 16 bytes of packed data, far past the end of this input.
    Bytes large = rar;
    Rar_Block(large, 0x74, 0x8100, Rar_File_Fields(16, {'b', 'i', 'g'}, 1, true), 64);
    Rar_Block(rar, 0x7B, 0, {});

    const Feed_Result result = Parse(u"Rar", rar);
    ASSERT_TRUE(Recognised(result));
    EXPECT_TRUE(Has(General(result), "Format = RAR"));
    EXPECT_EQ(result.Bytes_Parsed, rar.size());

    QuorvintaTest::Read_Log reads;
    const Feed_Result jumped =
        QuorvintaTest::Feed_In_Blocks(Maker(u"Rar"), large, 64, nullptr, nullptr, true, false, &reads);
    EXPECT_TRUE(Recognised(jumped));
    EXPECT_LT(reads.Bytes_Read, large.size());
}

TEST(File_Rar, UnicodeNameWithZeroByte)
{
    // "plain" then a zero byte then its Unicode form: the three passes end at the header end.
    const Bytes name = {'p', 'l', 'a', 'i', 'n', 0, 0x01, 0x02, 0x03};
    for (bool unicode : {true, false}) {
        Bytes rar = Rar_Start();
        Rar_Block(rar, 0x74, unicode ? 0x8200 : 0x8000, Rar_File_Fields(10, name), 10);
        Rar_Block(rar, 0x7B, 0, {});
        const Feed_Result result = Parse(u"Rar", rar);
        EXPECT_TRUE(Recognised(result));
        EXPECT_EQ(result.Bytes_Parsed, rar.size());
    }
    // A name longer than the header: the rest of the header is passed and the walk goes on.
    Bytes cut = Rar_Start();
    Bytes fields = Rar_File_Fields(10, name);
    fields[19] = 40; // name size
    Rar_Block(cut, 0x74, 0x8200, fields, 10);
    Rar_Block(cut, 0x7B, 0, {});
    const Feed_Result result = Parse(u"Rar", cut);
    EXPECT_TRUE(Recognised(result));
    EXPECT_EQ(result.Bytes_Parsed, cut.size());
    EXPECT_EQ(std::u16string(QuorvintaLib::File_Rar::Block_Name(0x79)), u"old style authenticity informatio");
    EXPECT_EQ(std::u16string(QuorvintaLib::File_Rar::Block_Name(0x71)), u"");
}

TEST(File_Rar, HeaderSizeBelowItsFields)
{
    Bytes rar = Rar_Start();
    Le(rar, 0, 2);
    rar.push_back(0x7A);
    Le(rar, 0x8000, 2);
    Le(rar, 3, 2); // a header size smaller than the 7 bytes read
    rar.resize(rar.size() + 200, 0);
    const Feed_Result result = Parse(u"Rar", rar);
    EXPECT_TRUE(Recognised(result));
}

TEST(File_Zip, Fixtures)
{
    for (const char* file : {"a.zip", "c.zip"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(Has(General(Parse_Zip(Read_Fixture(file))), "Format = ZIP"));
    }
}
