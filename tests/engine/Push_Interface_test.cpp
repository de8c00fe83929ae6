// The push interface: a new size for an input under way (a growing file).
#include "Engine_Test_Support.h"

namespace Engine_Test {
namespace {

class Counting_Parser : public File__Analyze {
public:
    int Starts = 0;
    void On_Input_Start() override { ++Starts; }
};

} // namespace

// Input_Start_At with a size started the parser again: On_Input_Start ran twice, the
// index lost its entries, the sub-file levels were split over the already split chain
// and a pending jump was reset.
TEST(Input_Start_At, NewSizeForAnInputUnderWayOnlyMovesTheSize)
{
    Quorvinta_Internal instance;
    instance.Config.Write_SubFile_IDs(u"5,2,9\r\n6,2,10");
    auto* parser = new Counting_Parser;
    parser->Level_Source_Ids[0] = 0x33;
    instance.Parser.reset(parser);
    instance.Input_Start(1000, u"in.bin");
    ASSERT_EQ(parser->Level_Count, 3u);
    ASSERT_NE(parser->Index_Stream, nullptr);
    parser->Index_Stream->Add_Entry(Frame_Index_Entry{100, 1, 1, 0});
    parser->Wanted_Position = 700; // a jump not served yet

    instance.Input_Start_At(2000, All_Ones);
    EXPECT_EQ(parser->Starts, 1);
    EXPECT_EQ(parser->Input_Size, 2000u);
    EXPECT_EQ(parser->Element_Stack[0].End, 2000u);
    EXPECT_EQ(parser->Level_Count, 3u);
    EXPECT_EQ(parser->Level_Ids[0], 5u);
    EXPECT_EQ(parser->Level_Source_Ids[0], 9);
    EXPECT_EQ(parser->Level_Ids[2], 0u);
    EXPECT_EQ(parser->Level_Source_Ids[2], 0x33) << "the parser's own level stays its own";
    EXPECT_EQ(parser->Index_Stream->Entries.size(), 1u);
    EXPECT_EQ(parser->Wanted_Position, 700u);

    // A parser that has not started yet is started by it.
    Quorvinta_Internal fresh;
    auto* unstarted = new Counting_Parser;
    fresh.Parser.reset(unstarted);
    fresh.Input_Start_At(500, All_Ones);
    EXPECT_EQ(unstarted->Starts, 1);
    EXPECT_EQ(unstarted->Input_Size, 500u);
}

} // namespace Engine_Test
