// The finish: edit-list delays, durations, frame counts, sizes and frame rates from the
// tables; the time code carried into the tracks; the track parsers' streams merged
// (channel pairs, sound carried in DV video); the clean aperture and the media type.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

using namespace Mpeg4Test;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Video;

namespace {

// One video track of `stts` in a movie of time scale `movie_scale`, the track header
// `duration` long.
Mpeg4_Result Parse_Timing(const std::vector<Mpeg4Test::Run>& times, std::uint32_t media_scale, std::uint64_t duration,
                          const Bytes& edits = {}, std::uint32_t movie_scale = 1000, const char* handler = "vide",
                          std::uint64_t media_duration = 0)
{
    Bytes stts = U32(times.size());
    std::uint64_t ticks = 0;
    for (const Mpeg4Test::Run& r : times) {
        stts = Cat({stts, Be({{r.Count, 4}, {r.Duration, 4}})});
        ticks += std::uint64_t(r.Count) * r.Duration;
    }
    const Bytes stbl = Cat({Full_Atom("stts", 0, 0, stts), Stsz_Constant(10, 0)});
    const Bytes track = Atom("trak", Cat({Tkhd(1, duration), edits,
                                          Atom("mdia", Cat({Mdhd(media_scale, media_duration ? media_duration : ticks),
                                                            Hdlr(handler, "Handler"), Atom("minf", Atom("stbl", stbl))}))}));
    return Parse(Cat({Ftyp("isom"), Atom("moov", Cat({Mvhd(movie_scale, duration), track}))}));
}

} // namespace

TEST(Mpeg4_Finish, EditListDelays)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Mpeg4Test::Run> second_at_30000 = {{30, 1000}};
    struct Case {
        const char* Name;
        Bytes Edits;
        std::uint64_t Duration; // track header, movie units
        std::uint32_t Movie_Scale;
        const char* Delay;
        const char* Source_Duration;
    } cases[] = {
        {"one edit from media time 1001", Elst({{1000, 1001}}), 1000, 1000, "-33", ""},
        {"two identical edits count as one", Elst({{1000, 1001}, {1000, 1001}}), 1000, 1000, "-33", ""},
        // 600 ticks of nothing, then the second of media: the track starts a second late
        // and is a second long.
        {"an empty edit first", Elst({{600, 0xFFFFFFFF}, {600, 0}}), 1200, 600, "1000", ""},
        {"an edit at another rate", Elst({{1000, 1001, 0x20000}}), 1000, 1000, "0", ""},
        {"no edit list, a header one second longer", {}, 2000, 1000, "0", "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Timing(second_at_30000, 30000, c.Duration, c.Edits, c.Movie_Scale);
        EXPECT_EQ(r.Field("Video/0/Delay"), c.Delay);
        EXPECT_EQ(r.Field("Video/0/Delay_Source"), "Container");
        EXPECT_EQ(r.Field("Video/0/Source_Duration"), c.Source_Duration);
    }
}

