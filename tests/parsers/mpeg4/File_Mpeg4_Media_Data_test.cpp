// The media data atom and the delivery of samples: the frame events of the fixtures (in
// file order, with their times, ordinals and key-frame marks), the time-code delay, and
// decoding times past what a 64-bit product holds. Every input is fed whole and in
// blocks of every size.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

#include <chrono>

#include "config/Event_Records.h"

using namespace Mpeg4Test;

TEST(Mpeg4_Media_Data, FixtureSamplesAreDeliveredInFileOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);

    const std::vector<Sample_Event> a = Sample_Events(Parse(Read_Fixture("a.mp4")).Run.Events);
    // Two initialisation events, then the 145 samples, by offset.
    ASSERT_EQ(a.size(), 147u);
    EXPECT_EQ(a[0].Kind, 2u);
    EXPECT_EQ(a[1].Kind, 2u);
    for (std::size_t i = 3; i < a.size(); ++i)
        EXPECT_GT(a[i].Position, a[i - 1].Position);
    const std::vector<Sample_Event> video = Frames_Of_Stream(a, 1);
    ASSERT_EQ(video.size(), 50u);
    for (std::size_t n = 0; n < video.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(video[n].Ordinal, n);
        EXPECT_EQ(video[n].Decode, n * 40000000);
        EXPECT_EQ(video[n].Duration, 40000000u);
        EXPECT_EQ(video[n].Marks, n == 0 ? 1u : 0u); // the only sync sample
    }
    const std::vector<Sample_Event> audio = Frames_Of_Stream(a, 2);
    ASSERT_EQ(audio.size(), 95u);
    EXPECT_EQ(audio[94].Ordinal, 94u);
    EXPECT_EQ(audio[94].Decode, 94ull * 1024 * 1000000000 / 48000);

    // DV: one frame per sample; the sound in chunks of constant-size samples.
    const std::vector<Sample_Event> dv = Sample_Events(Parse(Read_Fixture("dv25.mov")).Run.Events);
    const std::vector<Sample_Event> frames = Frames_Of_Stream(dv, 1), sound = Frames_Of_Stream(dv, 2);
    ASSERT_EQ(frames.size(), 5u);
    for (const Sample_Event& f : frames)
        EXPECT_EQ(f.Length, 144000u);
    ASSERT_EQ(sound.size(), 5u);
    std::vector<std::uint64_t> lengths;
    for (const Sample_Event& s : sound)
        lengths.push_back(s.Length);
    EXPECT_EQ(lengths, (std::vector<std::uint64_t>{8192, 8192, 8192, 8192, 5632}));
    EXPECT_EQ(sound[1].Decode, 2048ull * 1000000000 / 48000); // a chunk lasts its samples
    EXPECT_EQ(dv.size(), 10u);
}

TEST(Mpeg4_Media_Data, MediaDataFieldsAndTheTimeCodeDelay)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Mpeg4_Result a = Parse(Read_Fixture("a.mp4"));
    EXPECT_EQ(a.Field("General/0/HeaderSize"), "40");
    EXPECT_EQ(a.Field("General/0/DataSize"), "43633");
    EXPECT_EQ(a.Field("General/0/FooterSize"), "2884");
    EXPECT_EQ(a.Field("General/0/IsStreamable"), "No");
    const Mpeg4_Result faststart = Parse(Read_Fixture("a-faststart.mp4"));
    EXPECT_EQ(faststart.Field("General/0/IsStreamable"), "Yes");
    EXPECT_EQ(faststart.Field("General/0/FooterSize"), "0");

    // The time code starts at one hour: every video time carries it; the time-code
    // sample itself is read and not delivered.
    const Mpeg4_Result tc = Parse(Read_Fixture("tc.mov"));
    const std::vector<Sample_Event> events = Sample_Events(tc.Run.Events);
    const std::vector<Sample_Event> video = Frames_Of_Stream(events, 1);
    ASSERT_EQ(video.size(), 25u);
    for (std::size_t n = 0; n < video.size(); ++n)
        EXPECT_EQ(video[n].Decode, 3600000000000u + n * 40000000);
    EXPECT_TRUE(Frames_Of_Stream(events, 4).empty());
    for (const Sample_Event& e : events)
        EXPECT_NE(e.Stream, Code("tmcd"));
}

