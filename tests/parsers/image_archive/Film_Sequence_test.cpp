// Numbered runs of DPX and OpenEXR files read as one video, what reading them costs
// (their headers, not their pixels), and the delivery of each file as one frame.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/Quorvinta_Internal.h"
#include "parsers/image_archive/Film_Test_Support.h"

using namespace ImageTest;
using QuorvintaLib::Quorvinta_Internal;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Image;
using QuorvintaLib::Stream_Video;
using QuorvintaTest::Global_Settings_Guard;

namespace {

// Two routes lead to the same parsers here. Some tests give Quorvinta_Internal the name of the
// first file and look at the fields or logged events that come out. The others call Read_Sequence,
// which stands in for the file reader: it feeds one parser block by block, follows its seek
// requests and counts the bytes handed over. Its result is plain text, the stream dump followed by
// the parser's counters, which the tests search with Field, Field_Names and find. The inputs are
// fixtures of 30 files per format, or files written into a Scratch_Folder when a test needs other
// sizes.
OrnLib::WideText Wide(const std::string& text) { return OrnLib::WideText::Text_Of_Utf8(text); }

// The number is padded to four digits, so prefix "d", number 1 and extension "dpx" give
// "/d0001.dpx" after the folder. The slash belongs to the formatted part and is there even for an
// empty folder. snprintf cuts the part after the folder at 63 characters.
std::string Numbered(const std::string& folder, const char* prefix, int number, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "/%s%04d.%s", prefix, number, extension);
    return folder + name;
}

// What a run of the test's reader gave: the streams, and the bytes it delivered of all.
struct Sequence_Run {
    std::string Streams;
    // Counts each block handed over, so bytes read again after a seek backwards count twice.
    std::uint64_t Delivered = 0;
    // The parser's Input_Size at the end of the run; for a sequence this covers its files
    // together, not just the first.
    std::uint64_t Total = 0;
};

// Reads the input that starts with the file `first` as a reader of local files does:
// blocks of 64 KiB, never across the end of a file, and a wanted position at least
// 64 KiB ahead (or behind) reached by a seek. Once the parser has found a sequence, the
// input is the files it lists, one after the other.
Sequence_Run Read_Sequence(const QuorvintaTest::Parser_Factory& make, const std::string& first, bool referenced)
{
    constexpr std::uint64_t Block = 65536;
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(config, log);
    if (referenced)
        config.Apply_Option(u"File_IsReferenced", u"1");
    const std::uint64_t first_size = std::filesystem::file_size(first);
    // Only the first file is listed at the start. The loop below looks up names and sizes in
    // config on each turn, so files the parser adds there are picked up without further work.
    config.File_Names.push_back(Wide(first));
    config.File_Sizes.assign(1, first_size);
    config.Total_Size = first_size;
    QuorvintaTest::Ensure_Global_Defaults();
    std::unique_ptr<File__Analyze> parser = make();
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(first_size);

    Sequence_Run run;
    std::vector<std::uint8_t> block;
    std::uint64_t position = 0;
    // Input_Size is read afresh on each turn because it grows once the parser has found a
    // sequence; a copy taken before the loop would end the run after the first file.
    while (!parser->Is_Done() && position < parser->Input_Size) {
        // The file that holds the position.
        std::size_t file = 0;
        // Turns a position in the joined input into a file and an offset. With sizes 1000 and
        // 1000, position 1500 gives file 1 and offset 500, and position 1000 gives file 1 and
        // offset 0, since a position equal to the size belongs to the next file. The test on file
        // + 1 keeps the index inside the list.
        std::uint64_t inside = position;
        while (file + 1 < config.File_Sizes.size() && inside >= config.File_Sizes[file])
            inside -= config.File_Sizes[file++];
        // Stops the block at the end of the file: 70000 bytes arrive as 65536 and then 4464, and
        // the next file starts a block of its own.
        const std::uint64_t length = std::min(Block, config.File_Sizes[file] - inside);
        block.resize(length);
        std::ifstream in(config.File_Names[file].Encode_Utf8(), std::ios::binary);
        in.seekg(std::streamoff(inside));
        in.read(reinterpret_cast<char*>(block.data()), std::streamsize(length));
        parser->Feed_Bytes(block.data(), block.size());
        run.Delivered += length;
        position += length;
        const std::uint64_t wanted = parser->Wanted_Position;
        // All_Ones means that the parser asks for no seek, and reading goes on from where the last
        // block ended.
        if (wanted != QuorvintaLib::All_Ones) {
            // A target less than one block past Buffer_Start is reached by reading on, as a seek
            // would save nothing. With Buffer_Start at 0, a wanted position of 65535 is read up to
            // and 65536 causes a seek. The request stays set in the first case and is looked at
            // again after the next block.
            if (wanted >= parser->Buffer_Start && wanted < parser->Buffer_Start + Block)
                continue;
            // A target past the end is cut to Input_Size, which ends the loop.
            position = std::min(wanted, parser->Input_Size);
            // The bytes the parser still holds are counted back from the new position, so that the
            // next block fed continues at `position`.
            parser->Buffer_Start = position - parser->Held_Count;
            // Marks the request as served. Left in place, it could be taken for a new one after
            // the next block and send the reader back.
            parser->Wanted_Position = QuorvintaLib::All_Ones;
        }
    }
    // Comes before the dump, so the text shows the streams as they stand after the end of input,
    // also when the parser was done early.
    parser->Feed_End();
    run.Streams = QuorvintaTest::Dump_Streams(*parser) + Counters(*parser);
    run.Total = parser->Input_Size;
    return run;
}

