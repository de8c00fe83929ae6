// How much of a transport stream is read and in which order: the first pass and the end
// window, the second pass of a stream without PAT and PMT, the tables parsed again after
// a jump, and the progress figures of both MPEG parsers.
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace TsTest;

namespace {

constexpr std::size_t Unit_Packets = 40;
constexpr std::uint64_t Unit_Pcr = 27000000 / 25;

// `units` units of 40 packets: PAT, PMT, the sections given for `section_pid`, one PES
// packet (by default of private data, stream_type 0x06, which no parser recognises yet,
// so its PID stays awaited) over 27 packets with a PCR in the first, then null packets.
// One unit is written, the others are copies with their PCR moved on; in the units
// before `first_pes_unit` the PES packets are null packets.
Bytes Long_Stream(std::size_t units, std::uint8_t stream_type = 0x06, std::uint16_t section_pid = 0,
                  const Bytes& sections = {}, std::size_t first_pes_unit = 0)
{
    TsWriter::Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{stream_type, 0x101, {}}}));
    if (!sections.empty())
        s.Sections(section_pid, sections);
    const std::size_t pes_start = s.Out.size();
    s.Pes_Packet(0x101, TsWriter::Pes(0xBD, Bytes(27 * 184 - 20, 0x5A), 0), 0);
    const std::size_t pes_end = s.Out.size();
    while (s.Out.size() < Unit_Packets * 188)
        s.Null_Packets(1);
    const Bytes unit = s.Out;
    Bytes out;
    out.reserve(units * unit.size());
    for (std::size_t u = 0; u < units; ++u) {
        const std::size_t at = out.size();
        out.insert(out.end(), unit.begin(), unit.end());
        const Bytes pcr = TsWriter::Adaptation_Field(7, u * Unit_Pcr);
        std::copy(pcr.begin() + 2, pcr.end(), out.begin() + std::ptrdiff_t(at + pes_start + 6));
        if (u < first_pes_unit)
            for (std::size_t packet = at + pes_start; packet < at + pes_end; packet += 188) {
                out[packet + 1] = 0x1F; // PID 0x1FFF
                out[packet + 2] = 0xFF;
            }
    }
    return out;
}

struct Read_Run {
    QuorvintaTest::Read_Log Reads;
    QuorvintaTest::Feed_Result Result;
};

Read_Run Read(const Bytes& input, std::size_t block, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    Read_Run run;
    run.Result = QuorvintaTest::Feed_In_Blocks(Ts_Factory(), input, block, setup, Dump_Parser, true, false, &run.Reads);
    return run;
}

} // namespace

TEST(MpegTs_Pass, FirstPassThenTheEndWindow)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    QuorvintaLib::Global_Options().Write_MpegTs_MaximumOffset(1048576);
    const Bytes input = Long_Stream(5578); // 40 MiB
    const std::uint64_t window = 32u << 20;
    constexpr std::size_t Block = 65536;
    {
        Section_Recorder sections;
        const Read_Run run = Read(input, Block);
        // About 1 MiB after the first synchronisation (whole blocks), then one jump to the
        // last 32 MiB, read to the end.
        ASSERT_EQ(run.Reads.Jumps.size(), 1u);
        EXPECT_EQ(run.Reads.Jumps[0], input.size() - window);
        std::uint64_t before_jump = 0;
        for (const auto& [position, length] : run.Reads.Blocks)
            if (position < input.size() - window)
                before_jump += length;
        EXPECT_GE(before_jump, 1048576u);
        EXPECT_LE(before_jump, 1048576u + Block);
        EXPECT_EQ(run.Reads.Bytes_Read, before_jump + window);
        // Every table is parsed again after the jump.
        EXPECT_EQ(sections.Count(0x00), 2u);
        EXPECT_EQ(sections.Count(0x02), 2u);
    }
    // The same read limits however the blocks are cut.
    EXPECT_EQ(Read(input, 1000003).Result.Text(), Read(input, Block).Result.Text());

    for (const bool whole_speed : {true, false}) {
        SCOPED_TRACE(whole_speed ? "parse speed 1" : "not seekable");
        if (whole_speed)
            QuorvintaLib::Global_Options().Write_ParseSpeed(1.0f);
        const Read_Run run = Read(input, 1u << 20, [whole_speed](QuorvintaLib::Options_PerFile& config) {
            if (!whole_speed)
                config.Write_IsSeekable(false);
        });
        EXPECT_TRUE(run.Reads.Jumps.empty());
        EXPECT_EQ(run.Reads.Bytes_Read, input.size());
        QuorvintaLib::Global_Options().Write_ParseSpeed(0.5f);
    }
}

