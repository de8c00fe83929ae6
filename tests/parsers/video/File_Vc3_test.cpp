// VC-3: the frame sizes of the compression ids, the header fields of written frames
// (bit depth, scan, size), the bit rate from a creator's frame rate, an unlisted id and
// a wrong marker bit, the ffmpeg fixtures raw (through the trial), in MXF and in
// QuickTime, and the frame cut for demultiplexing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/File_Vc3.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace QuorvintaTest;
using QuorvintaLib::File_Vc3;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Frame_Layout {
    std::uint32_t Compression_Id = 1253;
    std::uint16_t Lines = 1080;
    std::uint16_t Samples = 1920;
    std::uint8_t Bit_Depth_Code = 1;
    bool Interlaced = false;
    bool Bad_Marker = false;
};

// A frame of the size of its id (or 640 bytes for an unlisted id): the header fields of
// SMPTE ST 2019-1 with their marker bits, then filler without a header prefix.
Bytes Frame(const Frame_Layout& f)
{
    const std::uint32_t size = File_Vc3::Frame_Size_Of(f.Compression_Id);
    Bytes b(size ? size : 640, 0x11);
    const std::uint8_t prefix[5] = {0x00, 0x00, 0x02, 0x80, 0x01};
    std::copy(prefix, prefix + 5, b.begin());
    b[5] = 0x00;
    b[6] = f.Bad_Marker ? 0x00 : 0x80; // 1, 00, x, 0000
    b[7] = 0xA0;                        // 1, 0, 1, 00000
    b[24] = std::uint8_t(f.Lines >> 8);
    b[25] = std::uint8_t(f.Lines);
    b[26] = std::uint8_t(f.Samples >> 8);
    b[27] = std::uint8_t(f.Samples);
    // bit depth (3), markers 1100010001 (10), interlace, 00
    const std::uint16_t bits = std::uint16_t(f.Bit_Depth_Code << 13 | 0x311 << 3 | (f.Interlaced ? 4 : 0));
    b[33] = std::uint8_t(bits >> 8);
    b[34] = std::uint8_t(bits);
    b[40] = std::uint8_t(f.Compression_Id >> 24);
    b[41] = std::uint8_t(f.Compression_Id >> 16);
    b[42] = std::uint8_t(f.Compression_Id >> 8);
    b[43] = std::uint8_t(f.Compression_Id);
    return b;
}

Bytes Frames(std::initializer_list<Frame_Layout> layouts)
{
    Bytes out;
    for (const Frame_Layout& f : layouts) {
        const Bytes frame = Frame(f);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

bool Has(const std::string& streams, const std::string& field) { return streams.find("  " + field + "\n") != std::string::npos; }

std::string Frames_Of(const File__Analyze& p) { return "  frames=" + std::to_string(p.Frame_Count) + "\n"; }

TEST(Vc3, FrameSizeOfEachCompressionId)
{
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1235, 917504}, {1238, 917504}, {1241, 917504}, {1243, 917504}, {1237, 606208}, {1242, 606208},
        {1250, 458752}, {1251, 458752}, {1252, 303104}, {1253, 188416}, {1239, 0},      {0, 0}};
    for (const auto& [id, size] : sizes)
        EXPECT_EQ(File_Vc3::Frame_Size_Of(id), size) << id;
}

TEST(Vc3, HeaderFieldsOfWrittenFrames)
{
    struct Case {
        Frame_Layout Layout;
        std::vector<const char*> Present;
    };
    Frame_Layout ten_bit;
    ten_bit.Bit_Depth_Code = 2;
    ten_bit.Interlaced = true;
    ten_bit.Lines = 540;
    Frame_Layout code3;
    code3.Bit_Depth_Code = 3;
    const Case cases[] = {
        {Frame_Layout{},
         {"Format = VC-3", "BitRate_Mode = CBR", "Width = 1920", "Height = 1080", "BitDepth = 8", "ColorSpace = YUV",
          "ChromaSubsampling = 4:2:2", "ScanType = Progressive", "frames=2"}},
        {ten_bit, {"BitDepth = 10", "ScanType = Interlaced", "Height = 540"}},
        {code3, {"BitDepth = 0"}},
    };
    for (const Case& c : cases) {
        const Feed_Result r = Expect_Same_For_Every_Split([] { return std::make_unique<File_Vc3>(); },
                                                          Frames({c.Layout, c.Layout}), nullptr, Frames_Of);
        EXPECT_TRUE(r.Status & QuorvintaLib::Status_Done);
        for (const char* field : c.Present)
            EXPECT_TRUE(Has(r.Streams, field)) << field << "\n" << r.Streams;
        EXPECT_EQ(r.Streams.find("BitRate = "), std::string::npos) << r.Streams;
    }
}

