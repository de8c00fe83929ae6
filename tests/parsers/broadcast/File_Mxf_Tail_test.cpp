// MXF tail reading: leaving the body below parse speed 1, the footer, the random index
// pack and the half-file jump, measured with a reader log; the growing-file check and
// the duration detection, with their nested analyses counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "config/Options_PerFile.h"
#include "engine/Nested_Instance.h"
#include "framework/Nested_Analysis.h"
#include "parsers/broadcast/Mxf_Stream_Builder.h"
#include "parsers/broadcast/Mxf_Test_Support.h"
#include "util/Temp_Folder.h"

using namespace MxfTest;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

void Write_Bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Read_Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the nested analyses made while it lives; they are the engine's own.
class Nested_Counter {
public:
    Nested_Counter()
    {
        QuorvintaLib::Install_Nested_Analysis_Maker();
        Made = 0;
        Engine = QuorvintaLib::Register_Nested_Analysis_Maker([] {
            ++Made;
            return Engine ? Engine() : nullptr;
        });
    }
    ~Nested_Counter() { QuorvintaLib::Register_Nested_Analysis_Maker(Engine); }
    static inline int Made = 0;

private:
    static inline QuorvintaLib::Nested_Analysis_Maker Engine = nullptr;
};

// Every position at which a 16-byte key starting with `prefix` lies.
std::vector<std::size_t> Find_All(const Bytes& data, const Bytes& prefix)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i + prefix.size() <= data.size(); ++i)
        if (std::equal(prefix.begin(), prefix.end(), data.begin() + std::ptrdiff_t(i)))
            found.push_back(i);
    return found;
}

class Mxf_Tail : public Temp_Folder_Test {};

} // namespace

// ---- Leaving the body, footer, random index pack, half-file jump ------------------------------

// A DV file made by ffmpeg for the test (not kept): 40 s are about 144 MB, 30 s about 108 MB.
class Mxf_Tail_Large : public ::testing::Test {
protected:
    static std::string Make(int seconds)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvinta_mxf_tail_" +
                                 std::to_string(::getpid()) + "_" + std::to_string(seconds) + ".mxf";
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -t " +
                                    std::to_string(seconds) + " -c:v dvvideo -pix_fmt yuv420p -f mxf '" + path + "'";
        if (std::system(command.c_str()) != 0)
            return "";
        return path;
    }
    static void TearDownTestSuite()
    {
        for (const std::string& path : Made)
            std::remove(path.c_str());
    }
    static const std::string& File_Of(int seconds)
    {
        static std::map<int, std::string> files;
        auto& path = files[seconds];
        if (path.empty()) {
            path = Make(seconds);
            Made.push_back(path);
        }
        return path;
    }
    static inline std::vector<std::string> Made;
};

struct Tail_Reading {
    QuorvintaTest::Read_Log Reads;
    std::string Duration;
    std::uint64_t Footer = 0;
};

Tail_Reading Read_With_Log(const Bytes& file, std::size_t block)
{
    Tail_Reading out;
    auto probe = [&](const File__Analyze& parser) {
        out.Footer = static_cast<const File_Mxf&>(parser).Footer_Partition;
        return std::string();
    };
    const auto result = QuorvintaTest::Feed_In_Blocks(Make_Mxf, file, block, nullptr, probe, true, false, &out.Reads);
    Mxf_Run run;
    run.Result = result;
    out.Duration = run.Field(1, 0, "Duration");
    return out;
}

// Bytes read from [begin, end).
std::uint64_t Read_Between(const QuorvintaTest::Read_Log& reads, std::uint64_t begin, std::uint64_t end)
{
    std::uint64_t total = 0;
    for (const auto& [position, length] : reads.Blocks) {
        const std::uint64_t from = std::max(position, begin);
        const std::uint64_t to = std::min(position + length, end);
        if (to > from)
            total += to - from;
    }
    return total;
}

