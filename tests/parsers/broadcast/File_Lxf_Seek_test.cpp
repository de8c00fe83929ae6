// LXF seeking: requests through "File_Seek" of an analysis instance in next-packet mode
// on gop-v1.lxf (100 frames of 25 fps in GOPs of 12, I B B P B B P ..., each video
// packet followed by its audio packet; no frame rate in the header), and a search over
// a crafted time index fed to the parser directly.
#include "parsers/broadcast/Lxf_Test_Support.h"

#include "engine/Quorvinta_Internal.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace LxfTest;

namespace {

using OrnLib::WideText;

struct Seek_Result {
    std::string Answer;
    std::vector<Lxf_Frame> Frames; // delivered after the seek
};

// Opens the file for frame delivery in next-packet mode (the first pause comes after
// the header packet), pulls `pulls` packets, seeks, then pulls to the end.
Seek_Result Seek_And_Pull(const std::string& path, const char16_t* seek, int pulls_before = 0)
{
    QuorvintaLib::Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1").Encode_Utf8(), "");
    instance.Run_On_Name(WideText::Text_Of_Utf8(path));
    for (int i = 0; i < pulls_before; ++i)
        instance.Input_Pull_Packet();
    const std::size_t before = log.Lines.size();
    Seek_Result result;
    result.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 2000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    std::string after;
    for (std::size_t i = before; i < log.Lines.size(); ++i)
        after += log.Lines[i] + "\n";
    result.Frames = Frames_Of(after);
    return result;
}

const std::string Gop_File = std::string(QUORVINTA_FIXTURES) + "/lxf/gop-v1.lxf";

} // namespace

