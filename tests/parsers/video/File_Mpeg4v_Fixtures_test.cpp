// The MPEG-4 Visual fixtures made with ffmpeg: what the analysis instance reports for
// each raw stream (reached through the trial once the MPEG-4 container refuses it), the
// same description from the parser fed in every block size, the frames cut for
// demultiplexing with one picture record per VOP, and the decoder configuration of an
// MP4 track.
#include "parsers/video/Mpeg4v_Test_Support.h"
#include "parsers/video/Video_Fixture_Report.h"

#include "config/Options_PerFile.h"
#include "parsers/mpeg4/File_Mpeg4_Descriptors.h"
#include "util/Temp_Folder.h"

using namespace Mpeg4vTest;
using VideoTest::Event_Values;
using VideoTest::Report;

namespace {

class Mpeg4v_Fixtures : public Temp_Folder_Test {};

struct Expected_Field {
    const char* Key;
    const char* Value; // empty: the field is absent
};

void Expect_Fields(const std::map<std::string, std::string>& fields, const std::vector<Expected_Field>& expected)
{
    for (const Expected_Field& e : expected) {
        const auto found = fields.find(e.Key);
        EXPECT_EQ(found == fields.end() ? std::string() : found->second, e.Value) << e.Key;
    }
}

const std::vector<Expected_Field> Common_Fields = {
    {"General/0/Format", "MPEG-4 Visual"},
    {"Video/count", "1"},
    {"Video/0/Format", "MPEG-4 Visual"},
    {"Video/0/Width", "320"},
    {"Video/0/Height", "240"},
    {"Video/0/PixelAspectRatio", "1.000"},
    {"Video/0/DisplayAspectRatio", "1.333"},
    {"Video/0/ChromaSubsampling", "4:2:0"},
    {"Video/0/BitDepth", "8"},
    {"Video/0/Format_Settings_GMC", "0"},
    {"Video/0/Codec_Settings_PacketBitStream", "No"},
};

struct Fixture_Case {
    const char* File;
    std::vector<Expected_Field> Fields;
};

const Fixture_Case Raw_Streams[] = {
    // GOV seconds 0 to 1 and the last VOP at 960 ms; fixed_vop_rate 0: the VOP times
    // step by 1 of 25 ticks, which gives the frame rate and the last VOP's 40 ms.
    {"m4v.m4v",
     {{"Video/0/Format_Profile", "Advanced Simple@L1"},
      {"Video/0/ScanType", "Progressive"},
      {"Video/0/Format_Settings", "BVOP2"},
      {"Video/0/Format_Settings_BVOP", "2"},
      {"Video/0/Codec_Settings_BVOP", "Yes"},
      {"Video/0/Format_Settings_QPel", "No"},
      {"Video/0/Format_Settings_Matrix", "Default (H.263)"},
      {"Video/0/Encoded_Library", "Lavc59.37.100"},
      {"Video/0/Duration", "2000"},
      {"Video/0/FrameRate", "25.000"}}},
    // Build 69 is not in the table: the build is the version, without a date.
    {"xvid.m4v",
     {{"Video/0/Format_Profile", "Simple@L3"},
      {"Video/0/FrameRate", "25.000"},
      {"Video/0/Format_Settings_BVOP", "No"},
      {"Video/0/Encoded_Library", "XviD0069"},
      {"Video/0/Encoded_Library/Name", "XviD"},
      {"Video/0/Encoded_Library/Version", "69"},
      {"Video/0/Encoded_Library/Date", ""}}},
    {"m4v-ilqp.m4v",
     {{"Video/0/ScanType", "Interlaced"},
      {"Video/0/ScanOrder", "TFF"},
      {"Video/0/Format_Settings_QPel", "Yes"},
      {"Video/0/Format_Settings", "BVOP1 / QPel"},
      {"Video/0/Format_Settings_Matrix", "Default (MPEG)"}}},
};

} // namespace

TEST_F(Mpeg4v_Fixtures, RawStreamsAreDescribed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const Fixture_Case& c : Raw_Streams) {
        SCOPED_TRACE(c.File);
        // Under its own name the MPEG-4 container is tried first; under a name without
        // an extension, the trial order finds it too.
        const Bytes bytes = AvcTest::Read_Fixture(c.File);
        Write_File("stream.bin", std::string(bytes.begin(), bytes.end()));
        for (const std::string& path : {VideoTest::Fixture_Path(c.File), Native("stream.bin")}) {
            SCOPED_TRACE(path);
            const auto fields = Report(path);
            Expect_Fields(fields, Common_Fields);
            Expect_Fields(fields, c.Fields);
        }
    }
}

