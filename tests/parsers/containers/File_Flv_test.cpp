// FLV: the files made by ffmpeg, through the report program and fed in every split; the
// tags delivered as demux events; the walk back from the end of a large file; the
// recognition by extension and by trial.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "parsers/containers/Flv_Test_Support.h"
#include "util/Temp_Folder.h"

using namespace FlvTest;
using ContainerTest::Read_Fixture;
using ContainerTest::Run_Tool;
using QuorvintaTest::Global_Settings_Guard;

namespace {

// What each audio and video tag of a file delivers, in file order, as the event log
// prints it: "levels=[T/2/6] kind=0 length=N data=HASH", the video tag's whole data, the
// audio tag's data after its first byte.
std::vector<std::string> Expected_Events(const Bytes& file)
{
    std::vector<std::string> lines;
    std::size_t p = 9;
    while (p + 15 <= file.size()) {
        const std::uint8_t type = file[p + 4];
        const std::size_t size = std::size_t(file[p + 5]) << 16 | std::size_t(file[p + 6]) << 8 | file[p + 7];
        const std::size_t data = p + 15;
        if ((type == 8 || type == 9) && size > (type == 8 ? 1u : 0u)) {
            const std::size_t skip = type == 8 ? 1 : 0;
            std::uint64_t hash = 1469598103934665603ull;
            for (std::size_t i = data + skip; i < data + size; ++i)
                hash = (hash ^ file[i]) * 1099511628211ull;
            char line[128];
            std::snprintf(line, sizeof line, "levels=[%X/2/6] kind=0 length=%zu data=%016llX", type, size - skip,
                          static_cast<unsigned long long>(hash));
            lines.push_back(line);
        }
        p = data + size;
    }
    return lines;
}

// The payload events of a run, from "levels=" to the payload hash, for the version-3
// records, which must all carry the FLV parser's event word.
std::vector<std::string> Delivered(const std::string& events)
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines_With(events, "payload v3 ")) {
        EXPECT_NE(line.find(" word=06AF0003 "), std::string::npos) << line;
        const std::size_t from = line.find("levels=");
        const std::size_t to = line.find(" duration=");
        lines.push_back(line.substr(from, to - from));
    }
    return lines;
}

std::size_t Count_Of(const std::vector<std::string>& lines, const std::string& part)
{
    std::size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos;
    return count;
}

} // namespace

