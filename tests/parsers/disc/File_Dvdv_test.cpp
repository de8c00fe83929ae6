// DVD-Video information files: the two fixtures through the report program, the
// attributes of the first sector, the sector map and its bounds, the program chains and
// the tables that stop early.
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/disc/Dvdv_Test_Support.h"

#include <filesystem>

using namespace DvdvTest;
using QuorvintaTest::Expect_Same_For_Every_Split;
using QuorvintaTest::Feed_In_Blocks;

namespace {

// The run's lines and the parser's sector map, read by a probe.
struct Mapped_Run {
    std::string Lines;
    // The entry of sector 0 is counted here although Table_Sectors leaves it out, so this bounds
    // the true size of the map.
    std::size_t Map_Entries = 0;
    std::vector<std::uint32_t> Table_Sectors; // the map's sectors but 0, which unused pointers name
    // Stays 0 when the parser does not walk the tables, and is 0 again once the walk has been
    // ended.
    std::uint64_t Sector_Count = 0;
};

// The probe hands its results out through the capture and returns an empty string. Lines therefore
// holds the stream lines alone and can be compared with a run that has no probe.
Mapped_Run Run_Mapped(const Bytes& file, bool size_known = true)
{
    Mapped_Run run;
    const auto probe = [&run](const File__Analyze& parser) {
        // The cast is unchecked: it is valid only while the factory given to Feed_In_Blocks below
        // makes a File_Dvdv.
        const auto& dvdv = static_cast<const File_Dvdv&>(parser);
        run.Map_Entries = dvdv.Sectors.size();
        for (const auto& [sector, type] : dvdv.Sectors)
            if (sector)
                run.Table_Sectors.push_back(sector);
        run.Sector_Count = dvdv.Sector_Count;
        return std::string();
    };
    run.Lines = Lines_Of(Feed_In_Blocks(Make_Dvdv, file, 0, nullptr, probe, size_known).Streams);
    return run;
}

// The title-set header with its audio slots at 0x204, 0x20C... replaced.
Bytes Vts_With_Audio(std::uint16_t count, std::initializer_list<Bytes> slots)
{
    Bytes header = Vts_Header(0);
    // The count is written as given and not derived from the slots, so a caller has to keep the
    // two in step.
    Put_U16(header, 0x202, count);
    std::size_t at = 0x204;
    // The first slot lands at 0x204 and the second at 0x20C. Each must bring exactly 8 bytes,
    // since a shorter one would leave bytes of the base header behind it.
    for (const Bytes& slot : slots) {
        std::copy(slot.begin(), slot.end(), header.begin() + at);
        at += 8;
    }
    return header;
}

} // namespace

// The expected ids are a base for the format plus the stream's number: 0x80 for AC-3, 0xC0 for
// MPEG audio and 0x20 for sub-pictures. Both audio streams have number 0 within their own format,
// which is why the menu lists them as 0 / 0.
TEST(File_Dvdv, TitleSetFixtureThroughTheReportProgram)
{
    const std::string output = ContainerTest::Run_Tool(Fixture_Path("VTS_01_0.IFO"));
    for (const char* line :
         {"General 0: Format = DVD Video", "General 0: Format_Profile = Program", "Video 0: Format = MPEG Video",
          "Video 0: Format_Version = Version 2", "Video 0: Codec = MPEG-2V", "Video 0: Width = 720",
          "Video 0: Height = 576", "Video 0: DisplayAspectRatio = 1.333", "Video 0: FrameRate = 25.000",
          "Video 0: ID = 224", "Audio 0: Format = AC-3", "Audio 0: Channel(s) = 2", "Audio 0: SamplingRate = 48000",
          "Audio 0: Language = en", "Audio 0: ID = 128", "Audio 0: ID/String = 128 (0x80)",
          "Audio 1: Format = MPEG Audio", "Audio 1: Format_Profile = Version 1", "Audio 1: Codec = MPEG-1A",
          "Audio 1: Language = fr", "Audio 1: ID = 192", "Audio 1: ID/String = 192 (0xC0)", "Text 0: Format = RLE", "Text 0: BitDepth = 2",
          "Text 0: Codec = 2-bit RLE", "Text 0: Language = en", "Text 0: ID = 32", "Text 0: ID/String = 32 (0x20)", "Menu 0: Duration = 4000",
          "Menu 0: 00:00:00.000 = Chapter 1", "Menu 0: 00:00:01.800 = Chapter 2", "Menu 0: List (Audio) = 0 / 0",
          "Menu 0: List (Subtitles Wide) = 0"})
        EXPECT_TRUE(ContainerTest::Has_Line(output, line)) << line << "\n" << output;
    // Only this exact line is ruled out; a second Menu stream with another duration would not fail
    // here.
    EXPECT_FALSE(ContainerTest::Has_Line(output, "Menu 1: Duration = 4000")) << output;
}