TEST(Vc3, BitRateFromTheCreatorsFrameRate)
{
    Frame_Layout f;
    f.Compression_Id = 1237;
    const Feed_Result r = Feed_In_Blocks(
        [] {
            auto p = std::make_unique<File_Vc3>();
            p->Frame_Rate = 30000.0f / 1001;
            return p;
        },
        Frames({f}), 0);
    // 8 x 606208 x 29.97: about 145.3 million, without decimals.
    const std::size_t at = r.Streams.find("  BitRate = ");
    ASSERT_NE(at, std::string::npos) << r.Streams;
    const std::string value = r.Streams.substr(at + 12, r.Streams.find('\n', at) - at - 12);
    EXPECT_EQ(value.size(), 9u) << value;
    EXPECT_NEAR(std::stod(value), 8.0 * 606208 * 30000 / 1001, 100.0);
}

TEST(Vc3, UnlistedIdAndWrongMarkerAreNotTaken)
{
    Frame_Layout unlisted;
    unlisted.Compression_Id = 1239;
    Frame_Layout bad;
    bad.Bad_Marker = true;
    // The 1239 frame is no element: the search goes on one byte later and finds the next.
    const Feed_Result r1 = Expect_Same_For_Every_Split([] { return std::make_unique<File_Vc3>(); },
                                                       Frames({unlisted, Frame_Layout{}}), nullptr, Frames_Of);
    EXPECT_TRUE(Has(r1.Streams, "frames=1")) << r1.Streams;
    EXPECT_TRUE(Has(r1.Streams, "Width = 1920")) << r1.Streams;
    // A wrong marker bit distrusts its frame: not counted.
    const Feed_Result r2 = Expect_Same_For_Every_Split([] { return std::make_unique<File_Vc3>(); },
                                                       Frames({bad, Frame_Layout{}}), nullptr, Frames_Of);
    EXPECT_TRUE(Has(r2.Streams, "frames=1")) << r2.Streams;
}

TEST(Vc3, FfmpegFixtures)
{
    const std::pair<const char*, const char*> common[] = {
        {"Video/0/Format", "VC-3"},        {"Video/0/BitRate_Mode", "CBR"},  {"Video/0/Width", "1920"},
        {"Video/0/Height", "1080"},        {"Video/0/BitDepth", "8"},        {"Video/0/ColorSpace", "YUV"},
        {"Video/0/ChromaSubsampling", "4:2:2"}, {"Video/0/ScanType", "Progressive"},
    };
    for (const char* file : {"vc3.dnxhd", "vc3.mxf", "vc3.mov"}) {
        const auto fields = VideoTest::Report(VideoTest::Fixture_Path(file));
        for (const auto& [key, value] : common)
            EXPECT_EQ(fields.count(key) ? fields.at(key) : "", value) << file << " " << key;
        // The raw frame has no frame rate, hence no bit rate; MXF gives the rate to the
        // parser (QuickTime's bit rate is the container's own, from its sample sizes).
        const std::string bit_rate = fields.count("Video/0/BitRate") ? fields.at("Video/0/BitRate") : "";
        if (std::string(file) == "vc3.dnxhd") {
            EXPECT_EQ(bit_rate, "");
        }
        if (std::string(file) == "vc3.mxf") {
            EXPECT_EQ(bit_rate, "37683200");
        }
    }
    Expect_Same_For_Every_Split([] { return std::make_unique<File_Vc3>(); }, AvcTest::Read_Fixture("vc3.dnxhd"));
}

TEST(Vc3, FrameCutForDemultiplexing)
{
    Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f); // "container"
    const Config_Setup unpacketize = [](Options_PerFile& config) { config.Write_Demux_Unpacketize(true); };
    const Feed_Result r = Expect_Same_For_Every_Split([] { return std::make_unique<File_Vc3>(); },
                                                      AvcTest::Read_Fixture("vc3.dnxhd"), unpacketize);
    EXPECT_EQ(VideoTest::Event_Values(r.Events, "payload v3 ", "length"), std::vector<std::string>{"188416"});
    EXPECT_EQ(VideoTest::Event_Values(r.Events, "payload v3 ", "marks"), std::vector<std::string>{"1"});
}

} // namespace
