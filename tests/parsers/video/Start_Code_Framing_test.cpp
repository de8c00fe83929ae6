// The start-code framing shared by the MPEG-style video parsers: the search for a
// 00 00 01 prefix and what it keeps at a buffer end, and the element that reaches from
// one start code to the next, or to the block end when the creator hands over whole
// frames.
#include <gtest/gtest.h>

#include "framework/Feed_Helper.h"
#include "parsers/video/Start_Code_Framing.h"
#include "parsers/video/Video_Test_Parent.h"

using namespace QuorvintaLib;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A parser framed the way the MPEG video parsers are, noting each element as
// "id:position+size".
class Start_Code_Parser : public File__Analyze {
public:
    explicit Start_Code_Parser(bool whole_buffer_elements = false) : Whole_Buffer_Elements(whole_buffer_elements)
    {
        Needs_Sync = true;
    }
    bool Check_File_Header() override { return Refuse_Foreign_Containers(); }
    bool Find_Sync_Point() override { return Sync_On_Start_Code(); }
    bool Verify_Sync_Point() override
    {
        if (Buffer_Length - Parse_Offset < 3)
            return false;
        In_Sync = Buffer[Parse_Offset] == 0 && Buffer[Parse_Offset + 1] == 0 && Buffer[Parse_Offset + 2] == 1;
        return true;
    }
    void Read_Element_Header() override { Start_Code_Framing::Read_Element_Header(*this, Whole_Buffer_Elements); }
    void Read_Element_Body() override
    {
        Confirm_Format();
        char note[64];
        std::snprintf(note, sizeof note, "%02llX:%llu+%llu ", static_cast<unsigned long long>(Element_Id),
                      static_cast<unsigned long long>(Input_Position() - Header_Length),
                      static_cast<unsigned long long>(Header_Length + Element_Length));
        Elements += note;
    }

    bool Whole_Buffer_Elements;
    std::string Elements;
};

std::string Elements_Of(const File__Analyze& parser) { return static_cast<const Start_Code_Parser&>(parser).Elements; }

} // namespace

TEST(Start_Code_Framing, SearchKeepsAPossiblePrefixAtTheBufferEnd)
{
    struct Case {
        const char* Name;
        Bytes Buffer;
        bool Found;
        std::uint64_t Position;
    } cases[] = {
        {"a prefix", {0xAA, 0x00, 0x00, 0x01}, true, 1},
        {"a four-byte start code: the prefix after its first zero", {0x00, 0x00, 0x00, 0x01, 0xB3}, true, 1},
        {"00 00 at the end is kept", {0xAA, 0xBB, 0x00, 0x00}, false, 2},
        {"one 00 at the end is kept", {0xAA, 0xBB, 0xCC, 0x00}, false, 3},
        {"a lone 01 at the end is skipped", {0xAA, 0xBB, 0xCC, 0x01}, false, 4},
        {"00 01 at the end is not a prefix beginning", {0xAA, 0xBB, 0x00, 0x01}, false, 4},
        {"nothing", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        File__Analyze parser;
        parser.Buffer = c.Buffer.data();
        parser.Buffer_Length = c.Buffer.size();
        EXPECT_EQ(parser.Sync_On_Start_Code(), c.Found);
        EXPECT_EQ(parser.Parse_Offset, c.Position);
    }
}

TEST(Start_Code_Framing, ElementsReachToTheNextStartCode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Junk, two start codes in a row (an element of 4 bytes), one with a body, and the
    // last one, which ends with the input.
    const Bytes input = {0x12, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB5, 0x11, 0x22,
                         0x00, 0x00, 0x00, 0x01, 0xB8, 0x33};
    const auto run = QuorvintaTest::Expect_Same_For_Every_Split(
        [] { return std::unique_ptr<File__Analyze>(new Start_Code_Parser); }, input, nullptr, Elements_Of);
    EXPECT_NE(run.Streams.find("B3:1+4 B5:5+7 B8:12+5 "), std::string::npos) << run.Streams;
}

TEST(Start_Code_Framing, WholeFramesEndAtTheBlockEnd)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes frames[] = {{0x00, 0x00, 0x01, 0xB6, 0x11, 0x22}, {0x00, 0x00, 0x01, 0xB6, 0x33}, {0x00, 0x00, 0x01, 0xB7}};
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        VideoTest::Video_Test_Parent parent(std::make_unique<Start_Code_Parser>(whole));
        parent.Start();
        std::vector<std::string> after_each;
        std::uint64_t position = 0;
        for (const Bytes& frame : frames) {
            parent.Feed_Block(frame.data(), frame.size(), position);
            position += frame.size();
            after_each.push_back(Elements_Of(*parent.Child));
        }
        // Otherwise a frame is read once the next one shows where it ends.
        const std::vector<std::string> expected =
            whole ? std::vector<std::string>{"B6:0+6 ", "B6:0+6 B6:6+5 ", "B6:0+6 B6:6+5 B7:11+4 "}
                  : std::vector<std::string>{"", "B6:0+6 ", "B6:0+6 B6:6+5 "};
        EXPECT_EQ(after_each, expected);
    }
}
