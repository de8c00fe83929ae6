// MXF seeking through the analysis instance's "File_Seek" option in next-packet mode:
// byte, fraction, time and frame requests on the ffmpeg fixtures, checked on the first
// events delivered after the seek.
#include <gtest/gtest.h>

#include <fstream>

#include "config/Options_Global.h"
#include "engine/Quorvinta_Internal.h"
#include "parsers/broadcast/Mxf_Test_Support.h"
#include "util/Temp_Folder.h"

using namespace MxfTest;

namespace {

using OrnLib::WideText;

struct Seek_Result {
    std::string Answer;
    std::vector<Delivered> Frames; // delivered after the seek
};

// Opens the file in next-packet mode, pulls `pulls_before` packets, seeks, then pulls
// to the end.
Seek_Result Seek_And_Pull(const std::string& path, const char16_t* seek, bool unpacketize = false,
                          int pulls_before = 1)
{
    QuorvintaLib::Quorvinta_Internal instance;
    Delivered_Log log;
    log.Register(instance.Config);
    EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1").Encode_Utf8(), "");
    if (unpacketize) {
        EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1").Encode_Utf8(), "");
    }
    instance.Run_On_Name(WideText::Text_Of_Utf8(path));
    for (int i = 0; i < pulls_before; ++i)
        instance.Input_Pull_Packet();
    const std::size_t before = log.Events.size();
    Seek_Result result;
    result.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 2000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    result.Frames.assign(log.Events.begin() + std::ptrdiff_t(before), log.Events.end());
    return result;
}

std::string Fixture(const char* name) { return std::string(QUORVINTA_FIXTURES) + "/mxf/" + name; }

const Delivered* First_Of_Stream(const Seek_Result& r, std::uint64_t id)
{
    for (const Delivered& d : r.Frames)
        if (d.Stream_Id() == id)
            return &d;
    return nullptr;
}

class Mxf_Seek : public Temp_Folder_Test {
protected:
    void SetUp() override
    {
        Temp_Folder_Test::SetUp();
        restore.With_Demux(2).With_Parse_Speed(1.0f);
    }
    QuorvintaTest::Global_Settings_Guard restore;
};

} // namespace

TEST_F(Mxf_Seek, FrameTimeAndByteRequestsOnFrameWrappedDv)
{
    const std::string dv = Fixture("dv25-pcm.mxf");
    auto& global = QuorvintaLib::Global_Options();
    const float speed = global.Read_ParseSpeed();
    const std::uint8_t demux = global.Read_Demux();
    struct Case {
        const char16_t* Seek;
        std::string Answer;
        std::uint64_t Ordinal; // of the next DV frame (track ID 2)
    } cases[] = {
        {u"Frame=3", "", 3},
        // 80 ms after the start time code 10:00:00:00.
        {u"10:00:00.080", "", 2},
        // 79 ms is still within frame 1 (a rounded count went on to frame 2).
        {u"10:00:00.079", "", 1},
        {u"09:59:59.000", "Invalid value", 0},
        // Into the header metadata: the first frame.
        {u"1000", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideText(c.Seek).Encode_Utf8());
        const Seek_Result r = Seek_And_Pull(dv, c.Seek);
        EXPECT_EQ(r.Answer, c.Answer);
        if (!c.Answer.empty())
            continue;
        const Delivered* video = First_Of_Stream(r, 2);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->Ordinal, c.Ordinal);
        EXPECT_EQ(video->Decode_Time, 36000000000000ull + c.Ordinal * 40000000ull);
        EXPECT_EQ(video->Data.size(), 144000u);
        EXPECT_EQ(global.Read_ParseSpeed(), speed);
        EXPECT_EQ(global.Read_Demux(), demux);
    }

    // "50%" is the byte seek to half the file, which lands on the edit unit holding
    // that byte: its video comes first, and the next video starts after the byte.
    const std::uint64_t size = Read_Fixture("dv25-pcm.mxf").size();
    const Seek_Result half = Seek_And_Pull(dv, u"50%");
    const Seek_Result bytes = Seek_And_Pull(dv, WideText::Text_Of_Utf8(std::to_string(size / 2)).c_str());
    EXPECT_EQ(half.Answer, "");
    ASSERT_FALSE(half.Frames.empty());
    ASSERT_FALSE(bytes.Frames.empty());
    EXPECT_EQ(half.Frames[0].Position, bytes.Frames[0].Position);
    EXPECT_EQ(half.Frames[0].Stream_Id(), 2u);
    EXPECT_LE(half.Frames[0].Position, size / 2);
    std::uint64_t next_video = 0;
    for (std::size_t i = 1; i < half.Frames.size() && next_video == 0; ++i)
        if (half.Frames[i].Stream_Id() == 2)
            next_video = half.Frames[i].Position;
    EXPECT_GT(next_video, size / 2);
    // Past the last edit unit: refused, as a frame past the index is.
    EXPECT_EQ(Seek_And_Pull(dv, u"Frame=100000").Answer, "Invalid value");
}

