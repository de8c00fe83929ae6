// File_Avc's parameter-set readers: the checks that keep or refuse a sequence parameter
// set, scaling lists, HRD schedules, picture parameter sets before and after their
// sequence set, the optional tail of a picture parameter set, subset sequence
// parameter sets, the NAL types read as the sets arrive, and a slice-group map that
// claims more ids than the unit holds.
#include "parsers/video/Avc_Test_Support.h"

using namespace AvcTest;
using namespace NalTest;

namespace {

Avc_Run Run_Sets(std::initializer_list<Bytes> units) { return Run_Every_Split(Annex_B(units)); }

} // namespace

TEST(Avc_Parameter_Sets, KnownEncoderTailsAfterTheSequenceSet)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Tail;
        bool Kept;
    } cases[] = {
        {"none", {}, true},
        {"0x98", {0x98}, true},
        {"E3 06 33 C0", {0xE3, 0x06, 0x33, 0xC0}, true},
        {"both", {0x98, 0xE3, 0x06, 0x33, 0xC0}, false},
        {"0x97", {0x97}, false},
        {"0x98 twice", {0x98, 0x98}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The set is read before its tail: a bad tail distrusts it, and picture parameter
        // sets stay unread.
        const Avc_Run run = Run_Sets({Nal(3, 7, Concat({Sps_Rbsp({}), c.Tail})), Pps()});
        EXPECT_EQ(run["#sps"], "0");
        EXPECT_EQ(run["#recognised"], c.Kept ? "1" : "0");
    }
}

TEST(Avc_Parameter_Sets, SequenceSetChecks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::function<void(Sps_Fields&)> Change;
        const char* Stored;
        const char* Recognised;
        const char* Width;
    } cases[] = {
        {"log2_max_frame_num_minus4 12", [](Sps_Fields& s) { s.Log2_Max_Frame_Num_Minus4 = 12; }, "0", "1", "320"},
        {"log2_max_frame_num_minus4 13", [](Sps_Fields& s) { s.Log2_Max_Frame_Num_Minus4 = 13; }, "", "0", ""},
        {"log2_max_pic_order_cnt_lsb_minus4 12", [](Sps_Fields& s) { s.Log2_Max_Poc_Lsb_Minus4 = 12; }, "0", "1", "320"},
        {"log2_max_pic_order_cnt_lsb_minus4 13", [](Sps_Fields& s) { s.Log2_Max_Poc_Lsb_Minus4 = 13; }, "", "0", ""},
        {"seq_parameter_set_id 32", [](Sps_Fields& s) { s.Id = 32; }, "", "0", ""},
        {"pic_order_cnt_type 2", [](Sps_Fields& s) { s.Poc_Type = 2; }, "0", "1", "320"},
        // Order type 1 is kept, but distrusted, and picture parameter sets stay unread.
        {"pic_order_cnt_type 1", [](Sps_Fields& s) { s.Poc_Type = 1; s.Poc_Cycle = 3; }, "0", "0", ""},
        {"a cycle of 256 offsets", [](Sps_Fields& s) { s.Poc_Type = 1; s.Poc_Cycle = 256; }, "", "0", ""},
        {"Main profile: no chroma fields", [](Sps_Fields& s) { s.Profile_Idc = 77; }, "0", "1", "320"},
        {"scaling lists of 16 and 64 entries",
         [](Sps_Fields& s) {
             s.Scaling_Lists = {{-8}, std::vector<std::int32_t>(16, 1), {}, {}, {}, {}, std::vector<std::int32_t>(64, 0)};
         },
         "0", "1", "320"},
        {"4:4:4 with twelve scaling lists",
         [](Sps_Fields& s) {
             s.Chroma_Format_Idc = 3;
             s.Scaling_Lists.assign(12, {});
             s.Scaling_Lists[11] = {5, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -8};
         },
         "0", "1", "320"},
        {"an HRD of one 64 bit/s schedule",
         [](Sps_Fields& s) {
             s.Vui.Nal_Hrd = true;
         },
         "0", "1", "320"},
        {"cpb_cnt_minus1 32", [](Sps_Fields& s) { s.Vui.Nal_Hrd = true; s.Vui.Nal.Cpb_Cnt_Minus1 = 32; }, "", "0", ""},
        {"32 schedules",
         [](Sps_Fields& s) {
             s.Vui.Nal_Hrd = true;
             s.Vui.Nal.Schedules.assign(32, {1000, 2000, true});
         },
         "0", "1", "320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sps_Fields fields;
        c.Change(fields);
        Pps_Fields pps;
        pps.Sps_Id = fields.Id < 32 ? fields.Id : 0;
        const Avc_Run run = Run_Sets({Sps(fields), Pps(pps)});
        EXPECT_EQ(run["#sps"], c.Stored[0] ? std::to_string(fields.Id) : "");
        EXPECT_EQ(run["#recognised"], c.Recognised);
        EXPECT_EQ(run["Video/0/Width"], c.Width);
    }
}

