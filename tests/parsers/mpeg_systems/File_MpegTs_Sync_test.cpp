// Recognition of the three packet forms, the header guard against look-alike formats,
// the synchronisation search and the read limits of the first pass.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using TsWriter::Stream;

namespace {

// A PAT, a PMT and `nulls` null packets in the given form.
Bytes Small_Stream(std::uint32_t prefix, std::uint32_t suffix, std::size_t nulls = 14)
{
    // The PAT sends program 1 to PID 0x100, and the PMT there names one MPEG-2 video stream on
    // 0x101, which is also the PCR PID. With the default 14 null packets the two tables make 16
    // packets, 3008 bytes in the plain form.
    Stream s(prefix, suffix);
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}));
    s.Null_Packets(nulls);
    return s.Out;
}

// Cuts the value out of the first "  Format = " line of the report. The label is 11 characters
// long, hence the 11 skipped and taken off the length. Without such a line the result is empty,
// which is what the cases of refused input expect.
std::string General_Format(const QuorvintaTest::Feed_Result& run)
{
    const std::size_t at = run.Streams.find("  Format = ");
    return at == std::string::npos ? "" : run.Streams.substr(at + 11, run.Streams.find('\n', at) - at - 11);
}

} // namespace

// Pairs the form a stream is written in with the form the parser is built for. A mismatch is
// refused in both directions: a BDAV packet is 4 + 188 = 192 bytes, so its sync bytes fall out of
// step for a parser stepping by 188 or 204.
TEST(MpegTs_Sync, PacketFormsAndOffsets)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::uint32_t Prefix; // of the stream written
        std::uint32_t Suffix;
        std::size_t Garbage;
        std::uint32_t Parser_Prefix; // of the parser
        std::uint32_t Parser_Suffix;
        bool Recognised;
        const char* Format;
    } cases[] = {
        {"exactly 16 plain packets", 0, 0, 0, 0, 0, true, "MPEG-TS"},
        {"after 100 bytes of garbage", 0, 0, 100, 0, 0, true, "MPEG-TS"},
        {"BDAV", 4, 0, 0, 4, 0, true, "BDAV"},
        {"BDAV to the plain parser", 4, 0, 0, 0, 0, false, ""},
        {"BDAV to the 188+16 parser", 4, 0, 0, 0, 16, false, ""},
        {"188+16", 0, 16, 0, 0, 16, true, "MPEG-TS 188+16"},
        {"plain to the BDAV parser", 0, 0, 0, 4, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The garbage is all zeros, so no stray 0x47 in it can pass for a sync byte.
        Bytes input(c.Garbage, 0);
        const Bytes packets = Small_Stream(c.Prefix, c.Suffix);
        input.insert(input.end(), packets.begin(), packets.end());
        for (const std::size_t block : {0, 1, 7}) {
            const auto run = QuorvintaTest::Feed_In_Blocks(Ts_Factory(c.Parser_Prefix, c.Parser_Suffix), input, block);
            EXPECT_EQ((run.Status & 1) != 0, c.Recognised) << block;
            EXPECT_EQ(General_Format(run), c.Format) << block;
        }
        if (c.Recognised) {
            const Ts_Result r = Run_Every_Split(input, Ts_Factory(c.Parser_Prefix, c.Parser_Suffix));
            // The count ends where the first packet starts, prefix included: the BDAV case expects
            // 0 although its first sync byte is at offset 4.
            EXPECT_EQ(r["Bytes_Before_Sync"], std::to_string(c.Garbage));
            // 257 is PID 0x101 of the PMT, so the tables were parsed and not just the sync bytes
            // found.
            EXPECT_EQ(r["program.1.1.Es_Pids"], "257");
        }
    }
}