TEST(Mpeg4_Finish, DurationsFrameCountsAndFrameRates)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Mpeg4Test::Run> mixed = {{5, 1000}, {5, 1001}, {5, 1000}, {5, 1001}};
    // 30000 ticks: 30 and 29.97 frames a second differ enough to be variable.
    Mpeg4_Result r = Parse_Timing(mixed, 30000, 667);
    EXPECT_EQ(r.Field("Video/0/FrameRate_Mode"), "VFR");
    EXPECT_EQ(r.Field("Video/0/FrameRate_Minimum"), "29.970");
    EXPECT_EQ(r.Field("Video/0/FrameRate_Maximum"), "30.000");
    EXPECT_EQ(r.Field("Video/0/FrameCount"), "20");
    // The mean rate of a variable one: frames over the duration.
    r = Parse_Timing({{10, 1000}, {10, 1200}}, 30000, 733);
    EXPECT_EQ(r.Field("Video/0/FrameRate_Mode"), "VFR");
    EXPECT_EQ(r.Field("Video/0/FrameRate"), "27.273");
    // 1000 ticks: less than a thousandth of a frame a second apart.
    r = Parse_Timing(mixed, 1000, 20010);
    EXPECT_EQ(r.Field("Video/0/FrameRate_Mode"), "CFR");
    EXPECT_EQ(r.Field("Video/0/FrameRate"), "0.999");
    EXPECT_EQ(r.Field("Video/0/FrameRate_Minimum"), "");

    // The header cut the media: the tables are the source's, the header the track's, and
    // the frames are counted to the header's end.
    r = Parse_Timing({{50, 512}}, 12800, 1000);
    EXPECT_EQ(r.Field("Video/0/Duration"), "1000");
    EXPECT_EQ(r.Field("Video/0/Source_Duration"), "2000");
    EXPECT_EQ(r.Field("Video/0/FrameCount"), "25");
    EXPECT_EQ(r.Field("Video/0/Source_FrameCount"), "50");
    EXPECT_EQ(r.Field("Video/0/StreamSize"), "250");       // 25 samples of 10 bytes
    EXPECT_EQ(r.Field("Video/0/Source_StreamSize"), "");   // none listed: a count of 0

    // Sound counted in samples has no frame count; a media header of another duration
    // than the tables is told.
    r = Parse_Timing({{48000, 1}}, 48000, 1000, {}, 1000, "soun", 96000);
    EXPECT_EQ(r.Field("Audio/0/FrameCount"), "");
    EXPECT_EQ(r.Field("Audio/0/Duration"), "1000");
    EXPECT_EQ(r.Field("Audio/0/mdhd_Duration"), "2000");

    // Zero time scales give no value, and nothing divides by them.
    r = Parse_Timing({{50, 512}}, 0, 1000);
    EXPECT_EQ(r.Field("Video/0/FrameRate"), "");
    EXPECT_EQ(r.Field("Video/0/Source_Duration"), "");
    EXPECT_EQ(r.Field("Video/0/Delay"), "0");
    r = Parse_Timing({{50, 512}}, 12800, 1000, Elst({{1000, 1001}}), 0);
    EXPECT_EQ(r.Field("Video/0/Source_Duration"), "");
    EXPECT_EQ(r.Field("Video/0/FrameRate"), "25.000");
}

TEST(Mpeg4_Finish, TimeCodeOfNoTrackIsEveryTracks)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Track_Spec video, sound, time_code;
    video.Sizes = {10};
    sound.Id = 2;
    sound.Handler = "soun";
    sound.Entry = Sound_Entry("sowt", 2, 16, 48000);
    sound.Sizes = {4};
    time_code.Id = 3;
    time_code.Handler = "tmcd";
    time_code.Entry = Tmcd_Entry(0, 25, 1, Bytes(3, 0));
    time_code.Media_Scale = 25;
    time_code.Sizes = {4};
    time_code.Minf_Extra = Cat({TimeCode_Media_Header(0), Hdlr("alis", "", nullptr, false, "dhlr")});
    Bytes file = Movie_With_Samples({video, sound, time_code});
    // The time code starts at frame 50: 2 s.
    const std::size_t sample = Ftyp("isom").size() + 8 + 14;
    for (int b = 0; b < 4; ++b)
        file[sample + b] = b == 3 ? 50 : 0;
    const Mpeg4_Result r = Parse(file);
    EXPECT_EQ(r.Field("Video/0/Delay_Settings"), "DropFrame=No / 24HourMax=No / IsVisual=No");
    EXPECT_EQ(r.Field("Video/0/Delay"), "2000");
    EXPECT_EQ(r.Field("Audio/0/Delay"), "2000");
    EXPECT_EQ(r.Field("Audio/0/Delay_Settings"), "");
    EXPECT_EQ(r.Field("Audio/0/Delay_Source"), "Container");
}

