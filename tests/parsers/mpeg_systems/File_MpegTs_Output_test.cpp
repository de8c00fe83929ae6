// Transport-stream outputs through the parser: "file_duplicate" requests, their
// changes during the parse, the byte counters of memory targets, and the streams
// written from the fixtures in each packet form.
#include "engine/Quorvinta_Internal.h"
#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"
#include "parsers/mpeg_systems/Ts_Output_Support.h"
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"
#include "util/Temp_Folder.h"

using namespace TsOutput;
using QuorvintaLib::Quorvinta_Internal;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Menu;
using QuorvintaLib::Stream_Video;

namespace {

class MpegTs_Output : public Temp_Folder_Test {};

using Entries = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// The fixture is read on the first call and kept until the process ends, so the tests may hold the
// reference and compare against the same bytes.
const Bytes& Two_Ts()
{
    static const Bytes bytes = TsTest::Fixture("two.ts");
    return bytes;
}

// The whole of two.ts through a parser with requests made before it starts; the bytes
// written into a memory area.
Bytes Output_Of(const std::vector<std::u16string>& selection, std::size_t block = 0)
{
    // 1 MiB is well above the 129908 bytes that program 2 takes, so the target's offset never has
    // to go back to the start.
    Memory_Area area(1 << 20);
    Output_Run run(Two_Ts().size());
    for (const std::u16string& items : selection)
        run.Request(area.Text() + u";" + WideText(items));
    run.Feed(Two_Ts(), 0, Two_Ts().size(), block);
    run.End();
    // Every request names the same area, so the first filter is the one to read. A request that is
    // not taken leaves the map empty and gives empty bytes; otherwise Write_Offset cuts off the
    // unused rest of the area.
    const auto& filters = run.Parser.Stream_State->Output_Filters_By_Target;
    return filters.empty() ? Bytes{} : area.First(filters.begin()->second->Target.Write_Offset);
}

// The PAT sections an output wrote, one per PAT packet.
std::vector<Section> Pats_Of(const Bytes& out)
{
    // Each packet is decoded alone, which holds as long as a PAT fits in one packet; one that ran
    // on into a second packet would be cut here.
    std::vector<Section> pats;
    for (const Bytes& packet : Packets_On(out, 0))
        pats.push_back(Section_Of({packet}));
    return pats;
}

} // namespace

