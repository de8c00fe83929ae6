// Next-packet mode: the referenced files deliver their frames to the owner's receiver
// one pull at a time, entry after entry or interleaved by decoding time.
#include "parsers/disc/Linked_Files_Test_Support.h"

#include "parsers/broadcast/Dv_Test_Support.h"

namespace Linked_Test {
namespace {

class Linked_Step : public Linked_Files_Test {
protected:
    void SetUp() override
    {
        Linked_Files_Test::SetUp();
        Global_Options().Apply_Option(u"Demux", u"all");
    }

    // Runs the list in next-packet mode and pulls until no frame comes; each pull
    // delivers one frame. The progress seen after each pull goes to `progress`.
    std::string Pull_All(const std::string& lines, bool interleave, std::vector<int>* progress = nullptr,
                         std::unique_ptr<Quorvinta_Internal>* kept = nullptr)
    {
        Write_File("list.qlst", "QLST\n" + lines);
        auto instance = std::make_unique<Quorvinta_Internal>();
        Frame_Record frames;
        Pull_Mode(*instance, frames);
        // Handed on to the nested analyses: DV is cut into frames.
        instance->Apply_Option(u"File_Demux_Unpacketize", u"1");
        instance->Apply_Option(u"File_Demux_Interleave", interleave ? u"1" : u"0");
        EXPECT_EQ(instance->Run_On_Name(Wide("list.qlst")), 1u);
        // The caller has control back before the first frame.
        EXPECT_TRUE(frames.Frames.empty());
        for (int pulls = 0; pulls < 100; ++pulls) {
            const std::size_t before = frames.Frames.size();
            if (!(instance->Input_Pull_Packet() & 0x100))
                break;
            EXPECT_EQ(frames.Frames.size(), before + 1) << "pull " << pulls;
            if (progress)
                progress->push_back(instance->Progress_Permyriad());
        }
        if (kept)
            *kept = std::move(instance);
        return frames.Joined();
    }
    QuorvintaTest::Global_Settings_Guard restore;
};

TEST_F(Linked_Step, DvEntriesDeliverTheirFramesEntryAfterEntry)
{
    const DvTest::Bytes pal = DvTest::Generate({"--frames", "2"});
    const DvTest::Bytes ntsc = DvTest::Generate({"--system", "ntsc", "--frames", "3"});
    Write_File("pal.dv", std::string(pal.begin(), pal.end()));
    Write_File("ntsc.dv", std::string(ntsc.begin(), ntsc.end()));
    const std::string lines = "pal.dv\tkind=Video\nntsc.dv\tkind=Video\n";

    std::vector<int> progress;
    std::unique_ptr<Quorvinta_Internal> instance;
    EXPECT_EQ(Pull_All(lines, false, &progress, &instance), "144000 144000 120000 120000 120000");
    // Merged once each has delivered its last frame, then released.
    ASSERT_EQ(instance->Tally(Stream_Video), 2u);
    EXPECT_EQ(Field(*instance, Stream_Video, 0, u"Format"), "DV");
    EXPECT_EQ(Field(*instance, Stream_Video, 1, u"Height"), "480");
    // The progress counts the entries' bytes and never goes back.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << ::testing::PrintToString(progress);
    EXPECT_GT(progress[2], 4000);

    // Interleaved: their times stay within a second, they take turns.
    EXPECT_EQ(Pull_All(lines, true), "144000 120000 144000 120000 120000");
}

TEST_F(Linked_Step, InterleavedEntriesWaitWhileMoreThanASecondAhead)
{
    // A: a frame every 0.5 s; B: every 3 s.
    Write_File("a.qfrm", Timed_Frames(500, 7, 'A'));
    Write_File("b.qfrm", Timed_Frames(3000, 3, 'B'));
    const std::string lines = "a.qfrm\tkind=Video\nb.qfrm\tkind=Video\n";
    EXPECT_EQ(Pull_All(lines, false), "A0 A500 A1000 A1500 A2000 A2500 A3000 B0 B3000 B6000");
    // B, at 3 s, waits while A is below 2 s; at 6 s, it waits for A to end.
    EXPECT_EQ(Pull_All(lines, true), "A0 B0 A500 B3000 A1000 A1500 A2000 B6000 A2500 A3000");

    // An entry given up from the start never holds the others back.
    EXPECT_EQ(Pull_All("missing.qfrm\tkind=Video\n" + lines, true),
              "A0 B0 A500 B3000 A1000 A1500 A2000 B6000 A2500 A3000");
}

TEST_F(Linked_Step, AListWithoutEntriesReturnsAtOnce)
{
    Write_File("list.qlst", "QLST\n");
    Quorvinta_Internal instance;
    Frame_Record frames;
    Pull_Mode(instance, frames);
    EXPECT_EQ(instance.Run_On_Name(Wide("list.qlst")), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(instance.Input_Pull_Packet() & 0x100);
    EXPECT_TRUE(frames.Frames.empty());
}

} // namespace
} // namespace Linked_Test
