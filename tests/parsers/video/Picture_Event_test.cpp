// The picture record: its layout, and what a parser's Send_Picture_Event puts in it as
// a receiver gets it.
#include <gtest/gtest.h>

#include <cstddef>

#include "config/Event_Records.h"
#include "framework/Feed_Helper.h"
#include "parsers/video/Picture_Event_Sender.h"

using namespace QuorvintaLib;

static_assert(offsetof(Picture_Event, First_Macroblock) == 96);
static_assert(offsetof(Picture_Event, Picture_Type) == 104);
static_assert(offsetof(Picture_Event, Frame_Count) == 80 && offsetof(Picture_Event, Field_Count) == 88);
static_assert(sizeof(Picture_Event) == 120);

namespace {

// Elements of 4 bytes: a 1-byte header, then 3 bytes of body; each body sends a record
// as a picture of type 2 (B) whose first macroblock is the element's last byte.
class Picture_Parser : public File__Analyze {
public:
    void Read_Element_Header() override
    {
        Pass_Bytes(1);
        Set_Element_Total_Size(4);
    }
    void Read_Element_Body() override
    {
        Confirm_Format();
        std::uint8_t macroblock = 0;
        Pass_Bytes(2);
        Take_U8(macroblock);
        Send_Picture_Event(*this, macroblock, Picture_Type_B);
        ++Frame_Count;
        Field_Count += 2;
        Frame_Info.Show_Time = Frame_Count * 40000000;
    }
};

struct Received {
    Picture_Event Record;
    std::uint32_t Size;
    std::vector<std::uint64_t> Level_Ids;
    std::vector<std::uint8_t> Source_Ids;
};

void Receive(const unsigned char* record, std::uint32_t size, void* user)
{
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    if (word != Picture_Event_Word)
        return;
    Received got{};
    std::memcpy(&got.Record, record, sizeof got.Record);
    got.Size = size;
    // The pointers are only valid during the call: the receiver copies what it keeps.
    got.Level_Ids.assign(got.Record.Level_Ids, got.Record.Level_Ids + got.Record.Level_Count);
    got.Source_Ids.assign(got.Record.Level_Source_Ids, got.Record.Level_Source_Ids + got.Record.Level_Count);
    static_cast<std::vector<Received>*>(user)->push_back(got);
}

} // namespace

TEST(Picture_Event, ReceiverGetsWhatTheParserSet)
{
    QuorvintaTest::Ensure_Global_Defaults();
    Options_PerFile config;
    std::vector<Received> records;
    config.Register_Receiver(WideText::Text_Of_Utf8(
        "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive))
        + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&records))));
    Picture_Parser parser;
    parser.Level_Source_Ids[0] = 0x42;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(8);
    const std::uint8_t input[8] = {0xE0, 1, 2, 3, 0xE1, 4, 5, 6};
    parser.Feed_Bytes(input, sizeof input);

    ASSERT_EQ(records.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Picture_Event& e = records[i].Record;
        EXPECT_EQ(records[i].Size, sizeof(Picture_Event));
        EXPECT_EQ(e.Event_Word, 0x00780100u);
        EXPECT_EQ(e.Position, 4 * i + 1); // after the element header
        EXPECT_EQ(e.Frame_Count, i);
        EXPECT_EQ(e.Field_Count, 2 * i);
        EXPECT_EQ(e.First_Macroblock, i ? 6u : 3u);
        EXPECT_EQ(e.Picture_Type, 2);
        EXPECT_EQ(e.Zero_2, 0u);
        EXPECT_EQ(e.Clock_Time, All_Ones);
        // The decoding time stays unknown even once a presentation time is known.
        EXPECT_EQ(e.Show_Time, i ? 40000000u : All_Ones);
        EXPECT_EQ(e.Decode_Time, All_Ones);
        EXPECT_EQ(records[i].Level_Ids.size(), 1u);
        EXPECT_EQ(records[i].Source_Ids, std::vector<std::uint8_t>{0x42});
    }
}
