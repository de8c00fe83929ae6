// The global completion step: the frame count of a lone video stream and the order of
// the passes.
#include <gtest/gtest.h>

#include <cstring>

#include "Table_Parser.h"
#include "config/Base64.h"
#include "framework/Frame_Index.h"

namespace QuorvintaTest {
namespace {

// An index document of the tests: one byte per entry, bit 0 the continuity flag, and
// the frame number 1000 x the entry's place; an empty document or one starting "X"
// holds no stream.
class Test_Index_Codec : public Frame_Index_Codec {
public:
    bool Read_Index(const std::uint8_t* bytes, std::size_t length, Frame_Index_Stream& out) override
    {
        if (length == 0 || bytes[0] == 'X')
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            Frame_Index_Entry entry;
            entry.StreamOffset = i * 100;
            entry.FrameNumber = (i + 1) * 1000;
            entry.Continuous = bytes[i] & 1;
            out.Entries.push_back(entry);
        }
        return true;
    }
    WideText Write_Index_Base64(const Frame_Index_Stream&) override { return WideText(); }
};

class Settle_Global : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = Registered_Frame_Index_Codec();
        Register_Frame_Index_Codec(&codec);
    }
    void TearDown() override { Register_Frame_Index_Codec(previous); }

    static void Give_Index(Table_Parser& parser, const std::string& bytes)
    {
        parser.Settings.Write_Ibi(WideText::Text_Of_Utf8(Encode_Base64(bytes)));
    }

    Test_Index_Codec codec;
    Frame_Index_Codec* previous = nullptr;
};

TEST_F(Settle_Global, A_Child_Gains_No_Field)
{
    Table_Parser parser;
    parser.Is_Child = true;
    parser.Add(Stream_Audio, {{"StreamSize", u"1000000"}, {"Duration", u"8000"}});
    parser.Settle_Streams_Global();
    EXPECT_EQ(parser.Get(Stream_Audio, 0, "BitRate"), "");
    EXPECT_EQ(parser.Get(Stream_General, 0, "Duration"), "");
}

TEST_F(Settle_Global, Counted_Frames_Of_A_Lone_Video_Stream)
{
    for (bool at_end : {true, false}) {
        Table_Parser parser;
        parser.Add(Stream_Video, {});
        parser.Frame_Number = 250;
        parser.Input_Size = 1000;
        parser.Buffer_Start = 1000;
        parser.Input_End_Parsed = at_end; // a buffer at the end is not enough
        parser.Settle_Streams_Global();
        EXPECT_EQ(parser.Get(Stream_Video, 0, "FrameCount"), at_end ? "250" : "");
    }
}

TEST_F(Settle_Global, No_Frame_Count_Step_With_An_Audio_Stream)
{
    Table_Parser parser;
    parser.Add(Stream_Video, {});
    parser.Add(Stream_Audio, {});
    parser.Frame_Number = 250;
    parser.Input_Size = 1000;
    parser.Buffer_Start = 1000;
    parser.Input_End_Parsed = true;
    parser.Settle_Streams_Global();
    EXPECT_EQ(parser.Get(Stream_Video, 0, "FrameCount"), "");
}

TEST_F(Settle_Global, One_Frame_Per_File_Of_A_Sequence)
{
    Table_Parser parser;
    parser.Add(Stream_Video, {});
    for (int i = 0; i < 30; ++i)
        parser.Settings.File_Names.push_back(u"shot");
    parser.Settle_Streams_Global();
    EXPECT_EQ(parser.Get(Stream_Video, 0, "FrameCount"), "30");
}

TEST_F(Settle_Global, Frame_Count_From_The_Last_Continuous_Index_Entry)
{
    struct Index_Case {
        const char* Name;
        std::string Bytes;
        const char* Frame_Count;
    };
    const Index_Case cases[] = {
        {"last entry continuous", std::string("\x00\x00\x01", 3), "3000"},
        {"last entry not continuous", std::string("\x01\x01\x00", 3), ""},
        {"index not accepted", "X", ""},
    };
    for (const Index_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Table_Parser parser;
        parser.Add(Stream_Video, {});
        // What the parser indexed itself is replaced by the given index.
        parser.Index_Stream = new Frame_Index_Stream;
        parser.Index_Stream->Entries.push_back({0, 77, 0, 1});
        Give_Index(parser, c.Bytes);
        parser.Settle_Streams_Global();
        EXPECT_EQ(parser.Get(Stream_Video, 0, "FrameCount"), c.Frame_Count);
    }
}

TEST_F(Settle_Global, Own_Index_Without_Index_Bytes)
{
    Table_Parser parser;
    parser.Add(Stream_Video, {});
    parser.Index_Stream = new Frame_Index_Stream;
    parser.Index_Stream->Entries.push_back({0, 0, 0, 1});
    parser.Index_Stream->Entries.push_back({500, 1500, 0, 1});
    parser.Settle_Streams_Global();
    EXPECT_EQ(parser.Get(Stream_Video, 0, "FrameCount"), "1500");
}

// A stream duration becomes the General duration in the first cross-stream pass; the
// next per-stream pass derives the audio sampling count from it.
TEST_F(Settle_Global, Later_Passes_Use_Earlier_Results)
{
    Table_Parser parser;
    parser.Add(Stream_Video, {{"Duration", u"60000"}});
    parser.Add(Stream_Audio, {{"SamplingRate", u"48000"}});
    parser.Settle_Streams_Global();
    EXPECT_EQ(parser.Get(Stream_General, 0, "Duration"), "60000");
    EXPECT_EQ(parser.Get(Stream_Audio, 0, "SamplingCount"), "2880000");
}

} // namespace
} // namespace QuorvintaTest
