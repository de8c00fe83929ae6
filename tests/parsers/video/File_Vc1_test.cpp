// VC-1 through the test writer: the description of advanced-profile streams (profile and
// level, size, frame rate forms, buffer sizes, scan type and order, pulldown), the order
// of the headers (frames before the first sequence header, entry points after frames,
// profile 2), the picture records, the frames cut for demultiplexing, the 4-byte
// main-profile header a container hands over, the frame-head framing and the bounded
// record of field pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/containers/Mk_Codec_Makers.h"
#include "parsers/containers/Wm_Codec_Makers.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"
#include "parsers/mpeg_systems/MpegPs_Codec_Makers.h"
#include "parsers/video/File_Vc1.h"
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/Vc1_Writer.h"
#include "parsers/video/Video_Fixture_Report.h"
#include "parsers/video/Video_Test_Parent.h"
#include "util/Temp_Folder.h"

using namespace QuorvintaTest;
using namespace Vc1Test;
using QuorvintaLib::File_Vc1;

namespace {

std::unique_ptr<File__Analyze> Make_Vc1() { return std::make_unique<File_Vc1>(); }

bool Has(const std::string& streams, const std::string& field) { return streams.find("  " + field + "\n") != std::string::npos; }
bool Has_Name(const std::string& streams, const std::string& name)
{
    return streams.find("  " + name + " = ") != std::string::npos;
}

std::vector<Frame> Frames_With_Fields(const std::vector<std::pair<bool, bool>>& pairs, Ptype type = Ptype::P,
                                      std::uint8_t coding_mode = 0)
{
    std::vector<Frame> frames;
    for (const auto& [tff, rff] : pairs) {
        Frame f;
        f.Type = frames.empty() ? Ptype::I : type;
        f.Coding_Mode = coding_mode;
        f.Tff = tff;
        f.Rff = rff;
        frames.push_back(f);
    }
    return frames;
}

std::vector<std::pair<bool, bool>> Repeat(const std::vector<std::pair<bool, bool>>& pattern, std::size_t times)
{
    std::vector<std::pair<bool, bool>> out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

const std::vector<std::pair<bool, bool>> T2T3B2B3 = {{true, false}, {true, true}, {false, false}, {false, true}};

Sequence_Header Interlaced(bool pulldown)
{
    Sequence_Header s;
    s.Interlace = true;
    s.Pulldown = pulldown;
    return s;
}

struct Stream_Case {
    const char* Name;
    Bytes Input;
    std::vector<const char*> Present;
    std::vector<const char*> Absent; // field names
};

std::vector<Stream_Case> Stream_Cases()
{
    std::vector<Stream_Case> cases;
    // Streams end at or before the frame budget of 30: with frames after it, the stream
    // completion's frame count depends on whether the buffer reached the input end.
    cases.push_back({"advanced profile at level 3",
                     Stream(Sequence_Header{}, Ip_Frames(30)),
                     {"Format = VC-1", "Codec = VC-1", "Format_Profile = Advanced@L3", "Codec_Profile = Advanced@L3",
                      "Width = 1920", "Height = 1080", "FrameRate = 25.000", "ScanType = Progressive", "BitDepth = 8",
                      "ChromaSubsampling = 4:2:0", "PixelAspectRatio = 1.000", "BufferSize = 4096 / 8192"},
                     {"ScanOrder"}});

    Sequence_Header pulldown = Interlaced(true);
    pulldown.Frameratenr = 3;
    pulldown.Frameratedr = 2;
    cases.push_back({"2:3 pulldown", Stream(pulldown, Frames_With_Fields(Repeat(T2T3B2B3, 7))),
                     {"ScanOrder = 2:3 Pulldown", "FrameRate = 23.976", "ScanType = Progressive"},
                     {}});

    std::vector<Frame> both_orders = Frames_With_Fields(Repeat({{true, false}, {false, false}}, 5), Ptype::P, 1);
    cases.push_back({"top and bottom field first", Stream(Interlaced(true), both_orders),
                     {"ScanOrder = BFF", "ScanType = Interlaced"},
                     {}});

    // Without pulldown no field flag is read: the stream counts as top field first.
    std::vector<Frame> no_flags = Frames_With_Fields(Repeat({{false, false}}, 6), Ptype::P, 1);
    cases.push_back({"interlaced without pulldown", Stream(Interlaced(false), no_flags),
                     {"ScanOrder = TFF", "ScanType = Interlaced"},
                     {}});

    Sequence_Header fast;
    fast.Framerateind = true;
    fast.Framerateexp = 0x0EFF;
    cases.push_back({"framerateexp 0x0EFF", Stream(fast, Ip_Frames(3)), {"FrameRate = 120.000"}, {}});

    Sequence_Header no_rate;
    no_rate.Frameratenr = 8;
    cases.push_back({"frameratenr 8", Stream(no_rate, Ip_Frames(3)), {"Format = VC-1"}, {"FrameRate"}});

    Sequence_Header square;
    square.Aspect_Ratio = 15;
    square.Aspect_Horiz_Size = 16;
    square.Aspect_Vert_Size = 9;
    square.Hrd_Param_Flag = false;
    // Both terms are coded minus one: 16 and 9 are 17:10.
    cases.push_back({"aspect ratio 15, no buckets", Stream(square, Ip_Frames(3)), {"PixelAspectRatio = 1.700"},
                     {"BufferSize"}});

    // B pictures wait for the next reference frame: a stream ending on them leaves their
    // pairs out; one more P frame brings them in.
    std::vector<std::pair<bool, bool>> pairs = {{true, true}};
    const auto b_pairs = Repeat(T2T3B2B3, 3);
    pairs.insert(pairs.end(), b_pairs.begin(), b_pairs.end());
    std::vector<Frame> ending_on_b = Frames_With_Fields(pairs, Ptype::B);
    cases.push_back({"ending on B pictures", Stream(Interlaced(true), ending_on_b), {"ScanOrder = BFF"}, {}});
    std::vector<Frame> closed = ending_on_b;
    closed.push_back(closed.back());
    closed.back().Type = Ptype::P;
    cases.push_back({"B pictures closed by a P frame", Stream(Interlaced(true), closed),
                     {"ScanOrder = 2:3 Pulldown", "FrameRate = 20.000"},
                     {}});
    return cases;
}

TEST(Vc1, DescriptionsOfWrittenStreams)
{
    for (const Stream_Case& c : Stream_Cases()) {
        SCOPED_TRACE(c.Name);
        const Feed_Result r = Expect_Same_For_Every_Split(Make_Vc1, c.Input);
        EXPECT_TRUE(r.Status & QuorvintaLib::Status_Recognised);
        for (const char* field : c.Present)
            EXPECT_TRUE(Has(r.Streams, field)) << field << "\n" << r.Streams;
        for (const char* name : c.Absent)
            EXPECT_FALSE(Has_Name(r.Streams, name)) << name << "\n" << r.Streams;
    }
}

TEST(Vc1, OrderOfHeaders)
{
    const Sequence_Header s;
    Bytes leading_frames;
    for (int i = 0; i < 5; ++i)
        Append(leading_frames, Frame_Element(s, Frame{}));
    Append(leading_frames, Entry_Point(s));
    Append(leading_frames, Stream(s, Ip_Frames(3)));

    // An entry point after frames is distrusted, but recognises the format.
    Bytes late_entry = Sequence_Header_Element(s);
    for (const Frame& f : Ip_Frames(2))
        Append(late_entry, Frame_Element(s, f));
    Append(late_entry, Entry_Point(s));
    Append(late_entry, Frame_Element(s, Frame{}));

    Bytes no_entry = Sequence_Header_Element(s);
    for (const Frame& f : Ip_Frames(3))
        Append(no_entry, Frame_Element(s, f));

    Sequence_Header complex = s;
    complex.Profile = 2;

    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
        std::size_t Pictures;
    };
    const Case cases[] = {
        {"frames before the first sequence header", leading_frames, true, 3},
        {"entry point after frames", late_entry, true, 3},
        {"no entry point", no_entry, false, 3},
        {"profile 2", Stream(complex, Ip_Frames(3)), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result r = Expect_Same_For_Every_Split(Make_Vc1, c.Input);
        EXPECT_EQ((r.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised) << r.Streams;
        const auto frames = VideoTest::Event_Values(r.Events, "picture ", "frames");
        ASSERT_EQ(frames.size(), c.Pictures) << r.Events;
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], std::to_string(i + 1));
    }
}

TEST(Vc1, PictureTypesOfTheRecords)
{
    Sequence_Header s = Interlaced(false);
    std::vector<Frame> frames(7);
    frames[0].Type = Ptype::I;
    frames[1].Type = Ptype::P;
    frames[2].Type = Ptype::B;
    frames[3].Type = Ptype::Skipped;
    for (std::uint8_t fptype = 5; fptype <= 7; ++fptype) {
        frames[fptype - 1].Coding_Mode = 2;
        frames[fptype - 1].Fptype = fptype;
    }
    const Feed_Result r = Expect_Same_For_Every_Split(Make_Vc1, Stream(s, frames));
    const std::vector<std::string> expected = {"0", "1", "2", "3", "2", "2", "2"};
    EXPECT_EQ(VideoTest::Event_Values(r.Events, "picture ", "type"), expected) << r.Events;
    EXPECT_TRUE(Has(r.Streams, "ScanType = Mixed")) << r.Streams;
}

TEST(Vc1, DemuxFramesAddUpToTheStream)
{
    Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    const Bytes input = Stream(Sequence_Header{}, Ip_Frames(40, 300));
    const auto setup = [](QuorvintaLib::Options_PerFile& config) { config.Write_Demux_Unpacketize(true); };
    const Feed_Result r = Expect_Same_For_Every_Split(Make_Vc1, input, setup);
    const auto lengths = VideoTest::Event_Values(r.Events, "payload v3 ", "length");
    const auto marks = VideoTest::Event_Values(r.Events, "payload v3 ", "marks");
    ASSERT_EQ(lengths.size(), 40u);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        total += std::stoull(lengths[i]);
        // The sequence header and entry point travel with the first frame.
        EXPECT_EQ(marks[i], i == 0 ? "1" : "0") << i;
    }
    EXPECT_EQ(total, input.size());
    EXPECT_EQ(VideoTest::Event_Values(r.Events, "picture ", "type").size(), 40u);
}