TEST(File_Flv, FixturesThroughTheReportProgram)
{
    struct Case {
        const char* File;
        std::vector<std::string> Lines;
    } cases[] = {
        {"s.flv",
         {"General 0: Format = Flash Video", "General 0: Encoded_Application = Lavf59.27.100",
          "Video 0: Format = Sorenson Spark", "Video 0: Codec = Sorenson H263", "Video 0: CodecID = 2",
          "Video 0: Width = 320", "Video 0: Height = 240", "Video 0: BitDepth = 8", "Video 0: FrameRate = 25.000",
          "Video 0: FrameRate_Mode = CFR", "Video 0: Delay = 25", "Video 0: Delay_Source = Container",
          "Video 0: Duration = 2025", "Audio 0: Format = MPEG Audio", "Audio 0: Format_Profile = Layer 3",
          "Audio 0: Codec = MPA1L3", "Audio 0: CodecID = 2", "Audio 0: Channel(s) = 2",
          "Audio 0: SamplingRate = 44100", "Audio 0: BitRate = 128000", "Audio 0: Delay = 0",
          "Audio 0: Duration = 2037"}},
        // The AVC parser reads the configuration record, then NAL units behind 4-byte lengths.
        {"h.flv",
         {"General 0: Format = Flash Video", "Video 0: Format = AVC", "Video 0: Format_Profile = High@L1.3",
          "Video 0: Format_Settings_CABAC = Yes", "Video 0: ScanType = Progressive",
          "Video 0: ChromaSubsampling = 4:2:0", "Video 0: Encoded_Library/Name = x264",
          "Video 0: CodecID = 7", "Video 0: Width = 320", "Video 0: Height = 240", "Video 0: FrameRate = 25.000", "Video 0: Delay = 0", "Video 0: Duration = 2000",
          "Audio 0: Format = AAC", "Audio 0: CodecID = 10", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 44100",
          "Audio 0: Delay = 57", "Audio 0: Duration = 2100"}},
        // 350 AVC tags, of which the AVC parser is fed 300: the duration is the tags' and
        // the frame count follows from it.
        {"lv.flv", {"Video 0: Duration = 14000", "Video 0: FrameCount = 350", "General 0: Duration = 14000"}},
        // videodatarate 195.3125 with audiodatarate 0: the video rate stays the video's,
        // the overall one is the file's size over its duration.
        {"v.flv", {"Video 0: BitRate = 195312", "General 0: OverallBitRate = 144988", "General 0: Duration = 1045"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string output = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/" + c.File);
        Expect_Lines(output, c.Lines);
        // The tag header and the metadata say 16 bits; compressed audio has no bit depth.
        EXPECT_TRUE(Lines_With(output, "Audio 0: BitDepth").empty()) << output;
        EXPECT_TRUE(Lines_With(output, "Audio 0: Resolution").empty()) << output;
    }
}

TEST(File_Flv, FixturesAreTheSameForEverySplit)
{
    struct Case {
        const char* File;
        std::vector<std::string> Lines;
    } cases[] = {
        // Read to the end (under 128 KiB): every interval is counted.
        {"s.flv",
         {"video: tags 50 first 25 last 1985 steps 49 sum 1960\n", "audio: tags 78 first 0 last 2011 steps 77 sum 2011 parser",
          // The MPEG audio parser still wants frames at the end (78 of its 128).
          "wanted 0 1 complete 1 walking 0 oversized 0 metadata duration 2025"}},
        // The sequence headers make the sub-parsers; the first raw AAC frame is at 57 ms.
        {"h.flv", {"video: tags 52 first 0 last 1960 steps 49 sum 1960 parser", "audio: tags 89 first 57 last 2077 steps 87 sum 2020 parser"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string described = Run_Flv(Read_Fixture(c.File));
        for (const std::string& line : c.Lines)
            EXPECT_NE(described.find(line), std::string::npos) << line << "\n" << described;
    }
}

namespace {

// The times, mark and ordinal each audio and video tag's event must carry: the tag's
// time stamp as decode time, plus the AVC composition time as show time; the key mark
// of video frame type 1; an ordinal counted per tag type. The configuration records (AVC
// packet type 0, AAC packet type 0) are no frames: no time, no ordinal.
std::vector<std::string> Expected_Stamps(const Bytes& file)
{
    std::vector<std::string> lines;
    std::uint64_t ordinals[2] = {0, 0};
    std::size_t p = 9;
    while (p + 15 <= file.size()) {
        const std::uint8_t type = file[p + 4];
        const std::size_t size = std::size_t(file[p + 5]) << 16 | std::size_t(file[p + 6]) << 8 | file[p + 7];
        const std::int64_t stamp = std::int64_t(file[p + 11]) << 24 | std::int64_t(file[p + 8]) << 16
                                   | std::int64_t(file[p + 9]) << 8 | file[p + 10];
        const std::uint8_t* data = file.data() + p + 15;
        if ((type == 8 || type == 9) && size > (type == 8 ? 1u : 0u) && p + 15 + size <= file.size()) {
            const bool video = type == 9;
            const bool avc = video && (data[0] & 0x0F) == 7 && size >= 5;
            const bool configuration = (avc && data[1] == 0) || (!video && (data[0] >> 4) == 10 && data[1] == 0);
            std::int64_t composition = 0;
            if (avc && data[1] == 1)
                composition = std::int32_t(std::uint32_t(data[2] << 16 | data[3] << 8 | data[4]) << 8) >> 8;
            const std::uint64_t none = ~std::uint64_t(0);
            const std::uint64_t decode = configuration ? none : std::uint64_t(stamp) * 1000000;
            const std::uint64_t show = configuration ? none : std::uint64_t(stamp + composition) * 1000000;
            const std::uint64_t ordinal = configuration ? none : ordinals[video]++;
            const bool key = video && (data[0] >> 4) == 1 && !configuration;
            char line[160];
            std::snprintf(line, sizeof line, "show=%llX decode=%llX type=%X marks=%d ordinal=%llu",
                          static_cast<unsigned long long>(show), static_cast<unsigned long long>(decode), type,
                          key ? 1 : 0, static_cast<unsigned long long>(ordinal));
            lines.push_back(line);
        }
        p += 15 + size;
    }
    return lines;
}

std::vector<std::string> Delivered_Stamps(const std::string& events)
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines_With(events, "payload v3 ")) {
        auto cell = [&line](const std::string& name, char end) {
            const std::size_t from = line.find(name) + name.size();
            return line.substr(from, line.find(end, from) - from);
        };
        lines.push_back("show=" + cell(" show=", ' ') + " decode=" + cell(" decode=", ' ') + " type="
                        + cell("levels=[", '/') + " marks=" + cell(" marks=", ' ') + " ordinal=" + cell(" ordinal=", ' '));
    }
    return lines;
}

} // namespace

TEST(File_Flv, EveryTagIsDeliveredInFileOrder)
{
    Global_Settings_Guard guard;
    guard.With_Demux(2);
    for (const char* name : {"s.flv", "h.flv"}) {
        SCOPED_TRACE(name);
        const Bytes file = Read_Fixture(name);
        const auto run = QuorvintaTest::Expect_Same_For_Every_Split(Make_Flv, file, nullptr, Probe());
        const std::vector<std::string> delivered = Delivered(run.Events);
        EXPECT_EQ(delivered, Expected_Events(file));
        // h.flv: AVC with B-frames (composition times) and AAC; s.flv: Sorenson and MP3.
        const std::vector<std::string> stamps = Expected_Stamps(file);
        EXPECT_EQ(Delivered_Stamps(run.Events), stamps);
        EXPECT_GT(Count_Of(stamps, " marks=1 "), 0u);
        if (std::string(name) == "s.flv") {
            EXPECT_EQ(Count_Of(delivered, "levels=[9/2/6]"), 50u);
            EXPECT_EQ(Count_Of(delivered, "levels=[8/2/6]"), 78u);
        }
    }
}

TEST(File_Flv, SequenceHeadersReachTheirParsersFirst)
{
    Global_Settings_Guard guard;
    guard.With_Demux(2);
    Recording_Makers makers;
    std::string seen;
    const auto run = Record_For_Every_Split(Read_Fixture("h.flv"), seen);
    // The AVC parser is fed from the configuration record on, without synchronising; the
    // AAC parser from the AudioSpecificConfig. Each is left once its stream is made.
    EXPECT_EQ(seen, "avc made\navc fed 46\naac made\naac fed 5 sync\navc fed 3952\naac fed 325 sync\n");
    const std::vector<std::string> delivered = Delivered(run.Events);
    ASSERT_GE(delivered.size(), 2u);
    EXPECT_NE(delivered[0].find("levels=[9/2/6] kind=0 length=51 "), std::string::npos) << delivered[0];
    EXPECT_NE(delivered[1].find("levels=[8/2/6] kind=0 length=6 "), std::string::npos) << delivered[1];
}

TEST(File_Flv, RecognisedByExtensionAndByTrial)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvinta_flv_trial_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"x.flv", "x.bin"}) {
        std::filesystem::copy_file(std::string(QUORVINTA_FIXTURES) + "/containers/h.flv", folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string output = Run_Tool((folder / name).string());
        EXPECT_TRUE(Has_Line(output, "General 0: Format = Flash Video")) << name << "\n" << output;
        EXPECT_TRUE(Has_Line(output, "Audio 0: Format = AAC")) << name;
    }
    std::filesystem::remove_all(folder);
}

