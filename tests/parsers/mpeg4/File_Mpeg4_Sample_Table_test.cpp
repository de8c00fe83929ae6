// The sample tables of File_Mpeg4: counts that the atoms do not hold, the head limit, sync
// sample numbering, the lone first and last samples of the time-to-sample table, the
// multiplier of constant-size sound, compact sizes and the bit-rate mode.
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

using namespace Mpeg4Test;

namespace {

// One track (ID 1) of kind `handler`, in a movie of time scale 1000, with these
// sample-table atoms; media time scale 1000 unless given.
Mpeg4_Result Parse_Table(const Bytes& stbl, const char* handler = "vide", std::uint32_t media_scale = 1000,
                         const Parser_Maker& make = Make_Mpeg4())
{
    return Parse(Cat({Ftyp("isom"), Atom("moov", Cat({Mvhd(1000, 5000), Trak(1, handler, stbl, 5000, media_scale, 0)}))}),
                 nullptr, make);
}

std::vector<std::uint64_t> Numbers(std::uint64_t first, std::size_t count, std::uint64_t step = 1)
{
    std::vector<std::uint64_t> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = first + i * step;
    return v;
}

// A parser that, at an empty sample description, writes the fields an uncompressed sound
// entry would give its stream (written again when the description is offered again with
// more bytes), so that the multiplier comes from the sample sizes alone.
class Pcm_Entry_Mpeg4 : public File_Mpeg4 {
public:
    explicit Pcm_Entry_Mpeg4(const char* codec) : Codec(codec) {}
    void Read_Element_Body() override
    {
        if (Element_Id == QuorvintaLib::Code4("stsd") && Last_Stream_Is(QuorvintaLib::Stream_Audio)) {
            const std::uint32_t p = Last_Stream_Position();
            Put_Field_Named(QuorvintaLib::Stream_Audio, p, "CodecID", OrnLib::WideText::Text_Of_Utf8(Codec), true);
            Put_Field_Named(QuorvintaLib::Stream_Audio, p, "Channel(s)", u"2", true);
            Put_Field_Named(QuorvintaLib::Stream_Audio, p, "SamplingRate", u"44100", true);
            Put_Field_Named(QuorvintaLib::Stream_Audio, p, "BitDepth", u"16", true);
        }
        File_Mpeg4::Read_Element_Body();
    }
    const char* Codec;
};

} // namespace

TEST(Mpeg4_Sample_Table, CountsPastTheAtomKeepOnlyWhatWasRead)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // An 8-byte sync-sample table announcing 2^32 - 1 entries: nothing to keep.
    const Bytes huge_stss = Full_Atom("stss", 0, 0, U32(0xFFFFFFFF));
    Mpeg4_Result r = Parse_Table(Cat({Table("stss", {5, 6}), huge_stss}));
    EXPECT_TRUE(r.Track(1).stss.empty());
    // A sync-sample table and a time-to-sample table with one entry of many announced.
    r = Parse_Table(Cat({Table("stss", {1, 4}, 4, 0xFFFFFFFF), Table("stts", {0x300000064ull}, 8, 0xFFFFFFFF)}));
    EXPECT_EQ(r.Track(1).stss, (std::vector<std::uint64_t>{0, 3}));
    EXPECT_EQ(r.Track(1).stts_FrameCount, 3u);
    // The table is not whole: the three samples read are the source's, the header counts
    // the frames of its five seconds.
    EXPECT_EQ(r.Field("Video/0/Source_FrameCount"), "3");
    EXPECT_EQ(r.Field("Video/0/FrameCount"), "50");
    // The other tables stop at their last whole entry.
    r = Parse_Table(Cat({Table("stco", {10, 20}, 4, 1000), Full_Atom("stsc", 0, 0, Cat({U32(1000), Be({{1, 4}, {2, 4}, {1, 4}}), U32(5)})),
                         Full_Atom("stsz", 0, 0, Cat({U32(0), U32(0xFFFFFFFF), U32(7), U32(8)}))}));
    EXPECT_EQ(r.Track(1).stco, (std::vector<std::uint64_t>{10, 20}));
    EXPECT_EQ(r.Track(1).stsc.size(), 1u);
    EXPECT_EQ(r.Track(1).stsz_Total, (std::vector<std::uint64_t>{7, 8}));
}

