// Dirac: the sequence header with the base video formats and custom values, the prefix
// search and its kept partial prefixes, the jump over unwanted parse units (large ones
// and bad offsets included), the end of sequence, conclusion and resumption, and the
// ffmpeg VC-2 fixture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/Dirac_Writer.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace QuorvintaTest;
using namespace DiracTest;
using QuorvintaLib::File_Dirac;

namespace {

std::unique_ptr<File__Analyze> Make_Dirac() { return std::make_unique<File_Dirac>(); }

bool Has(const std::string& streams, const std::string& field) { return streams.find("  " + field + "\n") != std::string::npos; }
bool Has_Name(const std::string& streams, const std::string& name)
{
    return streams.find("  " + name + " = ") != std::string::npos;
}

// A sequence header, two pictures and an end of sequence.
Bytes Stream_With(const Bytes& sequence_header_body)
{
    Bytes s = Unit(0x00, sequence_header_body);
    Append(s, Unit(0x0C, Bytes(40, 0x55)));
    Append(s, Unit(0x0C, Bytes(40, 0xAA)));
    Append(s, Unit(0x10, {}, 0));
    return s;
}

struct Header_Case {
    const char* Name;
    std::uint32_t Base_Video_Format;
    std::function<void(Bit_Writer&)> Custom;
    std::vector<const char*> Present;
    std::vector<const char*> Absent;
};

TEST(Dirac, SequenceHeaderValues)
{
    auto flags = [](std::vector<int> bits_and_numbers) {
        // >= 0: a flag bit (0 or 1); < 0: the number -n - 1.
        return [bits_and_numbers](Bit_Writer& w) {
            for (int v : bits_and_numbers)
                v >= 0 ? w.Bit(v != 0) : w.Number(std::uint64_t(-v - 1));
        };
    };
    auto N = [](int n) { return -n - 1; };
    const Header_Case cases[] = {
        {"format 8", 8, No_Custom,
         {"Width = 704", "Height = 576", "PixelAspectRatio = 1.091", "DisplayAspectRatio = 1.333", "FrameRate = 25.000",
          "ScanType = Interlaced", "Interlacement = Interlaced"},
         {}},
        {"format 1", 1, No_Custom, {"Width = 176", "Height = 120", "FrameRate = 14.985", "DisplayAspectRatio = 1.333"}, {}},
        // Unknown above 20: only format and codec.
        {"format 21", 21, No_Custom, {"Format = Dirac", "source_par = 0"}, {"Width", "FrameRate", "ScanType"}},
        // Custom dimensions without a clean area: the sizes follow them. Without either, the
    // base format's clean area (format 8's above).
        {"custom size", 4, flags({1, N(100), N(50), 0, 0, 0, 0, 0, 0, 0}), {"Width = 100", "Height = 50"}, {}},
        {"custom clean area", 4, flags({0, 0, 0, 0, 0, 1, N(300), N(200), N(2), N(4), 0, 0}),
         {"Width = 300", "Height = 200", "FrameRate = 12.500"}, {}},
        {"rate index 0", 4, flags({0, 0, 0, 1, N(0), N(30000), N(1001), 0, 0, 0, 0}), {"FrameRate = 29.970"}, {}},
        {"rate index 1", 4, flags({0, 0, 0, 1, N(1), 0, 0, 0, 0}), {"FrameRate = 23.976"}, {}},
        {"rate index 10", 0, flags({0, 0, 0, 1, N(10), 0, 0, 0, 0}), {"FrameRate = 12.500"}, {}},
        {"rate index 11", 4, flags({0, 0, 0, 1, N(11), 0, 0, 0, 0}), {"Width = 352"}, {"FrameRate"}},
        {"rate denominator 0", 4, flags({0, 0, 0, 1, N(0), N(25), N(0), 0, 0, 0, 0}), {"Width = 352"}, {"FrameRate"}},
        {"aspect index 6", 0, flags({0, 0, 0, 0, 1, N(6), 0, 0, 0}), {"PixelAspectRatio = 1.333"}, {}},
        // Unknown ratios: the parser writes none (the stream's settled default is 1).
        {"aspect index 7", 0, flags({0, 0, 0, 0, 1, N(7), 0, 0, 0}), {"Width = 640", "source_par = 0"}, {}},
        {"aspect denominator 0", 0, flags({0, 0, 0, 0, 1, N(0), N(4), N(0), 0, 0, 0}),
         {"FrameRate = 23.976", "source_par = 0"}, {}},
        // Custom signal range and colour description with index 0: their values are read past.
        {"signal range and colour description", 9, flags({0, 0, 0, 0, 0, 0, 1, N(0), N(16), N(219), N(128), N(224), 1, N(0), 1,
                                                   N(1), 0, 1, N(2)}),
         {"Width = 1280", "FrameRate = 59.940", "ScanType = Progressive", "Interlacement = PPF"}, {}},
    };
    for (const Header_Case& c : cases) {
        const Feed_Result r = Expect_Same_For_Every_Split(
            Make_Dirac, Stream_With(Sequence_Header_Body(c.Base_Video_Format, c.Custom)), nullptr,
            [](const File__Analyze& p) {
                const float par = static_cast<const File_Dirac&>(p).Source.pixel_aspect_ratio;
                return std::string("  source_par = ") + (par == 0 ? "0" : "set") + "\n";
            });
        EXPECT_TRUE(r.Status & QuorvintaLib::Status_Recognised) << c.Name;
        for (const char* field : c.Present)
            EXPECT_TRUE(Has(r.Streams, field)) << c.Name << ": " << field << "\n" << r.Streams;
        for (const char* name : c.Absent)
            EXPECT_FALSE(Has_Name(r.Streams, name)) << c.Name << ": " << name << "\n" << r.Streams;
    }
    // A major version above 2 is skipped: the reset values.
    const Feed_Result v3 = Feed_In_Blocks(Make_Dirac, Stream_With(Sequence_Header_Body(8, No_Custom, 3)), 0);
    EXPECT_TRUE(Has(v3.Streams, "Format = Dirac")) << v3.Streams;
    EXPECT_FALSE(Has_Name(v3.Streams, "Width")) << v3.Streams;
}

TEST(Dirac, BaseVideoFormatTables)
{
    const auto f8 = QuorvintaLib::DiracBaseVideoFormat_Defaults(8);
    EXPECT_EQ(f8.frame_width, 720u);
    EXPECT_EQ(f8.clean_width, 704u);
    EXPECT_EQ(f8.left_offset, 8u);
    EXPECT_EQ(f8.chroma_format, 1);
    EXPECT_EQ(f8.source_sampling, 1);
    EXPECT_FLOAT_EQ(f8.frame_rate, 25.0f);
    const auto f21 = QuorvintaLib::DiracBaseVideoFormat_Defaults(21);
    EXPECT_EQ(f21.frame_width, 0u);
    EXPECT_EQ(f21.chroma_format, -1);
    EXPECT_EQ(f21.frame_rate, 0.0f);
    EXPECT_EQ(QuorvintaLib::DiracFrameRate_Value(0), 0.0f);
    EXPECT_FLOAT_EQ(QuorvintaLib::DiracFrameRate_Value(11), 24000.0f / 1001);
    EXPECT_EQ(QuorvintaLib::DiracPixelAspectRatio_Value(0), 0.0f);
    EXPECT_EQ(QuorvintaLib::DiracPixelAspectRatio_Value(7), 1.0f);
}

TEST(Dirac, PrefixSearchKeepsPartialPrefixes)
{
    struct Case {
        Bytes Buffer;
        bool Found;
        std::uint64_t Offset;
    };
    const Case cases[] = {
        {{0x42, 0x42, 0x42, 0x43, 0x44}, true, 1},
        {{0x00, 0x01, 0x02, 0x42, 0x42, 0x43, 0x44, 0x00}, true, 3},
        {{0x00, 0x00, 0x00, 0x42, 0x42, 0x43}, false, 3},
        {{0x00, 0x00, 0x00, 0x00, 0x42, 0x42}, false, 4},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x42}, false, 5},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x41}, false, 6},
        {{0x42, 0x43, 0x42, 0x43, 0x44, 0x45, 0x42, 0x42, 0x44}, false, 9},
    };
    for (const Case& c : cases) {
        File_Dirac parser;
        parser.Buffer = c.Buffer.data();
        parser.Buffer_Length = c.Buffer.size();
        parser.Parse_Offset = 0;
        EXPECT_EQ(parser.Find_Sync_Point(), c.Found) << c.Offset;
        EXPECT_EQ(parser.Parse_Offset, c.Offset);
    }
}