// ---- The walk back on a file made by ffmpeg ---------------------------------------------------

// s.flv's command for 6 seconds: about 375 KB, more than 128 KiB.
class File_Flv_Long : public Temp_Folder_Test {
protected:
    Bytes Make_File()
    {
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
            return {};
        const std::string path = Native("s6.flv");
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
            "sine=frequency=1000:sample_rate=44100 -t 6 -c:v flv1 -b:v 1M -c:a libmp3lame -b:a 128k -ac 2 '"
            + path + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(File_Flv_Long, FirstTagsThenBackFromTheEnd)
{
    const Mpega_Stand_In stand_in; // the walk, not the audio parser's wish for 128 frames
    const Bytes file = Make_File();
    if (file.empty())
        GTEST_SKIP() << "ffmpeg makes this file (tools/install_deps.sh installs it)";
    ASSERT_GT(file.size(), 0x20000u + 0x10000u);

    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(Make_Flv, file, 4096, nullptr, Probe(), true, false, &reads);
    const std::string described = Probed(run);
    // The header and the first tags, then 4 bytes before the end, then the last tag named
    // by the final PreviousTagSize and back along the chain, inside the last 64 KiB.
    ASSERT_GE(reads.Jumps.size(), 2u);
    EXPECT_LT(reads.Blocks[0].first + reads.Blocks[0].second, 0x10000u);
    EXPECT_EQ(reads.Jumps[0], file.size() - 4);
    for (std::size_t i = 1; i < reads.Jumps.size(); ++i) {
        EXPECT_GE(reads.Jumps[i], file.size() - 0x10000) << i;
        EXPECT_LT(reads.Jumps[i], reads.Jumps[i - 1]) << i;
    }
    EXPECT_LT(reads.Bytes_Read, 0x20000u);
    // No interval was collected before the jump: the walk back goes on to the tag before
    // the last of each kind, whose interval ends the duration as the whole read does.
    Expect_Lines(described, {"Video 0: Duration = 6025", "Audio 0: Duration = 6034", "Video 0: Delay = 25",
                             "Video 0: FrameRate = 25.000"});
    EXPECT_NE(described.find("video: tags "), std::string::npos);
    EXPECT_NE(described.find(" last 5985 steps 1 sum 40"), std::string::npos) << described;
    EXPECT_NE(described.find(" last 6008 steps 1 sum 26"), std::string::npos) << described;
    EXPECT_EQ(Run_Flv(file), described);

    // At parse speed 1 the whole file is read.
    Global_Settings_Guard guard;
    guard.With_Parse_Speed(1.0f);
    QuorvintaTest::Read_Log all;
    const auto whole = QuorvintaTest::Feed_In_Blocks(Make_Flv, file, 4096, nullptr, Probe(), true, false, &all);
    EXPECT_TRUE(all.Jumps.empty());
    EXPECT_EQ(all.Bytes_Read, file.size());
    Expect_Lines(Probed(whole), {"Video 0: Duration = 6025", "Audio 0: Duration = 6034"});
}