TEST(MpegTs_Pass, TheFirstPassEndsWhenEveryStreamIsDealtWith)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    QuorvintaLib::Global_Options().Write_MpegTs_MaximumOffset(1048576);
    const std::uint64_t window = 32u << 20;
    const std::uint64_t unit = Unit_Packets * 188;
    // The PMT's only stream (stream_type 0x30 names no kind) is given up at its first PES
    // packet, in the third unit, after the section of each case has been read.
    struct Case {
        const char* Name;
        std::uint16_t Pid;
        Bytes Section;
        bool Ends_Early; // at the first unit, rather than at the read limit
    } cases[] = {
        {"nothing more", 0, {}, true},
        {"service description", 0x11, TsWriter::Sdt(1, {{1, {}}}), true},
        {"service description of another transport", 0x11, TsWriter::Sdt(2, {{1, {}}}, 0x46), true},
        {"event information", 0x12, TsWriter::Eit(0x4E, 1, 1, {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes input = Long_Stream(5578, 0x30, c.Pid, c.Section, 2); // 40 MiB
        const Read_Run run = Read(input, 188 * 64);
        ASSERT_EQ(run.Reads.Jumps.size(), 1u);
        EXPECT_EQ(run.Reads.Jumps[0], input.size() - window);
        const std::uint64_t before_jump = run.Reads.Bytes_Read - window;
        if (c.Ends_Early)
            EXPECT_LE(before_jump, 3 * unit + 188 * 64);
        else
            EXPECT_GE(before_jump, 1048576u);
    }
}

TEST(MpegTs_Pass, WithoutAReadLimitTheFirstPassEndsWhereTheEndWindowBegins)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    QuorvintaLib::Global_Options().Write_MpegTs_MaximumOffset(1048576);
    // Parse speed 0.9 sets no read limit; the event information keeps the PIDs awaited.
    QuorvintaLib::Global_Options().Write_ParseSpeed(0.9f);
    const Bytes input = Long_Stream(5578, 0x30, 0x12, TsWriter::Eit(0x4E, 1, 1, {}), 2); // 40 MiB
    Section_Recorder sections;
    const Read_Run run = Read(input, 188 * 64);
    // Read once (the block the window begins in, twice), and from the end window on as
    // after a jump: the PID parsers that saw enough are fed there again, and every table
    // is parsed again.
    EXPECT_GE(run.Reads.Bytes_Read, input.size());
    EXPECT_LE(run.Reads.Bytes_Read, input.size() + 188 * 64);
    EXPECT_EQ(sections.Count(0x00), 2u);
    EXPECT_EQ(sections.Count(0x02), 2u);
}

TEST(MpegTs_Pass, WithoutPatAndPmtTheStreamIsReadTwice)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = Fixture("nopat.ts");
    const Read_Run run = Read(input, 4096);
    ASSERT_EQ(run.Reads.Jumps.size(), 1u);
    EXPECT_EQ(run.Reads.Jumps[0], 0u);
    EXPECT_EQ(run.Reads.Bytes_Read, 2 * input.size());
}

TEST(MpegTs_Pass, ProgressOfBothParsers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    QuorvintaLib::Global_Options().Write_MpegTs_MaximumOffset(1048576);
    const Bytes large = Long_Stream(5578);
    const Bytes program = Fixture("p.mpg");
    struct Case {
        const char* Name;
        const Bytes* Input;
        bool Transport;
        float Speed;
        double Planned; // the bytes the progress is measured against
    } cases[] = {
        // Below parse speed 1: the first pass and the end window; the program stream reads
        // twice its hint (8 MiB).
        {"transport, 0.5", &large, true, 0.5f, 1048576.0 + 33554432.0},
        {"transport, 1", &large, true, 1.0f, double(large.size())},
        {"program, 0.5", &program, false, 0.5f, 2.0 * 0x800000},
        {"program, 1", &program, false, 1.0f, double(program.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QuorvintaLib::Global_Options().Write_ParseSpeed(c.Speed);
        QuorvintaLib::Options_PerFile config;
        std::unique_ptr<File__Analyze> parser;
        if (c.Transport)
            parser = std::make_unique<File_MpegTs>();
        else
            parser = std::make_unique<QuorvintaLib::File_MpegPs>();
        parser->Attach_Stream_Tables(nullptr, &config, nullptr);
        parser->Feed_Start(c.Input->size());
        const std::size_t block = c.Transport ? 188 * 1000 : 4096;
        std::size_t checked = 0;
        for (std::size_t at = 0; at + block <= c.Input->size() && checked < 3; at += block) {
            const std::uint64_t before = parser->Bytes_Parsed;
            parser->Feed_Bytes(c.Input->data() + at, block);
            if (before == 0)
                continue;
            // Written at the start of the pass, from the bytes consumed before it.
            EXPECT_FLOAT_EQ(config.Read_Progress(), float(double(before) / c.Planned));
            ++checked;
        }
        EXPECT_EQ(checked, 3u);
    }
}
