// Seeks: through the analysis instance ("File_Seek" in next-packet mode, the frames
// delivered after it) at each moment of the reading, before the movie atom is read (the
// push interface), the answers of the parser for frames between, after and past the key
// frames, and the sample-table arithmetic they rest on.
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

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

TEST(Mpeg4_Seek, SeekBeforeTheMovieIsReadIsKept)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes file = Read_Fixture("gop12.mov");
    // The media data comes first: after 1000 bytes there is no movie yet. The seek is
    // kept and answered at once; the reading of the samples starts at it: byte 70000
    // lies in sample 39, 50 % of the media data in sample 24, both key frames (every
    // 12th) or after one.
    struct Case {
        std::uint64_t Method, Value, Key;
    } cases[] = {{0, 70000, 36}, {1, 5000, 24}, {3, 47, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method);
        Quorvinta_Internal instance;
        QuorvintaTest::Event_Log log;
        QuorvintaTest::Register_Log(instance.Config, log);
        instance.Apply_Option(u"File_ForceParser", u"Mpeg4");
        instance.Input_Start(file.size(), u"gop12.mov");
        instance.Input_Bytes(file.data(), 1000);
        EXPECT_EQ(instance.Input_Jump(int(c.Method), c.Value, 0), 1);
        // The rest, from wherever the parser asks.
        std::uint64_t at = 1000;
        for (int steps = 0; steps < 1000; ++steps) {
            const std::uint64_t wanted = instance.Input_Wanted_Position();
            if (wanted != QuorvintaLib::All_Ones) {
                if (wanted >= file.size())
                    break;
                at = wanted;
                instance.Input_Position_Note(at);
            }
            if (at >= file.size())
                break;
            const std::size_t length = std::size_t(std::min<std::uint64_t>(4096, file.size() - at));
            instance.Input_Bytes(file.data() + at, length);
            at += length;
        }
        instance.Input_End();
        const std::vector<Sample_Event> video = Frames_Of_Stream(Sample_Events(log.Text()), 1);
        ASSERT_FALSE(video.empty());
        EXPECT_EQ(video[0].Ordinal, c.Key);
        EXPECT_EQ(video[0].Marks, 1u);
        EXPECT_EQ(video.size(), 50 - c.Key);
    }
}