TEST_F(Mxf_Tail_Large, LargeFileReadAtItsStartItsTailAndItsMiddle)
{
    const std::string& path = File_Of(40);
    if (path.empty())
        GTEST_SKIP() << "ffmpeg could not make the file";
    const Bytes file = Read_Bytes(path);
    ASSERT_GT(file.size(), 128 * MiB);
    const std::uint64_t half = file.size() / 2;

    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    for (std::size_t block : {std::size_t(65537), std::size_t(1 << 20)}) {
        SCOPED_TRACE(block);
        const Tail_Reading r = Read_With_Log(file, block);
        EXPECT_EQ(r.Duration, "40000");
        // The start: the streams are filled long before 64 MiB.
        EXPECT_LT(Read_Between(r.Reads, 0, 64 * MiB), 8 * MiB);
        // The footer (with the random index pack after it), then the middle.
        ASSERT_GE(r.Reads.Jumps.size(), 2u);
        EXPECT_EQ(r.Reads.Jumps[0], r.Footer);
        EXPECT_EQ(r.Reads.Jumps.back(), half);
        // 64 MiB from the middle, and not much more than a block past it.
        const std::uint64_t middle = Read_Between(r.Reads, half, r.Footer);
        EXPECT_GE(middle, 64 * MiB);
        EXPECT_LE(middle, 64 * MiB + block + 144000 * 2);
        EXPECT_LT(r.Reads.Bytes_Read, 64 * MiB + 10 * MiB);
    }

    restore.With_Parse_Speed(1.0f);
    const Tail_Reading whole = Read_With_Log(file, 1 << 20);
    EXPECT_EQ(whole.Duration, "40000");
    EXPECT_TRUE(whole.Reads.Jumps.empty());
    EXPECT_EQ(whole.Reads.Bytes_Read, file.size());
}

TEST_F(Mxf_Tail_Large, BelowTwiceTheMiddleReadNoHalfFileJump)
{
    const std::string& path = File_Of(30);
    if (path.empty())
        GTEST_SKIP() << "ffmpeg could not make the file";
    const Bytes file = Read_Bytes(path);
    ASSERT_LT(file.size(), 128 * MiB);
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    const Tail_Reading r = Read_With_Log(file, 65537);
    EXPECT_EQ(r.Duration, "30000");
    ASSERT_FALSE(r.Reads.Jumps.empty());
    EXPECT_EQ(r.Reads.Jumps[0], r.Footer);
    for (std::uint64_t jump : r.Reads.Jumps)
        EXPECT_GE(jump, r.Footer); // no jump back into the body
    EXPECT_LT(r.Reads.Bytes_Read, 8 * MiB);
}

// A footer position that holds no partition pack sends the parser to the last 4 bytes;
// a random index pack length of 16 there is no pack to read. Built with the KLV writer;
// the distances are large enough for the reader to move (64 KiB).
TEST(Mxf_Tail_Rules, FooterWithoutPackAndShortRipLength)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    Metadata_Def m;
    Track_Def sound;
    sound.Uid = 10;
    sound.Track_Id = 2;
    sound.Track_Number = 0x16010101;
    m.Packages = {Package_Def{20, true, 1, {sound}, 30}};
    m.Descriptors = {{30, Set_Sound_Descriptor, Local_Set().U32(0x3006, 2)}};
    const Bytes metadata = Metadata(m);
    Partition_Fields header;
    header.Header_Byte_Count = metadata.size();
    const std::size_t pack = Partition_Pack(Partition_Kind::Header, 4, header).size();
    const std::uint64_t essence_end = pack + metadata.size() + 3 * (16 + 1 + 100);
    header.Footer_Partition = essence_end + 70000; // zeros
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, header)).Add(metadata);
    for (int i = 0; i < 3; ++i)
        file.Add(Klv(Essence_Key(0x16010101), Bytes(100, 0x22)));
    file.Add(Bytes(200000, 0)).Add(U32(16));
    const std::uint64_t size = file.Content().size();

    for (std::size_t block : {std::size_t(997), std::size_t(4097)}) {
        SCOPED_TRACE(block);
        QuorvintaTest::Read_Log reads;
        QuorvintaTest::Feed_In_Blocks(Make_Mxf, file.Content(), block, nullptr, nullptr, true, false, &reads);
        EXPECT_EQ(reads.Jumps, (std::vector<std::uint64_t>{header.Footer_Partition, size - 4}));
    }
    const Mxf_Run run = Run_Mxf(file.Content());
    EXPECT_TRUE(run.Records.Tail_Mode);
    EXPECT_FALSE(run.Records.Rip_Read);
    EXPECT_EQ(run.Count(2), 1u);
}

