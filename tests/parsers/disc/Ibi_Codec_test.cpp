// The IBI codec as the framework uses it: the "IBI" field written at the end of a parse,
// read back from the "file_ibi" option to seek and to count frames.
#include <gtest/gtest.h>

#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "parsers/disc/Ibi_Test_Support.h"

namespace {

using namespace IbiTest;

// A recognised top-level parser over `size` bytes with one Video stream.
class Video_Parser : public File__Analyze {
public:
    void On_Format_Confirmed() override { Create_Stream(Stream_Video); }
};

struct Parse_Run {
    Options_PerFile config;
    Video_Parser parser;

    Parse_Run(std::uint64_t size, const WideText& ibi = WideText(), bool create = false)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Install_Ibi_Codec();
        if (!ibi.empty())
            config.Write_Ibi(ibi);
        config.Write_Ibi_Create(create);
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Parse_Speed = 1.0f; // index writing needs a full parse
        parser.Feed_Start(size);
        parser.Confirm_Format();
    }
    void Point(std::uint64_t offset, std::uint64_t frame, std::uint64_t dts)
    {
        parser.Buffer_Start = offset;
        parser.Frame_Number = frame;
        parser.Frame_Info.Decode_Time = dts;
        parser.Add_Index_Entry();
    }
};

// Four frames of 250 bytes, 40 ms each, indexed by a parse that read to the end.
WideText Index_Text()
{
    Parse_Run run(1000, WideText(), true);
    for (std::uint64_t i = 0; i < 4; ++i)
        run.Point(i * 250, i, i * 40000000);
    run.parser.Buffer_Start = 1000;
    run.parser.Input_End_Parsed = true;
    run.parser.Frame_Number = 4;
    run.parser.Frame_Info.Decode_Time = 160000000;
    run.parser.Conclude_Parsing();
    return run.parser.Read_Field_Named(Stream_General, 0, "IBI");
}

TEST(IbiCodec, FullParseWritesTheIndexAsBase64)
{
    const WideText text = Index_Text();
    ASSERT_FALSE(text.empty());
    Options_PerFile config;
    config.Write_Ibi(text);
    EXPECT_EQ(Dump(Read_Embedded(Of(config.Read_Ibi()))),
              "-@1000000000/1: 0:0:0:1 250:1:40000000:1 500:2:80000000:1 750:3:120000000:1 "
              "1000:4:160000000:1\n");
}

TEST(IbiCodec, SeeksUseTheIndexGivenAsOption)
{
    const WideText text = Index_Text();
    struct Case {
        std::uint64_t method;
        std::uint64_t value;
        int answer;
        std::uint64_t landing;
        std::uint64_t frame;
    };
    const Case cases[] = {
        {Seek_Byte_Offset, 600, 1, 500, 2},  {Seek_Permyriad, 7500, 1, 750, 3},
        {Seek_Time_Ns, 45000000, 1, 250, 1}, {Seek_Frame_Number, 3, 1, 750, 3},
        {Seek_Frame_Number, 9, 2, None, None}, {Seek_Frame_Number, 4, 2, None, None},
    };
    for (const Case& c : cases) {
        Parse_Run run(1000, text);
        EXPECT_EQ(run.parser.Seek_By_Index(c.method, c.value, 0), c.answer) << c.method << " " << c.value;
        EXPECT_EQ(run.parser.Wanted_Position, c.landing) << c.method << " " << c.value;
        if (c.answer == 1) {
            EXPECT_EQ(run.parser.Frame_Number, c.frame) << c.method << " " << c.value;
        }
    }
}

TEST(IbiCodec, UnreadableOptionLeavesTheIndexEmpty)
{
    // Base64 of "not an index document at all".
    Parse_Run run(1000, WideText(u"bm90IGFuIGluZGV4IGRvY3VtZW50IGF0IGFsbA=="));
    run.Point(300, 1, None);
    // The option replaced the own points, and an empty index places no target.
    EXPECT_EQ(run.parser.Seek_By_Index(Seek_Byte_Offset, 600, 0), 3);
    EXPECT_EQ(run.parser.Wanted_Position, None);
    EXPECT_TRUE(run.parser.Index_Stream->Entries.empty());
}

TEST(IbiCodec, FirstStreamIsTheOneWithTheSmallestId)
{
    Install_Ibi_Codec();
    Frame_Index index;
    index.Find_Or_Create(9).Entries = {Point(9, 9, 9)};
    index.Find_Or_Create(3).Entries = {Point(3, 3, 3)};
    const Bytes document = Write(index);
    Frame_Index_Stream first;
    ASSERT_TRUE(Read_Frame_Index_Bytes(document.data(), document.size(), first));
    ASSERT_EQ(first.Entries.size(), 1u);
    EXPECT_EQ(first.Entries[0].StreamOffset, 3u);

    const Bytes garbage = {1, 2, 3};
    EXPECT_FALSE(Read_Frame_Index_Bytes(garbage.data(), garbage.size(), first));
    EXPECT_EQ(first.Entries[0].StreamOffset, 3u);
}

TEST(IbiCodec, FrameCountOfALoneVideoStreamComesFromTheIndex)
{
    // The parse stops early: its own frame counter is no frame count, the index is.
    Parse_Run run(1000, Index_Text());
    run.parser.Buffer_Start = 300;
    run.parser.Conclude_Parsing();
    EXPECT_EQ(run.parser.Read_Field_Named(Stream_Video, 0, "FrameCount"), u"4");

    // The continuity marks are not written, so an index cut short cannot be told from a
    // whole one: read back, its last point counts as the end.
    Frame_Index partial;
    partial.Find_Or_Create(None).Entries = {Point(0, 0, 0), Point(250, 1, 40000000)};
    Ibi_Writer writer;
    writer.Add_Index(partial);
    Parse_Run other(1000, writer.Get_Document_Base64());
    other.parser.Buffer_Start = 300;
    other.parser.Conclude_Parsing();
    // Read back, every entry is marked continuous: the last one says 1.
    EXPECT_EQ(other.parser.Read_Field_Named(Stream_Video, 0, "FrameCount"), u"1");
}

} // namespace
