// The AVC parser's slices: where each picture lands in the display-order slots (order
// types 0 and 2, negative order counts, span flushes, IDR rebasing), how frames and
// fields are counted, how the frame times move, when the streams are described, and
// the slice headers it distrusts. Streams are written with the NAL writer and fed whole
// and in every block size.
#include "parsers/video/Avc_Test_Support.h"

#include <sstream>

using namespace AvcTest;
using namespace NalTest;

namespace {

// A stream of the set `sps` with its PPS, then one slice per entry.
Bytes Stream(const Sps_Fields& sps, const std::vector<Slice_Fields>& slices, const Pps_Fields& pps = {})
{
    std::vector<Bytes> units = {Sps(sps), Pps(pps)};
    for (const Slice_Fields& slice : slices)
        units.push_back(Slice(sps, slice));
    return Annex_B(units);
}

Slice_Fields Idr(std::uint32_t poc_lsb = 0)
{
    Slice_Fields s;
    s.Idr = true;
    s.Poc_Lsb = poc_lsb;
    return s;
}

Slice_Fields Picture(std::uint32_t slice_type, std::uint32_t poc_lsb, std::uint32_t frame_num = 0)
{
    Slice_Fields s;
    s.Slice_Type = slice_type;
    s.Poc_Lsb = poc_lsb;
    s.Frame_Num = frame_num;
    return s;
}

Slice_Fields Field(Slice_Fields s, bool bottom)
{
    s.Field = true;
    s.Bottom = bottom;
    return s;
}

constexpr std::uint32_t I = 7, P = 5, B = 6;

// One value of every picture record, in order ("show", "frames", "mb", ...).
std::vector<std::string> Picture_Values(const std::string& events, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("picture ", 0) != 0)
            continue;
        const std::size_t at = line.find(" " + key + "=");
        const std::size_t start = at + key.size() + 2;
        values.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return values;
}

std::string Hex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

