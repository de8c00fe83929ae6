// A transport stream whose video has no parser here (HEVC, stream type 0x24): the stream
// is described from its stream type, and its packets are delivered as they come, one
// frame per PES packet, as ffprobe lists them.
#include "Seek_Test_Support.h"

#include "engine/Quorvinta_Internal.h"

namespace {

const std::string Hevc_Ts = std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/hevc.ts";

TEST(Ts_Unparsed_Video, HevcIsListedFromItsStreamType)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(Hevc_Ts)), 1u);
    EXPECT_EQ(instance.Tally(QuorvintaLib::Stream_Video), 1u);
    EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"Format").Encode_Utf8(), "HEVC");
    EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"ID").Encode_Utf8(), "256");
}

TEST(Ts_Unparsed_Video, HevcPacketsAreDeliveredEachAsAFrame)
{
    const std::vector<Seek_Test::Frame> frames = Seek_Test::Plain_Frames(Hevc_Ts);
    std::vector<Seek_Test::Frame> video;
    for (const Seek_Test::Frame& f : frames)
        if (f.Stream.rfind("256", 0) == 0)
            video.push_back(f);
    // ffprobe: 10 packets, the first starting in the TS packet at 564, the fifth in the
    // one at 5452; each frame is placed at its first payload byte.
    ASSERT_EQ(video.size(), 10u);
    EXPECT_GE(video[0].Position, 564u);
    EXPECT_LT(video[0].Position, 564u + 188u);
    EXPECT_GE(video[4].Position, 5452u);
    EXPECT_LT(video[4].Position, 5452u + 188u);
    for (std::size_t i = 1; i < video.size(); ++i)
        EXPECT_GT(video[i].Position, video[i - 1].Position + video[i - 1].Length - 1) << i;
}

} // namespace