TEST(File_Dvdv, ManagerFixtureAndABackupCopyReachedByTrial)
{
    const std::string manager = ContainerTest::Run_Tool(Fixture_Path("VIDEO_TS.IFO"));
    for (const char* line : {"General 0: Format = DVD Video", "General 0: Format_Profile = Menu",
                             "Video 0: Format = MPEG Video", "Video 0: Format_Version = Version 1",
                             "Video 0: Width = 720", "Video 0: Height = 480", "Video 0: FrameRate = 29.970"})
        EXPECT_TRUE(ContainerTest::Has_Line(manager, line)) << line << "\n" << manager;
    EXPECT_EQ(manager.find("Menu 0:"), std::string::npos) << "the manager's tables give no field\n" << manager;

    // The format table names only "ifo": a .BUP copy is found by trying every parser.
    const auto folder = std::filesystem::temp_directory_path() / ("dvdv_bup_" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test processes that run at the same time from
    // sharing it, and an existing folder is no error for this call.
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Fixture_Path("VTS_01_0.IFO"), folder / "VTS_01_0.BUP",
                               std::filesystem::copy_options::overwrite_existing);
    // The two reports come from different paths, so the lines that carry the path, name or
    // extension must go before they can be equal. The match is on any part of a line, so a value
    // holding one of these words is dropped too.
    auto without_name = [](std::string report) {
        std::string out;
        std::size_t at = 0;
        while (at < report.size()) {
            // A last line without a line break makes find return npos, which min turns into the
            // report's size. For "a\nb" the ends are 1 and 3, then at becomes 4 and the loop
            // stops.
            const std::size_t end = std::min(report.find('\n', at), report.size());
            const std::string line = report.substr(at, end - at);
            if (line.find("Complete") == std::string::npos && line.find("FileExtension") == std::string::npos
                && line.find("FileName") == std::string::npos && line.find("Folder") == std::string::npos)
                out += line + "\n";
            at = end + 1;
        }
        return out;
    };
    EXPECT_EQ(without_name(ContainerTest::Run_Tool((folder / "VTS_01_0.BUP").string())),
              without_name(ContainerTest::Run_Tool(Fixture_Path("VTS_01_0.IFO"))));
    // The checks above are EXPECT and not ASSERT, so a mismatch still reaches this removal.
    std::filesystem::remove_all(folder);
}

TEST(File_Dvdv, FixturesGiveTheSameForEverySplit)
{
    for (const char* name : {"VTS_01_0.IFO", "VIDEO_TS.IFO"}) {
        SCOPED_TRACE(name);
        const std::string lines = Described(Read_Fixture(name));
        // An empty description would also be the same for every split; this line makes sure the
        // fixture was really recognised.
        EXPECT_TRUE(Has(lines, "General 0: Format = DVD Video")) << lines;
    }
}