TEST(Avc_Picture_Order, PicturesLandInDisplayOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields frames; // order type 0, MaxPicOrderCntLsb 64: slots of 4 spans of 64
    Sps_Fields fields = frames;
    fields.Frame_Mbs_Only = false;
    fields.Log2_Max_Poc_Lsb_Minus4 = 4; // 256
    Sps_Fields type_2 = frames;
    type_2.Poc_Type = 2; // MaxFrameNum 16: a span of 32

    Slice_Fields mmco5_bottom = Field(Picture(P, 10), true);
    mmco5_bottom.Mmco = {5};
    Slice_Fields mmco5_top = Field(Picture(P, 10), false);
    mmco5_top.Mmco = {5};
    Slice_Fields not_referenced = Picture(P, 0, 2);
    not_referenced.Nal_Ref_Idc = 0;

    struct Case {
        const char* Name;
        Sps_Fields Set;
        std::vector<Slice_Fields> Slices;
        const char* Used;
        std::string Extra_Key;
        std::string Extra_Value;
    } cases[] = {
        // H.264 8.2.1.1: an lsb that falls by half of MaxPicOrderCntLsb or more wraps.
        {"lsb falling by half", frames, {Idr(0), Picture(P, 30), Picture(P, 60), Picture(P, 8)}, "0IT 30PT 60PT 72PT",
         "#frames", "4"},
        // The first picture is not an IDR one: the pictures shown before it get room.
        {"first picture at lsb 30", frames, {Picture(I, 30)}, "30IT", "#output", "16"},
        // Memory operation 5: a bottom field counts from 0, a top field from the top
        // field order count before it.
        {"operation 5, bottom field", fields,
         {Field(Idr(0), false), Field(Picture(I, 1), true), Field(Picture(P, 100), false), Field(Picture(P, 200), false),
          mmco5_bottom},
         "0IT 1IB 10PB 100PT 200PT", "#fields", "5"},
        {"operation 5, top field", fields,
         {Field(Idr(0), false), Field(Picture(I, 1), true), Field(Picture(P, 100), false), Field(Picture(P, 200), false),
          mmco5_top},
         "0IT 1IB 100PT 200PT 266PT", "#fields", "5"},
        // Order type 2: twice the frame_num and its wraps, one less for a picture
        // nothing refers to; two ticks per frame.
        {"order type 2", type_2, {Idr(), Picture(P, 0, 8), Picture(P, 0, 15), not_referenced}, "0IT 16PT 30PT 35PT",
         "#duration_ns", "40000000"},
        // An IDR picture starts its period on the even slot after the highest one used.
        {"IDR rebasing", fields,
         {Field(Idr(0), false), Field(Picture(I, 1), true), Field(Picture(P, 4), false), Idr(0)}, "0IT 1IB 4PT 6IT",
         "#base", "6"},
        // An order count below the period's lowest: room is made between the periods.
        {"negative order count", frames, {Idr(0), Picture(P, 2), Picture(P, 4), Idr(0), Picture(P, 60)},
         "0IT 2PT 4PT 6PT 10IT", "#lowest", "-4"},
        // One too low for the room below the period: distrusted, not counted.
        {"order count below the room", frames, {Idr(0), Picture(P, 2), Picture(P, 4), Idr(0), Picture(P, 50)},
         "0IT 2PT 4PT 6IT", "#frames", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Avc_Run run = Run_Every_Split(Stream(c.Set, c.Slices));
        EXPECT_EQ(run["#used"], c.Used);
        EXPECT_EQ(run[c.Extra_Key], c.Extra_Value);
    }

    // The slots after the insertion: the period moved up by 4.
    const Avc_Run inserted = Run_Every_Split(Stream(frames, {Idr(0), Picture(P, 2), Picture(P, 4), Idr(0), Picture(P, 60)}));
    EXPECT_EQ(inserted["#base"], "10");
    EXPECT_EQ(inserted["#highest"], "12");
    EXPECT_EQ(inserted["#frames"], "5");
}

TEST(Avc_Picture_Order, SpansFlushIntoTheGopPattern)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    Sps_Fields set;
    set.Poc_Type = 2; // a span of 32 slots, 16 frames; the list holds 128
    std::vector<Slice_Fields> slices = {Idr()};
    for (std::uint32_t frame = 1; frame < 60; ++frame)
        slices.push_back(Picture(P, 0, frame % 16));
    const Avc_Run run = Run_Every_Split(Stream(set, slices));
    // Frame 48 reaches the third span: the first span (16 frames) left the list, and
    // frame 16 is in slot 0.
    EXPECT_EQ(run["#gop_pattern"], "IPPPPPPPPPPPPPPP");
    EXPECT_EQ(run["#used"].substr(0, 8), "0PT 2PT ");
    EXPECT_EQ(run["#current"], "86");
    EXPECT_EQ(run["#frames"], "60");
    // The flush moved the current slot with the list: no display-order jump.
    EXPECT_EQ(run["#last_show"], "2440000000");

    // The pattern keeps the last 128 letters once it reaches 8 x 128.
    slices.resize(1);
    for (std::uint32_t frame = 1; frame < 1100; ++frame)
        slices.push_back(Picture(P, 0, frame % 16));
    const Avc_Run trimmed = Run_Every_Split(Stream(set, slices));
    const std::string pattern = trimmed["#gop_pattern"];
    EXPECT_LT(pattern.size(), 1024u);
    EXPECT_GE(pattern.size(), 128u);
    EXPECT_EQ(pattern.find_first_not_of('P'), std::string::npos); // the I picture was trimmed off
    EXPECT_EQ(trimmed["#frames"], "1100");
}

