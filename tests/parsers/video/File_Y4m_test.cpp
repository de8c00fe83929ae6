// YUV4MPEG2: the description from the header line, the frame count and bit rate from
// the file size, the ffmpeg fixtures through the analysis instance, and the header
// check's waiting and refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/File_Y4m.h"
#include "parsers/video/Video_Fixture_Report.h"
#include "parsers/video/Avc_Test_Support.h"

using namespace QuorvintaTest;
using QuorvintaLib::File_Y4m;

namespace {

std::vector<std::uint8_t> Bytes_Of(const std::string& text) { return {text.begin(), text.end()}; }

// The streams the parser gives for `head` as the start of a file of `file_size` bytes.
Feed_Result Run_Header(const std::string& head, std::uint64_t file_size)
{
    Options_PerFile config;
    Event_Log log;
    Register_Log(config, log);
    Ensure_Global_Defaults();
    File_Y4m parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(file_size);
    parser.Feed_Bytes(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    parser.Feed_End();
    Feed_Result result;
    result.Streams = Dump_Streams(parser);
    result.Status = parser.Status;
    return result;
}

bool Has(const std::string& streams, const std::string& field) { return streams.find("  " + field + "\n") != std::string::npos; }
bool Has_Name(const std::string& streams, const std::string& name)
{
    return streams.find("  " + name + " = ") != std::string::npos;
}

TEST(Y4m, HeaderLineGivesTheVideoDescription)
{
    // 45 bytes of header line and 50 frames of 622080 bytes, each after "FRAME\n".
    const std::string line = "YUV4MPEG2 W720 H576 F25:1 Ip A16:15 C420jpeg\n";
    ASSERT_EQ(line.size(), 45u);
    const Feed_Result r = Run_Header(line, 31104345);
    for (const char* field : {"Format = YUV4MPEG2", "Format = YUV", "ColorSpace = YUV", "Width = 720", "Height = 576",
                              "FrameRate = 25.000", "ScanType = Progressive", "PixelAspectRatio = 1.067",
                              "ChromaSubsampling = 4:2:0", "FrameCount = 50", "BitRate = 124416000.000"})
        EXPECT_TRUE(Has(r.Streams, field)) << field << "\n" << r.Streams;
    EXPECT_TRUE(r.Status & QuorvintaLib::Status_Done);
}

struct Parameter_Case {
    const char* Line;
    std::vector<const char*> Present;
    std::vector<const char*> Absent; // field names
};

TEST(Y4m, ParametersByTheirText)
{
    const Parameter_Case cases[] = {
        // 4:2:0 sited as MPEG-2 places it: the frame size of 4:2:0.
        {"YUV4MPEG2 W720 H576 F25:1 C420mpeg2\n", {"ChromaSubsampling = 4:2:0", "BitRate = 124416000.000"}, {}},
        {"YUV4MPEG2 W64 H48 F30000:1001 C422\n", {"FrameRate = 29.970", "ChromaSubsampling = 4:2:2"}, {}},
        // An I parameter of more than two characters is ignored.
        {"YUV4MPEG2 W64 H48 Ipx C444\n", {"ChromaSubsampling = 4:4:4"}, {"ScanType"}},
        {"YUV4MPEG2 W64 H48 It\n", {"ScanType = Interlaced", "ScanOrder = TFF"}, {"FrameCount"}},
        {"YUV4MPEG2 W64 H48 Ib\n", {"ScanType = Interlaced", "ScanOrder = BFF"}, {}},
        {"YUV4MPEG2 W64 H48 Im\n", {"ScanType = Mixed"}, {"ScanOrder"}},
        // Zero parts and more than two parts give nothing.
        // (A stream without a pixel aspect ratio is settled to 1.000 later.)
        {"YUV4MPEG2 W64 H48 F25:0 A0:1 C420\n", {"FrameCount = 2", "PixelAspectRatio = 1.000"}, {"FrameRate", "BitRate"}},
        {"YUV4MPEG2 W64 H48 F25:1:1 A2:1 C420\n", {"FrameCount = 2", "PixelAspectRatio = 2.000"}, {"FrameRate", "BitRate"}},
        // Lower-case letters and letters after W are no parameters; unreadable sizes are 0.
        {"YUV4MPEG2 w64 Y48 Wx H48 C420\n", {"Width = 0", "Height = 48"}, {"FrameCount"}},
        // Frame sizes of the other planes (64 x 48 pixels, one frame a second: the rate is
        // the frame size in bits); the deep forms take two bytes a sample.
        {"YUV4MPEG2 W64 H48 F1:1 C411\n", {"ChromaSubsampling = 4:1:1", "BitRate = 36864.000"}, {}},
        {"YUV4MPEG2 W64 H48 F1:1 Cmono\n", {"FrameCount = 3", "BitRate = 24576.000"}, {"ChromaSubsampling"}},
        {"YUV4MPEG2 W64 H48 F1:1 C444alpha\n", {"ChromaSubsampling = 4:4:4", "BitRate = 98304.000"}, {}},
        {"YUV4MPEG2 W64 H48 F1:1 C420p10\n", {"ChromaSubsampling = 4:2:0", "BitRate = 73728.000"}, {}},
        {"YUV4MPEG2 W64 H48 F1:1 C422p12\n", {"ChromaSubsampling = 4:2:2", "BitRate = 98304.000"}, {}},
        {"YUV4MPEG2 W64 H48 F1:1 C444p16\n", {"ChromaSubsampling = 4:4:4", "BitRate = 147456.000"}, {}},
        {"YUV4MPEG2 W64 H48 F1:1 Cmono9\n", {"FrameCount = 1", "BitRate = 49152.000"}, {"ChromaSubsampling"}},
        // Depths outside 9 to 16, and forms that are not the table's, stay unknown.
        {"YUV4MPEG2 W64 H48 F1:1 C420p8\n", {"Width = 64"}, {"ChromaSubsampling", "FrameCount", "BitRate"}},
        {"YUV4MPEG2 W64 H48 F1:1 C420p17\n", {"Width = 64"}, {"ChromaSubsampling", "FrameCount", "BitRate"}},
        {"YUV4MPEG2 W64 H48 F1:1 C420p\n", {"Width = 64"}, {"ChromaSubsampling", "FrameCount", "BitRate"}},
        {"YUV4MPEG2 W64 H48 F1:1 C411p10\n", {"Width = 64"}, {"ChromaSubsampling", "FrameCount", "BitRate"}},
        {"YUV4MPEG2 W64 H48 F1:1 Cmono10x\n", {"Width = 64"}, {"FrameCount", "BitRate"}},
        // A repeated parameter takes its last readable value, in the fields as in the frame
        // size (64 x 48 in 4:2:0 at one frame a second).
        {"YUV4MPEG2 W32 W64 H48 F30:1 F1:1 F1:0 A2:1 A1:1 C422 C420 Cbad It Ip\n",
         {"Width = 64", "FrameRate = 1.000", "PixelAspectRatio = 1.000", "ChromaSubsampling = 4:2:0",
          "BitRate = 36864.000", "ScanType = Progressive"},
         {"ScanOrder"}},
        {"YUV4MPEG2 W64 H48 F1:1 C420 Cmono Ib\n", {"BitRate = 24576.000", "ScanOrder = BFF"}, {"ChromaSubsampling"}},
        // Sizes whose frame would not fit 64 bits write neither count nor rate.
        {"YUV4MPEG2 W1099511627776 H1099511627776 F25:1 C444\n", {"Width = 1099511627776"}, {"FrameCount", "BitRate"}},
    };
    for (const Parameter_Case& c : cases) {
        const Feed_Result r = Run_Header(c.Line, 10000);
        for (const char* field : c.Present)
            EXPECT_TRUE(Has(r.Streams, field)) << c.Line << field << "\n" << r.Streams;
        for (const char* name : c.Absent)
            EXPECT_FALSE(Has_Name(r.Streams, name)) << c.Line << name << "\n" << r.Streams;
    }
}

TEST(Y4m, HeaderCheckWaitsAndRefuses)
{
    // Nine bytes or fewer: neither recognised nor refused until the input ends.
    const Feed_Result short_file = Feed_In_Blocks([] { return std::make_unique<File_Y4m>(); },
                                                  Bytes_Of("YUV4MPEG2"), 0);
    EXPECT_EQ(short_file.Status & QuorvintaLib::Status_Recognised, 0u);
    EXPECT_EQ(short_file.Streams, "");
    // A wrong signature is refused with ten bytes; a line without its feed waits.
    Options_PerFile config;
    Ensure_Global_Defaults();
    File_Y4m refused;
    refused.Attach_Stream_Tables(nullptr, &config, nullptr);
    refused.Feed_Start(100);
    refused.Feed_Bytes(reinterpret_cast<const std::uint8_t*>("YUV4MPEG2_W"), 11);
    EXPECT_TRUE(refused.Is_Done());
    EXPECT_FALSE(refused.Is_Recognised());
    File_Y4m waiting;
    waiting.Attach_Stream_Tables(nullptr, &config, nullptr);
    waiting.Feed_Start(100);
    waiting.Feed_Bytes(reinterpret_cast<const std::uint8_t*>("YUV4MPEG2 W64 H48"), 17);
    EXPECT_FALSE(waiting.Is_Done());
    EXPECT_FALSE(waiting.Is_Recognised());
}

TEST(Y4m, FixturesThroughTheInstanceAndInEveryBlockSize)
{
    struct Fixture {
        const char* File;
        std::vector<std::pair<const char*, const char*>> Fields; // empty value: absent
    };
    const Fixture fixtures[] = {
        {"y4m.y4m",
         {{"General/0/Format", "YUV4MPEG2"}, {"Video/0/Format", "YUV"}, {"Video/0/ColorSpace", "YUV"},
          {"Video/0/Width", "64"}, {"Video/0/Height", "48"}, {"Video/0/FrameRate", "25.000"},
          {"Video/0/PixelAspectRatio", "1.000"}, {"Video/0/ScanType", "Progressive"},
          {"Video/0/ChromaSubsampling", "4:2:0"}, {"Video/0/FrameCount", "5"}, {"Video/0/BitRate", "921600.000"}}},
        {"y4m-422.y4m",
         {{"Video/0/FrameRate", "29.970"}, {"Video/0/PixelAspectRatio", "1.067"},
          {"Video/0/ChromaSubsampling", "4:2:2"}, {"Video/0/FrameCount", "5"}, {"Video/0/BitRate", "1473086.913"}}},
        // Two 32x24 frames at 25 fps of the colour spaces ffmpeg tags C420mpeg2, C411,
        // Cmono and C420p10.
        {"y4m-mpeg2.y4m",
         {{"Video/0/ChromaSubsampling", "4:2:0"}, {"Video/0/FrameCount", "2"}, {"Video/0/BitRate", "230400.000"}}},
        {"y4m-411.y4m",
         {{"Video/0/ChromaSubsampling", "4:1:1"}, {"Video/0/FrameCount", "2"}, {"Video/0/BitRate", "230400.000"}}},
        {"y4m-mono.y4m",
         {{"Video/0/ChromaSubsampling", ""}, {"Video/0/FrameCount", "2"}, {"Video/0/BitRate", "153600.000"}}},
        {"y4m-p10.y4m",
         {{"Video/0/ChromaSubsampling", "4:2:0"}, {"Video/0/FrameCount", "2"}, {"Video/0/BitRate", "460800.000"}}},
    };
    for (const Fixture& f : fixtures) {
        const auto fields = VideoTest::Report(VideoTest::Fixture_Path(f.File));
        for (const auto& [key, value] : f.Fields)
            EXPECT_EQ(fields.count(key) ? fields.at(key) : "", value) << f.File << " " << key;
        Expect_Same_For_Every_Split([] { return std::make_unique<File_Y4m>(); },
                                    AvcTest::Read_Fixture(f.File));
    }
}

} // namespace