TEST(Dirac, UnwantedUnitsAreJumpedOver)
{
    // Before the sequence header pictures are not wanted: passed over uncounted, a huge one
    // fed in 64 KiB blocks, and ones whose offsets are 0 or 5, below the header size.
    Bytes s = Unit(0x0C, Bytes(1 << 20, 0x42));
    Append(s, Unit(0x0C, {}, 0));
    Append(s, Unit(0x0C, {}, 5));
    Append(s, Unit(0xE8, Bytes(300, 0x42)));
    Append(s, Unit(0x00, Sequence_Header_Body(4, No_Custom)));
    Append(s, Unit(0x0C, Bytes(20, 0)));
    Append(s, Bytes(100, 0x42)); // the end of the file is no parse unit
    const Feed_Result whole = Feed_In_Blocks(Make_Dirac, s, 0);
    for (std::size_t block : {std::size_t(65536), std::size_t(4097), std::size_t(13)}) {
        const Feed_Result split = Feed_In_Blocks(Make_Dirac, s, block);
        EXPECT_EQ(First_Difference(whole.Text(), split.Text()), "") << block;
    }
    EXPECT_TRUE(Has(whole.Streams, "Width = 352")) << whole.Streams;
    EXPECT_TRUE(whole.Status & QuorvintaLib::Status_Done);
}

