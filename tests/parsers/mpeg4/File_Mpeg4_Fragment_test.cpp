// Movie fragments: track-extends defaults, track-fragment headers and runs turned into
// the per-track tables, and runs whose sample count the atom or the input cannot hold.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

using namespace Mpeg4Test;

namespace {

Bytes Trex(std::uint32_t track, std::uint32_t duration, std::uint32_t size)
{
    return Full_Atom("trex", 0, 0, Cat({U32(track), U32(1), U32(duration), U32(size), U32(0)}));
}

// tfhd with the fields its flags name, in order.
Bytes Tfhd(std::uint32_t flags, std::uint32_t track, std::uint64_t base = 0, std::uint32_t duration = 0,
           std::uint32_t size = 0)
{
    Bytes body = U32(track);
    if (flags & 0x1)
        body = Cat({body, U64(base)});
    if (flags & 0x8)
        body = Cat({body, U32(duration)});
    if (flags & 0x10)
        body = Cat({body, U32(size)});
    return Full_Atom("tfhd", 0, flags, body);
}

// trun: the count, the data offset when flag 0x1, then `samples` as written.
Bytes Trun(std::uint32_t flags, std::uint32_t count, std::int32_t data_offset, const Bytes& samples = {})
{
    Bytes body = U32(count);
    if (flags & 0x1)
        body = Cat({body, U32(std::uint32_t(data_offset))});
    return Full_Atom("trun", 0, flags, Cat({body, samples}));
}

// A movie of two empty tracks with their defaults, then `fragments`.
Bytes Fragmented(const Bytes& fragments, const Bytes& tail = {})
{
    const Bytes empty = Cat({Stsd({}), Stts({}), Stsc({}), Stsz({}), Table("stco", {})});
    return Cat({Ftyp("iso5"),
                Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", empty, 0, 1000), Trak(2, "soun", empty, 0, 48000),
                                  Atom("mvex", Cat({Trex(1, 40, 7), Trex(2, 1024, 9)}))})),
                fragments, tail});
}

} // namespace

TEST(Mpeg4_Fragment, RunsBecomeTheTrackTables)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Durations and sizes per sample, with the moof as base.
    const Bytes run = Trun(0x301, 3, 16, Be({{10, 4}, {100, 4}, {20, 4}, {200, 4}, {30, 4}, {300, 4}}));
    Mpeg4_Result r = Parse(Fragmented(Atom("moof", Atom("traf", Cat({Tfhd(0, 1), run})))));
    const std::uint64_t moof = Fragmented({}).size();
    Track_Copy t = r.Track(1);
    EXPECT_EQ(t.stco, (std::vector<std::uint64_t>{moof + 16}));
    ASSERT_EQ(t.stsc.size(), 1u);
    EXPECT_EQ(t.stsc[0].FirstChunk, 1u);
    EXPECT_EQ(t.stsc[0].SamplesPerChunk, 3u);
    ASSERT_EQ(t.stts.size(), 3u);
    EXPECT_EQ(t.stts[2].SampleCount, 1u);
    EXPECT_EQ(t.stts[2].SampleDuration, 30u);
    EXPECT_EQ(t.stsz_Total, (std::vector<std::uint64_t>{100, 200, 300}));
    EXPECT_EQ(t.stsz_StreamSize, 600u);
    EXPECT_EQ(r.Field("Video/0/FrameCount"), "3");
    EXPECT_EQ(r.Field("Video/0/Duration"), "60");

    // The header names track 2 (not the first): its defaults; a base data offset and a
    // negative data offset place the chunk before the base. Without a base and a data
    // offset a run adds no chunk, only its run of samples.
    const Bytes trafs = Cat({Atom("traf", Cat({Tfhd(0x1, 2, 100), Trun(0x1, 2, -50)})),
                             Atom("traf", Cat({Tfhd(0, 2), Trun(0, 4, 0)}))});
    r = Parse(Fragmented(Atom("moof", trafs)));
    t = r.Track(2);
    EXPECT_EQ(t.stco, (std::vector<std::uint64_t>{50}));
    ASSERT_EQ(t.stsc.size(), 2u);
    EXPECT_EQ(t.stsc[1].FirstChunk, 2u);
    EXPECT_EQ(t.stsc[1].SamplesPerChunk, 4u);
    ASSERT_EQ(t.stts.size(), 2u);
    EXPECT_EQ(t.stts[0].SampleCount, 2u);
    EXPECT_EQ(t.stts[0].SampleDuration, 1024u); // the track's trex
    EXPECT_EQ(t.stsz, (std::vector<std::uint64_t>(6, 9)));
    EXPECT_TRUE(t.stsz_Total.empty());
    EXPECT_TRUE(r.Track(1).stco.empty());
    // The header's own defaults win over the track's.
    r = Parse(Fragmented(Atom("moof", Atom("traf", Cat({Tfhd(0x18, 2, 0, 512, 11), Trun(0, 1, 0)})))));
    EXPECT_EQ(r.Track(2).stts[0].SampleDuration, 512u);
    EXPECT_EQ(r.Track(2).stsz, (std::vector<std::uint64_t>{11}));
}

