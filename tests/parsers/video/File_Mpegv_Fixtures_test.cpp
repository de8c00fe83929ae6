// The MPEG-1/2 video fixtures made with ffmpeg: what the analysis instance reports for
// each raw stream (by extension and by trial), the same from the parser fed in every
// block size and in macroblocks mode, the frames cut for demultiplexing and the picture
// records, the head-and-tail reading of a large file, the refusal of other containers
// forced to this parser, and the MPEG video of the containers that hand it over.
#include "parsers/video/Mpegv_Test_Support.h"

#include <cstdlib>

#include "engine/Quorvinta_Internal.h"
#include "engine/Seek_Test_Support.h"
#include "util/Temp_Folder.h"

using namespace MpegvTest;
using QuorvintaLib::Quorvinta_Internal;

namespace {

using Fields = std::map<std::string, std::string>;

Fields Report(Quorvinta_Internal& instance, const std::string& path)
{
    instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path));
    Fields fields;
    static const char* const kinds[] = {"General", "Video", "Audio", "Text"};
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
        const auto k = QuorvintaLib::StreamCategory(kind);
        fields[std::string(kinds[kind]) + "/count"] = std::to_string(instance.Tally(k));
        for (std::uint32_t stream = 0; stream < instance.Tally(k); ++stream)
            for (std::uint32_t field = 0; field < instance.Tally(k, stream); ++field) {
                const auto value = instance.Field_By_Index(k, stream, field, 1);
                if (!value.empty())
                    fields[std::string(kinds[kind]) + "/" + std::to_string(stream) + "/"
                           + instance.Field_By_Index(k, stream, field, 0).Encode_Utf8()] = value.Encode_Utf8();
            }
    }
    return fields;
}

Fields Report(const std::string& path, const std::vector<std::pair<const char16_t*, const char16_t*>>& options = {})
{
    Quorvinta_Internal instance;
    for (const auto& [key, value] : options)
        EXPECT_EQ(instance.Apply_Option(key, value), u"") << OrnLib::WideText(key).Encode_Utf8();
    return Report(instance, path);
}

std::string Fixture_Path(const std::string& folder, const std::string& name)
{
    return std::string(QUORVINTA_FIXTURES) + "/" + folder + "/" + name;
}

struct Expected_Field {
    const char* Key;
    const char* Value; // empty: the field is absent
};

void Expect_Fields(const Fields& fields, const std::vector<Expected_Field>& expected)
{
    for (const Expected_Field& e : expected) {
        const auto found = fields.find(e.Key);
        EXPECT_EQ(found == fields.end() ? std::string() : found->second, e.Value) << e.Key;
    }
}

struct Fixture_Case {
    const char* File;
    std::vector<Expected_Field> Fields;
};

const std::vector<Fixture_Case>& Raw_Cases()
{
    static const std::vector<Fixture_Case> cases = {
        {"m2v-tff.m2v",
         {{"General/0/Format", "MPEG Video"},
          {"General/0/Format_Version", "Version 2"},
          {"Video/count", "1"},
          {"Video/0/Format_Version", "Version 2"},
          {"Video/0/Format_Commercial", "MPEG-2 Video"},
          {"Video/0/Format_Profile", "Main@Main"},
          {"Video/0/Width", "352"},
          {"Video/0/Height", "288"},
          {"Video/0/DisplayAspectRatio", "1.778"},
          {"Video/0/FrameRate", "25.000"},
          {"Video/0/ChromaSubsampling", "4:2:0"},
          {"Video/0/BitDepth", "8"},
          {"Video/0/ScanType", "Interlaced"},
          {"Video/0/ScanOrder", "TFF"},
          {"Video/0/Format_Settings_GOP", "M=3, N=12"},
          {"Video/0/Format_Settings_BVOP", "Yes"},
          {"Video/0/Format_Settings_Matrix", "Default"},
          {"Video/0/BitRate_Mode", "VBR"},  // vbv_delay 0xFFFF
          {"Video/0/BitRate_Maximum", ""}, // bit_rate_value 0x3FFFF
          {"Video/0/BufferSize", "34816"},
          {"Video/0/Delay", "36000000"},
          {"Video/0/Delay_Settings", "drop_frame_flag=0 / closed_gop=1 / broken_link=0"},
          {"Video/0/Delay_Source", "Stream"},
          {"Video/0/Duration", "2000"}}}, // from the time codes: a raw stream has no presentation times
        {"m1v.m1v",
         {{"General/0/Format", "MPEG Video"},
          {"Video/0/Format_Version", "Version 1"},
          {"Video/0/Format_Commercial", "MPEG-1 Video"},
          {"Video/0/DisplayAspectRatio", "1.222"},
          {"Video/0/FrameRate", "25.000"},
          {"Video/0/ScanType", "Progressive"},
          {"Video/0/BitRate_Mode", "VBR"},
          {"Video/0/Delay", "0"},
          {"Video/0/Duration", "520"},
          {"Video/0/ChromaSubsampling", ""}}}, // chroma_format 0: an empty text
        {"m2v-422.m2v", {{"Video/0/Format_Profile", "4:2:2@Main"}, {"Video/0/ChromaSubsampling", "4:2:2"}}},
        {"hdv.m2v",
         {{"Video/0/Format_Profile", "Main@High 1440"},
          {"Video/0/BitRate_Maximum", "25000000"},
          {"Video/0/ScanType", "Interlaced"},
          {"Video/0/Format_Commercial_IfAny", "HDV 1080i"}}},
    };
    return cases;
}