// A partition whose PreviousPartition points into an essence value (no pack there): the
// link is followed once, not at every essence element met there.
TEST(Mxf_Tail_Rules, PreviousPartitionLinkWithoutPackFollowedOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    Metadata_Def m;
    Track_Def sound;
    sound.Uid = 10;
    sound.Track_Id = 2;
    sound.Track_Number = 0x16010101;
    m.Packages = {Package_Def{20, true, 1, {sound}, 30}};
    m.Descriptors = {{30, Set_Sound_Descriptor, Local_Set().U32(0x3006, 2)}};
    const Bytes metadata = Metadata(m);
    Partition_Fields header;
    header.Header_Byte_Count = metadata.size();
    const std::size_t pack = Partition_Pack(Partition_Kind::Header, 4, header).size();
    const std::uint64_t inside_essence = pack + metadata.size() + 2 * 1020 + 500;
    const std::uint64_t body = pack + metadata.size() + 10 * 1020;
    const std::uint64_t footer = body + Partition_Pack(Partition_Kind::Body, 4, {}).size() + 10 * 1020;
    header.Footer_Partition = footer;
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 4, header)).Add(metadata);
    for (int i = 0; i < 10; ++i)
        file.Add(Klv(Essence_Key(0x16010101), Bytes(1000, 0x22), 3));
    Partition_Fields body_fields;
    body_fields.This_Partition = body;
    body_fields.Previous_Partition = inside_essence;
    file.Add(Partition_Pack(Partition_Kind::Body, 4, body_fields));
    for (int i = 0; i < 10; ++i)
        file.Add(Klv(Essence_Key(0x16010101), Bytes(1000, 0x22), 3));
    ASSERT_EQ(file.Position(), footer);
    Partition_Fields footer_fields;
    footer_fields.This_Partition = footer;
    footer_fields.Previous_Partition = body;
    footer_fields.Footer_Partition = footer;
    file.Add(Partition_Pack(Partition_Kind::Footer, 4, footer_fields));

    QuorvintaTest::Read_Log reads;
    const auto result = QuorvintaTest::Feed_In_Blocks(Make_Mxf, file.Content(), 997, nullptr, nullptr, true, false, &reads);
    EXPECT_EQ(std::count(reads.Jumps.begin(), reads.Jumps.end(), inside_essence), 1);
    EXPECT_LT(reads.Jumps.size(), 5u);
    EXPECT_TRUE(result.Status & QuorvintaLib::Status_Done);
    Run_Mxf(file.Content()); // the same for every split
}

// A jump back to position 0 numbers every essence from 0 again, timed from the start delay.
TEST(Mxf_Tail_Rules, JumpToTheStartRestartsTheFrameNumbers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f).With_Demux(2);
    const Bytes file = Read_Fixture("dv25-pcm.mxf");
    struct Jump_Back : File_Mxf {
        bool Done_Once = false;
        void On_Pass_Done() override
        {
            if (!Done_Once && Frame_Count_This_Block == 0 && Essences.size() == 2 && Input_Position() > 400000) {
                Done_Once = true;
                Jump_To_Offset(0);
                Reset_Position();
                return;
            }
            File_Mxf::On_Pass_Done();
        }
    };
    Delivered_Log log;
    QuorvintaTest::Feed_In_Blocks([] { return std::make_unique<Jump_Back>(); }, file, 65537,
                                  [&](QuorvintaLib::Options_PerFile& c) { log.Register(c); });
    // Frames before the jump, then from 0 again at 10:00:00:00.
    std::vector<std::uint64_t> ordinals;
    for (const Delivered* d : log.Of_Stream(2))
        ordinals.push_back(d->Ordinal);
    ASSERT_GT(ordinals.size(), 5u);
    const auto restart = std::find(ordinals.begin() + 1, ordinals.end(), 0u);
    ASSERT_NE(restart, ordinals.end());
    const Delivered* first_again = log.Of_Stream(2)[std::size_t(restart - ordinals.begin())];
    EXPECT_EQ(first_again->Decode_Time, 36000000000000ull);
}

// ---- Growing files ---------------------------------------------------------------------------

// The header partition pack key of a fixture, made open and incomplete (status 01).
Bytes Opened(Bytes file)
{
    const std::vector<std::size_t> keys = Find_All(file, Hex("060E2B34 02050101 0D010201 0102"));
    EXPECT_FALSE(keys.empty());
    if (!keys.empty())
        file[keys[0] + 14] = 0x01;
    return file;
}