TEST(Mpeg4_Fragment, CountsBeyondTheAtomOrTheInput)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    // 0xFFFFFFFF samples with sizes: two are in the atom.
    Mpeg4_Result r = Parse(Fragmented(Atom("moof", Atom("traf", Cat({Tfhd(0, 1), Trun(0x200, 0xFFFFFFFF, 0, Be({{5, 4}, {6, 4}}))})))));
    EXPECT_EQ(r.Track(1).stsz_Total, (std::vector<std::uint64_t>{5, 6}));
    EXPECT_EQ(r.Track(1).stsc[0].SamplesPerChunk, 2u);
    // Without sizes, the default size of 7: as many as the input holds from the run's
    // position; the time-to-sample entry counts the same.
    const Bytes file = Fragmented(Atom("moof", Atom("traf", Cat({Tfhd(0x1, 1, 0), Trun(0x1, 0xFFFFFFFF, 0)}))));
    r = Parse(file);
    EXPECT_EQ(r.Track(1).stsz.size(), file.size() / 7);
    EXPECT_EQ(r.Track(1).stts_FrameCount, file.size() / 7);
    // Several such runs share the input's bytes.
    const Bytes twice = Fragmented(Atom("moof", Atom("traf", Cat({Tfhd(0x1, 1, 0), Trun(0x1, 0xFFFFFFFF, 0),
                                                                   Trun(0x1, 0xFFFFFFFF, 0)}))));
    EXPECT_EQ(Parse(twice).Track(1).stsz.size(), twice.size() / 7);
}

namespace {

// A parser that has listed its samples once it meets a fragment, as when the atom pass
// comes back to it after the list was built.
class Listed_Mpeg4 : public File_Mpeg4 {
public:
    void Read_Element_Body() override
    {
        if (Element_Id == QuorvintaLib::Code4("moof"))
            mdat_Pos_Built = true;
        File_Mpeg4::Read_Element_Body();
    }
};

} // namespace

TEST(Mpeg4_Fragment, FragmentsWithoutATrackOrMetAgain)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes fragment = Atom("moof", Atom("traf", Cat({Tfhd(0, 1), Trun(0x100, 1, 0, U32(40))})));
    // No track: nothing is written, no record is made.
    Mpeg4_Result r = Parse(Cat({Ftyp("iso5"), fragment}));
    EXPECT_TRUE(r.Tracks.empty());
    EXPECT_EQ(r.Field("General/0/Format"), "MPEG-4");
    // Met again: passed over whole.
    r = Parse(Fragmented(fragment), nullptr, [] { return std::make_unique<Listed_Mpeg4>(); });
    EXPECT_TRUE(r.Track(1).stsc.empty());
    EXPECT_TRUE(r.Track(1).stts.empty());
}
