// The AVC parser's SEI messages: the picture structure of the picture timing, the
// buffering period's set shared within one NAL unit, the registered user data read and
// dropped, the encoder texts, and payloads that do not fit their unit. Streams are
// written with the NAL writer and fed whole and in every block size.
#include "parsers/video/Avc_Test_Support.h"

using namespace AvcTest;
using namespace NalTest;

namespace {

Bytes Idr_Picture() { return Slice(Sps_Fields{}, [] {
    Slice_Fields s;
    s.Idr = true;
    return s;
}()); }

// A stream: SPS and PPS of `set`, the units given, then two IDR pictures.
Bytes With_Pictures(const Sps_Fields& set, const std::vector<Bytes>& units)
{
    std::vector<Bytes> all = {Sps(set), Pps()};
    all.insert(all.end(), units.begin(), units.end());
    all.push_back(Idr_Picture());
    all.push_back(Idr_Picture());
    return Annex_B(all);
}

Bytes Text_Payload(std::uint64_t uuid_prefix, const std::string& text, std::size_t zeros = 1)
{
    Bytes payload;
    for (int i = 7; i >= 0; --i)
        payload.push_back(std::uint8_t(uuid_prefix >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        payload.push_back(std::uint8_t(0x10 + i));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.insert(payload.end(), zeros, 0);
    return payload;
}

constexpr std::uint64_t X264_Uuid = 0xDC45E9BDE6D948B7ull;
constexpr std::uint64_t Other_Uuid = 0xFB574A60AC924E68ull;

// pic_timing of a set with pic_struct_present_flag and no HRD: pic_struct, then
// clock_timestamp_flag 0 for each clock time stamp.
Bytes Pic_Timing(std::uint8_t pic_struct) { return {std::uint8_t(pic_struct << 4)}; }

} // namespace

TEST(Avc_Sei, PictureStructureRepeatsFrames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields set;
    set.Vui.Pic_Struct = true;
    struct Case {
        const char* Name;
        std::vector<Bytes> Units;
        const char* Mode;
        const char* Frame_Rate;
        const char* Duration_Ns;
    } cases[] = {
        {"frame doubling", {Sei({{1, Pic_Timing(7)}})}, "Frame doubling", "12.500", "80000000"},
        {"frame tripling", {Sei({{1, Pic_Timing(8)}})}, "Frame tripling", "8.333", "120000000"},
        {"a later frame does not undo it", {Sei({{1, Pic_Timing(7)}}), Idr_Picture(), Sei({{1, Pic_Timing(0)}})},
         "Frame doubling", "12.500", "80000000"},
        {"one frame", {Sei({{1, Pic_Timing(0)}})}, "", "25.000", "40000000"},
        {"pic_struct 9 ends the message", {Sei({{1, Pic_Timing(9)}})}, "", "25.000", "40000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Avc_Run run = Run_Every_Split(With_Pictures(set, c.Units));
        EXPECT_EQ(run["Video/0/Format_Settings_FrameMode"], c.Mode);
        EXPECT_EQ(run["Video/0/FrameRate"], c.Frame_Rate);
        EXPECT_EQ(run["#duration_ns"], c.Duration_Ns);
    }
}

TEST(Avc_Sei, BufferingPeriodNamesTheSetOfItsUnitOnly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Set 0 has no picture structure, set 1 has: with two sets, a picture timing needs a
    // buffering period naming set 1 before it, in its own NAL unit.
    Sps_Fields second;
    second.Id = 1;
    second.Vui.Pic_Struct = true;
    const Bytes buffering_period = {0x40}; // seq_parameter_set_id 1, no HRD
    struct Case {
        const char* Name;
        std::vector<Bytes> Units;
        const char* Repeat;
    } cases[] = {
        {"same unit", {Sei({{0, buffering_period}, {1, Pic_Timing(7)}})}, "2"},
        {"timing first", {Sei({{1, Pic_Timing(7)}, {0, buffering_period}})}, "1"},
        {"period in the unit before", {Sei({{0, buffering_period}}), Sei({{1, Pic_Timing(7)}})}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Bytes> units = {Sps(second)};
        units.insert(units.end(), c.Units.begin(), c.Units.end());
        const Avc_Run run = Run_Every_Split(With_Pictures(Sps_Fields{}, units));
        EXPECT_EQ(run["#repeat"], c.Repeat);
        EXPECT_EQ(run["#sps"], "0,1");
    }
}

TEST(Avc_Sei, EncoderTexts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string x264 =
        "x264 - core 142 r2431 ac76440 - H.264/MPEG-4 AVC codec - Copyleft 2003-2014 - options: cabac=1 ref=3  bitrate=2000";
    const std::string banner = "Stream produced by MainConcept H.264/AVC Codec v2.0.1889 (c) 2006 MainConcept AG";
    struct Case {
        const char* Name;
        Sei_Message Message;
        const char* Library;
        const char* Name_Field;
        const char* Version;
        const char* Date;
        const char* Settings;
        const char* Nominal;
    } cases[] = {
        {"x264", {5, Text_Payload(X264_Uuid, x264)}, "x264 - core 142 r2431 ac76440", "x264", "core 142 r2431 ac76440", "",
         "cabac=1 / ref=3 / bitrate=2000", "2000000"},
        {"without a final NUL", {5, Text_Payload(X264_Uuid, x264, 0)}, "x264 - core 142 r2431 ac76440", "x264",
         "core 142 r2431 ac76440", "", "cabac=1 / ref=3 / bitrate=2000", "2000000"},
        {"eavc", {5, Text_Payload(Other_Uuid, "eavc 2.0 build 7")}, "eavc 2.0 build 7", "eavc", "2.0 build 7", "", "", ""},
        {"other name", {5, Text_Payload(Other_Uuid, " *Encoder 3. ")}, "Encoder 3", "Encoder 3", "", "", "", ""},
        {"SUPER", {5, Text_Payload(Other_Uuid, "SUPER(C) by eRightSoft 2000-2008 www")}, "SUPER(C) by eRightSoft 2000-2008 www",
         "SUPER(C) by eRightSoft", "", "UTC 2008", "", ""},
        // Two bytes of padding: not an encoder text.
        {"padded", {5, Text_Payload(X264_Uuid, x264, 2)}, "", "", "", "", "", ""},
        {"unknown uuid", {5, Text_Payload(0x0123456789ABCDEFull, x264)}, "", "", "", "", "", ""},
        // The banner, with the date of the build from the built-in table.
        {"MainConcept banner", {32, Bytes(banner.begin(), banner.end())}, "MainConcept H.264/AVC Codec v2.0.1889 (c) 2006",
         "MainConcept H.264/AVC Codec", "2.0.1889", "UTC 2006-01-11", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Avc_Run run = Run_Every_Split(With_Pictures(Sps_Fields{}, {Sei({c.Message})}));
        EXPECT_EQ(run["Video/0/Encoded_Library"], c.Library);
        EXPECT_EQ(run["Video/0/Encoded_Library/Name"], c.Name_Field);
        EXPECT_EQ(run["Video/0/Encoded_Library/Version"], c.Version);
        EXPECT_EQ(run["Video/0/Encoded_Library/Date"], c.Date);
        EXPECT_EQ(run["Video/0/Encoded_Library_Settings"], c.Settings);
        // The nominal bit rate of a stream shorter than 4 s stands for its bit rate.
        EXPECT_EQ(run["Video/0/BitRate"], c.Nominal);
        EXPECT_EQ(run["Video/0/BitRate_Nominal"], "");
    }
}

TEST(Avc_Sei, MessagesReadAndDropped)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A payload past its unit's end: the message before it stays.
    Bytes past_end = Sei_Rbsp({{5, Text_Payload(Other_Uuid, "eavc 1.0")}});
    past_end.pop_back();
    past_end.insert(past_end.end(), {0x05, 0xC8, 0x01, 0x02, 0x03, 0x80});
    const Bytes bar_data = {0xB5, 0x00, 0x31, 'G', 'A', '9', '4', 0x06, 0xCF, 0xC0, 0x05, 0xC0, 0x07, 0xFF};
    Bytes bad_marker = bar_data;
    bad_marker[11] = 0x40;
    struct Case {
        const char* Name;
        Bytes Unit;
        std::uint32_t Distrusted;
        const char* Library;
    } cases[] = {
        {"payload past the unit", Nal(0, 6, past_end), 1, "eavc 1.0"},
        {"country extension", Sei({{4, {0xFF, 0x01, 0x02, 0x03}}}), 0, ""},
        {"active format", Sei({{4, {0xB5, 0x00, 0x31, 'D', 'T', 'G', '1', 0x41, 0xF8}}}), 0, ""},
        {"active format without its flag", Sei({{4, {0xB5, 0x00, 0x31, 'D', 'T', 'G', '1', 0x01}}}), 0, ""},
        {"bar data", Sei({{4, bar_data}}), 0, ""},
        {"bar data with a marker bit of 0", Sei({{4, bad_marker}}), 1, ""},
        {"another provider", Sei({{4, {0xB5, 0x00, 0x2F, 'G', 'A', '9', '4', 0x03, 0x41}}}), 0, ""},
        {"another user data type", Sei({{4, {0xB5, 0x00, 0x31, 'G', 'A', '9', '4', 0x04, 0x41}}}), 0, ""},
        {"recovery point", Sei({{6, {0x80}}, {5, Text_Payload(Other_Uuid, "eavc 1.0")}}), 0, "eavc 1.0"},
        {"unknown payload type", Sei({{300, {1, 2, 3}}, {5, Text_Payload(Other_Uuid, "eavc 1.0")}}), 0, "eavc 1.0"},
        {"no stop bit", Nal(0, 6, {0x06, 0x01, 0x80}), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Child_Distrusted(Make_Avc(), {Annex_B({Sps(), Pps()}), Annex_B({c.Unit}), Annex_B({Aud()})}),
                  c.Distrusted);
        const Avc_Run run = Run_Every_Split(With_Pictures(Sps_Fields{}, {c.Unit}));
        EXPECT_EQ(run["Video/0/Encoded_Library"], c.Library);
        EXPECT_EQ(run["#captions_seen"], "0");
        EXPECT_EQ(run["#frames"], "2");
    }
}