TEST(Vc1, MainProfileHeaderFromAContainer)
{
    VideoTest::Video_Test_Parent parent(std::make_unique<File_Vc1>());
    auto& vc1 = static_cast<File_Vc1&>(*parent.Child);
    vc1.Wmv3_Header_Mode = true;
    vc1.Needs_Sync = false;
    parent.Start();
    // Each block is one header: a split block would be another header.
    parent.Feed_Whole(Struct_C(4));
    ASSERT_TRUE(vc1.Is_Done());
    parent.Conclude();
    const std::string streams = Dump_Streams(vc1);
    for (const char* field : {"Format = VC-1", "Codec = WMV3", "Format_Profile = Main", "PixelAspectRatio = 1.000",
                              "ScanType = Progressive"})
        EXPECT_TRUE(Has(streams, field)) << field << "\n" << streams;
    EXPECT_FALSE(Has_Name(streams, "Width")) << streams;
}

// The element end: the next start code, a frame's head of 16 bytes once the next start
// code is more than 20 bytes away, or the buffer end for whole-buffer elements.
TEST(Vc1, FrameHeadsAndElementEnds)
{
    struct Case {
        const char* Name;
        std::uint8_t Code;
        std::size_t Length;    // bytes in the buffer
        std::size_t Next;      // position of the next start code; 0 none
        bool Whole;
        std::uint64_t Expected; // the element's size; 0 waits for more
    };
    const Case cases[] = {
        {"frame, next start code at 18", 0x0D, 60, 18, false, 18},
        {"frame, next start code at 20", 0x0D, 60, 20, false, 20},
        {"frame of 100 bytes", 0x0D, 100, 0, false, 16},
        {"frame, next start code at 40", 0x0D, 60, 40, false, 16},
        {"entry point, next start code at 40", 0x0E, 60, 40, false, 40},
        {"frame head not all in the buffer", 0x0D, 19, 0, false, 0},
        {"frame head, whole-buffer elements", 0x0D, 19, 0, true, 19},
        {"sequence header, whole-buffer elements", 0x0F, 50, 0, true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes b(c.Length, 0xA5);
        b[0] = b[1] = 0;
        b[2] = 1;
        b[3] = c.Code;
        if (c.Next) {
            b[c.Next] = b[c.Next + 1] = 0;
            b[c.Next + 2] = 1;
            b[c.Next + 3] = 0x0D;
        }
        File_Vc1 vc1;
        vc1.Whole_Buffer_Elements = c.Whole;
        vc1.Buffer = b.data();
        vc1.Buffer_Length = b.size();
        vc1.Current_Start_Code = c.Code;
        const bool found = vc1.Find_Element_End();
        EXPECT_EQ(found, c.Expected != 0);
        if (found) {
            EXPECT_EQ(vc1.Element_Stack[0].End, c.Expected);
        }
    }
}

TEST(Vc1, PendingFieldPairsStayBounded)
{
    Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    std::vector<Frame> frames = Frames_With_Fields(Repeat({{true, false}}, 10000), Ptype::B);
    for (Frame& f : frames)
        f.Size = 12;
    const auto probe = [](const File__Analyze& parser) {
        const auto& vc1 = static_cast<const File_Vc1&>(parser);
        return "pending " + std::to_string(vc1.Pending_Field_Pairs.size()) + " pattern "
               + std::to_string(vc1.Field_Pattern.size()) + "\n";
    };
    const Feed_Result r = Feed_In_Blocks(Make_Vc1, Stream(Interlaced(true), frames), 4097, nullptr, probe);
    EXPECT_EQ(VideoTest::Event_Values(r.Events, "picture ", "type").size(), 10000u);
    EXPECT_NE(r.Streams.find("pending 30 pattern 0\n"), std::string::npos) << r.Streams;
}

// The containers' rows make the parser with their creators' settings.
TEST(Vc1, CreatorsSettings)
{
    using namespace QuorvintaLib;
    struct Case {
        const char* Name;
        File__Analyze* Made;
        bool Whole;
        bool Wmv3;
    };
    Mpeg4_Codec_Settings sample_entry;
    sample_entry.Whole_Frames = true;
    Mk_Codec_Settings track;
    track.Whole_Frames = true;
    Wm_Codec_Settings wmv3;
    wmv3.Wmv3_Mode = true;
    wmv3.Frame_Per_Block = true;
    const Case cases[] = {
        {"MPEG-4 sample entry", Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Vc1, sample_entry), true, false},
        {"MPEG-4 descriptor", Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Vc1, Mpeg4_Codec_Settings{}), false, false},
        {"Matroska", Make_Mk_Codec_Parser(Mk_Codec::Vc1, track), true, false},
        {"ASF, WMV3", Make_Wm_Codec_Parser(Wm_Codec::Vc1, wmv3), true, true},
        {"ASF, WVC1", Make_Wm_Codec_Parser(Wm_Codec::Vc1, Wm_Codec_Settings{}), false, false},
        {"program stream", Make_MpegPs_Codec_Parser(MpegPs_Codec::Vc1, {}, false).Parser, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<File__Analyze> made(c.Made);
        auto* vc1 = dynamic_cast<File_Vc1*>(made.get());
        ASSERT_NE(vc1, nullptr);
        EXPECT_EQ(vc1->Whole_Buffer_Elements, c.Whole);
        EXPECT_EQ(vc1->Wmv3_Header_Mode, c.Wmv3);
        EXPECT_EQ(vc1->Frame_Budget, 30u);
    }
    // ASF changes the flag while it feeds.
    std::unique_ptr<File__Analyze> fed(Make_Wm_Codec_Parser(Wm_Codec::Vc1, Wm_Codec_Settings{}));
    Wm_Codec_Row_Slot(Wm_Codec::Vc1).Set_Frame_Per_Block(*fed, true);
    EXPECT_TRUE(static_cast<File_Vc1&>(*fed).Whole_Buffer_Elements);
}