// 60 VOPs at 30000/1001 without a fixed rate, B-VOPs in runs of two: the stream ends on
// a B-VOP shown before the P-VOP read ahead of it, at 59 x 1001 ticks; one VOP later is
// 2002 ms.
TEST_F(Mpeg4v_Fixtures, NtscRateFromTheVopStep)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto fields = Report(VideoTest::Fixture_Path("m4v-ntsc.m4v"));
    Expect_Fields(fields, {{"Video/0/Width", "64"},
                           {"Video/0/FrameRate", "29.970"},
                           {"Video/0/FrameCount", "60"},
                           {"Video/0/Duration", "2002"}});
    QuorvintaTest::Expect_Same_For_Every_Split([] { return std::unique_ptr<File__Analyze>(new File_Mpeg4v); },
                                               AvcTest::Read_Fixture("m4v-ntsc.m4v"));
}

TEST(Mpeg4v_Fixture_Splits, EveryBlockSizeGivesTheSameDescription)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const Fixture_Case& c : Raw_Streams) {
        SCOPED_TRACE(c.File);
        const Mpeg4v_Run run = Run_Every_Split(AvcTest::Read_Fixture(c.File));
        EXPECT_EQ(run["Video/0/Format"], "MPEG-4 Visual");
        EXPECT_EQ(run["Video/0/Codec_Settings_PacketBitStream"], "No");
        EXPECT_EQ(run["#first_sync"], "0");
    }
}

TEST(Mpeg4v_Fixture_Events, FramesAreCutAndEachVopRecorded)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f); // "container"
    const QuorvintaTest::Config_Setup unpacketize = [](QuorvintaLib::Options_PerFile& config) {
        config.Write_Demux_Unpacketize(true);
    };
    const Bytes bytes = AvcTest::Read_Fixture("m4v.m4v");
    const Mpeg4v_Run run = Run_Every_Split(bytes, nullptr, unpacketize);

    const auto positions = Event_Values(run.Events, "payload v3 ", "pos");
    const auto lengths = Event_Values(run.Events, "payload v3 ", "length");
    const auto marks = Event_Values(run.Events, "payload v3 ", "marks");
    ASSERT_EQ(lengths.size(), 50u);
    std::uint64_t total = 0;
    std::size_t random_access = 0;
    for (std::size_t unit = 0; unit < lengths.size(); ++unit) {
        EXPECT_EQ(positions[unit], std::to_string(total)) << unit; // one after the other
        const std::size_t at = std::stoull(positions[unit]);
        total += std::stoull(lengths[unit]);
        const bool marked = marks[unit] == "1";
        random_access += marked;
        // Marked are the units led by a visual object sequence, only they.
        ASSERT_LT(at + 3, bytes.size());
        EXPECT_EQ(marked, bytes[at + 3] == 0xB0) << unit;
    }
    EXPECT_EQ(total, bytes.size());
    EXPECT_EQ(random_access, 5u);

    // One record per VOP, in decoding order: I, then P and two B-VOPs in turn.
    const auto types = Event_Values(run.Events, "picture ", "type");
    ASSERT_EQ(types.size(), 50u);
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 6),
              (std::vector<std::string>{"0", "1", "2", "2", "1", "2"}));
    EXPECT_EQ(run["#frames"], "50");
    EXPECT_EQ(run["#i"], "5"); // one per group
    EXPECT_EQ(run["#max_b_run"], "2");
}

namespace {

// The descriptors of the first "esds" box of an MP4 file (after its version and flags).
Bytes Esds_Descriptors(const Bytes& file)
{
    static const std::uint8_t tag[] = {'e', 's', 'd', 's'};
    const auto at = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
    if (at == file.end() || at - file.begin() < 4)
        return {};
    const std::size_t box = std::size_t(at - file.begin()) - 4;
    const std::size_t size = std::size_t(file[box]) << 24 | std::size_t(file[box + 1]) << 16
                             | std::size_t(file[box + 2]) << 8 | file[box + 3];
    if (size < 12 || box + size > file.size())
        return {};
    return Bytes(file.begin() + std::ptrdiff_t(box + 12), file.begin() + std::ptrdiff_t(box + size));
}

} // namespace

