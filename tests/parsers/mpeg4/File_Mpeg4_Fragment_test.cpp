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
    // offset the run of the second track fragment follows the data of the first (two
    // samples of 9 bytes, ISO/IEC 14496-12 8.8.7.1).
    const Bytes trafs = Cat({Atom("traf", Cat({Tfhd(0x1, 2, 100), Trun(0x1, 2, -50)})),
                             Atom("traf", Cat({Tfhd(0, 2), Trun(0, 4, 0)}))});
    r = Parse(Fragmented(Atom("moof", trafs)));
    t = r.Track(2);
    EXPECT_EQ(t.stco, (std::vector<std::uint64_t>{50, 68}));
    ASSERT_EQ(t.stsc.size(), 2u);
    EXPECT_EQ(t.stsc[1].FirstChunk, 2u);
    EXPECT_EQ(t.stsc[1].SamplesPerChunk, 4u);
    ASSERT_EQ(t.stts.size(), 2u);
    EXPECT_EQ(t.stts[0].SampleCount, 2u);
    EXPECT_EQ(t.stts[0].SampleDuration, 1024u); // the track's trex
    // Default sizes count in the track's bytes as listed sizes do.
    EXPECT_EQ(t.stsz, (std::vector<std::uint64_t>(6, 9)));
    EXPECT_EQ(t.stsz_Total, t.stsz);
    EXPECT_EQ(t.stsz_StreamSize, 54u);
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

TEST(Mpeg4_Fragment, RunsFollowTheMovieTablesAndEachOther)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A movie whose track lists three chunks of two samples, then a fragment of two runs:
    // the first with a data offset, the second (ISO/IEC 14496-12 8.8.8) where the first
    // ended. Their chunks are numbered after the movie's (4 and 5, not 2 and 3), so
    // that the movie's last run keeps its three chunks.
    const Bytes tables = Cat({Stsd({}), Stts({{6, 40}}), Stsc({{1, 2}}), Stsz(std::vector<std::uint64_t>(6, 3)),
                              Table("stco", {1000, 1006, 1012})});
    const Bytes movie = Cat({Ftyp("iso5"), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", tables, 0, 1000),
                                                             Atom("mvex", Trex(1, 40, 7))}))});
    const Bytes runs = Cat({Tfhd(0x1, 1, 5000), Trun(0x201, 2, 8, Be({{10, 4}, {20, 4}})), Trun(0x200, 1, 0, U32(5))});
    const Mpeg4_Result r = Parse(Cat({movie, Atom("moof", Atom("traf", runs))}));
    const Track_Copy t = r.Track(1);
    EXPECT_EQ(t.stco, (std::vector<std::uint64_t>{1000, 1006, 1012, 5008, 5038}));
    ASSERT_EQ(t.stsc.size(), 3u);
    EXPECT_EQ(t.stsc[1].FirstChunk, 4u);
    EXPECT_EQ(t.stsc[2].FirstChunk, 5u);
    EXPECT_EQ(t.stsc[2].SamplesPerChunk, 1u);
}

TEST(Mpeg4_Fragment, EachTrackFragmentHasItsOwnDefaultSize)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The movie holds the first sample, of one common size, and every fragment one more
    // sample of the size its header gives (as a writer that makes a fragment per frame
    // does): each sample keeps its own size, the movie's too.
    const Bytes tables =
        Cat({Stsd({}), Stts({{1, 40}}), Stsc({{1, 1}}), Stsz_Constant(3584, 1), Table("stco", {100})});
    const Bytes movie = Cat({Ftyp("iso5"), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", tables, 0, 1000),
                                                             Atom("mvex", Trex(1, 40, 7))}))});
    auto fragment = [](std::uint32_t size, const Bytes& run) {
        return Atom("moof", Atom("traf", Cat({Tfhd(0x19, 1, 5000, 40, size), run})));
    };
    // The second run gives its own sizes: they win over the header's default.
    const Bytes fragments = Cat({fragment(864, Trun(0x1, 1, 0)), fragment(500, Trun(0x201, 2, 900, Be({{30, 4}, {31, 4}}))),
                                 fragment(235, Trun(0x1, 1, 2000))});
    // (The samples lie within the input: free space stands for their media data.)
    const Track_Copy t = Parse(Cat({movie, fragments, Atom("free", Bytes(8000, 0))})).Track(1);
    const std::vector<std::uint64_t> sizes{3584, 864, 30, 31, 235};
    EXPECT_EQ(t.stsz_Sample_Size, 0u);
    EXPECT_EQ(t.stsz, sizes);
    EXPECT_EQ(t.stsz_Total, sizes);
    EXPECT_EQ(t.stsz_StreamSize, 3584u + 864 + 30 + 31 + 235);
    EXPECT_EQ(t.stco, (std::vector<std::uint64_t>{100, 5000, 5900, 7000}));
}

