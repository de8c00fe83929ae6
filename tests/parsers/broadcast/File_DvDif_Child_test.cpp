// The DV parser as a container's sub-parser: fed one frame at a time, or the packs of
// an AVI stream header in pack-only mode, and concluded by the container.
#include "parsers/broadcast/Dv_Test_Support.h"

using namespace DvTest;

namespace {

// A container that owns a DV sub-parser and feeds it.
struct Container {
    QuorvintaLib::Options_PerFile Config;
    QuorvintaTest::Event_Log Log;
    File__Analyze Parent;
    File_DvDif Child;

    explicit Container(std::uint64_t size)
    {
        QuorvintaTest::Register_Log(Config, Log);
        Demux_Settings::Setup(Config);
        Parent.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parent.Feed_Start(size);
    }
    void Start(std::uint64_t size) { File__Analyze::Feed_Start_Child(&Child, &Parent, size); }
    Dv_Result Conclude()
    {
        File__Analyze::Conclude_Child(&Parent, &Child);
        QuorvintaTest::Feed_Result run;
        run.Status = Child.Status;
        run.Streams = Named_Fields(Child);
        run.Events = Log.Text();
        return Parse_Result(run);
    }
};

} // namespace

TEST(DvDif_Child, FedFrameByFrame)
{
    // Frame delivery is on, but a sub-parser never cuts frames by itself: the container
    // delivers them under its own code.
    Demux_Settings demux;
    const Bytes bytes = Generate({"--system", "pal50", "--frames", "3"});
    for (std::size_t slice : {std::size_t(288000), std::size_t(1000)}) {
        SCOPED_TRACE(slice);
        Container c(bytes.size());
        c.Start(bytes.size());
        std::uint64_t frames = 0;
        for (std::size_t position = 0; position < bytes.size(); position += slice) {
            File__Analyze::Feed_Bytes_Child(&c.Child, &c.Parent, bytes.data() + position,
                                            std::min(slice, bytes.size() - position));
            frames += c.Child.Frame_Count_This_Block;
        }
        EXPECT_EQ(frames, 3u);
        const Dv_Result r = c.Conclude();
        EXPECT_TRUE(r.Frames.empty());
        EXPECT_EQ(r.Field("General/0/OverallBitRate"), "");
        EXPECT_EQ(r.Field("Video/0/BitRate_Encoded"), "57600000");
        EXPECT_EQ(r.Field("Video/0/BitRate"), "48883200");
        EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), "DVCPRO 50");
        EXPECT_EQ(r.Field("Video/0/Colorimetry"), "4:2:2");
        EXPECT_EQ(r.Field("Audio/count"), "2");
    }
}

TEST(DvDif_Child, StreamHeaderOfAnAviFile)
{
    // The 32 bytes of DV information of an AVI stream: AAUX source and source control,
    // 8 bytes passed over, VAUX source and source control; the video stream of an AVI
    // file is told not to derive audio.
    const std::uint8_t info[32] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0xFF, 0xFF, 0x20, 0x00, 0xFF, 0x02, 0xD0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const bool ignore_audio : {false, true}) {
        SCOPED_TRACE(ignore_audio);
        Container c(32);
        c.Child.Ignore_Audio = ignore_audio;
        c.Child.Pack_Only_Id = 0x50;
        c.Start(32);
        const std::uint8_t ids[4] = {0x50, 0x51, 0x60, 0x61};
        const std::size_t offsets[4] = {0, 4, 16, 20};
        for (std::size_t i = 0; i < 4; ++i) {
            c.Child.Pack_Only_Id = ids[i];
            File__Analyze::Feed_Bytes_Child(&c.Child, &c.Parent, info + offsets[i], 4);
        }
        const Dv_Result r = c.Conclude();
        EXPECT_EQ(r.Field("Video/0/Height"), "576");
        EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), "1.778");
        EXPECT_EQ(r.Field("Video/0/ScanOrder"), "BFF");
        EXPECT_EQ(r.Field("Audio/count"), ignore_audio ? "0" : "1");
    }
}

TEST(DvDif_Child, PacksAloneDoNotTellThe625LineSampling)
{
    // Regression: without a header block (APT unknown) every 625/50 stream of an AVI
    // file was reported as 4:1:1 and named DVCPRO, though most are 4:2:0 consumer DV.
    // The 525/60 sampling is 4:1:1 whatever APT says.
    struct Case {
        const char* Name;
        std::uint32_t Vaux_Source; // PC1 to PC4 of pack 0x60
        const char* Colorimetry;
    } cases[] = {
        {"625/50", 0xFFFF20FF, ""},
        {"525/60", 0xFFFF00FF, "4:1:1"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Container c(16);
        c.Child.Pack_Only_Id = 0x50;
        c.Start(16);
        const std::pair<std::uint8_t, std::uint32_t> packs[4] = {
            {0x50, 0x00000000}, // AAUX source: LF 0, STYPE 0, 48 kHz, 16 bits
            {0x51, 0x00000000}, // AAUX source control
            {0x60, test.Vaux_Source},
            {0x61, 0xFF0090FF}, // VAUX source control: DISP 0, FF 1, interlaced
        };
        for (const auto& [id, data] : packs) {
            const std::uint8_t bytes[4] = {std::uint8_t(data >> 24), std::uint8_t(data >> 16), std::uint8_t(data >> 8),
                                           std::uint8_t(data)};
            c.Child.Pack_Only_Id = id;
            File__Analyze::Feed_Bytes_Child(&c.Child, &c.Parent, bytes, 4);
        }
        const Dv_Result r = c.Conclude();
        EXPECT_EQ(r.Field("Video/0/Width"), "720");
        EXPECT_EQ(r.Field("Video/0/Colorimetry"), test.Colorimetry);
        EXPECT_EQ(r.Field("Video/0/ChromaSubsampling"), test.Colorimetry);
        EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), "");
        EXPECT_EQ(r.Field("General/0/Format_Commercial_IfAny"), "");
    }
}