TEST_F(Mxf_Seek, LongGopStepsBackToItsKeyFrame)
{
    const std::string lgop = Fixture("mpeg2-lgop.mxf");
    const Seek_Result back = Seek_And_Pull(lgop, u"Frame=5");
    EXPECT_EQ(back.Answer, "");
    ASSERT_FALSE(back.Frames.empty());
    EXPECT_EQ(back.Frames[0].Ordinal, 0u);
    EXPECT_EQ(back.Frames[0].Marks & 1, 1u);
    // Past the 12 entries.
    EXPECT_EQ(Seek_And_Pull(lgop, u"Frame=20").Answer, "Invalid value");
}

TEST_F(Mxf_Seek, ClipsResumeInPiecesAtTheTarget)
{
    // PCM in 3840-byte edit units: frame 2 is 2 x 3840 bytes into the clip value. Each
    // unit from there leaves once, in its own frame, whether or not a unit was pulled
    // before the seek (unit 2 came twice after one, and with none the held unit left
    // joined to unit 3 with the ordinal and time of 3).
    for (const int pulls_before : {1, 0}) {
        SCOPED_TRACE(pulls_before);
        const Seek_Result pcm = Seek_And_Pull(Fixture("pcm-atom.mxf"), u"Frame=2", true, pulls_before);
        EXPECT_EQ(pcm.Answer, "");
        ASSERT_EQ(pcm.Frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pcm.Frames[i].Position, 5657u + (2 + i) * 3840);
            EXPECT_EQ(pcm.Frames[i].Data.size(), 3840u);
            EXPECT_EQ(pcm.Frames[i].Ordinal, 2 + i);
            EXPECT_EQ(pcm.Frames[i].Decode_Time, (2 + i) * 40000000u);
        }
    }

    // The first edit unit of the DV clip: its first byte, then on in pieces.
    const Seek_Result dv = Seek_And_Pull(Fixture("dv25-atom.mxf"), u"Frame=0", true);
    EXPECT_EQ(dv.Answer, "");
    ASSERT_GE(dv.Frames.size(), 2u);
    EXPECT_EQ(dv.Frames[0].Position, 5657u);
    EXPECT_EQ(dv.Frames[0].Data.size(), 144000u);
    EXPECT_EQ(dv.Frames[1].Position, 5657u + 144000);
}