TEST(MpegTs_Sync, SearchGivesUpAfter65536Bytes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // One length on each side of the limit. After 60000 bytes, 16 packets end at 63008, still
    // below 65536; after 70000 the first sync byte is already past it.
    for (const std::size_t garbage : {60000, 70000}) {
        SCOPED_TRACE(garbage);
        Bytes input(garbage, 0);
        const Bytes packets = Small_Stream(0, 0, 40);
        input.insert(input.end(), packets.begin(), packets.end());
        for (const std::size_t block : {0, 7, 4096}) {
            const auto run = QuorvintaTest::Feed_In_Blocks(Ts_Factory(), input, block);
            EXPECT_EQ((run.Status & 1) != 0, garbage < 65536) << block;
            EXPECT_NE(run.Status & 8, 0u) << block; // done either way
        }
    }
}

TEST(MpegTs_Sync, LookAlikeFormatsAreRefused)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::size_t Offset;
        Bytes Signature;
    } cases[] = {
        {"DLG", 0, {'D', 'L', 'G', ' ', 'V', '1', '.', '0'}},
        {"RIFF", 0, {'R', 'I', 'F', 'F'}},
        {"ftyp", 4, {'f', 't', 'y', 'p'}},
        {"free", 4, {'f', 'r', 'e', 'e'}},
        {"mdat", 4, {'m', 'd', 'a', 't'}},
        {"moov", 4, {'m', 'o', 'o', 'v'}},
        {"skip", 4, {'s', 'k', 'i', 'p'}},
        {"wide", 4, {'w', 'i', 'd', 'e'}},
        {"MXF key", 0, {0x06, 0x0E, 0x2B, 0x34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Packets after the signature, their sync bytes 188 bytes apart from offset 188.
        Bytes input = Small_Stream(0, 0, 30);
        // Overwrites only the head of the first packet. At offset 4 the sync byte at 0 survives
        // and all 32 packets still line up; at offset 0 the other 31 do. For the plain parser the
        // refusal must therefore come from the signature and not from a failed search.
        std::copy(c.Signature.begin(), c.Signature.end(), input.begin() + std::ptrdiff_t(c.Offset));
        for (const std::uint32_t prefix : {0u, 4u})
            for (const std::size_t block : {0, 1, 7}) {
                const auto run = QuorvintaTest::Feed_In_Blocks(Ts_Factory(prefix), input, block);
                EXPECT_EQ(run.Status & 1, 0u);
                EXPECT_NE(run.Status & 8, 0u);
                // A refused input must leave nothing in the report, not even a general stream.
                EXPECT_EQ(run.Streams, "");
            }
    }
    // The MPEG-4 and MXF files of the fixtures, given to this parser by name.
    for (const char* name : {"small.mp4", "small.mxf"}) {
        SCOPED_TRACE(name);
        const auto run = QuorvintaTest::Feed_In_Blocks(Ts_Factory(), Read_Fixture(name), 0);
        EXPECT_EQ(run.Status & 1, 0u);
        EXPECT_NE(run.Status & 8, 0u);
    }
}

TEST(MpegTs_Sync, HeaderWaitsForEightBytes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The signature arrives a few bytes at a time: the verdict waits for all eight.
    Bytes input = Small_Stream(0, 0, 30);
    std::copy_n("DLG V1.0", 8, input.begin());
    // Each block is shorter than the signature, so no single call delivers it whole; with 7 the
    // first call lacks just its last character.
    for (std::size_t block : {1, 3, 7}) {
        const auto run = QuorvintaTest::Feed_In_Blocks(Ts_Factory(), input, block);
        EXPECT_EQ(run.Status & 1, 0u) << block;
    }
}

// The limits follow from the file size and the global option. With 32 MiB set, a file of at least
// twice that gets 32 MiB at each end: 64 MiB is split, one byte less is read whole. With All_Ones
// the end window stays 32 MiB and the first pass takes the rest: 100 - 32 = 68 MiB.
TEST(MpegTs_Sync, ReadLimitsOfTheFirstPass)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    constexpr std::uint64_t MiB = 1u << 20;
    struct Case {
        std::uint64_t Size;
        std::uint64_t Maximum_Offset; // the global option
        std::uint64_t Max_Offset;     // expected
        std::uint64_t End_Window;
    } cases[] = {
        {10 * MiB, 32 * MiB, 10 * MiB, 0},
        {100 * MiB, 32 * MiB, 32 * MiB, 32 * MiB},
        {64 * MiB, 32 * MiB, 32 * MiB, 32 * MiB},
        {64 * MiB - 1, 32 * MiB, 64 * MiB - 1, 0},
        {100 * MiB, QuorvintaLib::All_Ones, 68 * MiB, 32 * MiB},
        {32 * MiB, QuorvintaLib::All_Ones, 0, 32 * MiB},
        // One byte short of the end window: read in one pass (the size is not wrapped).
        {32 * MiB - 1, QuorvintaLib::All_Ones, 32 * MiB - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        SCOPED_TRACE(c.Maximum_Offset);
        QuorvintaLib::Global_Options().Write_MpegTs_MaximumOffset(c.Maximum_Offset);
        QuorvintaLib::Options_PerFile config;
        File_MpegTs parser;
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        // The size is only declared. The 3008 bytes fed below are enough for recognition, so no
        // case needs a real file of 100 MiB.
        parser.Feed_Start(c.Size);
        const Bytes input = Small_Stream(0, 0);
        parser.Feed_Bytes(input.data(), input.size());
        ASSERT_TRUE(parser.Stream_State);
        EXPECT_EQ(parser.Max_Offset, c.Max_Offset);
        EXPECT_EQ(parser.End_Window, c.End_Window);
    }
}

TEST(MpegTs_Sync, MaximumScanDurationByParseSpeed)
{
    Ts_Options_Guard options;
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(0.5f);
    // The duration counts ticks of the 27 MHz clock: 432000000 is 16 s. It is already set when the
    // constructor returns, so each check builds a new parser after changing the settings.
    EXPECT_EQ(File_MpegTs().Max_Scan_Duration, 432000000u);
    QuorvintaLib::Global_Options().Write_MpegTs_MaximumScanDuration(1000000000); // 1 s
    EXPECT_EQ(File_MpegTs().Max_Scan_Duration, 27000000u);
    restore.With_Parse_Speed(1.0f);
    // The option is still set to 1 s here, but at full parse speed it gives way to All_Ones.
    EXPECT_EQ(File_MpegTs().Max_Scan_Duration, QuorvintaLib::All_Ones);
}

// In pull mode the first call stops between recognition and the first packet, so the caller can
// act on the acceptance before anything is parsed. Frame_Pending marks the stop; the caller clears
// it and calls again to go on to the tables.
TEST(MpegTs_Sync, PullModeReturnsRightAfterRecognition)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = Small_Stream(0, 0, 30);
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Event_Log log;
    // The log has to be in place before the first feed, because the acceptance is raised inside
    // that call.
    QuorvintaTest::Register_Log(config, log);
    config.Write_NextPacket(true);
    File_MpegTs parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    parser.Feed_Bytes(input.data(), input.size());
    EXPECT_TRUE(parser.Is_Recognised());
    EXPECT_TRUE(config.Frame_Pending);
    EXPECT_EQ(parser.Frame_Count, 0u); // no packet parsed yet
    EXPECT_EQ(log.Text(), "accepted MpegTs\n");
    // The caller comes back and the parse goes on.
    config.Frame_Pending = false;
    // Refeed_Buffer tells the caller whether to hand over the same bytes again; if it is not set,
    // an empty call is enough to continue.
    parser.Feed_Bytes(config.Refeed_Buffer ? input.data() : nullptr, config.Refeed_Buffer ? input.size() : 0);
    EXPECT_FALSE(config.Frame_Pending);
    ASSERT_TRUE(parser.Stream_State);
    EXPECT_EQ(parser.Stream_State->Program(1).Pmt_Seen, 1);
}
