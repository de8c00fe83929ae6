// File_Mpegv on streams written with the start-code writer: recognition, the exact-end
// rule, the group-of-pictures rules and the duration from time codes, the rates, the
// picture counting (field pairs, repeated fields, pulldown), the group and scan texts,
// the frame budget, the picture-record trim, and the macroblock walk on damaged types.
// Every stream is fed whole and in every split, and small ones also as a child.
#include "parsers/video/Mpegv_Test_Support.h"

#include "parsers/video/Mpegv_Names.h"

using namespace MpegvTest;

namespace {

struct Group_Spec {
    Time_Code Code;
    std::vector<Picture_Entry> Pictures;
};

// An MPEG-2 stream of groups, each its sequence header with its extension, its group
// header and its pictures, as encoders write them.
Bytes Groups(const std::vector<Group_Spec>& groups, const Sequence& sequence = {}, const Extension& extension = {},
             const Coding& coding = {})
{
    Bytes out;
    for (const Group_Spec& g : groups) {
        Append(out, Concat({Sequence_Header(sequence), Sequence_Extension(extension), Group(g.Code)}));
        for (const Picture_Entry& p : g.Pictures)
            Append(out, Picture_With_Slices(p.Temporal_Reference, p.Type, &coding));
    }
    Append(out, Sequence_End());
    return out;
}

// A group of `n` pictures in decoding order I P B B P B B ...
std::vector<Picture_Entry> Ibbp(std::size_t n)
{
    std::vector<Picture_Entry> out = {{0, 1}};
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t j = (i - 1) % 3;
        const std::uint16_t anchor = std::uint16_t(3 * ((i - 1) / 3 + 1));
        out.push_back(j == 0 ? Picture_Entry{anchor, 2} : Picture_Entry{std::uint16_t(anchor - 3 + j), 3});
    }
    return out;
}

Time_Code At(unsigned hours, unsigned minutes, unsigned seconds, unsigned pictures)
{
    Time_Code t;
    t.Hours = hours;
    t.Minutes = minutes;
    t.Seconds = seconds;
    t.Pictures = pictures;
    return t;
}

} // namespace

