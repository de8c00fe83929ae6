// Seeks: through the analysis instance ("File_Seek" in next-packet mode, the frames
// delivered after it), before the movie atom is read (the push interface), and the
// answers of the parser for frames between, after and past the key frames.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

#include "engine/Quorvinta_Internal.h"

using namespace Mpeg4Test;
using QuorvintaLib::Quorvinta_Internal;

namespace {

struct Seek_Result {
    std::string Answer;
    std::vector<Sample_Event> Frames; // delivered after the seek
};

// Opens a fixture in next-packet mode, pulls until its first sample was delivered (the
// movie is read and the samples listed), seeks, and pulls to the end.
Seek_Result Seek_After_First_Sample(const char* name, const char16_t* seek)
{
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");
    const std::string path = std::string(QUORVINTA_FIXTURES) + "/mpeg4/" + name;
    EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path)), 1u);
    for (int pulls = 0; pulls < 1000 && Frames_Of_Stream(Sample_Events(log.Text()), 1).empty(); ++pulls)
        if (!(instance.Input_Pull_Packet() & 0x100))
            break;
    const std::size_t before = log.Lines.size();
    Seek_Result result;
    result.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 1000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    std::string after;
    for (std::size_t i = before; i < log.Lines.size(); ++i)
        after += log.Lines[i] + "\n";
    result.Frames = Sample_Events(after);
    return result;
}

} // namespace

TEST(Mpeg4_Seek, FrameTimeAndByteSeeksOfTheFixtures)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // a.mp4 has one sync sample, 0: frame 30 cannot be decoded alone, the seek lands on
    // the key frame before it.
    Seek_Result r = Seek_After_First_Sample("a.mp4", u"Frame=30");
    EXPECT_EQ(r.Answer, "");
    std::vector<Sample_Event> video = Frames_Of_Stream(r.Frames, 1);
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video[0].Ordinal, 0u);
    EXPECT_EQ(video[0].Marks, 1u);
    EXPECT_EQ(video.size(), 50u);
    // Byte 0 is frame 0; a frame past the last sample is refused.
    r = Seek_After_First_Sample("a.mp4", u"0");
    EXPECT_EQ(r.Answer, "");
    video = Frames_Of_Stream(r.Frames, 1);
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video[0].Ordinal, 0u);
    EXPECT_EQ(Seek_After_First_Sample("a.mp4", u"Frame=60").Answer, "Invalid value");

    // The time code's hour is taken off before the time is looked up.
    r = Seek_After_First_Sample("tc.mov", u"01:00:00.400");
    EXPECT_EQ(r.Answer, "");
    video = Frames_Of_Stream(r.Frames, 1);
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video[0].Ordinal, 0u); // the only key frame before frame 10
    EXPECT_EQ(video[0].Decode, 3600000000000u);
}

TEST(Mpeg4_Seek, ByteSeekBeforeTheMovieIsRead)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes file = Read_Fixture("a.mp4");
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_ForceParser", u"Mpeg4");
    instance.Input_Start(file.size(), u"a.mp4");
    instance.Input_Bytes(file.data(), 1000); // the media data comes first: no movie yet
    EXPECT_EQ(instance.Input_Jump(0, 5000, 0), 6);
    EXPECT_EQ(instance.Input_Jump(1, 5000, 0), 6);
}

namespace {

// What the parser answers to a seek once it has read `file` (not ended), fed in blocks
// of `block` bytes (0: whole).
int Answer_After_Blocks(const Bytes& file, std::size_t block, std::uint64_t method, std::uint64_t value,
                        std::uint64_t* target)
{
    QuorvintaLib::Options_PerFile config;
    File_Mpeg4 parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(file.size() + 1);
    const std::size_t step = block ? block : file.size();
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t length = std::min(step, file.size() - at);
        parser.Feed_Bytes(file.data() + at, length);
        at += length;
        // A jump, as a reader serves it; the one to the input's end is not.
        const std::uint64_t wanted = parser.Wanted_Position;
        if (wanted != QuorvintaLib::All_Ones && wanted < file.size()) {
            at = std::size_t(wanted);
            parser.Buffer_Start = wanted - parser.Held_Count;
            parser.Wanted_Position = QuorvintaLib::All_Ones;
        } else if (wanted != QuorvintaLib::All_Ones) {
            break;
        }
    }
    parser.Wanted_Position = QuorvintaLib::All_Ones;
    const int answer = parser.Serve_Seek_Request(method, value, 0);
    if (target)
        *target = parser.Wanted_Position;
    return answer;
}

// The same answer and target whatever the blocks.
int Answer_Of(const Bytes& file, std::uint64_t method, std::uint64_t value, std::uint64_t* target = nullptr)
{
    std::uint64_t whole_target = 0;
    const int whole = Answer_After_Blocks(file, 0, method, value, &whole_target);
    for (std::size_t block : {3, 7, 64}) {
        std::uint64_t split_target = 0;
        EXPECT_EQ(Answer_After_Blocks(file, block, method, value, &split_target), whole) << "blocks of " << block;
        EXPECT_EQ(split_target, whole_target) << "blocks of " << block;
    }
    if (target)
        *target = whole_target;
    return whole;
}

} // namespace

TEST(Mpeg4_Seek, KeyFramesAndTablesThatCannotBeDividedBy)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 30 samples, one per chunk, key frames 0, 10 and 20.
    Track_Spec t;
    t.Sizes = std::vector<std::uint64_t>(30, 10);
    t.Sync = {1, 11, 21};
    t.Media_Scale = 25;
    const Bytes file = Movie_With_Samples({t}, true);
    const std::uint64_t first_chunk = file.size() - 300;
    struct Case {
        std::uint64_t Method, Value;
        int Answer;
        std::uint64_t Frame; // of the chunk jumped to
    } cases[] = {
        {3, 15, 1, 10}, // between two key frames: the earlier
        {3, 25, 1, 20}, // after the last key frame: that one
        {3, 10, 1, 10},
        {3, 29, 1, 20},
        {3, 30, 2, 0},  // past the last sample
        {2, 600000000, 1, 10}, // 0.6 s: frame 15
        {2, 2000000000, 2, 0},
        {0, 0, 1, 0},
        {0, first_chunk + 125, 1, 12}, // inside chunk 12: its start, no key-frame search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Method) + "/" + std::to_string(c.Value));
        std::uint64_t target = 0;
        EXPECT_EQ(Answer_Of(file, c.Method, c.Value, &target), c.Answer);
        if (c.Answer == 1) {
            EXPECT_EQ(target, first_chunk + 10 * c.Frame);
        }
    }
    EXPECT_EQ(Answer_Of(file, 4, 0), 0);

    // Samples per chunk and sample durations of 0: nothing to divide by.
    t.Times = {{30, 0}};
    EXPECT_EQ(Answer_Of(Movie_With_Samples({t}, true), 2, 0), 2);
    const Bytes no_samples_per_chunk =
        Cat({Ftyp("isom"), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", Cat({Stsc({{1, 0}}), Table("stco", {100})}))}))});
    EXPECT_EQ(Answer_Of(no_samples_per_chunk, 3, 5), 2);
    // No video or sound track: nothing to seek on.
    EXPECT_EQ(Answer_Of(Cat({Ftyp("isom"), Atom("moov", Mvhd(1000, 0))}), 3, 0), 0);
}