TEST(Mpeg4_Media_Data, TimeCodeSamplesAreReadBeforeTheOthers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // The time code's sample lies after the video's in the file; its start still comes
    // first. With negative times, a start before zero gives a negative delay and leaves
    // the decoding times alone.
    struct Case {
        std::uint32_t Flags;
        std::uint32_t First_Frame;
        std::uint64_t First_Decode;
        const char* Delay;
    } cases[] = {
        {0, 90000, 3600000000000, "3600000"},
        {4, 0xFFFFFFFF, 0, "-40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        Track_Spec video;
        video.Sizes = {10, 10, 10};
        video.Media_Scale = 25;
        video.Trak_Extra = Atom("tref", Atom("tmcd", U32(2)));
        Track_Spec time_code;
        time_code.Id = 2;
        time_code.Handler = "tmcd";
        time_code.Entry = Tmcd_Entry(c.Flags, 25, 1, Bytes(3, 0));
        time_code.Media_Scale = 25;
        time_code.Sizes = {4};
        // The data handler under minf, after the time-code media header, names the kind.
        time_code.Minf_Extra = Cat({TimeCode_Media_Header(0), Hdlr("alis", "", nullptr, false, "dhlr")});
        Bytes file = Movie_With_Samples({video, time_code});
        // The time-code sample holds the first frame number.
        const std::size_t sample = Ftyp("isom").size() + 8 + 30;
        for (int b = 0; b < 4; ++b)
            file[sample + b] = std::uint8_t(c.First_Frame >> (24 - 8 * b));
        const Mpeg4_Result r = Parse(file);
        const std::vector<Sample_Event> frames = Frames_Of_Stream(Sample_Events(r.Run.Events), 1);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].Decode, c.First_Decode);
        EXPECT_EQ(frames[2].Decode, c.First_Decode + 80000000);
        EXPECT_EQ(r.Field("Video/0/Delay"), c.Delay);
        EXPECT_EQ(r.Field("Video/0/Delay_Source"), "Container");
    }
}

TEST(Mpeg4_Media_Data, DecodingTimesPastA64BitProduct)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // 90 kHz, each sample 2^32 - 1 ticks: sample 259 starts past 2^40 ticks, where the
    // tick count times 10^9 no longer fits in 64 bits.
    Track_Spec t;
    t.Media_Scale = 90000;
    t.Sizes = std::vector<std::uint64_t>(260, 1);
    t.Times = {{260, 0xFFFFFFFF}};
    const std::vector<Sample_Event> frames = Frames_Of_Stream(Sample_Events(Parse(Movie_With_Samples({t})).Run.Events), 1);
    ASSERT_EQ(frames.size(), 260u);
    for (std::size_t n : {std::size_t(1), std::size_t(255), std::size_t(259)}) {
        const unsigned __int128 exact = static_cast<unsigned __int128>(n) * 0xFFFFFFFFu * 1000000000u / 90000;
        EXPECT_EQ(frames[n].Decode, std::uint64_t(exact)) << n;
    }
    EXPECT_EQ(frames[259].Duration, std::uint64_t(0xFFFFFFFFull * 1000000000 / 90000));
}

namespace {

// Counts the key-frame marks of the frames of one run, as a light receiver would.
struct Mark_Counter {
    std::uint64_t Frames = 0, Marked = 0, Wrong = 0;
    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        if (size != sizeof(QuorvintaLib::Payload_Event))
            return;
        QuorvintaLib::Payload_Event e;
        std::memcpy(&e, record, sizeof e);
        auto& self = *static_cast<Mark_Counter*>(user);
        ++self.Frames;
        self.Marked += e.Marks;
        if ((e.Marks == 1) != (e.Frame_Ordinal % 10 == 0))
            ++self.Wrong;
    }
};

} // namespace

TEST(Mpeg4_Media_Data, AMillionSamplesWithTheirKeyFrames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    constexpr std::uint32_t Count = 1000000;
    // One chunk of a million one-byte samples; every tenth is a sync sample, listed in
    // reverse so that the table is not sorted.
    Bytes stss = U32(Count / 10);
    for (std::uint32_t s = Count / 10; s > 0; --s)
        Put_BE(stss, (s - 1) * 10 + 1, 4);
    Bytes stsz = Be({{0, 4}, {Count, 4}});
    stsz.resize(stsz.size() + 4 * std::size_t(Count));
    for (std::size_t i = 0; i < Count; ++i)
        stsz[8 + 4 * i + 3] = 1;
    const Bytes ftyp = Ftyp("isom");
    const Bytes mdat = Atom("mdat", Bytes(Count, 0x55));
    const Bytes stbl = Cat({Stsd({Visual_Entry("avc1", 320, 240)}), Stts({{Count, 1}}), Stsc({{1, Count}}),
                            Full_Atom("stsz", 0, 0, stsz), Table("stco", {ftyp.size() + 8}),
                            Full_Atom("stss", 0, 0, stss)});
    const Bytes file = Cat({ftyp, mdat, Atom("moov", Cat({Mvhd(1000, Count), Trak(1, "vide", stbl, Count, 1000, Count)}))});

    Mark_Counter counter;
    const auto started = std::chrono::steady_clock::now();
    QuorvintaTest::Feed_In_Blocks(Make_Mpeg4(), file, 0, [&counter](QuorvintaLib::Options_PerFile& config) {
        const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Mark_Counter::Receive))
                                 + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&counter));
        config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(counter.Frames, Count);
    EXPECT_EQ(counter.Marked, Count / 10);
    EXPECT_EQ(counter.Wrong, 0u);
    // Not a timing test: a search of the whole table per sample would take minutes.
    RecordProperty("seconds", std::to_string(seconds));
}