TEST(Avc_Parameter_Sets, HrdSchedulesKeptAndDropped)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 64 bit/s is what an encoder writes without a real schedule: no buffer, no mode.
    Sps_Fields placeholder;
    placeholder.Vui.Nal_Hrd = true;
    const Avc_Run dropped = Run_Sets({Sps(placeholder), Pps()});
    EXPECT_EQ(dropped["Video/0/BufferSize"], "");
    EXPECT_EQ(dropped["Video/0/BitRate_Mode"], "");
    // 128 bit/s and a buffer of 2 x 2^4 bits.
    Sps_Fields real = placeholder;
    real.Vui.Nal.Schedules = {{1, 1, false}};
    const Avc_Run kept = Run_Sets({Sps(real), Pps()});
    EXPECT_EQ(kept["Video/0/BufferSize"], "32");
    EXPECT_EQ(kept["Video/0/BitRate_Mode"], "VBR");
    EXPECT_EQ(kept["Video/0/BitRate_Maximum"], "128");
}

TEST(Avc_Parameter_Sets, PictureSetBeforeAndAfterItsSequenceSet)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // In a byte stream, picture sets are not even read before a sequence set; in framed
    // input one that comes first is passed over without being distrusted.
    EXPECT_EQ(Run_Sets({Pps(), Sps()})["#recognised"], "0");
    const Avc_Run after = Run_Sets({Pps(), Sps(), Pps()});
    EXPECT_EQ(after["#recognised"], "1");
    EXPECT_EQ(after["#pps"], "0");
    EXPECT_EQ(Child_Distrusted(Make_Length_Prefixed(3), {Length_Prefixed({Pps(), Sps()}, 4)}), 0u);
    const Bytes framed = Length_Prefixed({Pps(), Sps(), Pps()}, 4);
    const Avc_Run child = Child_Every_Split(framed, Make_Length_Prefixed(3));
    EXPECT_EQ(child["#pps"], "0");
    EXPECT_EQ(child["#recognised"], "1");
}

TEST(Avc_Parameter_Sets, PictureSetTail)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Pps_Fields Fields;
        Bytes After_Stop_Bit;
        const char* Stored;
        const char* Cabac;
    } cases[] = {
        {"tail present", {}, {}, "0", "Yes"},
        {"tail absent: the stop bit comes next", {.Tail = false}, {}, "0", "Yes"},
        {"tail with a scaling matrix", {.Scaling_Matrix = true}, {}, "0", "Yes"},
        {"CAVLC", {.Cabac = false}, {}, "0", "No"},
        {"a byte after the stop bit", {}, {0x40}, "", ""},
        // 300 map units of 320 x 240 pixels, one bit each for two groups.
        {"slice-group map type 6", {.Num_Slice_Groups_Minus1 = 1, .Slice_Group_Map_Type = 6,
                                    .Pic_Size_In_Map_Units_Minus1 = 299, .Slice_Group_Ids = 300},
         {}, "0", "Yes"},
        {"more map units than the picture", {.Num_Slice_Groups_Minus1 = 1, .Slice_Group_Map_Type = 6,
                                             .Pic_Size_In_Map_Units_Minus1 = 301, .Slice_Group_Ids = 302},
         {}, "", ""},
        {"eight slice groups", {.Num_Slice_Groups_Minus1 = 8}, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Avc_Run run = Run_Sets({Sps(), Nal(3, 8, Concat({Pps_Rbsp(c.Fields), c.After_Stop_Bit}))});
        EXPECT_EQ(run["#pps"], c.Stored);
        EXPECT_EQ(run["Video/0/Format_Settings_CABAC"], c.Cabac);
    }
}