TEST(Lxf_Seek, RequestsLandOnTheRandomAccessPicture)
{
    Container_Demux demux;
    const WideText speed = QuorvintaLib::Global_Options().Apply_Option(u"ParseSpeed_Get", u"");
    const WideText delivery = QuorvintaLib::Global_Options().Apply_Option(u"Demux_Get", u"");
    struct Case {
        const char* Name;
        const char16_t* Seek;
        std::string Answer;
        std::uint64_t First_Ordinal; // of the first video part delivered
        int Pulls_Before = 0;
    } cases[] = {
        // Frame 14 is the second B picture of the GOP of frame 12.
        {"inside a run of B pictures", u"00:00:00.580", "", 12},
        {"on an I picture", u"00:00:00.960", "", 24},
        {"inside a B run after a P picture", u"00:00:03.000", "", 72},
        // The header gives no frame rate: frame 40 at the 25 fps of the first packet,
        // read here or, before any packet, by the second reading that indexes the file.
        {"frame number", u"Frame=40", "", 36, 1},
        {"frame number before any packet", u"Frame=40", "", 36},
        {"time 0", u"00:00:00.000", "", 0},
        {"past the end", u"00:00:05.000", "Invalid value", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Seek_Result r = Seek_And_Pull(Gop_File, c.Seek, c.Pulls_Before);
        EXPECT_EQ(r.Answer, c.Answer);
        if (!c.Answer.empty())
            continue;
        ASSERT_FALSE(r.Frames.empty());
        // The video part of the random-access picture comes first, then its audio
        // block, and every frame after it to the end of the file.
        EXPECT_EQ(r.Frames[0].Id, 0x102u);
        EXPECT_EQ(r.Frames[0].Ordinal, c.First_Ordinal);
        EXPECT_EQ(r.Frames[0].Marks, "1");
        EXPECT_EQ(r.Frames[1].Id, 0x200u);
        EXPECT_EQ(r.Frames.size(), 2 * (100 - c.First_Ordinal));
        EXPECT_EQ(r.Frames.back().Ordinal, 99u);
    }
    // The second reading kept its settings to itself.
    EXPECT_EQ(QuorvintaLib::Global_Options().Apply_Option(u"ParseSpeed_Get", u""), speed);
    EXPECT_EQ(QuorvintaLib::Global_Options().Apply_Option(u"Demux_Get", u""), delivery);
}

TEST(Lxf_Seek, ByteAndPermyriadRequests)
{
    Container_Demux demux;
    // Half of the file falls inside the packets of frame 49, a B picture: delivery
    // starts at the random-access picture it depends on, frame 48, as a seek to its time
    // would. A byte in the random-access picture's own packets lands on it.
    struct Case {
        const char16_t* Seek;
        std::uint64_t Ordinal;
    } cases[] = {{u"50%", 48}, {u"240661", 48}, {u"240000", 36}, {u"1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideText(c.Seek).Encode_Utf8());
        const Seek_Result half = Seek_And_Pull(Gop_File, c.Seek);
        EXPECT_EQ(half.Answer, "");
        ASSERT_FALSE(half.Frames.empty());
        EXPECT_EQ(half.Frames[0].Id, 0x102u);
        EXPECT_EQ(half.Frames[0].Ordinal, c.Ordinal);
        EXPECT_EQ(half.Frames[0].Marks, "1");
        EXPECT_EQ(half.Frames.size(), 2 * (100 - c.Ordinal));
    }
    const Seek_Result bytes = Seek_And_Pull(Gop_File, u"0");
    EXPECT_EQ(bytes.Frames.size(), 200u);
}

namespace {

// A parser on a generated file, its index made by hand, fed from every position it
// asks for until it is done.
struct Session {
    QuorvintaLib::Options_PerFile Config;
    QuorvintaTest::Event_Log Log;
    File_Lxf Parser;
    Bytes Input;
    std::size_t Feeds = 0;
    std::size_t Jumps = 0; // positions the parser asked for

    explicit Session(Bytes input) : Input(std::move(input))
    {
        QuorvintaTest::Register_Log(Config, Log);
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(Input.size());
    }
    void Feed_From(std::uint64_t position)
    {
        while (position < Input.size() && !Parser.Is_Done() && Feeds < 100000) {
            ++Feeds;
            if (Parser.Wanted_Position != QuorvintaLib::All_Ones) {
                position = std::min<std::uint64_t>(Parser.Wanted_Position, Input.size());
                ++Jumps;
                Parser.Buffer_Start = position;
                Parser.Wanted_Position = QuorvintaLib::All_Ones;
                continue;
            }
            const std::size_t length = std::min<std::size_t>(997, Input.size() - position);
            Parser.Feed_Bytes(Input.data() + position, length);
            position += length;
        }
    }
};

} // namespace

TEST(Lxf_Seek, SearchesOverACraftedIndexEnd)
{
    Container_Demux demux;
    // Ten pictures of 1/25 s (28800 units) in the file, only the first an I picture.
    const Bytes input = Generate({"--version", "1", "--frames", "10", "--gop", "IBBBBBBBBB", "--channels", "0"});
    std::vector<std::uint64_t> packets; // of the video packets
    for (std::size_t at = 0; at + 20 <= input.size(); ++at)
        if (std::memcmp(&input[at], "LEITCH\0\0", 8) == 0 && input[at + 16] == 0)
            packets.push_back(at);
    ASSERT_EQ(packets.size(), 10u);
    struct Case {
        const char* Name;
        std::vector<QuorvintaLib::Lxf_Index_Entry> Entries; // for packets 0, 1, ...
        std::uint64_t Target_Ns;
        std::size_t Most_Jumps;
    } cases[] = {
        // Entries that start within the first millisecond (720 units), with gaps no
        // packet fills: moving the target one millisecond before an entry must stop at
        // 0, not wrap to near 2^64.
        {"entries within the first millisecond",
         {{0, 20, 20, 0}, {50, 70, 20, 3}, {100, 120, 20, 3}, {150, 170, 20, 3}, {200, 220, 20, 3}},
         300000, 3},
        // Nothing indexed before the target: the first entry is the nearest.
        {"the first entry after the window", {{720000, 748800, 28800, 0}, {748800, 777600, 28800, 3}}, 100000000, 1},
        // A target in a time no packet covers, between two packets side by side: the
        // halving steps run out (63 landings on known packets), the target moves before
        // the left one, and the search goes on to the random-access picture.
        {"a target between two packets side by side",
         {{0, 28800, 28800, 0}, {28800, 57600, 28800, 3}, {100000, 128800, 28800, 3}}, 97222222, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Session s(input);
        s.Feed_From(0);
        s.Parser.Time_Index.clear();
        for (std::size_t i = 0; i < c.Entries.size(); ++i)
            s.Parser.Time_Index[packets[i]] = c.Entries[i];
        s.Parser.Time_Index[input.size()] = {288000, 288000, 0, 0xFF};
        s.Parser.Index_Ready = true;
        s.Log.Lines.clear();

        s.Parser.Reset_Position();
        s.Jumps = 0;
        EXPECT_EQ(s.Parser.Serve_Seek_Request(QuorvintaLib::Seek_Time_Ns, c.Target_Ns, 0), 1);
        s.Feed_From(s.Parser.Wanted_Position);
        EXPECT_LE(s.Jumps, c.Most_Jumps);
        EXPECT_EQ(s.Parser.Seek_Target, QuorvintaLib::All_Ones);
        // Frames are delivered again, from the first packet to the last.
        const std::vector<Lxf_Frame> frames = Frames_Of(s.Log.Text());
        ASSERT_EQ(frames.size(), 10u);
        EXPECT_EQ(frames[0].Position, packets[0] + 72);
        EXPECT_EQ(frames.back().Ordinal, 9u);
    }
}

namespace {

// The generator's 100 frames of 25 fps in GOPs of 12, with the frame rate in the header.
Bytes Gop_25() { return Generate({"--version", "1", "--frames", "100", "--gop", "IBBPBBPBBPBB", "--frame-rate", "25"}); }

std::vector<std::size_t> Packet_Starts(const Bytes& d)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 20 <= d.size(); ++at)
        if (std::memcmp(&d[at], "LEITCH\0\0", 8) == 0)
            starts.push_back(at);
    return starts;
}

// Every video time stamp modulo one frame: all of them within the first 40 ms, while the
// audio runs to 4 s.
Bytes Video_Stamps_At_Start(Bytes d)
{
    for (const std::size_t at : Packet_Starts(d))
        if (d[at + 16] == 0)
            for (int i = 0; i < 8; ++i)
                d[at + 24 + i] = 0; // every stamp is a multiple of 28800
    return d;
}

// The video packets after the 50th dropped: 2 s of video, 4 s of audio.
Bytes Video_Cut_After_50(const Bytes& d)
{
    std::vector<std::size_t> starts = Packet_Starts(d);
    starts.push_back(d.size());
    Bytes out;
    int videos = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (d[starts[i] + 16] == 0 && videos++ >= 50)
            continue;
        out.insert(out.end(), d.begin() + std::ptrdiff_t(starts[i]), d.begin() + std::ptrdiff_t(starts[i + 1]));
    }
    return out;
}

struct Written_File {
    std::string Path;
    explicit Written_File(const Bytes& bytes, const std::string& name)
        : Path(std::string(::testing::TempDir()) + "/" + std::to_string(::getpid()) + "-" + name)
    {
        std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    ~Written_File() { std::remove(Path.c_str()); }
};

} // namespace

// The audio may outlast the video: a time inside the video lands on the random-access
// picture that covers it, a time at or after the video's end answers "Invalid value"
// and leaves the delivery where it was, never "done" followed by nothing.
TEST(Lxf_Seek, AudioOutlastingTheVideo)
{
    Container_Demux demux;
    const Bytes g25 = Gop_25();
    const Written_File full(g25, "g25.lxf"), early(Video_Stamps_At_Start(g25), "ts3.lxf"),
        cut(Video_Cut_After_50(g25), "short.lxf");
    struct Case {
        const char* Name;
        const Written_File& File;
        const char16_t* Seek;
        std::string Answer;
        std::uint64_t Ordinal; // of the first video part delivered
    } cases[] = {
        {"the whole video", full, u"00:00:01.500", "", 36},
        {"video stamps all in the first frame", early, u"00:00:01.500", "Invalid value", 0},
        {"video to 2 s", cut, u"00:00:01.500", "", 36},
        {"video to 2 s, half a second", cut, u"00:00:00.500", "", 12},
        {"video to 2 s, after it", cut, u"00:00:03.000", "Invalid value", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Seek_Result r = Seek_And_Pull(c.File.Path, c.Seek);
        EXPECT_EQ(r.Answer, c.Answer);
        ASSERT_FALSE(r.Frames.empty());
        if (!c.Answer.empty()) {
            // Nothing moved: the frames go on from the first one.
            EXPECT_EQ(r.Frames[0].Position, 285u);
            continue;
        }
        EXPECT_EQ(r.Frames[0].Id, 0x102u);
        EXPECT_EQ(r.Frames[0].Ordinal, c.Ordinal);
        EXPECT_EQ(r.Frames[0].Marks, "1");
    }
    // Both land on the packet of frame 36: its part 2 is the first frame, at 429405.
    for (const Written_File* file : {&full, &cut}) {
        const Seek_Result r = Seek_And_Pull(file->Path, u"00:00:01.500");
        ASSERT_FALSE(r.Frames.empty());
        EXPECT_EQ(r.Frames[0].Position, 429405u);
    }
}

// The quickest reading finds the durations of a file whose audio outlasts its video:
// the packets near the end hold no video, the stretch before them is read too.
TEST(Lxf_Seek, DurationsWhenTheAudioOutlastsTheVideo)
{
    QuorvintaTest::Global_Settings_Guard defaults;
    const Bytes cut = Video_Cut_After_50(Gop_25());
    for (const float speed : {0.5f, 0.0f}) {
        SCOPED_TRACE(speed);
        QuorvintaLib::Global_Options().Write_ParseSpeed(speed);
        const Lxf_Result r = Parse_Every_Split(cut);
        EXPECT_EQ(r.Field("General/0/Duration"), "4000");
        EXPECT_EQ(r.Field("Video/0/Duration"), "2000");
        EXPECT_EQ(r.Field("Audio/0/Duration"), "4000");
        EXPECT_EQ(r.Field("Audio/0/FrameCount"), "100");
    }
}