TEST(Mpegv_Recognition, OrderOfStartCodesAndTheExactEndRule)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes body = Concat({Sequence_Extension(), Group(), Picture_With_Slices(0, 1, nullptr),
                               Picture_With_Slices(3, 2, nullptr), Sequence_End()});
    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
    } cases[] = {
        {"sequence, picture, slice", Concat({Sequence_Header(), body}), true},
        // Zero bytes after the last field are stuffing; any other byte distrusts the header.
        {"zero bytes after the header", Concat({Sequence_Header(), Bytes{0, 0, 0}, body}), true},
        {"a stray byte after the header", Concat({Sequence_Header(), Bytes{0, 0x01}, body}), false},
        // A sequence end right after a sequence header: a stream of headers only.
        {"sequence end after the header", Concat({Sequence_Header(), Sequence_Extension(), Sequence_End()}), true},
        {"pictures without a sequence header", Concat({Group(), Picture_With_Slices(0, 1, nullptr),
                                                       Picture_With_Slices(1, 1, nullptr)}),
         false},
        {"a slice before any picture", Concat({Sequence_Header(), Slice(1), Slice(2), Sequence_Header(), Slice(1)}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Avc_Run run = Run_Every_Split(c.Input);
        EXPECT_EQ(run["#recognised"], c.Recognised ? "1" : "0");
        EXPECT_EQ(run["Video/0/Width"], c.Recognised ? "352" : "");
    }
}

TEST(Mpegv_Time_Codes, GroupRulesAndTheDuration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::vector<Time_Code> Codes;
        const char* Ignored;
        const char* Duration;
    } cases[] = {
        // From the first picture's time code to the end of the last reference picture's
        // frame: 00:00:01:02 + 1 frame at 25 frames a second. Without time codes the
        // duration is that of the 6 frames counted.
        {"one zero time code", {At(0, 0, 0, 0), At(0, 0, 1, 0)}, "0", "1120"},
        {"two zero time codes", {At(0, 0, 0, 0), At(0, 0, 0, 0)}, "1", "240"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Group_Spec> groups;
        for (const Time_Code& t : c.Codes)
            groups.push_back({t, {{0, 1}, {2, 2}, {1, 3}}});
        const Avc_Run run = Run_Every_Split(Groups(groups));
        EXPECT_EQ(run["#ignore_time_codes"], c.Ignored);
        EXPECT_EQ(run["Video/0/Duration"], c.Duration);
    }
    // Time codes that run backwards once 16 frames were counted switch them off; before
    // that an earlier time code is taken as the first (pictures shown before the first
    // decoded one).
    const Avc_Run late = Run_Every_Split(
        Groups({{At(0, 0, 10, 0), Ibbp(12)}, {At(0, 0, 10, 12), Ibbp(12)}, {At(0, 0, 5, 0), Ibbp(3)}}));
    EXPECT_EQ(late["#ignore_time_codes"], "1");
    const Avc_Run early = Run_Every_Split(Groups({{At(0, 0, 10, 0), Ibbp(3)}, {At(0, 0, 5, 0), Ibbp(3)}}));
    EXPECT_EQ(early["#ignore_time_codes"], "0");
}

TEST(Mpegv_Time_Codes, DurationArithmetic)
{
    struct Case {
        const char* Name;
        float Rate;
        bool Drop;
        std::uint32_t First, First_Frames, Last, Last_Frames;
        double Expected;
    } cases[] = {
        {"25 frames a second", 25.0f, false, 36000, 0, 36001, 13, 1520.0},
        // NTSC without drop frame: 30 frames a second of 1001/1000 s.
        {"29.97 without drop frame", 29.97003f, false, 0, 0, 1, 0, 1001.0},
        {"29.97 with drop frame", 29.97003f, true, 0, 0, 1, 0, 1000.0},
        // From 10:00:00:00, in 32-bit floats End would lose a millisecond and more.
        {"29.97 from 10:00:00:00", 29.97003f, false, 36000, 0, 36001, 7, (1000.0 + 7000.0 / 30) * 1001 / 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QuorvintaLib::File_Mpegv parser;
        parser.Header_Frame_Rate = c.Rate;
        parser.Drop_Frame_Flag = c.Drop;
        parser.First_Time_Code = c.First;
        parser.First_Time_Code_Frames = std::uint8_t(c.First_Frames);
        parser.Last_Time_Code = c.Last;
        parser.Last_Time_Code_Frames = std::uint8_t(c.Last_Frames);
        EXPECT_NEAR(parser.Time_Code_Duration(), c.Expected, 1e-6);
    }
}

TEST(Mpegv_Sequence, RatesAndBitRates)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Group_Spec> one_group = {{Time_Code{}, {{0, 1}, {2, 2}, {1, 3}}}};
    struct Case {
        const char* Name;
        Sequence Header;
        Extension Ext;
        const char* Frame_Ns;
        const char* Frame_Rate;
        const char* Maximum;
    } cases[] = {
        {"25 frames a second", Sequence{}, Extension{}, "40000000", "25.000", ""},
        {"frame_rate_code 4", [] { Sequence s; s.Rate_Code = 4; return s; }(), Extension{}, "33366667", "29.970", ""},
        // bit_rate_extension 1 above a bit_rate_value of 0: 2^18 units of 400 bit/s.
        {"bit_rate_extension alone", [] { Sequence s; s.Bit_Rate = 0; return s; }(),
         [] { Extension e; e.Bit_Rate_Extension = 1; return e; }(), "40000000", "25.000", "104857600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Avc_Run run = Run_Every_Split(Groups(one_group, c.Header, c.Ext));
        EXPECT_EQ(run["#frame_ns"], c.Frame_Ns);
        EXPECT_EQ(run["Video/0/FrameRate"], c.Frame_Rate);
        EXPECT_EQ(run["Video/0/BitRate_Maximum"], c.Maximum);
    }

    // A changing bit_rate_value keeps the first and is no longer constant.
    Sequence first;
    first.Bit_Rate = 2500;
    Sequence second = first;
    second.Bit_Rate = 3000;
    const Bytes changing = Concat({Groups(one_group, first), Groups(one_group, second)});
    EXPECT_EQ(Run_Every_Split(changing)["#bit_rate"], "2500");
    EXPECT_EQ(Run_Every_Split(Concat({Groups(one_group, first), Groups(one_group, first)}))["#bit_rate"],
              "2500 constant");
}

TEST(Mpegv_Sequence, EscapedProfiles)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint8_t Indication;
        const char* Profile;
    } cases[] = {{0x48, "Main@Main"}, {0x82, "4:2:2@High"}, {0x85, "4:2:2@Main"}, {0xFF, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Indication));
        Extension e;
        e.Profile_And_Level = c.Indication;
        EXPECT_EQ(Run_Every_Split(Groups({{Time_Code{}, {{0, 1}, {1, 1}}}}, {}, e))["Video/0/Format_Profile"],
                  c.Profile);
        EXPECT_EQ(std::u16string(QuorvintaLib::Mpegv_Profile_Escape_Name(c.Indication)),
                  c.Indication == 0x48 || c.Indication == 0xFF ? u"" : OrnLib::WideText::Text_Of_Utf8(c.Profile).c_str());
    }
}