TEST(Avc_Picture_Order, FieldPairsAndSlicesCountOneFrame)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields fields;
    fields.Frame_Mbs_Only = false;
    // A field pair: the second field is counted and undone; order type 0 counts both.
    const Avc_Run pair = Run_Every_Split(Stream(fields, {Field(Idr(0), false), Field(Picture(I, 1), true)}));
    EXPECT_EQ(Picture_Values(pair.Events, "frames"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Picture_Values(pair.Events, "fields"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(pair["#frames"], "1");
    EXPECT_EQ(pair["#fields"], "2");
    EXPECT_EQ(pair["Video/0/ScanType"], "Interlaced");

    // A picture of three slices: one frame; its later slices neither count nor move the
    // times.
    Sps_Fields frames;
    std::vector<Slice_Fields> slices;
    for (std::uint32_t picture = 0; picture < 2; ++picture)
        for (std::uint32_t first_mb : {0u, 100u, 200u}) {
            Slice_Fields s = picture == 0 ? Idr(0) : Picture(P, 2);
            s.First_Mb = first_mb;
            slices.push_back(s);
        }
    const Avc_Run sliced = Run_Every_Split(Stream(frames, slices));
    EXPECT_EQ(Picture_Values(sliced.Events, "frames"), (std::vector<std::string>{"0", "1", "1", "1", "2", "2"}));
    EXPECT_EQ(Picture_Values(sliced.Events, "mb"), (std::vector<std::string>{"0", "64", "C8", "0", "64", "C8"}));
    const auto decode = Picture_Values(sliced.Events, "decode");
    EXPECT_EQ(decode, (std::vector<std::string>{"0", Hex(40000000), Hex(40000000), Hex(40000000), Hex(80000000),
                                                Hex(80000000)}));
    EXPECT_EQ(sliced["#frames"], "2");
}

TEST(Avc_Picture_Order, DisplayOrderMovesThePresentationTime)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // I B B P in display order, coded I P B B: 40 ms frames. The P (6 slots on) moves
    // the time 2 frames forward, the first B (4 slots back) 3 frames back.
    const Avc_Run run = Run_Every_Split(Stream(Sps_Fields{}, {Idr(0), Picture(P, 6), Picture(B, 2), Picture(B, 4)}));
    EXPECT_EQ(Picture_Values(run.Events, "show"),
              (std::vector<std::string>{Hex(QuorvintaLib::All_Ones), Hex(80000000), Hex(200000000), Hex(120000000)}));
    EXPECT_EQ(run["#first_show"], "40000000");
    EXPECT_EQ(run["#last_show"], "200000000");
    EXPECT_EQ(run["#used"], "0IT 2BT 4BT 6PT");
}

TEST(Avc_Picture_Order, MissingTimingLeavesTheTimes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields no_timing;
    no_timing.Vui.Timing = false;
    no_timing.Vui.Aspect = true; // a VUI with an aspect ratio only
    Sps_Fields no_scale;
    no_scale.Vui.Time_Scale = 0;
    for (const Sps_Fields& set : {no_timing, no_scale}) {
        const Avc_Run run = Run_Every_Split(Stream(set, {Idr(0), Picture(P, 2), Picture(P, 4)}));
        EXPECT_EQ(run["#duration_ns"], "0");
        EXPECT_EQ(Picture_Values(run.Events, "decode"), (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_EQ(run["#frames"], "3");
        EXPECT_EQ(run["Video/0/Duration"], "");
    }
}

TEST(Avc_Picture_Order, SlicesThatCannotBeCounted)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Pps_Fields weighted;
    weighted.Weighted_Pred = true;
    const auto references = [](std::uint32_t minus1) {
        Slice_Fields s = Picture(P, 2);
        s.Override = true;
        s.L0_Minus1 = minus1;
        s.Weights = true;
        return s;
    };
    Slice_Fields unknown_pps = Picture(P, 2);
    unknown_pps.Pps_Id = 3;
    struct Case {
        const char* Name;
        Slice_Fields Slice;
        std::uint32_t Distrusted;
    } cases[] = {
        // The weight table would be read 2^32 times over exhausted bits.
        {"4294967295 active references", references(0xFFFFFFFE), 1},
        {"33 active references", references(32), 1},
        {"32 active references", references(31), 0},
        {"unknown picture parameter set", unknown_pps, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes head = Annex_B({Sps(), Pps(weighted), Slice(Sps_Fields{}, Idr(0))});
        const Bytes slice = Annex_B({Slice(Sps_Fields{}, c.Slice)});
        EXPECT_EQ(Child_Distrusted(Make_Avc(), {head, slice, Annex_B({Aud()})}), c.Distrusted);
        const Avc_Run run = Run_Every_Split(Concat({head, slice}));
        EXPECT_EQ(run["#frames"], c.Distrusted || c.Slice.Pps_Id ? "1" : "2");
    }
}

TEST(Avc_Picture_Order, StreamsAreDescribedWhenEnoughIsSeen)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Eight intra pictures: described, and a top parser stops there.
    std::vector<Slice_Fields> intra;
    for (std::uint32_t i = 0; i < 12; ++i)
        intra.push_back(Idr(0));
    const Avc_Run eight = Run_Every_Split(Stream(Sps_Fields{}, intra));
    EXPECT_EQ(eight["#frames"], "8");
    EXPECT_EQ(eight["#populated"], "1");
    // Stopped before the end: no frame count for the stream.
    EXPECT_EQ(eight["Video/0/FrameCount"], "");

    // A creator's frame target.
    const Avc_Run three = Run_Every_Split(Stream(Sps_Fields{}, {Idr(0), Picture(P, 2), Picture(P, 4), Picture(P, 6)}),
                                          [](File_Avc& avc) { avc.Frame_Budget = 3; });
    EXPECT_EQ(three["#frames"], "3");

    // Captions keep the parser going to 512 frames.
    std::vector<Bytes> units = {Sps(), Pps()};
    for (std::uint32_t i = 0; i < 520; ++i) {
        // (With a unit delimiter: without, the units repeat every 47 bytes, and four
        // 'G' of "GA94" 188 bytes apart look like a transport stream.)
        units.push_back(Aud());
        units.push_back(Sei({{4, Cc_Data_Payload(0x80, 0x80)}}));
        units.push_back(Slice(Sps_Fields{}, Idr(0)));
    }
    const Avc_Run captions = Run_Every_Split(Annex_B(units));
    EXPECT_EQ(captions["#frames"], "512");
    EXPECT_EQ(captions["#captions_seen"], "1");
}

TEST(Avc_Picture_Order, FieldOrderFromTheSlots)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields fields;
    fields.Frame_Mbs_Only = false;
    struct Case {
        const char* Name;
        bool Bottom_First;
        const char* Scan_Order;
    } cases[] = {
        {"top field first", false, "TFF"},
        // The bottom field is shown first: its order count is the lower.
        {"bottom field first", true, "BFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Slice_Fields> slices;
        for (std::uint32_t pair = 0; pair < 5; ++pair) {
            Slice_Fields first = Field(pair == 0 ? Idr(0) : Picture(P, 2 * pair), c.Bottom_First);
            Slice_Fields second = Field(Picture(pair == 0 ? I : P, 2 * pair + 1), !c.Bottom_First);
            slices.push_back(first);
            slices.push_back(second);
        }
        const Avc_Run run = Run_Every_Split(Stream(fields, slices));
        EXPECT_EQ(run["Video/0/ScanType"], "Interlaced");
        EXPECT_EQ(run["Video/0/ScanOrder"], c.Scan_Order);
        EXPECT_EQ(run["Video/0/Interlacement"], c.Scan_Order);
        EXPECT_EQ(run["#frames"], "5");
        EXPECT_EQ(run["#fields"], "10");
    }
}

TEST(Avc_Picture_Order, AJumpForgetsThePictureOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // After a position reset the parameter sets must come again; the slots are sized
    // again by them and the pictures after the jump are placed from slot 0.
    const Bytes before = Stream(Sps_Fields{}, {Idr(0), Picture(P, 2), Picture(P, 4)});
    const Bytes after = Stream(Sps_Fields{}, {Idr(0), Picture(P, 2)});
    const Bytes slice_only = Annex_B({Slice(Sps_Fields{}, Picture(P, 6)), Aud()});
    // As a child, whose blocks are parsed as they come.
    VideoTest::Video_Test_Parent parent(std::make_unique<File_Avc>());
    parent.Start();
    auto& avc = static_cast<File_Avc&>(*parent.Child);
    parent.Feed_Block(before.data(), before.size(), 0);
    ASSERT_EQ(avc.Frame_Count, 2u); // the last slice waits for its end
    avc.Reset_Position();
    EXPECT_TRUE(avc.Picture_Slots.empty());
    // A slice before the sets: passed over, not counted (the frame count goes on over
    // the jump).
    parent.Feed_Block(slice_only.data(), slice_only.size(), 1000);
    EXPECT_EQ(avc.Frame_Count, 2u);
    parent.Feed_Block(after.data(), after.size(), 2000);
    parent.Feed_Block(slice_only.data(), slice_only.size(), 3000);
    EXPECT_EQ(avc.Picture_Slots.size(), 256u);
    EXPECT_EQ(avc.Frame_Count, 5u);
    ASSERT_TRUE(avc.Picture_Slots[0] && avc.Picture_Slots[2] && avc.Picture_Slots[6]);
    EXPECT_EQ(avc.Highest_Index, 8u);
}

TEST(Avc_Picture_Order, AnOrderCountNoFlushBringsBackIsDistrusted)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A picture order far past the list with the period at slot 0: flushing spans would
    // never bring it back (the loop would not end). The state is made by hand: the
    // previous picture's order count high part.
    VideoTest::Video_Test_Parent parent(std::make_unique<File_Avc>());
    parent.Start();
    auto& avc = static_cast<File_Avc&>(*parent.Child);
    const Bytes head = Concat({Stream(Sps_Fields{}, {Idr(0)}), Annex_B({Aud()})});
    parent.Feed_Block(head.data(), head.size(), 0);
    ASSERT_EQ(avc.Frame_Count, 1u);
    avc.Prev_Poc_Msb = 1024; // 16 times MaxPicOrderCntLsb
    const Bytes next = Annex_B({Slice(Sps_Fields{}, Picture(P, 2)), Aud()});
    parent.Feed_Block(next.data(), next.size(), 1000);
    EXPECT_EQ(avc.Frame_Count, 1u);
    EXPECT_EQ(avc.Current_Index, 0u);
}