// The field names of a stream dump, without their values.
std::set<std::string> Field_Names(const std::string& streams)
{
    // Fields are the lines indented by two spaces; "  Width = 64" has its " = " at index 7, which
    // leaves the five characters "Width". A set drops repeats and order, so two dumps compare
    // equal when they hold the same names, however often each occurs.
    std::set<std::string> names;
    std::istringstream in(streams);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("  ", 0) == 0)
            names.insert(line.substr(2, line.find(" = ") - 2));
    return names;
}

// Gives the expected size of a whole sequence from the files on disk, numbered from 1 to count. A
// missing file makes file_size throw, which fails the test instead of lowering the sum.
std::uint64_t Run_Size(const std::string& folder, const char* prefix, const char* extension, int count)
{
    std::uint64_t total = 0;
    for (int i = 1; i <= count; ++i)
        total += std::filesystem::file_size(Numbered(folder, prefix, i, extension));
    return total;
}

// A folder of its own under the temporary folder, removed with everything in it.
struct Scratch_Folder {
    std::string Path;
    Scratch_Folder()
    {
        // The process id keeps test programs running at the same time apart. Two objects alive in
        // one process would share the folder, and the first destroyed would empty it for both.
        Path = (std::filesystem::temp_directory_path() / ("film_cost_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(Path);
    }
    // Runs as well when an ASSERT or a skip leaves the test early.
    ~Scratch_Folder() { std::filesystem::remove_all(Path); }
};

bool Make_With_Ffmpeg(const std::string& arguments)
{
    // The -y option overwrites an existing file instead of asking, so the test can't hang at a
    // prompt. A %04d in the output name is filled in by ffmpeg counting from 1, which matches
    // Numbered.
    return std::system(("ffmpeg -hide_banner -loglevel error -y " + arguments + " > /dev/null 2>&1").c_str()) == 0;
}

} // namespace

TEST(Film_Sequence, OneVideoOfTheNumberedFiles)
{
    Global_Settings_Guard restore;
    const std::string folder = Fixture_Path("film/seq");
    Quorvinta_Internal dpx;
    // Only the first name is passed; the FrameCount of 30 below shows that the other 29 files were
    // found from it.
    ASSERT_EQ(dpx.Run_On_Name(Wide(Numbered(folder, "d", 1, "dpx"))), 1u);
    EXPECT_EQ(dpx.Field_By_Name(Stream_General, 0, u"Format").Encode_Utf8(), "DPX");
    EXPECT_EQ(dpx.Tally(Stream_Video), 1u);
    EXPECT_EQ(dpx.Tally(Stream_Image), 0u);
    EXPECT_EQ(dpx.Field_By_Name(Stream_Video, 0, u"FrameCount").Encode_Utf8(), "30");
    // The stream size takes in whole files, headers included, not just their image data.
    EXPECT_EQ(dpx.Field_By_Name(Stream_Video, 0, u"StreamSize").Encode_Utf8(),
              std::to_string(Run_Size(folder, "d", "dpx", 30)));
    EXPECT_EQ(dpx.Field_By_Name(Stream_Video, 0, u"Width").Encode_Utf8(), "64");

    Quorvinta_Internal exr;
    ASSERT_EQ(exr.Run_On_Name(Wide(Numbered(folder, "e", 1, "exr"))), 1u);
    EXPECT_EQ(exr.Tally(Stream_Video), 1u);
    EXPECT_EQ(exr.Field_By_Name(Stream_Video, 0, u"FrameCount").Encode_Utf8(), "30");
    EXPECT_EQ(exr.Field_By_Name(Stream_Video, 0, u"Format_Compression").Encode_Utf8(), "raw");
    EXPECT_EQ(exr.Field_By_Name(Stream_Video, 0, u"Width").Encode_Utf8(), "64");
    EXPECT_EQ(exr.Field_By_Name(Stream_Video, 0, u"Format_Profile").Encode_Utf8(), "Line");
}

TEST(Film_Sequence, ReadingCostsTheHeadersNotThePixels)
{
    // The counters each parser keeps: one frame per file read.
    const std::string folder = Fixture_Path("film/seq");
    for (float speed : {0.5f, 1.0f}) {
        Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        const Sequence_Run dpx = Read_Sequence(Maker<File_Dpx>(), Numbered(folder, "d", 1, "dpx"), false);
        EXPECT_EQ(Field(dpx.Streams, Stream_Video, "FrameCount"), "30");
        // FrameCount is 30 at both speeds, but the DPX parser reads one file at 0.5 and all 30 at
        // 1.0. The space after the number keeps "frames 1 " from matching "frames 10 ".
        EXPECT_NE(dpx.Streams.find(speed < 1 ? "frames 1 " : "frames 30 "), std::string::npos) << speed;
        const Sequence_Run exr = Read_Sequence(Maker<File_Exr>(), Numbered(folder, "e", 1, "exr"), false);
        EXPECT_NE(exr.Streams.find("frames 30 "), std::string::npos) << speed;
        // The EXR headers are each in the first block of their file.
        EXPECT_EQ(exr.Delivered, exr.Total) << "small files are read through";
    }
}

TEST(Film_Sequence, EachFileStartsAtItsMagicNumber)
{
    // DPX files that state more bytes than they hold: the image data ends where the file
    // does, and the next file is read from its generic header.
    Global_Settings_Guard restore;
    // At a lower speed the DPX parser would read one file and the start of the second would go
    // untested.
    restore.With_Parse_Speed(1.0f);
    Scratch_Folder scratch;
    Dpx_Picture d;
    // Each file states 2048 + 1000 + 5000 = 8048 bytes and holds 3048. The second file starts at
    // 3048, so a parser that went by the stated size would miss it.
    d.File_Size = d.Image_Offset + d.Image_Size + 5000;
    for (int i = 1; i <= 3; ++i) {
        // The widths 101, 102 and 103 tell the files apart; the check for 101 shows that the first
        // one describes the stream.
        d.Width = 100 + i;
        const Bytes file = Dpx_File(d);
        std::ofstream(Numbered(scratch.Path, "s", i, "dpx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    const Sequence_Run run = Read_Sequence(Maker<File_Dpx>(), Numbered(scratch.Path, "s", 1, "dpx"), true);
    EXPECT_EQ(Field(run.Streams, Stream_Video, "FrameCount"), "3");
    EXPECT_EQ(Field(run.Streams, Stream_Video, "Width"), "101");
    EXPECT_NE(run.Streams.find("frames 3 "), std::string::npos) << run.Streams;
}

TEST(Film_Sequence, LargePicturesAreDescribedFromTheirHeaders)
{
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    Scratch_Folder scratch;
    const std::string source = "-f lavfi -i testsrc=size=2048x1080:rate=25 -frames:v 10 ";
    // Six bytes a pixel make 2048 x 1080 x 6 = 13,271,040 bytes of pixels per picture, about 132.7
    // million for ten, which clears the 100,000,000 checked below.
    ASSERT_TRUE(Make_With_Ffmpeg(source + "-c:v dpx -pix_fmt rgb48be " + scratch.Path + "/b%04d.dpx"));
    ASSERT_TRUE(Make_With_Ffmpeg(source + "-c:v exr -format half " + scratch.Path + "/h%04d.exr"));
    // Twelve bytes a pixel put this one picture at 4096 x 2160 x 12 = 106,168,320 bytes.
    ASSERT_TRUE(Make_With_Ffmpeg("-f lavfi -i testsrc=size=4096x2160 -frames:v 1 -c:v exr -pix_fmt gbrpf32le " +
                                 scratch.Path + "/big.exr"));
    const std::string small = Fixture_Path("film/seq");
    // Pairs a large sequence with the small fixture of the same format, whose dump serves as the
    // reference.
    struct Run_Case {
        QuorvintaTest::Parser_Factory Make;
        std::string First;
        std::string Small_First;
        const char* Frames;
    };
    const Run_Case cases[] = {
        {Maker<File_Dpx>(), Numbered(scratch.Path, "b", 1, "dpx"), Numbered(small, "d", 1, "dpx"), "10"},
        {Maker<File_Exr>(), Numbered(scratch.Path, "h", 1, "exr"), Numbered(small, "e", 1, "exr"), "10"},
    };
    for (float speed : {0.5f, 1.0f}) {
        Global_Settings_Guard restore;
        restore.With_Parse_Speed(speed);
        for (const Run_Case& c : cases) {
            SCOPED_TRACE(c.First + " at " + std::to_string(speed));
            const Sequence_Run large = Read_Sequence(c.Make, c.First, true);
            const Sequence_Run reference = Read_Sequence(c.Make, c.Small_First, false);
            EXPECT_EQ(Field(large.Streams, Stream_Video, "FrameCount"), c.Frames);
            EXPECT_EQ(Field(large.Streams, Stream_Video, "Width"), "2048");
            EXPECT_EQ(Field(large.Streams, Stream_Video, "Height"), "1080");
            // The values differ between the two runs, but skipping the pixels must not cost a
            // field or add one.
            EXPECT_EQ(Field_Names(large.Streams), Field_Names(reference.Streams));
            EXPECT_GT(large.Total, 100000000u);
            // Less than one percent may be read. One block from each of ten files is 655,360
            // bytes, so a total near 132.7 million leaves room for about two blocks per file.
            EXPECT_LT(large.Delivered * 100, large.Total) << large.Delivered << " of " << large.Total;
        }
        // One picture above the 64 MiB a parser holds: described whole all the same.
        const Sequence_Run big = Read_Sequence(Maker<File_Exr>(), scratch.Path + "/big.exr", false);
        EXPECT_GT(big.Total, 100000000u);
        EXPECT_EQ(Field(big.Streams, Stream_Image, "Width"), "4096");
        EXPECT_EQ(Field(big.Streams, Stream_Image, "Height"), "2160");
        EXPECT_EQ(Field(big.Streams, Stream_Image, "Format_Compression"), "raw");
        EXPECT_NE(big.Streams.find("frames 1 "), std::string::npos);
        EXPECT_LT(big.Delivered * 100, big.Total);
    }
}

TEST(Film_Sequence, EachFileIsOneFrameWhenDelivered)
{
    Global_Settings_Guard restore;
    Quorvinta_Internal instance;
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(instance.Config, log);
    EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
    EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
    EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
    const std::string folder = Fixture_Path("film/seq");
    ASSERT_EQ(instance.Run_On_Name(Wide(Numbered(folder, "d", 1, "dpx"))), 1u);
    std::vector<std::string> payloads;
    for (const std::string& line : log.Lines)
        if (line.rfind("payload v3 ", 0) == 0) // each event in its latest layout
            payloads.push_back(line);
    // An ASSERT, because the loop below indexes 30 entries.
    ASSERT_EQ(payloads.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const std::uint64_t size = std::filesystem::file_size(Numbered(folder, "d", i + 1, "dpx"));
        EXPECT_NE(payloads[std::size_t(i)].find(" length=" + std::to_string(size) + " "), std::string::npos)
            << payloads[std::size_t(i)];
    }
}

TEST(Film_Sequence, SeeksByFrameLandOnAFile)
{
    // A seek lands on the first byte of a file, whatever section the parse was in.
    Global_Settings_Guard restore;
    const std::string folder = Fixture_Path("film/seq");
    for (const char* prefix : {"d", "e"}) {
        SCOPED_TRACE(prefix);
        const char* extension = prefix[0] == 'd' ? "dpx" : "exr";
        Quorvinta_Internal instance;
        QuorvintaTest::Event_Log log;
        QuorvintaTest::Register_Log(instance.Config, log);
        EXPECT_EQ(instance.Apply_Option(u"Demux", u"container"), u"");
        EXPECT_EQ(instance.Apply_Option(u"File_Demux_Unpacketize", u"1"), u"");
        EXPECT_EQ(instance.Apply_Option(u"ParseSpeed", u"1.0"), u"");
        EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1"), u"");
        instance.Run_On_Name(Wide(Numbered(folder, prefix, 1, extension)));
        // Frames count from 0, so frame 10 is the file numbered 11.
        EXPECT_EQ(instance.Apply_Option(u"File_Seek", u"Frame=10"), u"");
        // Leaves out what was logged while the run was opened; only payloads pulled after the seek
        // are counted.
        const std::size_t before = log.Lines.size();
        // Pulls go on while bit 0x100 is set in the result. The limit of 100, well above the 20
        // payloads expected, ends the loop if that bit never clears.
        for (int pulls = 0; pulls < 100 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
        }
        std::vector<std::string> payloads;
        for (std::size_t i = before; i < log.Lines.size(); ++i)
            if (log.Lines[i].rfind("payload v3 ", 0) == 0)
                payloads.push_back(log.Lines[i]);
        ASSERT_EQ(payloads.size(), 20u);
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            // With an empty folder Numbered gives "/d0011.dpx", and substr drops the slash.
            const Bytes file = Read_Fixture("film/seq/" + Numbered("", prefix, int(i) + 11, extension).substr(1));
            // Hashing the file's content tells apart files of equal length, so the check proves
            // which file was delivered and that it came whole.
            std::uint64_t hash = 1469598103934665603ull; // the FNV-1a the event log prints
            for (std::uint8_t b : file)
                hash = (hash ^ b) * 1099511628211ull;
            char data[32];
            std::snprintf(data, sizeof data, " data=%016llX", static_cast<unsigned long long>(hash));
            EXPECT_NE(payloads[i].find(" length=" + std::to_string(file.size()) + data), std::string::npos)
                << payloads[i];
        }
    }
}
