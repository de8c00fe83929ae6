// The descriptor loop: which tags a table reads, the descriptor header, and the trust
// budget of a loop, with a recording reader installed in the rows.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using TsWriter::Descriptor;

TEST(Mpeg_Descriptors, TagsReadByTable)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x0A, 0x48, 0x6A, 0xA0}, &Descriptor_Calls::Record);
    Descriptor_Rows splice({0x02}, &Descriptor_Calls::Record, true);
    struct Case {
        std::uint8_t Table_Id;
        std::uint8_t Tag;
        bool Read;
    } cases[] = {
        {0x01, 0x6A, true},  // conditional access: MPEG, DVB and ATSC tags alike
        {0x02, 0x0A, true},  {0x02, 0xA0, true},
        {0x42, 0x0A, false}, // service description: DVB tags only
        {0x42, 0x48, true},  {0x7F, 0x6A, true},
        {0xC8, 0x48, false}, // virtual channel table: ATSC tags only
        {0xC8, 0xA0, true},
        {0x00, 0x0A, false}, // a PAT reads none
        {0x00, 0x48, false}, {0x90, 0x0A, false}, {0xE0, 0xA0, false}, {0xFD, 0x0A, false},
        {0xFC, 0x02, true},  // the splice descriptors of a splice information section
        {0xFC, 0x0A, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Table_Id) + " " + std::to_string(c.Tag));
        Descriptor_Calls::Reset();
        Descriptor_Run run(c.Table_Id, Descriptor(c.Tag, {1, 2, 3, 4}));
        EXPECT_EQ(Descriptor_Calls::Calls.size(), c.Read ? 1u : 0u);
    }
}

TEST(Mpeg_Descriptors, ConditionalAccessTableInAStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x6A}, &Descriptor_Calls::Record);
    Descriptor_Calls::Reset();
    TsWriter::Stream s;
    s.Sections(1, TsWriter::Long_Section(0x01, 0xFFFF, 0, Descriptor(0x6A, {0x00})));
    s.Null_Packets(16);
    QuorvintaTest::Feed_In_Blocks(Ts_Factory(), s.Out, 0);
    ASSERT_EQ(Descriptor_Calls::Calls.size(), 1u);
    EXPECT_EQ(Descriptor_Calls::Calls[0].Table_Id, 0x01);
    EXPECT_FALSE(Descriptor_Calls::Calls[0].Es_Loop);
    EXPECT_FALSE(Descriptor_Calls::Calls[0].Program_Loop);
}

TEST(Mpeg_Descriptors, LoopEndsAtADescriptorPastIt)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x0A}, &Descriptor_Calls::Record);
    Descriptor_Calls::Reset();
    // The second declares 200 bytes where 10 remain: it and the third are not read.
    Bytes loop = Descriptor(0x0A, {'f', 'r', 'a', 0});
    loop.insert(loop.end(), {0x0A, 200});
    loop.insert(loop.end(), 10, 0x33);
    Descriptor_Run run(0x02, loop);
    EXPECT_EQ(Descriptor_Calls::Calls.size(), 1u);
}

TEST(Mpeg_Descriptors, TrustBudgetOfTwoPerLoop)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x0A}, &Descriptor_Calls::Record);
    const Bytes short_one = Descriptor(0x0A, {1});
    const Bytes sound_one = Descriptor(0x0A, {1, 2, 3, 4});
    struct Case {
        const char* Name;
        std::vector<Bytes> Loop;
        std::vector<bool> Sound; // of each call
    } cases[] = {
        {"two short descriptors spend it", {short_one, short_one, sound_one}, {false, false}},
        {"one short descriptor does not", {short_one, sound_one, sound_one}, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Descriptor_Calls::Reset(4); // the reader takes 4 bytes
        Bytes loop;
        for (const Bytes& d : c.Loop)
            loop.insert(loop.end(), d.begin(), d.end());
        Descriptor_Run run(0x02, loop);
        ASSERT_EQ(Descriptor_Calls::Calls.size(), c.Sound.size());
        for (std::size_t i = 0; i < c.Sound.size(); ++i)
            EXPECT_EQ(Descriptor_Calls::Calls[i].Sound, c.Sound[i]) << i;
    }
}

TEST(Mpeg_Descriptors, EmptyDescriptorIsDistrusted)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Descriptor_Rows readers({0x02}, &Descriptor_Calls::Record);
    Descriptor_Calls::Reset(1);
    Descriptor_Run run(0x02, {0x02, 0x00});
    ASSERT_EQ(Descriptor_Calls::Calls.size(), 1u);
    EXPECT_FALSE(Descriptor_Calls::Calls[0].Sound);
}