TEST(File_Dvdv, TitleSetAttributesMakeTheStreamsAndTheMenuAttributesNone)
{
    // Menu attributes with an audio and a sub-picture stream: a title set describes only
    // its own.
    Bytes file = Read_Fixture("VTS_01_0.IFO");
    // The menu attributes are laid out like the title attributes 0x100 bytes further on: the count
    // at 0x102 matches 0x202, the first slot at 0x104 matches 0x204.
    Put_U16(file, 0x102, 1);
    // 0x40 is the coding byte of MPEG audio. The fixture has two audio streams of its own, so a
    // menu stream taken by mistake would appear as Audio 2.
    file[0x104] = 0x40;
    Put_U16(file, 0x154, 1);
    const std::string lines = Described(file);
    EXPECT_TRUE(Has(lines, "Audio 1: Language = fr")) << lines;
    EXPECT_EQ(lines.find("Audio 2:"), std::string::npos) << lines;
    EXPECT_TRUE(Has(lines, "Text 0: Language = en")) << lines;
    EXPECT_EQ(lines.find("Text 1:"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Video 1:"), std::string::npos) << lines;
}

TEST(File_Dvdv, AttributeValues)
{
    struct Case {
        const char* What;
        Bytes Header;
        // Whole lines that must be in the description.
        std::vector<std::string> Present;
        // Beginnings of lines that must not occur, whatever value follows.
        std::vector<std::string> Absent;
    };
    Bytes video_cif = Vts_Header(0);
    // In binary 01 01 00 00: from the top, two bits each for the MPEG version, the line standard
    // and the aspect ratio.
    video_cif[0x200] = 0x50; // MPEG-2, 625 lines, 4:3
    video_cif[0x201] = 3 << 3; // resolution 3
    Bytes video_none = Vts_Header(0);
    // Resolution sits in bits 3 to 5, so this is value 4, which has no picture size: width and
    // height are expected as 0.
    video_none[0x201] = 4 << 3;
    // 0x0C sets both aspect bits and leaves the line standard at 0, hence 1.778 and 29.970 in the
    // case below.
    video_none[0x200] = 0x0C; // aspect 3
    // In an audio slot the top bits of byte 0 give the coding and its low bits the application
    // mode, so 0x82 is LPCM with mode 2. The low bits of byte 1 are the channel count less one:
    // 0x05 gives 6. Bytes 2 and 3 are the language, where the old code iw becomes he and 0xE9, not
    // being a letter, gives no language. Byte 5 adds the kind of audio, and byte 7 the karaoke
    // positions when the mode is 1.
    const std::vector<Case> cases = {
        {"LPCM without an application mode",
         Vts_With_Audio(1, {{0x80, 0x01, 'e', 'n', 0, 0, 0, 0}}),
         {"Audio 0: Format = PCM", "Audio 0: Codec = LPCM (Big Endian)", "Audio 0: Channel(s) = 2"},
         {"Audio 0: BitDepth = DRC"}},
        {"LPCM with an application mode", Vts_With_Audio(1, {{0x82, 0x01, 'e', 'n', 0, 0, 0, 0}}),
         {"Audio 0: Format = PCM", "Audio 0: BitDepth = DRC"}, {}},
        {"languages", Vts_With_Audio(2, {{0x00, 0x05, 'i', 'w', 0, 0, 0, 0}, {0x00, 0x05, 0xE9, 'n', 0, 2, 0, 0}}),
         {"Audio 0: Language = he", "Audio 0: Channel(s) = 6", "Audio 1: Language_More = For visually impaired"},
         {"Audio 1: Language ="}},
        {"karaoke positions on the second stream",
         Vts_With_Audio(2, {{0x00, 0x01, 'e', 'n', 0, 0, 0, 0}, {0x01, 0x01, 'e', 'n', 0, 0, 0, 0x70}}),
         {"Audio 1: ChannelPositions = Front: L C R, Side: L R", "Audio 1: ChannelPositions/String2 = 3/2/0"},
         {"Audio 0: ChannelPositions"}},
        {"resolution 3, 625 lines", video_cif,
         {"Video 0: Width = 352", "Video 0: Height = 288", "Video 0: FrameRate = 25.000",
          "Video 0: DisplayAspectRatio = 1.333", "Video 0: Format_Version = Version 2"},
         {}},
        {"resolution 4", video_none,
         {"Video 0: Width = 0", "Video 0: Height = 0", "Video 0: FrameRate = 29.970",
          "Video 0: DisplayAspectRatio = 1.778"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string lines = Described(c.Header);
        for (const std::string& line : c.Present)
            EXPECT_TRUE(Has(lines, line)) << line << "\n" << lines;
        // The added line breaks tie the prefix to the start of a line, the first line included.
        // "Audio 1: Language =" does not match Language_More, because the space and equals sign
        // belong to the prefix.
        for (const std::string& prefix : c.Absent)
            EXPECT_EQ(("\n" + lines).find("\n" + prefix), std::string::npos) << prefix << "\n" << lines;
    }
}

TEST(File_Dvdv, SectorMapIsBoundedByTheHeaderAndTheFile)
{
    // A table sector beyond the last sector is not entered.
    Bytes header = Vts_Header(3);
    // The last sector is 3, so sector 2 is inside and the 5 of the next pointer is outside; the
    // count is the last sector plus one, 4.
    Put_U32(header, Pgci_Pointer, 2);
    Put_U32(header, Tmapti_Pointer, 5);
    header.resize(4 * Sector);
    Mapped_Run run = Run_Mapped(header);
    EXPECT_EQ(run.Table_Sectors, std::vector<std::uint32_t>{2});
    EXPECT_EQ(run.Sector_Count, 4u);

    // A version above 0x1F: the header's streams only, no walk.
    Bytes later = Read_Fixture("VTS_01_0.IFO");
    // 0x20 is the first version past the limit, so it tests the edge itself.
    Put_U16(later, 0x20, 0x20);
    run = Run_Mapped(later);
    EXPECT_EQ(run.Sector_Count, 0u);
    EXPECT_TRUE(Has(run.Lines, "Audio 1: Format = MPEG Audio")) << run.Lines;
    EXPECT_EQ(run.Lines.find("Menu 0:"), std::string::npos) << run.Lines;

    // A last sector near 2^32: limited to a file of 12 sectors, and in pushed bytes of
    // unknown size one entry per table all the same, the run ending with the data.
    Bytes huge = Read_Fixture("VTS_01_0.IFO");
    // The last sector plus one is 0xFFFFFFFF, which still fits 32 bits. Only the size of the file
    // can bring that count down to something real.
    Put_U32(huge, 0x1C, 0xFFFFFFFE);
    huge.resize(12 * Sector);
    run = Run_Mapped(huge);
    EXPECT_EQ(run.Sector_Count, 12u);
    EXPECT_TRUE(Has(run.Lines, "Menu 0: Duration = 4000")) << run.Lines;
    run = Run_Mapped(huge, false);
    // Without a file size the count cannot be cut down, so a map filled per sector would grow to
    // billions of entries. The small bound shows that it grows with the tables instead.
    EXPECT_LE(run.Map_Entries, 15u);
    EXPECT_TRUE(Has(run.Lines, "Menu 0: Duration = 4000")) << run.Lines;
    // Blocks of 777 bytes do not line up with the sectors, so headers and tables are cut at
    // arbitrary places, and the lines must not change.
    EXPECT_EQ(Lines_Of(Feed_In_Blocks(Make_Dvdv, huge, 777, nullptr, nullptr, false).Streams), run.Lines);
}

TEST(File_Dvdv, ProgramChainsGiveChaptersListsAndIds)
{
    // Audio: AC-3 (the fixture's first), LPCM, MPEG audio; one sub-picture stream.
    Bytes header = Vts_With_Audio(3, {{0x00, 0x01, 'e', 'n', 0, 0, 0, 0},
                                      {0x80, 0x01, 'd', 'e', 0, 0, 0, 0},
                                      {0x40, 0x01, 'f', 'r', 0, 0, 0, 0}});
    Chain first;
    // Programs start at cells 1, 3 and 4, counted from 1. With cells of 10 seconds the chapters
    // begin after 0, 2 and 3 cells: 0, 20 and 30 seconds.
    first.Entry_Cells = {1, 3, 4};
    first.Cell_Seconds = {10, 10, 10, 10, 10};
    // The top bit marks a stream as present and the low bits of the high byte are its number. By
    // position the ids are 0x80 + 1 = 129, 0xA0 + 0 = 160 and 0xC0 + 2 = 194; the fourth has no
    // attributes in the header, so its id is the bare 3.
    first.Audio = {0x8100, 0x8000, 0x8200, 0x8300};
    // One byte for each display: 0 for 4/3, 1 for wide, 2 for letterbox, 3 for pan and scan. The
    // text id uses the wide number: 0x20 + 1 = 33.
    first.Subpicture = {0x80010203};
    Chain second;
    second.Audio = {0x8500, 0x8600};
    second.Subpicture = {0x80050000};
    second.With_Program_Map = false;
    second.Cell_Seconds = {5};
    second.Entry_Cells = {1};
    // The digits are BCD, and the top two bits of the last byte are the frame rate: 0x52 is rate
    // 01 with 12 frames, 480 ms. In all 3723 s and 480 ms, the 3723480 expected below, whatever
    // the 5-second cell says.
    second.Duration = {0x01, 0x02, 0x03, 0x52}; // 1 h 2 min 3 s and 12 frames at 25

    const std::string lines = Described(Vts_File(header, {{Pgci_Pointer, Pgci({first, second})}}));
    for (const char* line :
         {"Menu 0: 00:00:00.000 = Chapter 1", "Menu 0: 00:00:20.000 = Chapter 2", "Menu 0: 00:00:30.000 = Chapter 3",
          "Menu 0: Duration = 50000", "Menu 0: List (Audio) = 1 / 0 / 2 / 3", "Menu 0: List (Subtitles 4/3) = 0",
          "Menu 0: List (Subtitles Wide) = 1", "Menu 0: List (Subtitles Letterbox) = 2",
          "Menu 0: List (Subtitles Pan&Scan) = 3", "Audio 0: ID = 129", "Audio 0: ID/String = 129 (0x81)", "Audio 1: ID/String = 160 (0xA0)",
          "Audio 2: ID/String = 194 (0xC2)", "Audio 3: ID/String = 3 (0x3)", "Text 0: ID/String = 33 (0x21)",
          "Menu 1: Duration = 3723480", "Menu 1: List (Audio) = 5 / 6"})
        EXPECT_TRUE(Has(lines, line)) << line << "\n" << lines;
    // The numbers 5 and 6 of the second chain go to its own menu list. They neither add audio
    // streams nor replace the ids that the first chain gave.
    EXPECT_EQ(lines.find("Audio 4:"), std::string::npos) << lines;
    // The second chain has no program map: no chapter between its two positions.
    EXPECT_EQ(lines.find("Menu 1: 00:00:00.000"), std::string::npos) << lines;
    const auto value_of = [&lines](const std::string& prefix) {
        const std::size_t at = lines.find(prefix);
        return at == std::string::npos ? std::string("none")
                                       : lines.substr(at + prefix.size(), lines.find('\n', at) - at - prefix.size());
    };
    // Two missing fields would both read "none" and compare equal, so presence is checked before
    // the equality.
    EXPECT_NE(value_of("Menu 1: Chapters_Pos_Begin = "), "none") << lines;
    EXPECT_EQ(value_of("Menu 1: Chapters_Pos_Begin = "), value_of("Menu 1: Chapters_Pos_End = "));
    EXPECT_NE(value_of("Menu 0: Chapters_Pos_Begin = "), value_of("Menu 0: Chapters_Pos_End = "));
}

TEST(File_Dvdv, MenuChainsWriteNothing)
{
    Chain menu;
    menu.Entry_Cells = {1};
    menu.Cell_Seconds = {10};
    menu.Audio = {0x8100};
    const std::string lines = Described(Vts_File(Vts_Header(0), {{Pgci_Ut_Pointer, Pgci_Ut({menu, menu})}}));
    EXPECT_EQ(lines.find("Menu 0:"), std::string::npos) << lines;
    // Stream ids come from the controls of title chains, so an id here would mean that the 0x8100
    // of a menu chain had been used. The prefix covers ID/String as well.
    EXPECT_EQ(lines.find("Audio 0: ID"), std::string::npos) << lines;
}

TEST(File_Dvdv, TablesThatStopEarly)
{
    Chain chain;
    chain.Entry_Cells = {1};
    chain.Cell_Seconds = {10};
    chain.Audio = {0x8100};

    // The first chain's offset below 16 is not followed back: the same as 16.
    const std::string at_16 = Described(Vts_File(Vts_Header(0), {{Pgci_Pointer, Pgci({chain})}}));
    // The duration is the chain's own field and not the sum of its cells, which is why it is not
    // 10000.
    EXPECT_TRUE(Has(at_16, "Menu 0: Duration = 50000")) << at_16;
    EXPECT_EQ(Described(Vts_File(Vts_Header(0), {{Pgci_Pointer, Pgci({chain}, 8)}})), at_16);

    // A table end beyond the element is limited to it: the walk reads the chain, then
    // the padding of the sector as empty chains, and stops at the element's end.
    Bytes long_end = Pgci({chain});
    // Offset 4 of the table holds its end.
    Put_U32(long_end, 4, 0xFFFFFF00);
    const std::string limited = Described(Vts_File(Vts_Header(0), {{Pgci_Pointer, long_end}}));
    EXPECT_TRUE(Has(limited, "Menu 0: Duration = 50000")) << limited;
    EXPECT_TRUE(Has(limited, "Menu 0: List (Audio) = 1")) << limited;

    // A command table beyond the element ends that chain and the table's walk: its
    // stream ids are written, no Menu stream, and the next chain is not read.
    Chain cut = chain;
    cut.Command_Table = 0xF000;
    Chain next = chain;
    // Had this chain been read, its second control would have given Audio 1 an id, which is what
    // the last check of this case looks for.
    next.Audio = {0x8000, 0x8100};
    const std::string lines = Described(Vts_File(Vts_Header(0), {{Pgci_Pointer, Pgci({cut, next})}}));
    EXPECT_EQ(lines.find("Menu 0:"), std::string::npos) << lines;
    EXPECT_TRUE(Has(lines, "Audio 0: ID/String = 129 (0x81)")) << lines;
    EXPECT_EQ(lines.find("Audio 1: ID"), std::string::npos) << lines;

    // A chain that runs past the end of its table's element: no Menu stream.
    Bytes at_the_end = Pgci({chain}, 2048 - 0x80);
    at_the_end.resize(2048);
    // The end is the offset of the last byte, so 2047 is right for 2048 bytes: the chain is what
    // runs over, not the table.
    Put_U32(at_the_end, 4, 2047);
    EXPECT_EQ(Described(Vts_File(Vts_Header(0), {{Pgci_Pointer, at_the_end}})).find("Menu 0:"), std::string::npos);
}

TEST(File_Dvdv, AfterTheConclusionOfAFileTheWalkEndsAtOnce)
{
    const Bytes file = Read_Fixture("VTS_01_0.IFO");
    QuorvintaTest::Ensure_Global_Defaults();
    // Declared outside the loop because each parser is given a pointer to it and must not outlive
    // it.
    QuorvintaLib::Options_PerFile config;
    for (const bool named : {false, true}) {
        File_Dvdv parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        if (named)
            parser.File_Name = u"VTS_01_0.IFO";
        parser.Feed_Start(file.size());
        parser.Feed_Bytes(file.data(), file.size());
        parser.Feed_End();
        // One check for both runs: with a file name the count is back at 0 after the feed, without
        // one it must still be set.
        EXPECT_EQ(parser.Sector_Count == 0, named);
        if (named) {
            EXPECT_TRUE(parser.Sectors.empty());
            EXPECT_FALSE(parser.Check_Element_Header()); // a later reset or seek: the walk is over
        }
    }
}

TEST(File_Dvdv, RefusesOtherIdentifications)
{
    for (const char* kind : {"-VTX", "-vmg"}) {
        Bytes file = Read_Fixture("VTS_01_0.IFO");
        // Bytes 8 to 11 are the second half of the identification. Copying four characters leaves
        // out the terminating zero, and the lower-case kind shows that case matters.
        std::copy(kind, kind + 4, file.begin() + 8);
        const auto run = Expect_Same_For_Every_Split(Make_Dvdv, file);
        EXPECT_EQ(run.Streams.find("DVD Video"), std::string::npos) << kind;
    }
    Bytes file = Read_Fixture("VTS_01_0.IFO");
    // The first half of the identification is broken here while the kind stays valid.
    file[0] = 'X';
    EXPECT_EQ(Expect_Same_For_Every_Split(Make_Dvdv, file).Streams.find("DVD Video"), std::string::npos);
}