TEST(Mpegv_Names, ValueTables)
{
    using namespace QuorvintaLib;
    const std::pair<std::uint8_t, float> rates[] = {{0, 0}, {1, 23.976f}, {3, 25}, {4, 29.97f}, {8, 60}, {9, 0}, {15, 0}};
    for (const auto& [code, rate] : rates)
        EXPECT_NEAR(Mpegv_Frame_Rate_Value(code), rate, 0.001) << int(code);
    const std::pair<std::uint8_t, float> display[] = {{0, 0}, {1, 1}, {2, 4.0f / 3}, {3, 16.0f / 9}, {4, 2.21f}, {5, 0}};
    for (const auto& [code, aspect] : display)
        EXPECT_NEAR(Mpegv_Display_Aspect_Value(code), aspect, 0.001) << int(code);
    EXPECT_EQ(std::u16string(Mpegv_Chroma_Format_Name(2)), u"4:2:2");
    EXPECT_EQ(std::u16string(Mpegv_Chroma_Format_Name(0)), u"");
    EXPECT_EQ(std::u16string(Mpegv_Video_Format_Name(1)), u"PAL");
    EXPECT_EQ(std::u16string(Mpegv_Video_Format_Name(5)), u"");
    EXPECT_EQ(std::u16string(Mpegv_Profile_Name(4)), u"Main");
    EXPECT_EQ(std::u16string(Mpegv_Level_Name(6)), u"High 1440");
    EXPECT_EQ(std::u16string(Mpegv_Level_Name(15)), u"11");
    EXPECT_EQ(std::u16string(Mpegv_Picture_Type_Letter(4)), u"D");
    EXPECT_EQ(std::u16string(Mpegv_Picture_Type_Letter(5)), u"");
}

TEST(Mpegv_Pictures, FieldPairsRepeatedFieldsAndIntraOnlyStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Two field pictures of one temporal_reference count one frame; the frame after them
    // a second.
    {
        Coding top;
        top.Structure = 1;
        Coding bottom = top;
        bottom.Structure = 2;
        const Coding frame;
        const Bytes input = Concat({Sequence_Header(), Sequence_Extension(), Group(), Picture(0, 1),
                                    Picture_Coding_Extension(top), Slice(1), Picture(0, 2),
                                    Picture_Coding_Extension(bottom), Slice(1), Picture_With_Slices(1, 2, &frame),
                                    Sequence_End()});
        const Avc_Run run = Run_Every_Split(input);
        EXPECT_EQ(run["#frames"], "2");
        EXPECT_EQ(run["#decode_ns"], "80000000");
    }
    // repeat_first_field with top_field_first in a progressive sequence shows the frame
    // three times; without top_field_first twice.
    for (const auto& [tff, advance] : {std::pair{true, "120000000"}, std::pair{false, "80000000"}}) {
        SCOPED_TRACE(tff);
        Extension progressive;
        progressive.Progressive = true;
        Coding repeated;
        repeated.Progressive_Frame = true;
        repeated.Repeat_First_Field = true;
        repeated.Top_Field_First = tff;
        const Avc_Run run = Run_Every_Split(Groups({{Time_Code{}, {{0, 1}}}}, {}, progressive, repeated));
        EXPECT_EQ(run["#frames"], "1");
        EXPECT_EQ(run["#decode_ns"], advance);
    }
    // Intra-only, every picture of temporal_reference 0: every picture is a frame (an I
    // after an I is never a second field), one record, "N=1".
    {
        const Coding frame;
        Bytes input = Concat({Sequence_Header(), Sequence_Extension()});
        for (unsigned i = 0; i < 6; ++i)
            Append(input, Concat({Group(At(0, 0, 0, i)), Picture_With_Slices(0, 1, &frame)}));
        Append(input, Sequence_End());
        const Avc_Run run = Run_Every_Split(input);
        EXPECT_EQ(run["#frames"], "6");
        EXPECT_EQ(run["Video/0/Format_Settings_GOP"], "N=1");
        EXPECT_EQ(run["Video/0/Format_Settings_BVOP"], "No");
    }
}