TEST(Avc_Parameter_Sets, SliceGroupIdsBeyondTheUnitEndTheReadingAtOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 65535 x 65535 macroblocks: a picture parameter set of a few bytes may claim over
    // four thousand million slice-group ids; they are not there, and the set is refused
    // without a bit being skipped one at a time.
    Sps_Fields huge;
    huge.Width_Mbs_Minus1 = 65534;
    huge.Height_Mbs_Minus1 = 65534;
    Pps_Fields claims;
    claims.Num_Slice_Groups_Minus1 = 1;
    claims.Slice_Group_Map_Type = 6;
    claims.Pic_Size_In_Map_Units_Minus1 = 65535u * 65535u - 1;
    const Avc_Run run = Run_Sets({Sps(huge), Pps(claims)});
    EXPECT_EQ(run["#sps"], "0");
    EXPECT_EQ(run["#pps"], "");
    EXPECT_EQ(run["#recognised"], "0");
}

TEST(Avc_Parameter_Sets, NalTypesReadGrowWithTheSets)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields multiview;
    multiview.Profile_Idc = 118;
    struct Case {
        const char* Name;
        std::vector<Bytes> Units;
        const char* Wanted;
    } cases[] = {
        {"nothing yet", {Aud()}, "6,7,9,15"},
        {"a sequence set", {Sps()}, "6,7,8,9,10,11,15"},
        {"and a picture set", {Sps(), Pps()}, "1,2,3,4,5,6,7,8,9,10,11,15"},
        {"with a subset set", {Sps(), Subset_Sps(multiview), Pps()}, "1,2,3,4,5,6,7,8,9,10,11,15,20"},
        {"a subset set only", {Subset_Sps(multiview), Pps()}, "6,7,8,9,10,11,15,20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes input;
        for (const Bytes& unit : c.Units)
            input = Concat({input, Annex_B({unit})});
        EXPECT_EQ(Run_Every_Split(input)["#wanted"], c.Wanted);
    }
}

TEST(Avc_Parameter_Sets, SubsetSequenceSets)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields multiview;
    multiview.Profile_Idc = 118;
    Sps_Fields scalable;
    scalable.Profile_Idc = 83;
    // A multiview set keeps num_views_minus1, one cut before it is not kept; a scalable
    // one keeps the sequence set data.
    const Avc_Run both = Run_Sets({Sps(), Subset_Sps(multiview, 2), Pps()});
    EXPECT_EQ(both["#subset"], "0");
    EXPECT_EQ(both["Video/0/MultiView_Count"], "3");
    EXPECT_EQ(both["Video/0/Format_Profile"], "Multiview High@L3.0 / High@L3.0");
    const Bytes cut = Nal(3, 15, Concat({Sps_Data(multiview).Take(), {}}));
    EXPECT_EQ(Run_Sets({Sps(), cut, Pps()})["#subset"], "");
    const Avc_Run svc = Run_Sets({Sps(), Subset_Sps(scalable), Pps()});
    EXPECT_EQ(svc["#subset"], "0");
    EXPECT_EQ(svc["Video/0/Format_Profile"], "Scalable Baseline@L3.0 / High@L3.0");
}