class Mpegv_Fixtures : public Temp_Folder_Test {};

// Picture records as a receiver gets them.
struct Picture_Seen {
    std::uint64_t Position;
    std::uint64_t Frame_Count;
    std::uint8_t Type;
};

void Receive_Pictures(const unsigned char* record, std::uint32_t size, void* user)
{
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    if (word != QuorvintaLib::Picture_Event_Word || size < sizeof(QuorvintaLib::Picture_Event))
        return;
    QuorvintaLib::Picture_Event e{};
    std::memcpy(&e, record, sizeof e);
    static_cast<std::vector<Picture_Seen>*>(user)->push_back({e.Position, e.Frame_Count, e.Picture_Type});
}

// The positions just after each picture start code of an MPEG video stream.
std::vector<std::uint64_t> Picture_Positions(const Bytes& bytes)
{
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0)
            out.push_back(i + 4);
    return out;
}

} // namespace

TEST_F(Mpegv_Fixtures, RawStreamsAreDescribedByExtensionAndByTrial)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const Fixture_Case& c : Raw_Cases()) {
        SCOPED_TRACE(c.File);
        const Bytes bytes = Read_Fixture(c.File);
        Write_File("stream.bin", std::string(bytes.begin(), bytes.end()));
        for (const std::string& path : {Fixture_Path("video", c.File), Native("stream.bin")}) {
            SCOPED_TRACE(path);
            Expect_Fields(Report(path), c.Fields);
        }
    }
}

TEST(Mpegv_Fixture_Splits, EveryBlockSizeAndTheMacroblockWalkGiveTheSameDescription)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto macroblocks = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"file_macroblocks_parse", u"1");
    };
    for (const char* name : {"m2v-tff.m2v", "m1v.m1v", "m2v-422.m2v", "hdv.m2v"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = Read_Fixture(name);
        const Avc_Run plain = Run_Every_Split(bytes);
        EXPECT_EQ(plain["Video/0/Format"], "MPEG Video");
        EXPECT_EQ(plain["#distrusted_slices"], "0");
        // The walk ends every slice exactly at its end (which checks the code tables) and
        // changes no field.
        const Avc_Run walked = Run_Every_Split(bytes, nullptr, macroblocks);
        EXPECT_EQ(walked["#distrusted_slices"], "0");
        auto fields_only = [](const Avc_Run& run) {
            Fields out;
            for (const auto& [key, value] : run.Lines)
                if (key[0] != '#')
                    out[key] = value;
            return out;
        };
        EXPECT_EQ(fields_only(walked), fields_only(plain));
    }
}

TEST(Mpegv_Fixture_Events, FramesAndPictureRecordsOfM2vTff)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    const Bytes bytes = Read_Fixture("m2v-tff.m2v");
    std::vector<Picture_Seen> pictures;
    const auto setup = [&pictures](QuorvintaLib::Options_PerFile& config) {
        config.Write_Demux_Unpacketize(true);
        config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(
            "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive_Pictures))
            + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&pictures))));
    };
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Mpegv(), bytes, 4097, setup);
    ASSERT_EQ(pictures.size(), 50u);
    const std::vector<std::uint64_t> positions = Picture_Positions(bytes);
    ASSERT_EQ(positions.size(), 50u);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        // Decoding order: the first closed group I P B B P B B P B B (its last two B
        // pictures come after the next I), then groups of 12, I B B P B B P B B P B B.
        const std::size_t j = i < 10 ? i + 2 : (i - 10) % 12;
        EXPECT_EQ(pictures[i].Type, i == 0 || j == 0 ? 0 : (j % 3 == 0 ? 1 : 2)) << "type";
        EXPECT_EQ(pictures[i].Frame_Count, i);
        EXPECT_EQ(pictures[i].Position, positions[i]);
    }

    // The frames: their lengths add up to the file, the first marked decodable alone.
    // Each split gives the same frames.
    const auto count_setup = [](QuorvintaLib::Options_PerFile& config) { config.Write_Demux_Unpacketize(true); };
    const auto framed = QuorvintaTest::Expect_Same_For_Every_Split(Make_Mpegv(), bytes, count_setup);
    std::istringstream lines(framed.Events);
    std::uint64_t total = 0;
    std::size_t frames = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("payload v3 ", 0) != 0)
            continue;
        total += std::stoull(line.substr(line.find(" length=") + 8));
        if (frames == 0) {
            EXPECT_NE(line.find(" marks=1"), std::string::npos) << line;
        }
        ++frames;
    }
    EXPECT_EQ(frames, 50u);
    EXPECT_EQ(total, bytes.size());
}

