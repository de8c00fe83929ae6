// H.263: the ffmpeg fixtures through the report program (raw streams reached through
// the trial, and a 3GP track), the run of temporal references that recognises the
// format, the picture start code search, and the PLUSPTYPE headers with their custom
// format and pixel aspect ratio.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"
#include "parsers/video/File_H263.h"
#include "parsers/video/H263_Writer.h"
#include "parsers/video/Video_Fixture_Report.h"
#include "parsers/video/Video_Test_Parent.h"

using namespace QuorvintaTest;
using namespace H263Test;
using QuorvintaLib::File_H263;

namespace {

std::unique_ptr<File__Analyze> Make_H263() { return std::make_unique<File_H263>(); }

bool Has(const std::string& streams, const std::string& field) { return streams.find("  " + field + "\n") != std::string::npos; }
bool Has_Name(const std::string& streams, const std::string& name)
{
    return streams.find("  " + name + " = ") != std::string::npos;
}

Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(VideoTest::Fixture_Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int> Range(int first, int count, int step = 1)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back((first + i * step) & 0xFF);
    return out;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void Expect_Fields(const std::map<std::string, std::string>& fields,
                   const std::vector<std::pair<const char*, const char*>>& expected)
{
    for (const auto& [key, value] : expected) {
        const auto found = fields.find(key);
        ASSERT_NE(found, fields.end()) << key;
        EXPECT_EQ(found->second, value) << key;
    }
}

TEST(H263_Fixtures, RawStreamsThroughTheTrial)
{
    // 29.97 frames per second steps the temporal reference by 1; 25 by 1 or 2.
    for (const char* name : {"h263.h263", "h263-25.h263"}) {
        SCOPED_TRACE(name);
        Expect_Fields(VideoTest::Report(VideoTest::Fixture_Path(name)),
                      {{"General/0/Format_Version", "H.263"},
                       {"Video/count", "1"},
                       {"Video/0/Format", "H.263"},
                       {"Video/0/Width", "176"},
                       {"Video/0/Height", "144"},
                       {"Video/0/PixelAspectRatio", "1.091"},
                       {"Video/0/ChromaSubsampling", "4:2:0"},
                       {"Video/0/BitDepth", "8"}});
    }
}

TEST(H263_Fixtures, TrackOfA3gpFile)
{
    // The track's own pixel aspect ratio box (1:1) stands; the stream's ratio is kept
    // as the original.
    Expect_Fields(VideoTest::Report(VideoTest::Fixture_Path("h263.3gp")),
                  {{"Video/count", "1"},
                   {"Video/0/Format", "H.263"},
                   {"Video/0/Width", "176"},
                   {"Video/0/Height", "144"},
                   {"Video/0/PixelAspectRatio_Original", "1.091"}});
}

TEST(H263_Fixtures, SameForEverySplit)
{
    const Feed_Result r = Expect_Same_For_Every_Split(Make_H263, Read_Fixture("h263-25.h263"));
    EXPECT_TRUE(r.Status & QuorvintaLib::Status_Recognised);
    EXPECT_TRUE(Has(r.Streams, "PixelAspectRatio = 1.091")) << r.Streams;
}

// The run: each temporal reference 1 to 30 steps after the last (modulo 256); a step
// of 0 or backwards breaks it, and the picture after the break starts a new one.
TEST(H263, RunOfTemporalReferences)
{
    struct Case {
        const char* Name;
        std::vector<int> References;
        bool Recognised;
    };
    const Case cases[] = {
        {"5 to 12", Range(5, 8), true},
        // Short of the budget but one run to the input end (below).
        {"5 to 11", Range(5, 7), true},
        {"255 then 0", Range(250, 8), true},
        {"steps of 2", Range(0, 8, 2), true},
        {"steps of 1 and 2", {0, 1, 2, 3, 4, 5, 7, 8}, true},
        {"a step of 30", Join(Range(0, 4), Range(33, 4)), true},
        {"a step of 31", Join(Range(0, 4), Range(34, 4)), false},
        {"a step of 0", Join(Range(0, 4), Range(3, 6)), false},
        {"backwards", Join(Range(0, 4), Range(2, 6)), false},
        {"a break restarting the run", Join(Range(0, 3), Range(100, 9)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result r = Expect_Same_For_Every_Split(Make_H263, Stream(c.References));
        EXPECT_EQ((r.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised) << r.Streams;
        if (c.Recognised) {
            EXPECT_TRUE(Has(r.Streams, "Width = 176")) << r.Streams;
        }
    }
    // At a parse speed below 0.3 two pictures are enough.
    Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.2f);
    EXPECT_TRUE(Feed_In_Blocks(Make_H263, Stream(Range(9, 2)), 0).Status & QuorvintaLib::Status_Recognised);
}

// A stream that ends before the budget is recognised when it begins with a picture and
// every picture in it is one run of at least two; one picture start code alone is too
// weak a sign.
TEST(H263, ShortStreamsAtTheInputEnd)
{
    const Bytes fixture = Read_Fixture("h263.h263");
    Bytes foreign_first = {0x12, 0x34};
    const Bytes two = Stream(Range(0, 2));
    foreign_first.insert(foreign_first.end(), two.begin(), two.end());
    Picture ufep2;
    ufep2.Source_Format = 7;
    ufep2.Ufep = 2;
    ufep2.Temporal_Reference = 3;
    Bytes uncounted = Stream(Range(0, 3));
    const Bytes last = Picture_Bytes(ufep2);
    uncounted.insert(uncounted.end(), last.begin(), last.end());
    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
    };
    const Case cases[] = {
        // Four pictures of the fixture, the last one cut.
        {"the first 10000 bytes of h263.h263", Bytes(fixture.begin(), fixture.begin() + 10000), true},
        {"two pictures", two, true},
        {"one picture", Stream(Range(0, 1)), false},
        {"bytes before the first picture", foreign_first, false},
        {"a run broken", Stream(Join(Range(0, 3), Range(100, 3))), false},
        {"a picture not counted (UFEP 2)", uncounted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result r = Expect_Same_For_Every_Split(Make_H263, c.Input);
        EXPECT_EQ((r.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised) << r.Streams;
        if (c.Recognised) {
            EXPECT_TRUE(Has(r.Streams, "Width = 176")) << r.Streams;
        }
    }
}

// ffmpeg's H.263+ at 320x240: a custom picture format, CPFMT PWI 79 and PHI 60.
TEST(H263_Fixtures, CustomPictureFormat)
{
    Expect_Fields(VideoTest::Report(VideoTest::Fixture_Path("h263p-320.h263")),
                  {{"Video/0/Format", "H.263"},
                   {"Video/0/Width", "320"},
                   {"Video/0/Height", "240"},
                   {"Video/0/PixelAspectRatio", "1.000"}});
    Expect_Same_For_Every_Split(Make_H263, Read_Fixture("h263p-320.h263"));
}

TEST(H263, PictureStartCodeSearch)
{
    struct Case {
        const char* Name;
        Bytes Input;
        bool Found;
        std::uint64_t Offset;
    };
    const Case cases[] = {
        {"start code", {0xAA, 0x00, 0x00, 0x80, 0x11}, true, 1},
        {"temporal reference bits in the third byte", {0x00, 0x00, 0x83, 0x11}, true, 0},
        {"00 00 84 is none", {0xAA, 0x00, 0x00, 0x84, 0x11, 0x22}, false, 6},
        {"00 00 at the buffer end kept", {0xAA, 0xBB, 0x00, 0x00}, false, 2},
        {"00 at the buffer end kept", {0xAA, 0xBB, 0xCC, 0x00}, false, 3},
        {"00 00 01 is none", {0x00, 0x00, 0x01, 0xB6, 0x55}, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        File_H263 h263;
        h263.Buffer = c.Input.data();
        h263.Buffer_Length = c.Input.size();
        EXPECT_EQ(h263.Find_Sync_Point(), c.Found);
        EXPECT_EQ(h263.Parse_Offset, c.Offset);
    }
}

TEST(H263, PlusPtypePictures)
{
    const auto pictures = [](std::initializer_list<Picture> heads, std::size_t count) {
        Bytes out;
        for (std::size_t i = 0; i < count; ++i) {
            Picture p = heads.begin()[std::min(i, heads.size() - 1)];
            p.Temporal_Reference = std::uint8_t(i);
            const Bytes b = Picture_Bytes(p);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    };
    Picture custom;
    custom.Source_Format = 7;
    custom.Extended_Format = 6;
    custom.Par_Code = 1;
    Picture extended = custom;
    extended.Par_Code = 15;
    extended.Epar_Width = 16;
    extended.Epar_Height = 9;
    Picture undefined = extended;
    undefined.Par_Code = 0;
    Picture zero_height = extended;
    zero_height.Epar_Height = 0;
    Picture cif = custom;
    cif.Extended_Format = 3;
    Picture update_none = custom;
    update_none.Ufep = 0;
    Picture ufep2 = extended;
    ufep2.Ufep = 2;

    // The writer's CPFMT holds PWI 43 and PHI 36: (43 + 1) x 4 by 36 x 4.
    Picture phi_zero = custom;
    phi_zero.Picture_Height_Indication = 0;
    struct Case {
        const char* Name;
        Bytes Input;
        bool Recognised;
        const char* Ratio; // an undefined ratio is not written: the stream's default shows
        const char* Width; // null: no size
        const char* Height;
    };
    const Case cases[] = {
        {"custom format, code 1", pictures({custom}, 8), true, "1.000", "176", "144"},
        {"custom format, EPAR 16:9", pictures({extended}, 8), true, "1.778", "176", "144"},
        {"custom format, code 0", pictures({undefined}, 8), true, "1.000", "176", "144"},
        {"EPAR height 0", pictures({zero_height}, 8), true, "1.000", "176", "144"},
        {"CIF in OPPTYPE", pictures({cif}, 8), true, "1.091", "352", "288"},
        // Without OPPTYPE a picture keeps the last one's format and size.
        {"UFEP 1, then 0", pictures({custom, update_none}, 8), true, "1.000", "176", "144"},
        {"UFEP 0 only", pictures({update_none}, 8), true, "1.091", nullptr, nullptr},
        // PHI 0 is forbidden: the width alone.
        {"PHI 0", pictures({phi_zero}, 8), true, "1.000", "176", nullptr},
        {"UFEP 2", pictures({ufep2}, 8), false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Feed_Result r = Expect_Same_For_Every_Split(Make_H263, c.Input);
        EXPECT_EQ((r.Status & QuorvintaLib::Status_Recognised) != 0, c.Recognised) << r.Streams;
        if (!c.Recognised)
            continue;
        EXPECT_TRUE(Has(r.Streams, std::string("PixelAspectRatio = ") + c.Ratio)) << r.Streams;
        EXPECT_EQ(Has_Name(r.Streams, "Width"), c.Width != nullptr) << r.Streams;
        EXPECT_EQ(Has_Name(r.Streams, "Height"), c.Height != nullptr) << r.Streams;
        if (c.Width) {
            EXPECT_TRUE(Has(r.Streams, std::string("Width = ") + c.Width)) << r.Streams;
        }
        if (c.Height) {
            EXPECT_TRUE(Has(r.Streams, std::string("Height = ") + c.Height)) << r.Streams;
        }
    }
}

TEST(H263, WholePicturesPerBlock)
{
    // The MPEG-4 sample entry's row sets the flag.
    QuorvintaLib::Mpeg4_Codec_Settings sample_entry;
    sample_entry.Whole_Frames = true;
    std::unique_ptr<File__Analyze> made(Make_Mpeg4_Codec_Parser(QuorvintaLib::Mpeg4_Codec::H263, sample_entry));
    auto* made_h263 = dynamic_cast<File_H263*>(made.get());
    ASSERT_NE(made_h263, nullptr);
    EXPECT_TRUE(made_h263->Whole_Buffer_Elements);

    // Each block ends a picture: the eighth is read with its block, although nothing
    // follows it and the size is not known.
    const Bytes input = Stream(Range(0, 8));
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        auto h263 = std::make_unique<File_H263>();
        h263->Whole_Buffer_Elements = whole;
        VideoTest::Video_Test_Parent parent(std::move(h263));
        parent.Start();
        parent.Feed_Fixed(input, 24);
        EXPECT_EQ(parent.Child->Is_Recognised(), whole);
        parent.Conclude();
    }
}

} // namespace