// Writes program 2 of two.ts to a file, checks its packets and tables, then parses that file again
// to see how it is described.
TEST_F(MpegTs_Output, TwoTsProgramTwoToAFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Write_File("two.ts", std::string(Two_Ts().begin(), Two_Ts().end()));
    {
        // The inner block destroys the instance before out.ts is read back, so the output is
        // finished by then.
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_Duplicate", WideText(u"file://") + Wide("out.ts")
                                                     + u";program_number=2");
        EXPECT_EQ(instance.Run_On_Name(Wide("two.ts")), 1u);
    }
    const std::string text = Read_File("out.ts");
    const Bytes out(text.begin(), text.end());
    // 129908 is 691 packets of 188 bytes: 22 PAT, 22 PMT, 557 video and 90 audio. These are the
    // counts checked per PID below, so no other PID can be in the file.
    ASSERT_EQ(out.size(), 129908u);
    {
        // A file target is a new file only: an existing one is left as it is.
        Quorvinta_Internal instance;
        // Program 1 is asked for this time, so replacing the file or adding to it would change its
        // bytes. The run still returns 1: a target that is not written does not fail the parse.
        instance.Apply_Option(u"File_Duplicate", WideText(u"file://") + Wide("out.ts") + u";program_number=1");
        EXPECT_EQ(instance.Run_On_Name(Wide("two.ts")), 1u);
    }
    EXPECT_EQ(Read_File("out.ts"), text);
    for (const Bytes& packet : Packets_Of(out))
        ASSERT_EQ(packet[0], 0x47);

    const std::map<std::uint16_t, std::size_t> counts = {{0, 22}, {0x1001, 22}, {0x102, 557}, {0x103, 90}};
    for (const auto& [pid, count] : counts)
        EXPECT_EQ(Packets_On(out, pid).size(), count) << "PID " << pid;
    for (const std::uint16_t pid : {0x102, 0x103})
        EXPECT_EQ(Packets_On(out, pid), Packets_On(Two_Ts(), pid)) << "copied byte for byte, PID " << pid;
    // The PAT and the PMT are built anew for the selection instead of being copied, so they are
    // checked field by field. The version stays 1 in all of them because the selection never
    // changes during this run.
    for (const std::uint16_t pid : {0x0000, 0x1001}) {
        const std::vector<Bytes> packets = Packets_On(out, pid);
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Section s = Section_Of({packets[i]});
            EXPECT_TRUE(s.Crc_Right());
            EXPECT_EQ(s.Version(), 1u);
            EXPECT_TRUE(All_Bytes(s.After, 0xFF));
            // The continuity counter has four bits and goes from 15 back to 0; the first packet
            // has no predecessor to compare with.
            if (i) {
                EXPECT_EQ(Cc_Of(packets[i]), (Cc_Of(packets[i - 1]) + 1) % 16) << "PID " << pid;
            }
            if (pid == 0) {
                // Five bytes of header after the length field, four for the one program and four
                // of CRC_32 make 13; a second program left in the table would make it 17.
                EXPECT_EQ(s.Length(), 13u);
                EXPECT_EQ(Entries_Of(s), (Entries{{2, 0x1001}}));
            } else {
                // In a PMT the pairs are stream_type and PID, where in a PAT they are program
                // number and PID.
                EXPECT_EQ(Entries_Of(s), (Entries{{0x02, 0x102}, {0x03, 0x103}}));
            }
        }
    }

    // What the written stream is described as; the Menu of the program also checks the
    // rewritten sections, whose CRC_32 its section parser verifies.
    for (const bool menu : {false, true}) {
        // A new instance for each pass keeps the menu option out of the first one. IDs are
        // decimal: 0x102 is 258, 0x103 is 259, and the menu carries the PMT PID 0x1001 as 4097.
        Quorvinta_Internal instance;
        if (menu)
            instance.Apply_Option(u"File_MpegTs_ForceMenu", u"1");
        EXPECT_EQ(instance.Run_On_Name(Wide("out.ts")), 1u);
        EXPECT_EQ(instance.Field_By_Name(Stream_General, 0, u"ID").Encode_Utf8(), "1");
        EXPECT_EQ(instance.Field_By_Name(Stream_Video, 0, u"ID").Encode_Utf8(), "258");
        EXPECT_EQ(instance.Field_By_Name(Stream_Audio, 0, u"ID").Encode_Utf8(), "259");
        if (menu) {
            EXPECT_EQ(instance.Field_By_Name(Stream_Menu, 0, u"ID").Encode_Utf8(), "4097");
            EXPECT_EQ(instance.Field_By_Name(Stream_Menu, 0, u"MenuID").Encode_Utf8(), "2");
        }
    }
}

// b.m2ts has 4 bytes before each packet and t204.bin has 16 after it; neither may reach the
// output.
TEST_F(MpegTs_Output, OtherPacketFormsGive188BytePackets)
{
    QuorvintaTest::Global_Settings_Guard restore;
    for (const char* name : {"b.m2ts", "t204.bin"}) {
        SCOPED_TRACE(name);
        const Bytes input = TsTest::Fixture(name);
        Write_File(name, std::string(input.begin(), input.end()));
        // Each input gets an output name of its own, because a target file that already exists is
        // not written.
        const std::string out_name = std::string(name) + ".out.ts";
        {
            Quorvinta_Internal instance;
            instance.Apply_Option(u"File_Duplicate", WideText(u"file://") + Wide(out_name) + u";program_number=1");
            EXPECT_EQ(instance.Run_On_Name(Wide(name)), 1u);
        }
        const std::string text = Read_File(out_name);
        const Bytes out(text.begin(), text.end());
        ASSERT_FALSE(out.empty());
        // The size alone proves little: 47 packets of 192 bytes are 9024 bytes, which is also 48
        // times 188. The sync byte check on each packet catches such leftovers, since they would
        // shift the second packet.
        EXPECT_EQ(out.size() % 188, 0u);
        for (const Bytes& packet : Packets_Of(out))
            ASSERT_EQ(packet[0], 0x47);
        const Section pat = Section_Of({Packets_On(out, 0).at(0)});
        EXPECT_TRUE(pat.Crc_Right());
        ASSERT_EQ(Entries_Of(pat).size(), 1u);
        // The PMT PID is taken from the written PAT because it differs between the inputs: 256 in
        // b.m2ts and 4096 in t204.bin. A missing packet makes at() throw, which fails the test
        // instead of reading past the vector.
        const Section pmt = Section_Of({Packets_On(out, Entries_Of(pat)[0].second).at(0)});
        EXPECT_TRUE(pmt.Crc_Right());
        EXPECT_EQ(Entries_Of(pmt).size(), 2u) << "both streams of program 1";

        // Described as the input is, as a plain transport stream.
        Quorvinta_Internal in;
        // The input's own report is the reference, so no stream numbers are repeated here; the IDs
        // agree because the output keeps the PIDs.
        EXPECT_EQ(in.Run_On_Name(Wide(name)), 1u);
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Wide(out_name)), 1u);
        EXPECT_EQ(instance.Field_By_Name(Stream_General, 0, u"Format").Encode_Utf8(), "MPEG-TS");
        for (const auto kind : {Stream_Video, Stream_Audio}) {
            EXPECT_EQ(instance.Tally(kind), in.Tally(kind));
            EXPECT_EQ(instance.Field_By_Name(kind, 0, u"ID"), in.Field_By_Name(kind, 0, u"ID"));
        }
    }
}

