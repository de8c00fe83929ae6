// The AVC fixtures made with ffmpeg: what the analysis instance reports for each raw
// stream, the same fields from the parser fed in every block size, the refusal of
// other containers forced to the AVC parser, and the AVC essence of an MXF file.
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "engine/Parser_Registry.h"
#include "engine/Quorvinta_Internal.h"
#include "util/Temp_Folder.h"

using namespace AvcTest;
using QuorvintaLib::Quorvinta_Internal;

namespace {

class Avc_Fixtures : public Temp_Folder_Test {
protected:
    static std::map<std::string, std::string> Report(const std::string& path, const char16_t* forced = nullptr)
    {
        return VideoTest::Report(path, forced);
    }
    static std::string Fixture_Path(const std::string& name) { return VideoTest::Fixture_Path(name); }
};

struct Expected_Field {
    const char* Key;
    const char* Value; // empty: the field is absent
};

} // namespace

TEST_F(Avc_Fixtures, RawStreamsAreDescribed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Expected_Field common[] = {
        {"General/0/Format", "AVC"},
        {"Video/count", "1"},
        {"Video/0/Format", "AVC"},
        {"Video/0/PixelAspectRatio", "1.000"},
        {"Video/0/ColorSpace", "YUV"},
        {"Video/0/ChromaSubsampling", "4:2:0"},
        {"Video/0/BitDepth", "8"},
        {"Video/0/Format_Settings_CABAC", "Yes"},
    };
    const Expected_Field four_references[] = {
        {"Video/0/Format_Settings", "CABAC / 4 Ref Frames"},
        {"Video/0/Format_Settings_RefFrames", "4"},
    };
    struct Case {
        const char* File;
        std::vector<Expected_Field> Fields;
    } cases[] = {
        {"avc.h264",
         {{"Video/0/Format_Profile", "High@L1.3"},
          {"Video/0/Duration", "1000"},
          {"Video/0/FrameCount", "25"},
          {"Video/0/Encoded_Library", "x264 - core 164 r3095 baee400"},
          {"Video/0/Encoded_Library/Name", "x264"},
          {"Video/0/Encoded_Library/Version", "core 164 r3095 baee400"},
          {"Video/0/Width", "320"},
          {"Video/0/Height", "240"},
          {"Video/0/DisplayAspectRatio", "1.333"},
          {"Video/0/FrameRate", "25.000"},
          {"Video/0/FrameRate_Mode", ""},
          {"Video/0/ScanType", "Progressive"}}},
        // x264's default: no fixed rate, the nominal one from the tick.
        {"avc-vfr.h264",
         {{"Video/0/Format_Profile", "High@L1.3"}, {"Video/0/FrameRate_Mode", "VFR"}, {"Video/0/FrameRate", "25.000"}}},
        // The same with a 90 kHz tick: no frame rate.
        {"avc-tick.h264", {{"Video/0/FrameRate_Mode", "VFR"}, {"Video/0/FrameRate", ""}}},
        // MBAFF frames: frame pictures of a set with mb_adaptive_frame_field_flag.
        {"avc-mbaff.h264",
         {{"Video/0/Format_Profile", "High@L3.0"},
          {"Video/0/Width", "720"},
          {"Video/0/Height", "576"},
          {"Video/0/FrameRate", "25.000"},
          {"Video/0/ScanType", "MBAFF"},
          {"Video/0/Interlacement", "MBAFF"},
          // The frames' field order from pic_struct 3 (top field, bottom field).
          {"Video/0/ScanOrder", "TFF"},
          {"Video/0/Duration", "1000"}}},
        // x264 closes each group with a P picture right before the next I picture.
        {"avc-gop.h264",
         {{"Video/0/Format_Profile", "High@L1.3"},
          {"Video/0/Format_Settings", "CABAC / 3 Ref Frames"},
          {"Video/0/Format_Settings_GOP", "M=3, N=12"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // Found by its extension; under a name without one, by the trial order.
        const Bytes bytes = Read_Fixture(c.File);
        Write_File("stream.bin", std::string(bytes.begin(), bytes.end()));
        std::vector<Expected_Field> expected(std::begin(common), std::end(common));
        if (std::string(c.File) != "avc-gop.h264")
            expected.insert(expected.end(), std::begin(four_references), std::end(four_references));
        expected.insert(expected.end(), c.Fields.begin(), c.Fields.end());
        for (const std::string& path : {Fixture_Path(c.File), Native("stream.bin")}) {
            SCOPED_TRACE(path);
            const auto fields = Report(path);
            for (const Expected_Field& e : expected) {
                const auto found = fields.find(e.Key);
                EXPECT_EQ(found == fields.end() ? std::string() : found->second, e.Value) << e.Key;
            }
            // The options of the encoder text, one setting each.
            EXPECT_EQ(fields.at("Video/0/Encoded_Library_Settings").rfind("cabac=1 / ref=3 / deblock=1:0:0 / ", 0), 0u);
        }
    }
}

// avc.h264 with its only picture parameter set damaged, as tests/fixtures/README tells:
// the start code after it broken (the SEI joins it), or its last byte changed. The
// slices stay unread; the sequence parameter set still describes the stream.
TEST_F(Avc_Fixtures, DamagedPictureParameterSetKeepsTheStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes sound = Read_Fixture("avc.h264");
    const auto after_pps = [&sound] {
        const Bytes pps = {0, 0, 1, 0x68};
        const auto at = std::search(sound.begin(), sound.end(), pps.begin(), pps.end());
        const Bytes start = {0, 0, 1};
        return std::size_t(std::search(at + 4, sound.end(), start.begin(), start.end()) - sound.begin());
    };
    const std::size_t next = after_pps();
    Bytes joined = sound;
    joined[next + 1] = 2;
    Bytes tail = sound;
    tail[next - 1] = 0x80;
    // The damaged parameter sets alone, no slice after them: nothing is described.
    const Bytes no_slices(tail.begin(), tail.begin() + std::ptrdiff_t(next));

    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
    };
    const Case cases[] = {{"joined by the SEI", joined, true}, {"last byte changed", tail, true},
                          {"no slices", no_slices, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QuorvintaTest::Feed_Result r = QuorvintaTest::Expect_Same_For_Every_Split(
            [] { return std::unique_ptr<File__Analyze>(new File_Avc); }, c.Input);
        EXPECT_EQ((r.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised) << r.Streams;
        Write_File("damaged.h264", std::string(c.Input.begin(), c.Input.end()));
        const auto fields = Report(Native("damaged.h264"));
        if (!c.Recognised) {
            EXPECT_EQ(fields.count("Video/0/Format"), 0u);
            continue;
        }
        const Expected_Field expected[] = {
            {"General/0/Format", "AVC"},          {"Video/0/Format", "AVC"},
            {"Video/0/Format_Profile", "High@L1.3"}, {"Video/0/Width", "320"},
            {"Video/0/Height", "240"},            {"Video/0/FrameRate", "25.000"},
            {"Video/0/ChromaSubsampling", "4:2:0"}, {"Video/0/BitDepth", "8"},
            {"Video/0/Format_Settings_RefFrames", "4"},
            // From the picture parameter set and the slices: absent.
            {"Video/0/Format_Settings_CABAC", ""}, {"Video/0/FrameCount", ""},
            {"Video/0/Duration", ""},             {"Video/0/Format_Settings_GOP", ""},
        };
        for (const Expected_Field& e : expected) {
            const auto found = fields.find(e.Key);
            EXPECT_EQ(found == fields.end() ? std::string() : found->second, e.Value) << e.Key;
        }
    }
}

TEST(Avc_Fixture_Splits, EveryBlockSizeGivesTheSameDescription)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* name : {"avc.h264", "avc-vfr.h264", "avc-mbaff.h264", "avc-gop.h264", "avc-slices.h264"}) {
        SCOPED_TRACE(name);
        const Avc_Run run = Run_Every_Split(Read_Fixture(name));
        EXPECT_EQ(run["Video/0/Format"], "AVC");
        EXPECT_EQ(run["#sps"], "0");
        EXPECT_EQ(run["#pps"], "0");
        // SEI, slices 1 to 5, SPS, PPS, AUD, end of sequence and stream, subset SPS.
        EXPECT_EQ(run["#wanted"], "1,2,3,4,5,6,7,8,9,10,11,15");
        EXPECT_EQ(run["#first_sync"], "0");
    }
}

TEST_F(Avc_Fixtures, OtherContainersForcedToAvcAreRefused)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* name : {"refuse.wav", "refuse.mp4", "refuse.ts"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = Read_Fixture(name);
        // Refused before any element, whatever the block size.
        for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(500)}) {
            SCOPED_TRACE(block);
            const auto run = QuorvintaTest::Feed_In_Blocks(
                [] { return std::unique_ptr<File__Analyze>(new File_Avc); }, bytes, block, nullptr, State_Lines);
            const auto lines = Line_Map(run.Streams);
            EXPECT_TRUE(run.Status & QuorvintaLib::Status_Done);
            EXPECT_FALSE(run.Status & QuorvintaLib::Status_Recognised);
            EXPECT_EQ(lines.at("#first_sync"), std::to_string(QuorvintaLib::All_Ones));
            EXPECT_EQ(lines.at("#sps"), "");
        }
        // The analysis goes on to the other parsers, which may describe the file; it is not
        // described as an AVC stream.
        EXPECT_NE(Report(Fixture_Path(name), u"AVC")["General/0/Format"], "AVC");
    }
}