TEST(Mpegv_Description, ScanTypePulldownAndGroupTexts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sequence ntsc;
    ntsc.Rate_Code = 4; // 29.97
    // 2:3 pulldown: progressive frames whose fields run T2 T3 B2 B3 (top first, repeated,
    // bottom first, repeated).
    {
        Bytes input = Concat({Sequence_Header(ntsc), Sequence_Extension(), Group()});
        for (std::uint16_t i = 0; i < 12; ++i) {
            Coding c;
            c.Progressive_Frame = true;
            c.Top_Field_First = i % 4 < 2;
            c.Repeat_First_Field = i % 2 == 1;
            Append(input, Picture_With_Slices(i, i == 0 ? 1 : 2, &c));
        }
        Append(input, Sequence_End());
        const Avc_Run run = Run_Every_Split(input);
        EXPECT_EQ(run["Video/0/ScanOrder"], "2:3 Pulldown");
        EXPECT_EQ(run["Video/0/ScanType"], "Progressive");
        EXPECT_EQ(run["Video/0/FrameRate"], "23.976");
    }
    // Progressive and interlaced frames mixed: no scan fields.
    {
        Bytes input = Concat({Sequence_Header(), Sequence_Extension(), Group()});
        for (std::uint16_t i = 0; i < 6; ++i) {
            Coding c;
            c.Progressive_Frame = i % 2 == 0;
            Append(input, Picture_With_Slices(i, i == 0 ? 1 : 2, &c));
        }
        Append(input, Sequence_End());
        const Avc_Run run = Run_Every_Split(input);
        EXPECT_EQ(run["Video/0/ScanType"], "");
        EXPECT_EQ(run["Video/0/ScanOrder"], "");
    }
    // Group texts that differ: M=3, N=12 then M=3, N=15 empty the list while fewer than
    // ten times the frame budget (40) pictures were counted. The last group, which has
    // no I picture after it, gives no text.
    {
        const Avc_Run run = Run_Every_Split(
            Groups({{At(0, 0, 0, 0), Ibbp(12)}, {At(0, 0, 0, 12), Ibbp(15)}, {At(0, 0, 1, 2), Ibbp(12)}}));
        EXPECT_EQ(run["Video/0/Format_Settings_GOP"], "");
        const Avc_Run same = Run_Every_Split(
            Groups({{At(0, 0, 0, 0), Ibbp(12)}, {At(0, 0, 0, 12), Ibbp(12)}, {At(0, 0, 0, 24), Ibbp(12)}}));
        EXPECT_EQ(same["Video/0/Format_Settings_GOP"], "M=3, N=12");
    }
}

TEST(Mpegv_Budget, UnknownSizeEndsAtTheBudgetAndMatroskaDescribesAtTheFirstPicture)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::vector<Group_Spec> groups;
    for (unsigned g = 0; g < 5; ++g)
        groups.push_back({At(0, 0, 0, 12 * g), Ibbp(12)});
    const Bytes input = Groups(groups);
    EXPECT_EQ(Run_Every_Split(input)["#frames"], "60");
    const auto make = Make_Mpegv();
    const auto unknown = QuorvintaTest::Feed_In_Blocks(make, input, 0, nullptr, State_Lines, false);
    EXPECT_EQ(Line_Map(unknown.Streams)["#frames"], "40");
    EXPECT_TRUE(unknown.Status & QuorvintaLib::Status_Done);
    EXPECT_EQ(Line_Map(unknown.Streams)["Video/0/Format_Settings_GOP"], "M=3, N=12");
    for (std::size_t block : {1, 7, 13}) {
        const auto split = QuorvintaTest::Feed_In_Blocks(make, input, block, nullptr, State_Lines, false);
        EXPECT_EQ(QuorvintaTest::First_Difference(AvcTest::Comparable(unknown), AvcTest::Comparable(split)), "")
            << "blocks of " << block;
    }

    // A budget of one, as Matroska sets it: populated at the first counted picture,
    // which leaves the group structure unknown.
    const Avc_Run one = Run_Every_Split(input, [](QuorvintaLib::File_Mpegv& p) { p.Frame_Budget = 1; });
    EXPECT_EQ(one["Video/0/Format"], "MPEG Video");
    EXPECT_EQ(one["Video/0/Format_Settings_GOP"], "");
}