TEST(Mpeg4_Finish, ChannelPairsBecomeOneStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The second track's grouping parser reports the pair as one stream.
    Described_Maker grouping(Mpeg4_Codec::ChannelGrouping, [](const Mpeg4_Codec_Settings& settings) -> File__Analyze* {
        if (settings.Group_Channel_Position == 0)
            return new QuorvintaLib::File_Codec_Stand_In(QuorvintaLib::Stream_None);
        return new Described_Stand_In({{Stream_General, {{"Format", "ChannelGrouping"}}},
                                       {Stream_Audio, {{"ID", "7"}, {"Format", "PCM"}, {"Channel(s)", "2"}}}});
    });
    std::vector<Track_Spec> tracks(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        tracks[i].Id = i + 1;
        tracks[i].Handler = "soun";
        tracks[i].Entry = Sound_Entry("twos", i < 2 ? 1 : 2, 16, 48000);
        tracks[i].Media_Scale = 48000;
        tracks[i].Constant_Size = 2;
        tracks[i].Sizes = {1, 1, 1, 1};
        tracks[i].Samples_Per_Chunk = 4;
    }
    const Mpeg4_Result r = Parse(Movie_With_Samples(tracks));
    EXPECT_EQ(r.Field("Audio/0/ID"), "1 / 2-7");
    EXPECT_EQ(r.Field("Audio/0/Channel(s)"), "2");
    EXPECT_EQ(r.Field("Audio/0/SamplingRate"), "48000"); // kept from the track's stream
    EXPECT_EQ(r.Field("Audio/1/ID"), "3");
    EXPECT_FALSE(r.Has_Stream("Audio/2"));
    EXPECT_EQ(r.Track(3).StreamPos, 1u);
}

TEST(Mpeg4_Finish, SoundCarriedInDvVideo)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Described_Maker dv(Mpeg4_Codec::DvDif, [](const Mpeg4_Codec_Settings&) -> File__Analyze* {
        return new Described_Stand_In({{Stream_Video, {{"Format", "DV"}, {"Width", "720"}}},
                                       {Stream_Audio, {{"ID", "0"}, {"Format", "PCM"}}},
                                       {Stream_Audio, {{"ID", "1"}, {"Format", "PCM"}}}});
    });
    Track_Spec video;
    video.Entry = Visual_Entry("dvc ", 720, 480, Atom("clap", Cat({U32(704), U32(1), U32(480), U32(1), Bytes(16, 0)})));
    video.Sizes = {100, 100};
    video.Media_Scale = 25;
    const Mpeg4_Result r = Parse(Movie_With_Samples({video}));
    EXPECT_EQ(r.Field("Video/0/Format"), "DV");
    EXPECT_EQ(r.Field("Video/0/Duration"), "80"); // the container's
    EXPECT_EQ(r.Field("Video/0/Width"), "704");    // the clean aperture
    EXPECT_EQ(r.Field("Video/0/Width_Original"), "720");
    for (const char* audio : {"Audio/0", "Audio/1"}) {
        SCOPED_TRACE(audio);
        EXPECT_EQ(r.Field(std::string(audio) + "/MuxingMode"), "DV");
        EXPECT_EQ(r.Field(std::string(audio) + "/MuxingMode_MoreInfo"), "Muxed in Video #1");
        EXPECT_EQ(r.Field(std::string(audio) + "/Duration"), "80");
    }
    EXPECT_EQ(r.Field("Audio/0/ID"), "1-0");
    EXPECT_EQ(r.Field("Audio/1/ID"), "1-1");
    EXPECT_EQ(r.Field("General/0/InternetMediaType"), "video/mp4");
}

TEST(Mpeg4_Finish, SoundOnlyFilesAreAudioMp4)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Track_Spec sound;
    sound.Handler = "soun";
    sound.Entry = Sound_Entry("sowt", 2, 16, 48000);
    sound.Sizes = {4, 4};
    const Mpeg4_Result r = Parse(Movie_With_Samples({sound}));
    EXPECT_EQ(r.Field("General/0/InternetMediaType"), "audio/mp4");
    EXPECT_EQ(r.Field("Audio/0/ChannelPositions"), ""); // not a QuickTime file
}

TEST(Mpeg4_Finish, CaptionFilesGiveTheirTextStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The second caption field of a Final Cut caption file (what a caption track's
    // nested movie reads).
    const Mpeg4_Result r = Parse(Atom("cdt2", Bytes{0x80, 0x80, 0x80, 0x80}), [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"File_Eia608_DisplayEmptyStream", u"1");
    });
    EXPECT_EQ(r.Field("General/0/Format"), "Final Cut EIA-608");
    EXPECT_EQ(r.Field("Text/0/ID"), "608-2");
    EXPECT_EQ(r.Field("Text/0/MuxingMode"), "Final Cut");
    EXPECT_EQ(r.Field("Text/0/Format"), "EIA-608");
}