// PID 4097 is 0x1001, the PMT PID of program 2. The size is checked first, as three empty outputs
// would also be equal.
TEST_F(MpegTs_Output, ProgramMapPidAloneWritesItsProgram)
{
    const Bytes by_number = Output_Of({u"program_number=2"});
    EXPECT_EQ(by_number.size(), 129908u);
    EXPECT_EQ(Output_Of({u"program_map_PID=4097"}), by_number);
    EXPECT_EQ(Output_Of({u"2"}), by_number) << "a bare number is a program_number";
}

// The second request differs in the parser name alone, which shows that the name is what refuses
// the first one and not the presence of the item.
TEST_F(MpegTs_Output, RequestsOfOtherParsersAreNotTaken)
{
    EXPECT_TRUE(Output_Of({u"parser=MpegPs;program_number=2"}).empty());
    EXPECT_EQ(Output_Of({u"parser=MpegTs;program_number=2"}).size(), 129908u);
}

TEST_F(MpegTs_Output, SameOutputHoweverTheInputIsFed)
{
    const Bytes whole = Output_Of({u"program_number=2"});
    // None of these sizes is a multiple of 188, so packets are cut at changing places: 1, 7 and 13
    // spread each packet over many blocks, 1000 holds 5 packets and 60 bytes, 4097 holds 21
    // packets and 149 bytes.
    for (std::size_t block : {1u, 7u, 13u, 1000u, 4097u}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(Output_Of({u"program_number=2"}, block), whole);
    }
}