TEST_F(Mpeg4v_Fixtures, TheDecoderConfigurationOfAnMp4Track)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes file = AvcTest::Read_Fixture("m4v.mp4");
    const Bytes descriptors_bytes = Esds_Descriptors(file);
    ASSERT_FALSE(descriptors_bytes.empty());

    // As the MPEG-4 container does with an "esds": the descriptors make the track's
    // parser for object type 0x20 and feed it the decoder-specific information (the
    // visual object sequence, the layer and the encoder's user data).
    for (std::size_t block : {descriptors_bytes.size(), std::size_t(7), std::size_t(1)}) {
        SCOPED_TRACE(block);
        QuorvintaLib::Options_PerFile config;
        QuorvintaLib::File__Analyze parent;
        parent.Attach_Stream_Tables(nullptr, &config, nullptr);
        parent.Feed_Start(descriptors_bytes.size());
        QuorvintaLib::File_Mpeg4_Descriptors descriptors;
        descriptors.KindOfStream = QuorvintaLib::Stream_Video;
        descriptors.Parser_HandedOver = true;
        File__Analyze::Feed_Start_Child(&descriptors, &parent, descriptors_bytes.size());
        for (std::size_t position = 0; position < descriptors_bytes.size(); position += block)
            File__Analyze::Feed_Bytes_Child(&descriptors, &parent, descriptors_bytes.data() + position,
                                            std::min(block, descriptors_bytes.size() - position));
        File__Analyze::Conclude_Child(&parent, &descriptors);
        std::unique_ptr<File__Analyze> track_parser(descriptors.Parser);
        descriptors.Parser = nullptr;

        auto* mpeg4v = dynamic_cast<File_Mpeg4v*>(track_parser.get());
        ASSERT_NE(mpeg4v, nullptr);
        EXPECT_TRUE(mpeg4v->Whole_Buffer_Elements);
        EXPECT_EQ(mpeg4v->Frame_Budget, 1u);
        EXPECT_TRUE(mpeg4v->Vol_Seen);
        File__Analyze::Conclude_Child(&descriptors, mpeg4v);
        const auto lines = AvcTest::Line_Map(State_Lines(*mpeg4v));
        EXPECT_EQ(lines.at("Video/0/Format_Profile"), "Advanced Simple@L1");
        EXPECT_EQ(lines.at("Video/0/Encoded_Library"), "Lavc59.37.100");
        EXPECT_EQ(lines.at("Video/0/Width"), "320");
    }

    // The whole file: the track is MPEG-4 Visual, and what the track parser finds in the
    // samples joins the track.
    const auto fields = Report(VideoTest::Fixture_Path("m4v.mp4"));
    EXPECT_EQ(fields.at("General/0/Format"), "MPEG-4");
    EXPECT_EQ(fields.at("Video/0/Format"), "MPEG-4 Visual");
    ASSERT_TRUE(fields.count("Video/0/Format_Profile"));
    EXPECT_EQ(fields.at("Video/0/Format_Profile"), "Advanced Simple@L1");
    EXPECT_EQ(fields.at("Video/0/Encoded_Library"), "Lavc59.37.100");
}

TEST(Mpeg4v_Fixture_Push, PushedBytesAreFoundAndForced)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes bytes = AvcTest::Read_Fixture("m4v.m4v");
    // Found by the detector, and made by its creation name.
    for (const char16_t* forced : {static_cast<const char16_t*>(nullptr), u"Mpeg4v"}) {
        for (std::size_t block : {bytes.size(), std::size_t(1000)}) {
            SCOPED_TRACE(block);
            QuorvintaLib::Quorvinta_Internal instance;
            if (forced) {
                EXPECT_EQ(instance.Apply_Option(u"File_ForceParser", forced), u"");
            }
            instance.Input_Start(bytes.size(), OrnLib::WideText());
            for (std::size_t position = 0; position < bytes.size(); position += block)
                instance.Input_Bytes(bytes.data() + position, std::min(block, bytes.size() - position));
            instance.Input_End();
            EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_General, 0, u"Format").Encode_Utf8(), "MPEG-4 Visual");
            EXPECT_EQ(instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, u"Format_Profile").Encode_Utf8(),
                      "Advanced Simple@L1");
        }
    }
}