TEST(Dirac, EndOfSequenceEndsUnlessAskedToGoOn)
{
    // The end of sequence with next_parse_offset 0 is a 13-byte element; the last
    // picture follows it.
    Bytes s = Unit(0x00, Sequence_Header_Body(4, No_Custom));
    Append(s, Unit(0x10, {}, 0));
    Append(s, Unit(0x0C, Bytes(10, 0)));
    const auto count_of = [](const File__Analyze& p) { return "frames=" + std::to_string(p.Frame_Count) + "\n"; };
    const Feed_Result ended = Expect_Same_For_Every_Split(Make_Dirac, s, nullptr, count_of);
    EXPECT_TRUE(Has(ended.Streams, "Width = 352"));
    EXPECT_NE(ended.Streams.find("frames=0"), std::string::npos) << ended.Streams;
    const Feed_Result went_on = Expect_Same_For_Every_Split(
        [] {
            auto p = std::make_unique<File_Dirac>();
            p->Continue_After_Sequence_End = true;
            return p;
        },
        s, nullptr, count_of);
    EXPECT_TRUE(Has(went_on.Streams, "Width = 352"));
    EXPECT_NE(went_on.Streams.find("frames=1"), std::string::npos) << went_on.Streams;
}

TEST(Dirac, ConcludedParserFedAgainStartsOverFromTheSequenceHeader)
{
    const Bytes s = Stream_With(Sequence_Header_Body(8, No_Custom));
    Options_PerFile config;
    Ensure_Global_Defaults();
    File_Dirac parser;
    parser.File_Name = u"named.drc";
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(s.size());
    parser.Feed_Bytes(s.data(), s.size());
    parser.Feed_End();
    ASSERT_TRUE(parser.Is_Done());
    // Conclusion leaves only the sequence header wanted, in a table of 256 entries.
    EXPECT_TRUE(parser.Wanted_Parse_Codes[0x00]);
    EXPECT_FALSE(parser.Wanted_Parse_Codes[0x0C]);
    parser.Reset_Position();
    parser.Feed_Bytes(s.data(), s.size());
    parser.Feed_End();
    EXPECT_EQ(parser.Read_Field_Named(QuorvintaLib::Stream_Video, 0, "Width").Encode_Utf8(), "704");
}