TEST_F(MpegTs_Output, SelectionChangesDuringTheParse)
{
    // Requests for the same target when half of two.ts is read: the next PAT or PMT
    // shows the change, the packets written follow it.
    const std::size_t half = Two_Ts().size() / 188 / 2 * 188;
    struct Case {
        const char* Name;
        const char16_t* Change;
        Entries Pat_After;     // of the PATs written after the change
        std::uint8_t Version_After;
        std::size_t Pes_After; // packets of 0x102 and 0x103 written after the change
    };
    const std::vector<Bytes> input = Packets_Of(Two_Ts());
    std::size_t video_after = 0;
    std::size_t audio_after = 0;
    // Counts what program 2 could still give after the change, the upper limit for the cases
    // below; each comparison adds 0 or 1.
    for (std::size_t i = half / 188; i < input.size(); ++i) {
        video_after += Pid_Of(input[i]) == 0x102;
        audio_after += Pid_Of(input[i]) == 0x103;
    }
    // Adding or removing a program alters the PAT, so its version goes from 1 to 2. Keeping one
    // PID of a program already selected alters just the PMT, so the PAT stays at version 1. The
    // leading "0;" turns a request into a removal.
    const Case cases[] = {
        {"program 1 added", u"program_number=1", {{1, 0x1000}, {2, 0x1001}}, 2, video_after + audio_after},
        {"program 2 removed", u"0;program_number=2", {}, 2, 0},
        {"only PID 258 kept", u"elementary_PID=258", {{2, 0x1001}}, 1, video_after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Memory_Area area(1 << 20);
        Output_Run run(Two_Ts().size());
        run.Request(area.Text() + u";program_number=2");
        // half is rounded down to a whole packet, so the change falls between two packets and the
        // counts above start at the same place.
        run.Feed(Two_Ts(), 0, half);
        // This reference is used again after the second request, so a new selection for a known
        // target has to change this filter in place and not replace it.
        auto& filter = *run.Parser.Stream_State->Output_Filters_By_Target.begin()->second;
        const std::uint64_t before = filter.Target.Write_Offset;
        run.Request(area.Text() + u";" + WideText(c.Change));
        run.Feed(Two_Ts(), half, Two_Ts().size());
        run.End();
        // Everything from the offset noted before the request to the final one was written after
        // it. This relies on nobody asking for the byte count in between, which would set the
        // offset back to 0.
        const Bytes after = Bytes(area.Bytes_.begin() + std::ptrdiff_t(before),
                                  area.Bytes_.begin() + std::ptrdiff_t(filter.Target.Write_Offset));
        const std::vector<Section> pats = Pats_Of(after);
        ASSERT_FALSE(pats.empty());
        for (const Section& pat : pats) {
            EXPECT_TRUE(pat.Crc_Right());
            EXPECT_EQ(Entries_Of(pat), c.Pat_After);
            EXPECT_EQ(pat.Version(), c.Version_After);
        }
        // Elementary packets written after the change: those after the first PMT that
        // shows it, all of them when the PMT changes nothing for them.
        const std::size_t pes = Packets_On(after, 0x102).size() + Packets_On(after, 0x103).size();
        // A removed program must stop at once. In the other cases up to 40 packets may be missing,
        // those that pass before the first PMT showing the change: of 300 expected, 260 would be
        // enough.
        if (c.Pes_After == 0)
            EXPECT_EQ(pes, 0u);
        else
            EXPECT_GE(pes + 40, c.Pes_After);
        // The dropped PID 259 must stop with the request itself, without waiting for the next PMT,
        // and each PMT from then on lists PID 258 alone.
        if (std::u16string_view(c.Change) == u"elementary_PID=258") {
            EXPECT_TRUE(Packets_On(after, 0x103).empty());
            for (const Bytes& packet : Packets_On(after, 0x1001))
                EXPECT_EQ(Entries_Of(Section_Of({packet})), (Entries{{0x02, 0x102}}));
        }
        if (c.Pat_After.size() == 2) {
            EXPECT_FALSE(Packets_On(after, 0x1000).empty()) << "the PMT of the added program";
        }
    }
}

TEST_F(MpegTs_Output, RemovedTargetWritesNoMore)
{
    Memory_Area area(1 << 20);
    Output_Run run(Two_Ts().size());
    // The answer "0" matches the slot of the target in Output_Filters, which the checks below use.
    EXPECT_EQ(run.Request(area.Text() + u";program_number=2").Encode_Utf8(), "0");
    run.Feed(Two_Ts(), 0, 188 * 200);
    auto& state = *run.Parser.Stream_State;
    ASSERT_EQ(state.Output_Filters.size(), 1u);
    EXPECT_GT(state.Output_Filters[0]->Target.Write_Offset, 0u);
    run.Request(u"-" + area.Text());
    EXPECT_TRUE(state.Output_Filters_By_Target.empty());
    // The slot is emptied and not erased, so the positions of other targets would not move; code
    // walking Output_Filters has to expect null entries.
    EXPECT_EQ(state.Output_Filters[0], nullptr);
    // The whole area is copied, including the part not yet written, so a late write at any offset
    // shows up.
    const Bytes snapshot = area.Bytes_;
    run.Feed(Two_Ts(), 188 * 200, Two_Ts().size());
    run.End();
    EXPECT_EQ(area.Bytes_, snapshot);
    // The bytes written before the removal were never asked for, yet they are no longer reported,
    // neither by number nor by name.
    EXPECT_EQ(run.Parser.Take_Duplicate_Bytes_At(0), 0u);
    EXPECT_EQ(run.Parser.Take_Duplicate_Bytes_Named(area.Text()), 0u);
    for (std::uint16_t pid : {0x1001, 0x102, 0x103})
        EXPECT_EQ(state.Pid(pid).Has_Output, 0) << pid;
}

TEST_F(MpegTs_Output, MemoryCounterRestartsTheArea)
{
    // The same selection written without interruption gives the expected packets, numbered in the
    // order of output.
    const std::vector<Bytes> reference = Packets_Of(Output_Of({u"program_number=2"}));
    Memory_Area area(10000);
    Output_Run run(Two_Ts().size());
    run.Request(area.Text() + u";program_number=2");
    run.Feed(Two_Ts(), 0, 188 * 16); // the request is taken at the first synchronisation
    const auto& target = run.Parser.Stream_State->Output_Filters[0]->Target;
    std::size_t at = 188 * 16;
    // One packet is fed at a time so that the loop ends as soon as 40 packets are written: 40 *
    // 188 = 7520 bytes, which fits in the area of 10000.
    for (; at < Two_Ts().size() && target.Write_Offset < 40 * 188; at += 188)
        run.Feed(Two_Ts(), at, at + 188);
    // Asking returns the count and sets the write offset back to 0. The number and the name lead
    // to the same counter, so the second question finds nothing new.
    EXPECT_EQ(run.Parser.Take_Duplicate_Bytes_At(0), 7520u);
    EXPECT_EQ(run.Parser.Take_Duplicate_Bytes_Named(area.Text()), 0u) << "reset by the question";
    // The reset moves the offset but leaves the bytes, so the area can still be read after the
    // question, until the next packet is written.
    EXPECT_EQ(area.First(7520), [&] {
        Bytes first;
        for (std::size_t i = 0; i < 40; ++i)
            TsWriter::Append(first, reference[i]);
        return first;
    }());
    // Input packets that give no output leave the offset at 0, so feeding goes on until one is
    // written.
    for (; at < Two_Ts().size() && target.Write_Offset == 0; at += 188)
        run.Feed(Two_Ts(), at, at + 188);
    EXPECT_EQ(target.Write_Offset, 188u);
    EXPECT_EQ(area.First(188), reference[40]) << "the next packet at the start of the area";
    EXPECT_EQ(run.Parser.Take_Duplicate_Bytes_At(7), 0u) << "no such target";
}

TEST_F(MpegTs_Output, RequestInTheMiddleStartsAtTheNextTables)
{
    const std::size_t from = 188 * 300;
    Memory_Area area(1 << 20);
    Output_Run run(Two_Ts().size());
    run.Feed(Two_Ts(), 0, from);
    // The request marks the PIDs of program 2 at once, although nothing is written before the next
    // PAT; the PMT PID of program 1 stays unmarked.
    run.Request(area.Text() + u";program_number=2");
    for (std::uint16_t pid : {0x0000, 0x1001, 0x102, 0x103})
        EXPECT_EQ(run.Parser.Stream_State->Pid(pid).Has_Output, 1) << pid;
    EXPECT_EQ(run.Parser.Stream_State->Pid(0x1000).Has_Output, 0);
    run.Feed(Two_Ts(), from, Two_Ts().size());
    run.End();
    const std::vector<Bytes> out = Packets_Of(area.First(run.Parser.Stream_State->Output_Filters[0]->Target.Write_Offset));
    // Guards the two indexed reads below and asks for at least one packet after the tables.
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(Pid_Of(out[0]), 0);
    EXPECT_EQ(Pid_Of(out[1]), 0x1001);
    EXPECT_EQ(Entries_Of(Section_Of({out[0]})), (Entries{{2, 0x1001}}));
    // From there on, every elementary packet of the input.
    std::vector<Bytes> input_pes;
    const std::vector<Bytes> input = Packets_Of(Two_Ts());
    // Finds the PMT that opens the output. The loop has no end check and relies on the fixture
    // repeating its tables after packet 300.
    std::size_t first_pmt = from / 188;
    while (Pid_Of(input[first_pmt]) != 0x1001)
        ++first_pmt;
    // Elementary packets ahead of that PMT are left out of the expected list, as the output holds
    // them back until a reader can know their PIDs.
    for (std::size_t i = first_pmt; i < input.size(); ++i)
        if (Pid_Of(input[i]) == 0x102 || Pid_Of(input[i]) == 0x103)
            input_pes.push_back(input[i]);
    std::vector<Bytes> output_pes;
    for (const Bytes& packet : out)
        if (Pid_Of(packet) == 0x102 || Pid_Of(packet) == 0x103)
            output_pes.push_back(packet);
    // Both PIDs are in one list, so this also checks that video and audio packets keep their order
    // relative to each other.
    EXPECT_EQ(output_pes, input_pes);
}

TEST_F(MpegTs_Output, ProgramFilterChangeSwitchesTheTablePids)
{
    Output_Run run(Two_Ts().size());
    run.Feed(Two_Ts(), 0, 188 * 16);
    // Switched on by hand, so that the checks below see the filter change turn these PIDs off and
    // not PIDs that were never on.
    for (std::uint16_t pid = 1; pid <= 15; ++pid)
        run.Parser.Stream_State->Pid(pid).Set_Scan_Tables(true);
    run.Option(u"File_Filter", u"2");
    const auto& state = *run.Parser.Stream_State;
    // PID 0 must stay on: the PAT is what leads to the PMT of the program now asked for.
    EXPECT_TRUE(state.Pids[0]->Scan_Tables());
    for (std::uint16_t pid = 1; pid <= 15; ++pid) {
        EXPECT_FALSE(state.Pids[pid]->Scan_Tables()) << pid;
        EXPECT_FALSE(state.Pids[pid]->Any_Scan()) << pid;
    }
    EXPECT_FALSE(run.Config.Read_Filter_Active()) << "the change was taken";
}
