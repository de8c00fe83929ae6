// The captions of AVC streams: cc_data kept with its picture and handed on in display
// order, as demux payloads and to the caption parser, with the display aspect ratio of
// the video.
#include "parsers/video/Avc_Caption_Stream.h"
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/Caption_Payloads.h"

#include <sstream>

using namespace AvcTest;
using namespace NalTest;
using CaptionTest::Payload_Hash;

namespace {

constexpr const char* Caption_Level = "levels=[4741393400000003/0/129]";

// The cc_data bytes the parser keeps: after user_data_type_code.
Bytes Cc_Data(std::uint8_t a, std::uint8_t b)
{
    const Bytes payload = Cc_Data_Payload(a, b);
    return Bytes(payload.begin() + 8, payload.end());
}

std::vector<std::string> Caption_Payloads(const std::string& events)
{
    return CaptionTest::Caption_Payloads(events, Caption_Level);
}

Slice_Fields Frame(bool idr, std::uint32_t slice_type, std::uint32_t poc_lsb)
{
    Slice_Fields s;
    s.Idr = idr;
    s.Slice_Type = slice_type;
    s.Poc_Lsb = poc_lsb;
    return s;
}

} // namespace

TEST(Avc_Captions, HandedOnInDisplayOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7); // "all"
    Caption_Stream_Maker maker;
    const Bytes stream = maker.Make(Read_Fixture("avc-gop.h264"));
    ASSERT_EQ(maker.Display_Indexes.size(), 100u);
    // Coded I P B B ...: the display order is not the coding order.
    EXPECT_EQ(maker.Display_Indexes[1], 3u);

    const Avc_Run run = Run_Every_Split(stream);
    std::vector<std::string> expected_hashes;
    std::size_t expected_bytes = 0;
    for (std::uint32_t index = 0; index < 100; ++index) {
        const Bytes cc = Cc_Data(std::uint8_t(index >> 8), std::uint8_t(index));
        expected_hashes.push_back(Payload_Hash(cc));
        expected_bytes += cc.size();
    }
    // Every caption once, in display order, the last pictures' too; the caption parser
    // got the same bytes.
    EXPECT_EQ(Caption_Payloads(run.Events), expected_hashes);
    EXPECT_EQ(run["#caption_bytes"], std::to_string(expected_bytes));
    EXPECT_EQ(run["#caption_format"], "1"); // ATSC A/53
    EXPECT_EQ(run["#caption_aspect"], "1.333333");
    // Captions make the parser read on: described at the end of the input, not after
    // 8 intra pictures or a GOP structure.
    EXPECT_EQ(run["#frames"], "100");
    EXPECT_EQ(run["Video/0/Format_Settings_GOP"], "M=3, N=12");
    EXPECT_EQ(run["Video/0/Duration"], "4000");
}

TEST(Avc_Captions, HandedOnWhenNoLaterPictureComesFirst)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    // Two references: the captions of a picture go once the highest slot used is more
    // than 4 slots past it, that is after the third picture of a P stream.
    Sps_Fields set;
    set.Max_Num_Ref_Frames = 2;
    std::vector<Bytes> units = {Sps(set), Pps()};
    for (std::uint8_t picture = 0; picture < 5; ++picture) {
        units.push_back(Sei({{4, Cc_Data_Payload(0, picture)}}));
        units.push_back(Slice(set, Frame(picture == 0, picture ? 5 : 7, 2u * picture)));
    }
    const Avc_Run run = Run_Every_Split(Annex_B(units));
    std::vector<std::string> order;
    std::istringstream lines(run.Events);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("picture ", 0) == 0)
            order.push_back("picture");
        else if (line.rfind("payload v3 ", 0) == 0 && line.find(Caption_Level) != std::string::npos)
            order.push_back("caption");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"picture", "picture", "picture", "caption", "picture", "caption",
                                               "picture", "caption", "caption", "caption"}));
    // The last one goes at the end of the input.
    EXPECT_EQ(run["#caption_bytes"], std::to_string(5 * Cc_Data(0, 0).size()));
}

TEST(Avc_Captions, TheLastCcDataBeforeAPictureIsKept)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    const Bytes stream = Annex_B({Sps(), Pps(), Sei({{4, Cc_Data_Payload(1, 1)}}), Sei({{4, Cc_Data_Payload(2, 2)}}),
                                  Slice(Sps_Fields{}, Frame(true, 7, 0))});
    const Avc_Run run = Run_Every_Split(stream);
    EXPECT_EQ(Caption_Payloads(run.Events), std::vector<std::string>{Payload_Hash(Cc_Data(2, 2))});
    EXPECT_EQ(run["#caption_bytes"], std::to_string(Cc_Data(2, 2).size()));
    EXPECT_EQ(run["#captions_seen"], "1");
}

TEST(Avc_Captions, DisplayAspectRatioOfTheCaptionParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto with_aspect = [](std::uint32_t idc, std::uint32_t width, std::uint32_t height) {
        Sps_Fields set;
        set.Vui.Aspect = true;
        set.Vui.Aspect_Ratio_Idc = idc;
        set.Vui.Sar_Width = width;
        set.Vui.Sar_Height = height;
        return set;
    };
    Sps_Fields no_vui;
    no_vui.Has_Vui = false;
    struct Case {
        const char* Name;
        Sps_Fields Set;
        const char* Aspect;
    } cases[] = {
        {"square pixels", with_aspect(1, 0, 0), "1.333333"},
        {"4:3 pixels", with_aspect(14, 0, 0), "1.777778"},
        {"no VUI", no_vui, "1.333333"},
        {"sar 4:3", with_aspect(255, 4, 3), "1.777778"},
        // An aspect no picture has: unknown to the caption decoder.
        {"sar 65535:1", with_aspect(255, 65535, 1), "0.000000"},
        {"sar 1:65535", with_aspect(255, 1, 65535), "0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes stream = Annex_B({Sps(c.Set), Pps(), Sei({{4, Cc_Data_Payload(1, 1)}}),
                                      Slice(c.Set, Frame(true, 7, 0))});
        EXPECT_EQ(Run_Every_Split(stream)["#caption_aspect"], c.Aspect);
    }
}