const std::pair<const char*, const char*> Vc2_Fixture_Fields[] = {
    {"Video/0/Format", "Dirac"},          {"Video/0/Width", "352"},
    {"Video/0/Height", "288"},            {"Video/0/PixelAspectRatio", "1.000"},
    {"Video/0/DisplayAspectRatio", "1.222"}, {"Video/0/FrameRate", "25.000"},
    {"Video/0/ChromaSubsampling", "4:2:0"}, {"Video/0/ScanType", "Progressive"},
    {"Video/0/Interlacement", "PPF"},
};

TEST(Dirac, Vc2FixtureIsRecognisedAtItsFirstPicture)
{
    const auto fields = VideoTest::Report(VideoTest::Fixture_Path("dirac.drc"));
    for (const auto& [key, value] : Vc2_Fixture_Fields)
        EXPECT_EQ(fields.count(key) ? fields.at(key) : "", value) << key;
    // The 0xE8 pictures (VC-2 high quality) count: the budget of 1 ends the parse at the
    // first, in 1-byte blocks too.
    const auto count_of = [](const File__Analyze& p) { return "frames=" + std::to_string(p.Frame_Count) + "\n"; };
    const Feed_Result r = Expect_Same_For_Every_Split(Make_Dirac, AvcTest::Read_Fixture("dirac.drc"), nullptr, count_of);
    EXPECT_NE(r.Streams.find("frames=1"), std::string::npos) << r.Streams;
}

// The fixture cut inside its first picture, and after it (without the end of sequence
// that follows): the sequence header read at the start of the input describes both.
TEST(Dirac, StreamsCutAfterTheirSequenceHeader)
{
    const Bytes fixture = AvcTest::Read_Fixture("dirac.drc");
    std::size_t picture = 0;
    while (picture + 13 <= fixture.size() && !(fixture[picture] == 'B' && fixture[picture + 1] == 'B'
                                                && fixture[picture + 4] == 0xE8))
        ++picture;
    ASSERT_LT(picture + 13, fixture.size());
    const std::size_t size = std::size_t(fixture[picture + 5]) << 24 | std::size_t(fixture[picture + 6]) << 16
                             | std::size_t(fixture[picture + 7]) << 8 | fixture[picture + 8];
    ASSERT_LE(picture + size, fixture.size());
    const auto head = [&fixture](std::size_t length) { return Bytes(fixture.begin(), fixture.begin() + std::ptrdiff_t(length)); };
    Bytes foreign_first = {0x12, 0x34};
    const Bytes cut = head(picture + size / 2);
    foreign_first.insert(foreign_first.end(), cut.begin(), cut.end());
    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
    };
    const Case cases[] = {
        {"inside the first picture", cut, true},
        {"the first picture whole", head(picture + size), true},
        {"inside the sequence header", head(20), false},
        // A sound sequence header is sign enough wherever the stream starts.
        {"bytes before the first parse unit", foreign_first, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result r = Expect_Same_For_Every_Split(Make_Dirac, c.Input);
        EXPECT_EQ((r.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised) << r.Streams;
        if (!c.Recognised)
            continue;
        for (const char* field : {"Format = Dirac", "Width = 352", "Height = 288", "FrameRate = 25.000"})
            EXPECT_TRUE(Has(r.Streams, field)) << field << "\n" << r.Streams;
    }
}

} // namespace