// A raw stream has decoding times counted from its start but no presentation times:
// its frames are delivered without one, the I pictures of later groups too.
TEST(Mpegv_Fixture_Events, RawStreamFramesHaveNoPresentationTime)
{
    const std::string path = std::string(QUORVINTA_FIXTURES) + "/video/m2v-tff.m2v";
    const std::vector<Seek_Test::Frame> frames = Seek_Test::Seek_And_Pull(path, nullptr).After;
    ASSERT_EQ(frames.size(), 50u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].Show, Seek_Test::None);
        if (i >= 1) {
            EXPECT_EQ(frames[i].Decode, i * 40000000);
        }
    }
}

TEST_F(Mpegv_Fixtures, ThroughTheEngineWithEventsPayloadsAddUpToTheFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string path = Fixture_Path("video", "m2v-tff.m2v");
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    instance.Apply_Option(u"File_Event_CallBackFunction",
                          OrnLib::WideText::Text_Of_Utf8(
                              "CallBack=memory://"
                              + std::to_string(reinterpret_cast<std::uintptr_t>(&QuorvintaTest::Event_Log::Receive))
                              + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&log))));
    instance.Apply_Option(u"ParseSpeed", u"1");
    instance.Apply_Option(u"Demux", u"container");
    instance.Apply_Option(u"File_Demux_Unpacketize", u"1");
    Report(instance, path);
    std::uint64_t total = 0;
    std::size_t frames = 0;
    for (std::size_t i = 0; i < log.Words.size(); ++i)
        if (QuorvintaLib::Event_Kind(log.Words[i]) == QuorvintaLib::Event_Kind_Payload
            && QuorvintaLib::Event_Layout_Version(log.Words[i]) == 3) { // each is also sent in layouts 2, 1 and 0
            ++frames;
            total += std::stoull(log.Lines[i].substr(log.Lines[i].find(" length=") + 8));
            // A top parser emits with no level of its own: the word's source byte is 0.
            EXPECT_EQ(log.Words[i], QuorvintaLib::Payload_Event_Word_V3);
        }
    EXPECT_EQ(frames, 50u);
    EXPECT_EQ(total, Read_Fixture("m2v-tff.m2v").size());
}

TEST_F(Mpegv_Fixtures, LargeFileIsReadAtItsHeadAndTail)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25 -t 60 -c:v "
                                "mpeg2video -b:v 1M -maxrate 1M -bufsize 327680 -f mpeg2video '"
                                + Native("long.m2v") + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg is not available";
    const std::string text = Read_File("long.m2v");
    const Bytes bytes(text.begin(), text.end());
    ASSERT_GT(bytes.size(), 3000000u);
    struct Case {
        float Speed;
        bool Jumps;
    } cases[] = {{0.5f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Speed);
        restore.With_Parse_Speed(c.Speed);
        QuorvintaTest::Read_Log reads;
        const auto run = QuorvintaTest::Feed_In_Blocks(Make_Mpegv(), bytes, 65536, nullptr, State_Lines, true,
                                                       false, &reads);
        const auto lines = Line_Map(run.Streams);
        EXPECT_EQ(lines.at("Video/0/Duration"), "60000"); // from the last group of pictures
        if (c.Jumps) {
            // bit_rate_value 2500: head and tail spans of 250000 bytes. Forty pictures
            // were counted before the jump, well inside the head.
            ASSERT_EQ(reads.Jumps.size(), 1u);
            EXPECT_EQ(reads.Jumps[0], bytes.size() - 250000);
            EXPECT_LT(reads.Bytes_Read, 800000u);
        } else {
            EXPECT_TRUE(reads.Jumps.empty());
            EXPECT_EQ(reads.Bytes_Read, bytes.size());
        }
    }
}

TEST_F(Mpegv_Fixtures, OtherContainersForcedToMpegVideoAreRefused)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* name : {"refuse.wav", "refuse.ts"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = Read_Fixture(name);
        for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(500)}) {
            SCOPED_TRACE(block);
            const auto run = QuorvintaTest::Feed_In_Blocks(Make_Mpegv(), bytes, block, nullptr, State_Lines);
            EXPECT_TRUE(run.Status & QuorvintaLib::Status_Done);
            EXPECT_FALSE(run.Status & QuorvintaLib::Status_Recognised);
        }
        // The analysis goes on to the other parsers; the file is not MPEG video.
        EXPECT_NE(Report(Fixture_Path("video", name), {{u"File_ForceParser", u"MPEG Video"}})["General/0/Format"],
                  "MPEG Video");
    }
}

TEST(Mpegv_Containers, GxfAndMpeg4HandTheirMpegVideoToTheParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Expect_Fields(Report(Fixture_Path("gxf", "mpeg2.gxf")), {{"Video/0/Format", "MPEG Video"},
                                                              {"Video/0/Format_Version", "Version 2"},
                                                              {"Video/0/Format_Profile", "Main@Main"}});
    Expect_Fields(Report(Fixture_Path("mpeg4", "m2v.mp4")), {{"Video/0/Format", "MPEG Video"},
                                                              {"Video/0/Format_Version", "Version 2"},
                                                              {"Video/0/Format_Profile", "Main@Main"}});
}