TEST_F(Mxf_Seek, RunInBeforeTheFirstPartition)
{
    // 100 bytes before the header partition: a byte seek to 0 lands at 0, with no look
    // at a partition before the first.
    Bytes file(100, 0);
    Append(file, Read_Fixture("dv25-pcm.mxf"));
    {
        std::ofstream out(Native("run-in.mxf"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    const Seek_Result r = Seek_And_Pull(Native("run-in.mxf"), u"0");
    EXPECT_EQ(r.Answer, "");
    const Delivered* video = First_Of_Stream(r, 2);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Position, 100u + 7188);
}

// ---- Seek targets from records set by hand ---------------------------------------------------

namespace {

// A recognised File_Mxf whose duration detection counts as done, with a header partition
// of 1000 metadata bytes at `first_partition`.
std::unique_ptr<File_Mxf> Seekable(std::uint64_t first_partition = 0)
{
    auto m = std::make_unique<File_Mxf>();
    m->Attach_Stream_Tables(nullptr, nullptr, nullptr);
    m->Feed_Start(10000000);
    m->Confirm_Format();
    m->First_Sync_Position = 0; // synchronised once: a position reset reaches the parser
    m->Duration_Detected = true;
    File_Mxf::Partition header;
    header.Position = first_partition;
    header.Pack_Size = 200;
    header.Header_Byte_Count = 800;
    m->Partitions.push_back(header);
    return m;
}

File_Mxf::Index_Segment Segment(std::uint64_t start, std::uint64_t duration, std::uint32_t bytes)
{
    File_Mxf::Index_Segment s;
    s.IndexStartPosition = start;
    s.IndexDuration = duration;
    s.EditUnitByteCount = bytes;
    s.IndexEditRate = 25;
    return s;
}

} // namespace

TEST(Mxf_Seek_Targets, ConstantIndexCountsTheSystemItemOnce)
{
    // System items of 512 bytes that the index's edit units already hold (as ffmpeg
    // writes them): frame 3 is the start of content package 3.
    auto m = Seekable();
    m->Index_Segments = {Segment(0, 10, 153088)};
    m->System_Item_Size = 512;
    m->Index_Counts_System_Item = 1;
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 3, ~0ull), 1);
    EXPECT_EQ(m->Wanted_Position, 1000u + 3 * 153088);
    // An index that leaves the system items out: they are added once each.
    m = Seekable();
    m->Index_Segments = {Segment(0, 10, 152576)};
    m->System_Item_Size = 512;
    m->Index_Counts_System_Item = 2;
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 3, ~0ull), 1);
    EXPECT_EQ(m->Wanted_Position, 1000u + 3 * (152576 + 512));
    // Past the last segment.
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 10, ~0ull), 2);
}

TEST(Mxf_Seek_Targets, ByteSeekBeforeTheFirstPartitionGoesToZero)
{
    auto m = Seekable(100);
    for (std::uint64_t x : {0ull, 50ull, 100ull, 1099ull}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, x, ~0ull), 1);
        EXPECT_EQ(m->Wanted_Position, 0u);
        m->Wanted_Position = ~0ull;
    }
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 5000, ~0ull), 1);
    EXPECT_EQ(m->Wanted_Position, 5000u);
}

TEST(Mxf_Seek_Targets, EntryIndexShorterThanItsDuration)
{
    // 25 edit units announced, 3 entries listed: frames without an entry answer 2; the
    // others step back to the frame decodable alone.
    auto m = Seekable();
    File_Mxf::Index_Segment s = Segment(0, 25, 0);
    s.Entries = {{0, 0}, {5000, 2}, {9000, 3}};
    m->Index_Segments = {s};
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 20, ~0ull), 2);
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 3, ~0ull), 2);
    EXPECT_EQ(m->Serve_Seek_Request(QuorvintaLib::Seek_Frame_Number, 2, ~0ull), 1);
    EXPECT_EQ(m->Wanted_Position, 1000u);
}

TEST(Mxf_Seek_Targets, NoRecordWithAnUnknownPackSizeAfterAJump)
{
    // Partitions read out of file order (the tail walk): the pack at 50000 waits for
    // its size when the jump comes; the one at 90000 was read before.
    auto m = Seekable();
    File_Mxf::Partition later;
    later.Position = 90000;
    later.Pack_Size = 120;
    File_Mxf::Partition pending;
    pending.Position = 50000;
    m->Partitions.push_back(pending);
    m->Partitions.push_back(later);
    m->Partition_Positions_Seen = {0, 50000, 90000};
    m->Partition_Size_Pending = true;
    m->Partitions_Pos = 1;
    m->Jump_To_Offset(70000);
    m->Reset_Position();
    ASSERT_EQ(m->Partitions.size(), 2u);
    for (const auto& p : m->Partitions)
        EXPECT_NE(p.Pack_Size, ~0ull) << p.Position;
    EXPECT_EQ(m->Partition_Positions_Seen.count(50000), 0u); // read again when met
    EXPECT_FALSE(m->Partition_Size_Pending);
}