TEST(Mpegv_Records, ListIsTrimmedPast2047Records)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    // Three sequences of 1024 pictures (temporal_reference has 10 bits), all counted (a
    // budget above them): at the second sequence header 1024 records are kept; at the
    // third 2048, the first 1024 of which go, and the third sequence's records follow
    // the 1024 kept. Untrimmed the list would hold 3072.
    std::vector<Picture_Entry> pictures;
    for (std::uint16_t i = 0; i < 1024; ++i)
        pictures.push_back({i, std::uint8_t(i == 0 ? 1 : 2)});
    Bytes input;
    for (int s = 0; s < 3; ++s)
        Append(input, Mpeg2_Stream(pictures, At(0, 0, 44 * s, 0)));
    const Avc_Run run = Run_Every_Split(input, [](QuorvintaLib::File_Mpegv& p) { p.Frame_Budget = 10000; });
    EXPECT_EQ(run["#records"], "2048 base 1024");
    EXPECT_EQ(run["#frames"], "3072");
}

TEST(Mpegv_Macroblocks, AnUnknownMacroblockTypeDistrustsTheSliceNotTheParse)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto macroblocks = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"file_macroblocks_parse", u"1");
    };
    const Bytes original = Read_Fixture("m2v-422.m2v");
    // The second picture (a P picture) made picture_coding_type 5, a reserved value.
    Bytes damaged = original;
    std::size_t seen = 0;
    for (std::size_t i = 0; i + 6 <= damaged.size(); ++i)
        if (damaged[i] == 0 && damaged[i + 1] == 0 && damaged[i + 2] == 1 && damaged[i + 3] == 0 && ++seen == 2) {
            damaged[i + 5] = std::uint8_t((damaged[i + 5] & ~0x38) | 5 << 3);
            break;
        }
    ASSERT_EQ(seen, 2u);
    const Avc_Run plain = Run_Every_Split(original, nullptr, macroblocks);
    const Avc_Run run = Run_Every_Split(damaged, nullptr, macroblocks);
    EXPECT_NE(run["#distrusted_slices"], "0");
    // The damaged picture is not counted (no slice of it is sound); every other one is.
    EXPECT_EQ(std::stoi(run["#frames"]), std::stoi(plain["#frames"]) - 1);
    EXPECT_EQ(run["Video/0/Format_Profile"], "4:2:2@Main");
    EXPECT_EQ(run["Video/0/Duration"], plain["Video/0/Duration"]);
    // Without the walk the slice is passed over whole.
    EXPECT_EQ(Run_Every_Split(damaged)["#distrusted_slices"], "0");
}

TEST(Mpegv_Description, HdvNamesByMaximumRate)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 1440 x 1080 interlaced, main profile at high-1440 level, 16:9, 4:2:0, 25 frames a
    // second: "HDV 1080i" while the maximum rate is below 27000000.
    struct Case {
        std::uint32_t Bit_Rate_Value; // units of 400 bit/s
        const char* Maximum;
        const char* Name;
    } cases[] = {{62500, "25000000", "HDV 1080i"}, {67499, "26999600", "HDV 1080i"}, {67500, "27000000", ""},
                 {75000, "30000000", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Maximum);
        Sequence s;
        s.Width = 1440;
        s.Height = 1080;
        s.Bit_Rate = c.Bit_Rate_Value;
        Extension e;
        e.Profile_And_Level = 0x46;
        const Avc_Run run = Run_Every_Split(Groups({{At(0, 0, 0, 0), Ibbp(3)}, {At(0, 0, 0, 3), Ibbp(3)}}, s, e));
        EXPECT_EQ(run["Video/0/Format_Profile"], "Main@High 1440");
        EXPECT_EQ(run["Video/0/BitRate_Maximum"], c.Maximum);
        EXPECT_EQ(run["Video/0/Format_Commercial_IfAny"], c.Name);
    }
}

TEST(Mpegv_Wanted, StartCodesAfterPopulation)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The flags (bits 0 to 2) of the picture, first slice, user data, sequence header,
    // extension and group start codes at the end, the streams populated at the frame
    // budget. Below parse speed 1 flag 0 of pictures, user data and sequence headers
    // goes (no captions); at 1 it stays. Either way each group header read sets flag 2
    // of the pictures, which are counted to the end of this small file; the slices are
    // wanted only between a picture header and its first slice.
    std::vector<Group_Spec> groups;
    for (unsigned g = 0; g < 4; ++g)
        groups.push_back({At(0, 0, 0, 12 * g), Ibbp(12)});
    const Bytes input = Groups(groups);
    struct Case {
        float Speed;
        const char* Flags;
        const char* Frames;
    } cases[] = {{0.5f, "400014", "48"}, {1.0f, "501114", "48"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Speed);
        restore.With_Parse_Speed(c.Speed);
        const Avc_Run run = Run_Every_Split(input);
        EXPECT_EQ(run["#flags"], c.Flags);
        EXPECT_EQ(run["#frames"], c.Frames);
    }
}