TEST_F(Avc_Fixtures, RandomBytesNamedH264AreRefusedAtTheScanLimit)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::mt19937 random(42);
    Bytes bytes(65536);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    Write_File("x.h264", std::string(bytes.begin(), bytes.end()));
    const auto fields = Report(Native("x.h264"));
    EXPECT_EQ(fields.at("Video/count"), "0");
    EXPECT_EQ(fields.count("General/0/Format"), 0u);
}

TEST_F(Avc_Fixtures, MxfEssenceIsDescribedByTheAvcParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto fields = Report(Fixture_Path("avc.mxf"));
    ASSERT_EQ(fields.count("Video/0/Format_Profile"), 1u);
    EXPECT_EQ(fields.at("General/0/Format"), "MXF");
    EXPECT_EQ(fields.at("Video/0/Format_Profile"), "High@L1.3");
}

TEST_F(Avc_Fixtures, PushedBytesAreFoundByTheDetector)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes bytes = Read_Fixture("avc.h264");
    for (std::size_t block : {bytes.size(), std::size_t(1000)}) {
        SCOPED_TRACE(block);
        Quorvinta_Internal instance;
        instance.Input_Start(bytes.size(), OrnLib::WideText());
        for (std::size_t position = 0; position < bytes.size(); position += block)
            instance.Input_Bytes(bytes.data() + position, std::min(block, bytes.size() - position));
        instance.Input_End();
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), "AVC");
        EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"Format_Profile").Encode_Utf8(), "High@L1.3");
    }
}