TEST(Mpeg4_Sample_Table, HeadLimit)
{
    for (float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaTest::Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        std::vector<Chunk_Run> runs;
        for (std::uint32_t i = 0; i < 500; ++i)
            runs.push_back({i + 1, 2});
        const Mpeg4_Result r = Parse_Table(Cat({Table("stco", Numbers(1000, 1000)), Stsc(runs), Stsz(Numbers(100, 400))}));
        const Track_Copy& t = r.Track(1);
        const bool all = speed == 1.0f;
        EXPECT_EQ(t.stco.size(), all ? 1000u : 300u);
        EXPECT_EQ(t.stco.back(), all ? 1999u : 1299u);
        EXPECT_EQ(t.stsc.size(), all ? 500u : 300u);
        EXPECT_EQ(t.stsz.size(), all ? 400u : 300u);
        EXPECT_EQ(t.stsz_Total.size(), 400u); // every size counts
        EXPECT_EQ(t.stsz_StreamSize, 400u * 100 + 400u * 399 / 2);
    }
    QuorvintaTest::Global_Settings_Guard restore;
    const Mpeg4_Result r = Parse_Table(Table("co64", {0x100000000ull, 0x200000000ull}, 8));
    EXPECT_EQ(r.Track(1).stco, (std::vector<std::uint64_t>{0x100000000ull, 0x200000000ull}));
}

TEST(Mpeg4_Sample_Table, SyncSampleNumbers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Tables;
        std::vector<std::uint64_t> Expected;
    } cases[] = {
        {"counted from 1", Table("stss", {1, 11, 21}), {0, 10, 20}},
        {"counted from 0", Table("stss", {0, 10, 20}), {0, 10, 20}},
        {"partial sync samples append", Cat({Table("stss", {1, 11}), Table("stps", {6})}), {0, 10, 5}},
        {"a second table replaces", Cat({Table("stss", {1, 11}), Table("stss", {3})}), {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Parse_Table(c.Tables).Track(1).stss, c.Expected);
    }
}

TEST(Mpeg4_Sample_Table, TimeToSample)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Mpeg4_Result r = Parse_Table(Stts({{1, 1001}, {99, 1000}}));
    const Track_Copy& first = r.Track(1);
    EXPECT_EQ(first.stts_Duration_FirstFrame, 1001u);
    EXPECT_EQ(first.stts_Duration_LastFrame, 0u);
    EXPECT_EQ(first.stts_Min, 1000u);
    EXPECT_EQ(first.stts_Max, 1000u);
    EXPECT_EQ(first.stts_FrameCount, 100u);
    EXPECT_EQ(first.stts_Duration, 100001u);
    ASSERT_EQ(first.stts_Durations.size(), 2u);
    EXPECT_EQ(first.stts_Durations[0].Pos_End, 1u);
    EXPECT_EQ(first.stts_Durations[0].DTS_End, 1001u);
    EXPECT_EQ(first.stts_Durations[1].Pos_Begin, 1u);
    EXPECT_EQ(first.stts_Durations[1].Pos_End, 100u);
    EXPECT_EQ(first.stts_Durations[1].DTS_Begin, 1001u);
    EXPECT_EQ(first.stts_Durations[1].DTS_End, 100001u);
    // A hundred seconds of media in a track of five: the header gives the frame count.
    EXPECT_EQ(r.Field("Video/0/Source_FrameCount"), "100");
    EXPECT_EQ(r.Field("Video/0/FrameCount"), "5");

    r = Parse_Table(Stts({{99, 1000}, {1, 500}}));
    EXPECT_EQ(r.Track(1).stts_Duration_LastFrame, 500u);
    EXPECT_EQ(r.Track(1).stts_Min, 1000u);
    EXPECT_EQ(r.Track(1).stts_Max, 1000u);

    for (const Bytes& stts : {Stts({{1, 1001}, {10, 1000}, {10, 1000}, {1, 500}}), Stts({{1, 1001}, {99, 1000}})}) {
        // Four entries; or no media time scale.
        const bool four = stts.size() > 40;
        r = Parse_Table(stts, "vide", four ? 1000 : 0);
        EXPECT_EQ(r.Track(1).stts_Duration_FirstFrame, 0u);
        EXPECT_EQ(r.Track(1).stts_Duration_LastFrame, 0u);
        EXPECT_EQ(r.Track(1).stts_Min, four ? 500u : 1000u);
        EXPECT_EQ(r.Track(1).stts_Max, 1001u);
    }
    // Sound counted in samples has no frame count.
    EXPECT_EQ(Parse_Table(Stts({{5000, 1}}), "soun").Field("Audio/0/FrameCount"), "");
}