TEST(Mpeg4_Fragment, DecodeTimeEndsASampleGivenNoDuration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Two fragments of one sample each of the duration their header gives, the second
    // with a decode time: it ends the first sample only when that one has no duration.
    auto tfdt = [](std::uint8_t version, std::uint64_t time) {
        return Full_Atom("tfdt", version, 0, version == 1 ? U64(time) : U32(std::uint32_t(time)));
    };
    auto fragment = [](std::uint32_t duration, const Bytes& decode_time) {
        return Atom("moof", Atom("traf", Cat({Tfhd(0x19, 2, 0, duration, 9), decode_time, Trun(0x1, 1, 0)})));
    };
    struct Case {
        const char* Name;
        std::uint32_t First;
        Bytes Decode_Time;
        std::uint64_t Duration; // of both samples
    } cases[] = {
        {"no duration: until the decode time", 0, tfdt(1, 1024), 1024 + 512},
        {"32-bit decode time", 0, tfdt(0, 1000), 1000 + 512},
        {"a duration of its own is kept", 1024, tfdt(1, 3000), 1024 + 512},
        {"a decode time before the samples' end", 0, tfdt(0, 0), 512},
        {"no decode time", 0, {}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Track_Copy t = Parse(Fragmented(Cat({fragment(c.First, {}), fragment(512, c.Decode_Time)}))).Track(2);
        EXPECT_EQ(t.stts_FrameCount, 2u);
        EXPECT_EQ(t.stts_Duration, c.Duration);
        ASSERT_EQ(t.stts_Durations.size(), 2u);
        EXPECT_EQ(t.stts_Durations[1].DTS_Begin, c.Duration - 512); // the second sample's time
    }
}

TEST(Mpeg4_Fragment, SyncSamplesFromTheSampleFlags)
{
    QuorvintaTest::Global_Settings_Guard restore;
    constexpr std::uint32_t Non_Sync = 0x10000;
    // trex's default flags, then tfhd's (0x20), the first-sample flags (0x4) and the
    // per-sample flags (0x400), each overriding the one before.
    auto movie_with = [](std::uint32_t trex_flags, const Bytes& runs) {
        const Bytes empty = Cat({Stsd({}), Stts({}), Stsc({}), Stsz({}), Table("stco", {})});
        const Bytes trex = Full_Atom("trex", 0, 0, Cat({U32(1), U32(1), U32(40), U32(7), U32(trex_flags)}));
        return Cat({Ftyp("iso5"), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", empty, 0, 1000), Atom("mvex", trex)})),
                    Atom("moof", Atom("traf", runs))});
    };
    auto tfhd_flags = [](std::uint32_t flags) { return Full_Atom("tfhd", 0, 0x21, Cat({U32(1), U64(0), U32(flags)})); };
    auto first_flags = [](std::uint32_t count, std::uint32_t flags) {
        return Full_Atom("trun", 0, 0x5, Cat({U32(count), U32(0), U32(flags)}));
    };
    struct Case {
        const char* Name;
        Bytes Movie;
        std::vector<std::uint64_t> Sync; // the samples marked as key frames
    } cases[] = {
        {"all sync by default", movie_with(0, Cat({Tfhd(0x1, 1, 0), Trun(0x1, 3, 0)})), {0, 1, 2}},
        {"trex says non-sync", movie_with(Non_Sync, Cat({Tfhd(0x1, 1, 0), Trun(0x1, 3, 0)})), {}},
        {"first sample sync, then tfhd's", movie_with(0, Cat({tfhd_flags(Non_Sync), first_flags(3, 0), first_flags(2, 0)})),
         {0, 3}},
        {"per-sample flags", movie_with(Non_Sync, Cat({Tfhd(0x1, 1, 0), Trun(0x401, 3, 0, Be({{0, 4}, {Non_Sync, 4}, {0, 4}}))})),
         {0, 2}},
        {"sync samples first: entered at the first that is not",
         movie_with(0, Cat({Tfhd(0x1, 1, 0), Trun(0x1, 2, 0), Trun(0x401, 2, 0, Be({{Non_Sync, 4}, {0, 4}}))})),
         {0, 1, 3}},
    };
    // A movie whose time-to-sample table claims 2^28 samples, one with a size: at the
    // first fragment sample that is not a sync sample, only the one is entered before it.
    {
        const Bytes tables = Cat({Stsd({}), Stts({{0x10000000, 40}}), Stsc({{1, 1}}), Stsz({5}), Table("stco", {100})});
        const Bytes movie = Cat({Ftyp("iso5"), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", tables, 0, 1000),
                                                                 Atom("mvex", Trex(1, 40, 7))}))});
        const Bytes run = Trun(0x401, 1, 0, U32(Non_Sync));
        const Track_Copy t = Parse(Cat({movie, Atom("moof", Atom("traf", Cat({Tfhd(0x1, 1, 0), run})))})).Track(1);
        EXPECT_EQ(t.stss, (std::vector<std::uint64_t>{0}));
        EXPECT_TRUE(t.Non_Sync_Seen);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse(c.Movie);
        const auto found = r.Tracks.find(1);
        ASSERT_NE(found, r.Tracks.end());
        // The marks the sample reading gives, from the tables kept.
        QuorvintaLib::Mpeg4_Track record;
        record.stss = found->second.stss;
        record.Non_Sync_Seen = found->second.Non_Sync_Seen;
        std::vector<std::uint64_t> sync;
        for (std::uint64_t i = 0; i < found->second.stts_FrameCount; ++i)
            if (File_Mpeg4::Is_Sync_Sample(record, i))
                sync.push_back(i);
        EXPECT_EQ(sync, c.Sync);
    }
}
