// The list of samples built after the atom pass: IMA ADPCM rescaling, chunks of plain
// sound, constant and listed sizes, the quick-parse limit, and counts from the file that
// would list more samples than the input holds.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

using namespace Mpeg4Test;

namespace {

Mpeg4_Result Parse_Map(const Bytes& file) { return Parse(file, nullptr, Make_Mpeg4(), Sample_Map); }

// The number of samples listed, from Sample_Map's text.
std::size_t Listed(const Mpeg4_Result& r) { return std::stoul(r.Extra.substr(4)); }

// One constant-size track with `chunks` chunks of `per_chunk` samples declared, whatever
// the media data holds.
Bytes Constant_Track(const Bytes& entry, const char* handler, std::uint32_t size, std::uint32_t per_chunk,
                     std::uint32_t count, std::size_t media_bytes, std::size_t chunks = 1)
{
    const Bytes ftyp = Ftyp("isom");
    std::vector<std::uint64_t> offsets;
    for (std::size_t c = 0; c < chunks; ++c)
        offsets.push_back(ftyp.size() + 8 + c * media_bytes / chunks);
    const Bytes stbl = Cat({Stsd({entry}), Stts({{count, 1}}), Stsc({{1, per_chunk}}), Stsz_Constant(size, count),
                            Table("stco", offsets)});
    return Cat({ftyp, Atom("mdat", Bytes(media_bytes, 0)),
                Atom("moov", Cat({Mvhd(1000, 1000), Trak(1, handler, stbl, 1000, 48000, count)}))});
}

} // namespace

TEST(Mpeg4_Sample_Map, ImaSoundIsRescaledToTheBytesStored)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // 64 samples a chunk as stored: 34 bytes per channel. The chunks become one sample
    // each, of the bytes stored.
    for (std::uint16_t channels : {2, 1}) {
        SCOPED_TRACE(channels);
        const std::size_t chunk = 34u * channels;
        const Mpeg4_Result r =
            Parse_Map(Constant_Track(Sound_Entry("ima4", channels, 16, 44100), "soun", 1, 64, 1600, 25 * chunk, 25));
        EXPECT_EQ(r.Track(1).stsz_StreamSize, channels == 2 ? 1700u : 850u);
        ASSERT_EQ(r.Track(1).stsc.size(), 1u);
        EXPECT_EQ(r.Track(1).stsc[0].SamplesPerChunk, 1u);
        EXPECT_EQ(Listed(r), 25u);
        EXPECT_EQ(r.Extra.substr(0, 16), channels == 2 ? "map[25] 24:1+68 " : "map[25] 24:1+34 ");
        EXPECT_EQ(r.Track(1).stts_Durations.back().DTS_End, 25u * (channels == 2 ? 68 : 34));
    }
}

TEST(Mpeg4_Sample_Map, ConstantSizeSound)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes sowt = Sound_Entry("sowt", 2, 16, 48000);
    // A chunk just below 16 MiB is one sample; one of 16 MiB is listed sample by sample,
    // up to the end of the input (the media data holds 400 bytes, the movie follows).
    const Mpeg4_Result small = Parse_Map(Constant_Track(sowt, "soun", 4, 0x3FFFFF, 0x3FFFFF, 400));
    EXPECT_EQ(small.Extra, "map[1] 24:1+16777212");
    const Bytes file = Constant_Track(sowt, "soun", 4, 0x400000, 0x400000, 400);
    const Mpeg4_Result large = Parse_Map(file);
    EXPECT_EQ(Listed(large), (file.size() - 24 + 3) / 4); // every offset before the input's end
    EXPECT_NE(large.Extra.find("] 24:1+4 28:1+4 "), std::string::npos);
}

TEST(Mpeg4_Sample_Map, ConstantAndListedSizes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes avc = Visual_Entry("avc1", 320, 240);
    // Four chunks of 100 samples: quick parsing lists up to the chunk of the 300th.
    EXPECT_EQ(Listed(Parse_Map(Constant_Track(avc, "vide", 2, 100, 400, 800, 4))), 300u);
    {
        QuorvintaTest::Global_Settings_Guard whole;
        whole.With_Parse_Speed(1.0f);
        EXPECT_EQ(Listed(Parse_Map(Constant_Track(avc, "vide", 2, 100, 400, 800, 4))), 400u);
        // A count of samples per chunk from the file lists no more samples than the input
        // has bytes for.
        const Bytes file = Constant_Track(avc, "vide", 1, 0xFFFFFFFF, 0xFFFFFFFF, 64);
        EXPECT_EQ(Listed(Parse_Map(file)), file.size() - 24);
    }

    // A sample of no bytes is not listed, and the next ones still are.
    Track_Spec t;
    t.Sizes = {5, 0, 7};
    t.Samples_Per_Chunk = 3;
    const Mpeg4_Result listed = Parse_Map(Movie_With_Samples({t}));
    EXPECT_EQ(listed.Extra, "map[2] 24:1+5 29:1+7");
    // A chunk at or past the input's end ends the track's listing.
    const Bytes beyond = Cat({Ftyp("isom"), Atom("mdat", Bytes(12, 1)),
                              Atom("moov", Cat({Mvhd(1000, 3), Trak(1, "vide", Cat({Stsd({Visual_Entry("avc1", 320, 240)}),
                                                                               Stts({{3, 1}}), Stsc({{1, 1}}),
                                                                               Stsz({4, 4, 4}),
                                                                               Table("stco", {24, 100000, 28})}),
                                                               3, 1000, 3)}))});
    EXPECT_EQ(Parse_Map(beyond).Extra, "map[1] 24:1+4");
}

TEST(Mpeg4_Sample_Map, AMonoTrackThatNoTrackJoinsIsPlainPcm)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // A mono PCM track waits for a second one to make a channel pair with it; none
    // comes after it. Its chunks (two of 1024 samples of 2 bytes) are delivered each
    // where it lies and whole, as those of a stereo track are.
    Track_Spec video;
    video.Sizes = {30, 40};
    Track_Spec sound;
    sound.Id = 2;
    sound.Handler = "soun";
    sound.Entry = Sound_Entry("twos", 1, 16, 48000);
    sound.Media_Scale = 48000;
    sound.Sizes = std::vector<std::uint64_t>(2048, 2);
    sound.Constant_Size = 2;
    sound.Samples_Per_Chunk = 1024;
    const Bytes file = Movie_With_Samples({video, sound}, true);
    const Mpeg4_Result r = Parse(file);
    const std::vector<Sample_Event> frames = Frames_Of_Stream(Sample_Events(r.Run.Events), 2);
    ASSERT_EQ(frames.size(), 2u);
    const std::uint64_t media = file.size() - 70 - 4096; // the video samples come first
    EXPECT_EQ(frames[0].Position, media + 70);
    EXPECT_EQ(frames[0].Length, 2048u);
    EXPECT_EQ(frames[1].Position, media + 70 + 2048);
    EXPECT_EQ(frames[1].Length, 2048u);
    EXPECT_EQ(r.Field("Audio/0/Format"), "PCM");
    EXPECT_EQ(r.Field("Audio/0/Channel(s)"), "1");
}