class Vc1_Report : public Temp_Folder_Test {};

TEST_F(Vc1_Report, RawStreamThroughTheReportProgram)
{
    const Bytes input = Stream(Sequence_Header{}, Ip_Frames(40));
    Write_File("stream.vc1", std::string(input.begin(), input.end()));
    const auto fields = VideoTest::Report(Native("stream.vc1"));
    const std::pair<const char*, const char*> expected[] = {
        {"Video/count", "1"},          {"Video/0/Format", "VC-1"},          {"Video/0/Codec", "VC-1"},
        {"Video/0/Width", "1920"},     {"Video/0/Height", "1080"},          {"Video/0/FrameRate", "25.000"},
        {"Video/0/ScanType", "Progressive"}, {"Video/0/Format_Profile", "Advanced@L3"},
        {"Video/0/BufferSize", "4096 / 8192"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = fields.find(key);
        ASSERT_NE(found, fields.end()) << key;
        EXPECT_EQ(found->second, value) << key;
    }
}

// The written fixtures (tests/fixtures/README): 40 frames, beyond the budget of 30, and
// an aspect ratio of code 15.
TEST(Vc1_Fixtures, FrameCountOnlyFromAParseThatReachedTheEnd)
{
    struct Case {
        const char* File;
        float Parse_Speed;
        std::vector<std::pair<const char*, const char*>> Fields; // empty value: absent
    };
    const Case cases[] = {
        // The parse ends at the budget, before the input does: the frames it counted are
        // not the stream's, though the whole file is in the buffer.
        {"vc1-40.vc1", 0.5f, {{"Video/0/FrameCount", ""}, {"Video/0/Duration", ""}, {"Video/0/FrameRate", "25.000"}}},
        {"vc1-40.vc1", 1.0f, {{"Video/0/FrameCount", "40"}, {"Video/0/Duration", "1600"}}},
        {"vc1-ar15.vc1", 0.5f, {{"Video/0/PixelAspectRatio", "1.700"}, {"Video/0/DisplayAspectRatio", "2.125"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " at " + std::to_string(c.Parse_Speed));
        Global_Settings_Guard restore;
        restore.With_Parse_Speed(c.Parse_Speed);
        const auto fields = VideoTest::Report(VideoTest::Fixture_Path(c.File));
        for (const auto& [key, value] : c.Fields)
            EXPECT_EQ(fields.count(key) ? fields.at(key) : "", value) << key;
        Expect_Same_For_Every_Split(Make_Vc1, AvcTest::Read_Fixture(c.File));
    }
}

} // namespace