namespace {

// What the parser answers to a seek once it has read `file` and its samples, fed in
// blocks of `block` bytes (0: whole).
int Answer_After_Blocks(const Bytes& file, std::size_t block, std::uint64_t method, std::uint64_t value,
                        std::uint64_t* target)
{
    QuorvintaLib::Options_PerFile config;
    File_Mpeg4 parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(file.size());
    const std::size_t step = block ? block : file.size();
    for (std::size_t at = 0, steps = 0; at < file.size() && steps < 100000; ++steps) {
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
        {0, first_chunk + 125, 1, 10}, // inside sample 12: its key frame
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

TEST(Mpeg4_Seek, SampleTableArithmetic)
{
    // Chunks at 100, 200 and 400: two samples each in chunks 1 and 2, one in chunk 3.
    QuorvintaLib::Mpeg4_Track t;
    t.stco = {100, 200, 400};
    t.stsc = {{1, 2}, {3, 1}};
    t.stsz = t.stsz_Total = {10, 20, 30, 40, 50};
    constexpr std::uint64_t None = QuorvintaLib::All_Ones;
    const std::uint64_t offsets[] = {100, 110, 200, 230, 400, None};
    for (std::uint64_t sample = 0; sample < 6; ++sample)
        EXPECT_EQ(File_Mpeg4::Offset_Of_Sample(t, sample), offsets[sample]) << "sample " << sample;
    struct Case {
        std::uint64_t Offset, At_Or_Before, From;
    } cases[] = {
        {0, None, 0}, {99, None, 0}, {100, 0, 0}, {105, 0, 1}, {110, 1, 1}, {111, 1, 2},
        {229, 2, 3},  {231, 3, 4},   {399, 3, 4}, {400, 4, 4}, {1000, 4, None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(File_Mpeg4::Sample_At_Offset(t, c.Offset), c.At_Or_Before) << "offset " << c.Offset;
        EXPECT_EQ(File_Mpeg4::First_Sample_From(t, c.Offset), c.From) << "offset " << c.Offset;
    }
    // A constant size of 4 with a multiplier of 2: eight bytes a sample.
    t.stsz.clear();
    t.stsz_Total.clear();
    t.stsz_Sample_Size = 4;
    t.stsz_Sample_Multiplier = 2;
    EXPECT_EQ(File_Mpeg4::Offset_Of_Sample(t, 1), 108u);
    EXPECT_EQ(File_Mpeg4::Sample_At_Offset(t, 215), 3u);
    EXPECT_EQ(File_Mpeg4::First_Sample_From(t, 201), 3u);
    // No samples in a chunk: nothing to count in.
    t.stsc = {{1, 0}};
    EXPECT_EQ(File_Mpeg4::Offset_Of_Sample(t, 0), None);
    EXPECT_EQ(File_Mpeg4::Sample_At_Offset(t, 150), None);
}

namespace {

namespace fs = std::filesystem;

// What `path` delivers in next-packet mode (demux "container", parse speed 1) after a
// seek: `pulls` pulls first (-1: until the first sample was delivered), then the seek
// (none when null), then pulls to the end. The frames after the seek, without the
// initialisation data.
Seek_Result Pull_Around_Seek(const std::string& path, int pulls, const char16_t* seek)
{
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");
    EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path)), 1u);
    if (pulls < 0) {
        for (int i = 0; i < 1000 && Frames_Of_Stream(Sample_Events(log.Text()), 1).empty(); ++i)
            if (!(instance.Input_Pull_Packet() & 0x100))
                break;
    }
    for (int i = 0; i < pulls; ++i)
        instance.Input_Pull_Packet();
    const std::size_t before = log.Lines.size();
    Seek_Result result;
    if (seek)
        result.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int i = 0; i < 100000 && (instance.Input_Pull_Packet() & 0x100); ++i) {
    }
    std::string after;
    for (std::size_t i = before; i < log.Lines.size(); ++i)
        after += log.Lines[i] + "\n";
    for (const Sample_Event& e : Sample_Events(after))
        if (e.Kind == 0)
            result.Frames.push_back(e);
    return result;
}

std::string Frame_Text(const Sample_Event& e)
{
    return std::to_string(e.Stream) + "@" + std::to_string(e.Position) + "+" + std::to_string(e.Length) + " #"
           + std::to_string(e.Ordinal) + " t" + std::to_string(e.Decode) + " k" + std::to_string(e.Marks);
}

// The frames from the first at `position` to the end, as text.
std::vector<std::string> Texts_From(const std::vector<Sample_Event>& frames, std::size_t first)
{
    std::vector<std::string> out;
    for (std::size_t i = first; i < frames.size(); ++i)
        out.push_back(Frame_Text(frames[i]));
    return out;
}

// gop12.mov's ftyp and movie, its data reference an alias naming sub/gop12.mov (a copy
// of the fixture) in a temporary folder; the movie's path.
class Reference_Movie {
public:
    Reference_Movie()
    {
        std::string pattern = (fs::temp_directory_path() / "mpeg4_seek_XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        fs::create_directory(Root / "sub");
        fs::copy_file(std::string(QUORVINTA_FIXTURES) + "/mpeg4/gop12.mov", Root / "sub" / "gop12.mov");
        const Bytes take = Read_Fixture("gop12.mov");
        // The file type and the movie, each container down to minf rebuilt with the
        // alias in place of the data information.
        std::function<Bytes(const Bytes&, std::size_t, std::size_t)> rebuild = [&](const Bytes& b, std::size_t from,
                                                                                 std::size_t to) {
            Bytes out;
            while (from + 8 <= to) {
                const std::size_t size = std::size_t(b[from]) << 24 | std::size_t(b[from + 1]) << 16
                                         | std::size_t(b[from + 2]) << 8 | b[from + 3];
                const std::string code(b.begin() + std::ptrdiff_t(from) + 4, b.begin() + std::ptrdiff_t(from) + 8);
                if (size < 8 || from + size > to)
                    break;
                if (code == "moov" || code == "trak" || code == "mdia" || code == "minf")
                    out = Cat({out, Atom(code.c_str(), rebuild(b, from + 8, from + size))});
                else if (code == "dinf")
                    out = Cat({out, Alias_Data_Information(0, "gop12.mov", "sub")});
                else if (code == "ftyp")
                    out.insert(out.end(), b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + size));
                from += size;
            }
            return out;
        };
        const Bytes movie = rebuild(take, 0, take.size());
        Path = (Root / "ref.mov").string();
        std::ofstream out(Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    }
    ~Reference_Movie() { fs::remove_all(Root); }
    Reference_Movie(const Reference_Movie&) = delete;
    Reference_Movie& operator=(const Reference_Movie&) = delete;

    fs::path Root;
    std::string Path;
};

} // namespace

TEST(Mpeg4_Seek, SeeksLandOnTheKeyFrameAndGoOnToTheEnd)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    const Reference_Movie reference;
    const std::string fixtures = std::string(QUORVINTA_FIXTURES) + "/mpeg4/";
    // Each file's key frames are every 12th (gop12.mov) or 25th sample; the seeks aim
    // between two. The packets of the whole file are the peer's (its count); the pulls
    // that reach the initialisation-data pause (a reference movie's take pauses there
    // after its own movie's).
    struct Case {
        std::string Path;
        const char16_t* Time;
        const char16_t* Frame;
        std::uint64_t Key;   // of the time, the frame and 50 %
        std::size_t Packets; // the peer's
        int Init_Pulls;
        std::uint64_t Key_Decode = 0; // ns; 0: 40 ms a frame from 0
    } cases[] = {
        {fixtures + "gop12.mov", u"00:00:01.000", u"Frame=30", 24, 50, 1},
        {reference.Path, u"00:00:01.000", u"Frame=30", 24, 50, 3},
        {fixtures + "av.mp4", u"00:00:02.500", u"Frame=62", 50, 289, 1},
        {fixtures + "av-fs.mp4", u"00:00:02.500", u"Frame=62", 50, 289, 1},
        {fixtures + "av-frag.mp4", u"00:00:02.500", u"Frame=62", 50, 289, 1},
        {fixtures + "av-fk.mp4", u"00:00:02.500", u"Frame=62", 50, 289, 1},
        {fixtures + "av-fd.mp4", u"00:00:02.500", u"Frame=62", 50, 289, 1},
        // A fragment per frame: its first frame lasts 786 ticks of 12800, the others 512.
        {fixtures + "av-every-frame.mp4", u"00:00:00.500", u"Frame=15", 10, 73, 1, 421406250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const std::vector<Sample_Event> all = Pull_Around_Seek(c.Path, 0, nullptr).Frames;
        ASSERT_EQ(all.size(), c.Packets);
        // In file order, each sample once.
        for (std::size_t i = 1; i < all.size(); ++i)
            EXPECT_GE(all[i].Position, all[i - 1].Position + all[i - 1].Length) << Frame_Text(all[i]);
        std::size_t key = all.size();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].Stream == 1 && all[i].Ordinal == c.Key)
                key = i;
        ASSERT_LT(key, all.size());
        EXPECT_EQ(all[key].Marks, 1u);
        EXPECT_EQ(all[key].Decode, c.Key_Decode != 0 ? c.Key_Decode : c.Key * 40000000);
        const std::vector<std::string> expected = Texts_From(all, key);
        for (const char16_t* seek : {c.Time, c.Frame, u"50%"})
            for (int pulls : {0, c.Init_Pulls, -1}) {
                SCOPED_TRACE(OrnLib::WideText(seek).Encode_Utf8() + " after " + std::to_string(pulls) + " pulls");
                const Seek_Result r = Pull_Around_Seek(c.Path, pulls, seek);
                EXPECT_EQ(r.Answer, "");
                EXPECT_EQ(Texts_From(r.Frames, 0), expected);
            }
    }
}