namespace {

using VideoTest::Event_Values;

// The NAL unit type at a start code.
std::uint32_t Nal_Type_At(const Bytes& bytes, std::size_t position)
{
    while (position < bytes.size() && bytes[position] == 0)
        ++position;
    return position + 1 < bytes.size() && bytes[position] == 1 ? bytes[position + 1] & 0x1F : 255;
}

} // namespace

TEST(Avc_Fixture_Events, OnePictureRecordPerSlice)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 5 pictures of 4 slices: I, P, B, B, B in coding order.
    const Bytes bytes = Read_Fixture("avc-slices.h264");
    const Avc_Run run = Run_Every_Split(bytes);
    std::vector<std::string> positions;
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            const std::uint32_t type = bytes[i + 3] & 0x1F;
            if (type == 1 || type == 5)
                positions.push_back(std::to_string(i + 4)); // after the one-byte NAL header
        }
    ASSERT_EQ(positions.size(), 20u);
    EXPECT_EQ(Event_Values(run.Events, "picture ", "size"), std::vector<std::string>(20, "120"));
    EXPECT_EQ(Event_Values(run.Events, "picture ", "pos"), positions);
    std::vector<std::string> macroblocks;
    std::vector<std::string> frames;
    std::vector<std::string> types;
    for (int picture = 0; picture < 5; ++picture)
        for (int slice = 0; slice < 4; ++slice) {
            macroblocks.push_back(std::vector<std::string>{"0", "50", "A0", "DC"}[slice]); // 0, 80, 160, 220
            // A later slice is counted, then undone: the count after its picture.
            frames.push_back(std::to_string(slice == 0 ? picture : picture + 1));
            types.push_back(picture == 0 ? "0" : picture == 1 ? "1" : "2");
        }
    EXPECT_EQ(Event_Values(run.Events, "picture ", "mb"), macroblocks);
    EXPECT_EQ(Event_Values(run.Events, "picture ", "frames"), frames);
    EXPECT_EQ(Event_Values(run.Events, "picture ", "type"), types);
    EXPECT_EQ(run["Video/0/FrameCount"], "5");
}

TEST(Avc_Fixture_Events, AccessUnitsAreDelivered)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f); // "container"
    const QuorvintaTest::Config_Setup unpacketize = [](QuorvintaLib::Options_PerFile& config) {
        config.Write_Demux_Unpacketize(true);
    };
    struct Case {
        const char* File;
        std::size_t Units;
        std::size_t Random_Access;
        const char* Duration;
    } cases[] = {
        {"avc.h264", 25, 1, "1000"},
        // Closed groups of 12: an SPS before each IDR picture.
        {"avc-gop.h264", 100, 9, "4000"},
        // No B pictures: order type 2, two ticks per frame.
        {"avc-ipp.h264", 25, 1, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Bytes bytes = Read_Fixture(c.File);
        const Avc_Run run = Run_Every_Split(bytes, nullptr, unpacketize);
        const auto words = Event_Values(run.Events, "payload v3 ", "word");
        const auto positions = Event_Values(run.Events, "payload v3 ", "pos");
        const auto lengths = Event_Values(run.Events, "payload v3 ", "length");
        const auto marks = Event_Values(run.Events, "payload v3 ", "marks");
        ASSERT_EQ(words.size(), c.Units);
        EXPECT_EQ(words, std::vector<std::string>(c.Units, "00AF0003"));
        std::uint64_t total = 0;
        std::size_t random_access = 0;
        for (std::size_t unit = 0; unit < c.Units; ++unit) {
            EXPECT_EQ(positions[unit], std::to_string(total)); // one after the other
            total += std::stoull(lengths[unit]);
            const bool marked = marks[unit] == "1";
            random_access += marked;
            // Marked are the units led by a sequence parameter set, only they.
            EXPECT_EQ(marked, Nal_Type_At(bytes, std::stoull(positions[unit])) == 7) << unit;
        }
        EXPECT_EQ(marks.front(), "1");
        EXPECT_EQ(total, bytes.size());
        EXPECT_EQ(random_access, c.Random_Access);
        EXPECT_EQ(run["Video/0/Duration"], c.Duration);
    }
}