TEST_F(Mxf_Tail, GrowingFileMeasuredAgainOnceItsHeaderIsClosed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    // What the reader was given: the file while it was written, its header open and the
    // end not there yet. On disk it is now complete, its header closed.
    const Bytes complete = Read_Fixture("dv25-pcm.mxf");
    Write_Bytes(Native("growing.mxf"), complete);
    Bytes partial = Opened(complete);
    partial.resize(400000);
    Nested_Counter counter;
    auto setup = [&](QuorvintaLib::Options_PerFile& c) { c.Write_FileName(Wide("growing.mxf")); };
    for (std::size_t block : {std::size_t(0), std::size_t(997), std::size_t(4097), std::size_t(65537)}) {
        SCOPED_TRACE(block);
        Nested_Counter::Made = 0;
        Mxf_Run run;
        run.Result = QuorvintaTest::Feed_In_Blocks(Make_Mxf, partial, block, setup);
        EXPECT_EQ(Nested_Counter::Made, 1);
        EXPECT_EQ(run.General("Format_Settings"), "Closed / Complete");
        EXPECT_EQ(run.General("FileSize"), std::to_string(complete.size()));
        EXPECT_EQ(run.General("Duration"), "200");
    }

    // Below parse speed 1, or with a header that stays open, nothing is measured again.
    Nested_Counter::Made = 0;
    Write_Bytes(Native("growing.mxf"), partial);
    Mxf_Run open;
    open.Result = QuorvintaTest::Feed_In_Blocks(Make_Mxf, partial, 65537, setup);
    EXPECT_EQ(Nested_Counter::Made, 0);
    EXPECT_EQ(open.General("Format_Settings"), "Open / Incomplete");
    restore.With_Parse_Speed(0.5f);
    Write_Bytes(Native("growing.mxf"), complete);
    QuorvintaTest::Feed_In_Blocks(Make_Mxf, partial, 65537, setup);
    EXPECT_EQ(Nested_Counter::Made, 0);
}

TEST_F(Mxf_Tail, ThousandClosedHeaderKeysMakeOneNestedAnalysis)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    // An open header whose fill holds 1000 closed-header keys, all in the first 64 KiB.
    Bytes keys;
    for (int i = 0; i < 1000; ++i)
        Append(keys, Concat({Hex("060E2B34 02050101 0D010201 010204"), Bytes(45, 0)}));
    Mxf_File file;
    file.Add(Partition_Pack(Partition_Kind::Header, 1, {})).Add(Klv(Fill_Key(), keys, 4));
    // More after it, so that the parser gets many buffers (no essence: no track to find,
    // no duration detection).
    for (int i = 0; i < 20; ++i)
        file.Add(Fill_Item(3000));
    ASSERT_LT(file.Content().size() - 20 * 3021, 65536u);
    Write_Bytes(Native("keys.mxf"), file.Content());
    Nested_Counter counter;
    auto setup = [&](QuorvintaLib::Options_PerFile& c) { c.Write_FileName(Wide("keys.mxf")); };
    for (std::size_t block : {std::size_t(0), std::size_t(997), std::size_t(4097)}) {
        SCOPED_TRACE(block);
        Nested_Counter::Made = 0;
        QuorvintaTest::Feed_In_Blocks(Make_Mxf, file.Content(), block, setup);
        EXPECT_EQ(Nested_Counter::Made, 1);
    }
}

// ---- Duration detection ----------------------------------------------------------------------

// dv25-pcm.mxf with the TrackNumber of every track set to one that no essence has.
Bytes Unmatched_Track_Numbers()
{
    Bytes file = Read_Fixture("dv25-pcm.mxf");
    for (std::size_t at : Find_All(file, Hex("4804 0004")))
        file[at + 4] = 0x7E; // 7E xx xx xx names no generic-container essence
    return file;
}

TEST_F(Mxf_Tail, EssenceWithoutTrackRunsOneDurationDetection)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f).With_Demux(2);
    const Bytes file = Unmatched_Track_Numbers();
    Write_Bytes(Native("unmatched.mxf"), file);
    Nested_Counter counter;
    auto setup = [&](QuorvintaLib::Options_PerFile& c) { c.Write_FileName(Wide("unmatched.mxf")); };

    const Mxf_Demux_Run run = Run_Mxf_Demux(file, setup, Same_For_Every_Split::Events, {7, 4097, 65537});
    EXPECT_EQ(Nested_Counter::Made, 4); // one in each of the four runs
    // The partitions and the index segment of the footer, merged before the essence was
    // read: the DV frames are numbered and timed from the index.
    ASSERT_EQ(run.Records.Partitions.size(), 2u);
    EXPECT_EQ(run.Records.Partitions[1].Position, 772096u);
    ASSERT_EQ(run.Records.Index_Segments.size(), 1u);
    EXPECT_EQ(run.Records.Index_Segments[0].EditUnitByteCount, 153088u);
    const auto frames = run.Log.Events;
    ASSERT_GE(frames.size(), 2u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].Ordinal, i / 2);
        EXPECT_EQ(frames[i].Decode_Time, 36000000000000ull + i / 2 * 40000000ull);
    }

    // The same bytes given to a File_Mxf inside another parser: its file is the
    // container's, and no detection runs.
    Nested_Counter::Made = 0;
    auto child = [] {
        auto parser = std::make_unique<File_Mxf>();
        parser->Is_Child = true;
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
    QuorvintaTest::Feed_In_Blocks(child, file, 0, setup);
    EXPECT_EQ(Nested_Counter::Made, 0);
    QuorvintaTest::Expect_Same_For_Every_Split(child, file, setup);
}