TEST(Mpeg4_Seek, EveryFragmentSampleHasItsOwnSizeAndPlace)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    // Each fragment's header gives the size of its one sample: the frames are those the
    // peer lists (their count, the first sizes and places, each stream's bytes).
    const std::vector<Sample_Event> all =
        Pull_Around_Seek(std::string(QUORVINTA_FIXTURES) + "/mpeg4/av-every-frame.mp4", 0, nullptr).Frames;
    ASSERT_EQ(all.size(), 73u);
    const std::vector<std::string> first{"2@1394+192", "1@1586+2923", "2@4625+235", "2@4976+158", "1@5250+578"};
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::to_string(all[i].Stream) + "@" + std::to_string(all[i].Position) + "+"
                      + std::to_string(all[i].Length),
                  first[i]);
    std::map<std::uint64_t, std::uint64_t> bytes, frames;
    for (const Sample_Event& e : all) {
        bytes[e.Stream] += e.Length;
        ++frames[e.Stream];
    }
    EXPECT_EQ(frames, (std::map<std::uint64_t, std::uint64_t>{{1, 25}, {2, 48}}));
    EXPECT_EQ(bytes, (std::map<std::uint64_t, std::uint64_t>{{1, 28631}, {2, 8378}}));
}

TEST(Mpeg4_Seek, RefusedSeeksLoseNoSample)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    const std::string gop12 = std::string(QUORVINTA_FIXTURES) + "/mpeg4/gop12.mov";
    const std::vector<Sample_Event> all = Pull_Around_Seek(gop12, 0, nullptr).Frames;
    ASSERT_EQ(all.size(), 50u);
    // Past the samples, after the first one: refused, and the next one comes.
    for (const char16_t* seek : {u"Frame=100000", u"00:01:00.000"}) {
        const Seek_Result r = Pull_Around_Seek(gop12, -1, seek);
        EXPECT_EQ(r.Answer, "Invalid value");
        EXPECT_EQ(Texts_From(r.Frames, 0), Texts_From(all, 1));
    }
    // A method the parser does not serve, at the initialisation-data pause.
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    instance.Apply_Option(u"File_NextPacket", u"1");
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(gop12)), 1u);
    instance.Input_Pull_Packet();
    EXPECT_EQ(instance.Input_Jump(4, 0, 0), 0);
    for (int i = 0; i < 1000 && (instance.Input_Pull_Packet() & 0x100); ++i) {
    }
    EXPECT_EQ(Frames_Of_Stream(Sample_Events(log.Text()), 1).size(), 50u);
}