TEST(Mpeg4_Sample_Table, MultiplierOfConstantSizeSound)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Codec;
        std::uint32_t Size, Count;
        std::uint64_t Multiplier, Stream_Size;
    } cases[] = {
        // 2 x 44100 x 16 bits over 5000 ms is 882000 bytes: twice the 441000 counted.
        {"raw ", 1, 441000, 2, 882000},
        {"twos", 1, 441000, 2, 882000}, // PCM by the codec-identifier table
        {"raw ", 4, 220500, 1, 882000},  // a size of its own: no multiplier
        {"raw ", 1, 100000, 1, 100000},  // no multiplier fits
        {"mp4a", 1, 441000, 1, 441000},  // not uncompressed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Codec) + " " + std::to_string(c.Size));
        const char* codec = c.Codec;
        const Mpeg4_Result r =
            Parse_Table(Cat({Atom("stsd", Bytes(8, 0)), Stsz_Constant(c.Size, c.Count)}), "soun", 44100,
                        [codec] { return std::make_unique<Pcm_Entry_Mpeg4>(codec); });
        EXPECT_EQ(r.Track(1).stsz_Sample_Multiplier, c.Multiplier);
        EXPECT_EQ(r.Track(1).stsz_StreamSize, c.Stream_Size);
        EXPECT_EQ(r.Track(1).stsz_Sample_Count, c.Count);
        EXPECT_EQ(r.Field("Audio/0/BitRate_Mode"), "CBR");
    }
}

TEST(Mpeg4_Sample_Table, SampleSizesAndBitRateMode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Tables;
        std::vector<std::uint64_t> Sizes;
        const char* Mode;
    } cases[] = {
        {"within 1%", Stsz(Numbers(1000, 10)), Numbers(1000, 10), "CBR"},
        {"1% apart", Stsz(Numbers(1000, 11)), Numbers(1000, 11), "VBR"},
        {"with sync samples", Cat({Table("stss", {1}), Stsz({100, 5000})}), {100, 5000}, ""},
        {"constant, one sample", Stsz_Constant(100, 1), {}, ""},
        {"constant", Stsz_Constant(100, 2), {}, "CBR"},
        {"no entries", Stsz({}), {}, "CBR"},
        {"4-bit sizes", Stz2(4, 4, {0x12, 0x34}), {1, 2, 3, 4}, "VBR"},
        {"4-bit sizes, odd count", Stz2(4, 3, {0x12, 0x34}), {1, 2, 3}, "VBR"},
        {"8-bit sizes", Stz2(8, 2, {7, 7}), {7, 7}, "CBR"},
        {"16-bit sizes, the last one too", Stz2(16, 3, {0, 1, 0, 2, 1, 0}), {1, 2, 256}, "VBR"},
        {"12-bit sizes: not a size table", Stz2(12, 4, {1, 2, 3, 4, 5, 6}), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Table(c.Tables);
        EXPECT_EQ(r.Track(1).stsz_Total, c.Sizes);
        EXPECT_EQ(r.Track(1).stsz, c.Sizes);
        EXPECT_EQ(r.Field("Video/0/BitRate_Mode"), c.Mode);
    }
}
