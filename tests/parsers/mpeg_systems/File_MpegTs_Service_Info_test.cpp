// Service information through the transport-stream parser: the fixtures of DVB audio
// and SCTE 35 cues, and streams with guide, time, ATSC and splice sections written in,
// the same for every way the input is split into blocks.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using namespace TsWriter;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Menu;

namespace {

// The PID is 13 bits: the low five bits of the second header byte, then the whole third byte. The
// mask drops the three flags above them, so 0x50 0x00 gives 0x1000, which is 4096. `at` has to be
// the offset of a packet's first byte.
std::uint16_t Pid_Of(const Bytes& ts, std::size_t at) { return std::uint16_t((ts[at + 1] & 0x1F) << 8 | ts[at + 2]); }

// The offset just after the first packet of `pid` that starts a payload unit.
std::size_t After_First_Start(const Bytes& ts, std::uint16_t pid)
{
    // The bound admits whole packets only, so a cut one at the end is not read. Bit 0x40 is
    // payload_unit_start_indicator.
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188)
        if (Pid_Of(ts, at) == pid && (ts[at + 1] & 0x40))
            return at + 188;
    // ADD_FAILURE marks the test failed but lets it run on; the size returned is still a valid
    // offset, at which Insert appends.
    ADD_FAILURE() << "no packet of PID " << pid;
    return ts.size();
}

Bytes Insert(const Bytes& ts, std::size_t at, const Bytes& packets)
{
    // `at` has to be a multiple of 188 no greater than the size, or the new packets would split an
    // existing one.
    Bytes out(ts.begin(), ts.begin() + std::ptrdiff_t(at));
    Append(out, packets);
    out.insert(out.end(), ts.begin() + std::ptrdiff_t(at), ts.end());
    return out;
}

// The packets of a PID left out.
Bytes Without_Pid(const Bytes& ts, std::uint16_t pid)
{
    // Kept packets are copied unchanged, continuity counters included; bytes after the last whole
    // packet are dropped.
    Bytes out;
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188)
        if (Pid_Of(ts, at) != pid)
            out.insert(out.end(), ts.begin() + std::ptrdiff_t(at), ts.begin() + std::ptrdiff_t(at + 188));
    return out;
}

// The payload of every packet of `pid` that starts a unit (or of the first only) replaced
// by one section, its continuity counter kept, without adaptation field.
void Replace_Starts(Bytes& ts, std::uint16_t pid, const Bytes& section, bool first_only = false)
{
    // Only the first packet written here is copied below, so the section has to fit in one packet.
    Stream s;
    s.Sections(pid, section);
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188)
        if (Pid_Of(ts, at) == pid && (ts[at + 1] & 0x40)) {
            std::copy(s.Out.begin() + 4, s.Out.begin() + 188, ts.begin() + std::ptrdiff_t(at) + 4);
            // The low four bits keep the counter and 0x10 announces payload only: 0x37 becomes
            // 0x17. With the adaptation field bit left set, the start of the section would be read
            // as that field's length.
            ts[at + 3] = std::uint8_t((ts[at + 3] & 0x0F) | 0x10);
            if (first_only)
                return;
        }
}

// 7 cuts each packet many times, 187 moves the cut by one byte per packet, and 1001 is five
// packets and 61 bytes.
std::vector<std::size_t> Small_Splits() { return {7, 187, 1001}; }

} // namespace

TEST(MpegTs_Service_Info, DvbAudioDescriptors)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* File;
        const char* Format;
        const char* Codec;
    } cases[] = {{"ac3b.ts", "AC-3", "AC3"}, {"eac3b.ts", "E-AC-3", "AC3+"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Ts_Result r = Run_Every_Split(Fixture(c.File), Ts_Factory(), nullptr, Small_Splits());
        EXPECT_EQ(Stream_Field(r, Stream_Audio, 0, "Format"), c.Format);
        EXPECT_EQ(Stream_Field(r, Stream_Audio, 0, "Codec"), c.Codec);
        if (std::string(c.File) == "ac3b.ts") {
            EXPECT_EQ(Stream_Field(r, Stream_Audio, 0, "Channel(s)"), "2");
        }
        EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "ServiceName"), "Service01");
    }
}

TEST(MpegTs_Service_Info, CuePidOfScte35)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes ts = Fixture("scte.ts");
    {
        const Ts_Result r = Run_Every_Split(ts, Ts_Factory(), nullptr, Small_Splits());
        EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "SCTE35_PID"), "500");
        EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "List"), "65");
        EXPECT_EQ(Stream_Field(r, Stream_Audio, 0, "ID"), "65");
        EXPECT_EQ(Stream_Field(r, Stream_Audio, 0, "Format"), "MPEG Audio");
        EXPECT_EQ(r["pid.500.Kind"], "2");
        // 252 is 0xFC, the table_id of a splice_info_section.
        EXPECT_EQ(r["pid.500.Table_Sets"], "252");
        EXPECT_EQ(r["program.1.1.Scte35.Pid"], "500");
        EXPECT_EQ(r["program.1.1.Scte35.Entries"], "0");
    }
    // The first splice_null section replaced by a time_signal with a segmentation
    // descriptor.
    Bytes cued = ts;
    // Command 0x06 is time_signal, and 0x7F is a splice_time with its time_specified_flag clear,
    // so no PTS follows. Only the first section changes; the later ones stay as in the fixture.
    Replace_Starts(cued, 500, Splice_Info(0x06, {0x7F}, Segmentation(0x1234, 0x11)), true);
    const Ts_Result r = Run_Every_Split(cued, Ts_Factory(), nullptr, Small_Splits());
    EXPECT_EQ(r["program.1.1.Scte35.Entries"], "1");
    // The key shows 0x1234 in decimal, 4660, and files type 0x11 (program end) under 16, which is
    // 0x10 (program start).
    EXPECT_EQ(r["program.1.1.Scte35.4660.16"], "1");
}

TEST(MpegTs_Service_Info, DvbGuideAndTimes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes ts = Fixture("t.ts");
    Eit_Event event;
    event.Descriptors = Short_Event("fre", "Journal", "");
    // Content descriptor: the high nibble 2 of the first byte is the genre reported as
    // "news/current affairs".
    Append(event.Descriptors, Descriptor(0x54, {0x20, 0x00}));
    Stream s;
    s.Sections(0x12, Eit(0x4E, 1, 1, {event}));
    // 49273 is the Modified Julian Date of 1993-10-13, and 0x123456 is BCD for 12:34:56.
    s.Sections(0x14, Tdt(49273, 0x123456));
    // The offset is BCD too: 0x0100 is one hour, expected below as +01:00:00.
    s.Sections(0x14, Tot(49273, 0x123456, Local_Time_Offset("FRA", 0, false, 0x0100)));
    const Ts_Result r = Run_Every_Split(Insert(ts, After_First_Start(ts, 4096), s.Out), Ts_Factory(), nullptr,
                                        Small_Splits());
    EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "UTC 1993-10-13 12:34:56"),
              "fr:Journal / fr: / news/current affairs /  / 01:00:00 / Running");
    const std::string begin = Stream_Field(r, Stream_Menu, 0, "Chapters_Pos_Begin");
    const std::string end = Stream_Field(r, Stream_Menu, 0, "Chapters_Pos_End");
    // std::stoul throws on text without digits, so a missing field has to stop the test here. The
    // end lies one past the begin: the range holds a single guide entry.
    ASSERT_NE(begin, "<absent>");
    EXPECT_EQ(std::stoul(end), std::stoul(begin) + 1);
    EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "ServiceName"), "Demo");
    EXPECT_EQ(Stream_Field(r, Stream_General, 0, "Duration_Start"), "UTC 1993-10-13 12:34:56");
    EXPECT_EQ(Stream_Field(r, Stream_General, 0, "Duration_End"), "UTC 1993-10-13 12:34:56");
    EXPECT_EQ(Stream_Field(r, Stream_General, 0, "Country"), "FRA");
    EXPECT_EQ(Stream_Field(r, Stream_General, 0, "TimeZone"), "+01:00:00");
}

TEST(MpegTs_Service_Info, AtscChannelGuideAndTime)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // t.ts without its service description, its PMT with a "GA94" registration, and
    // the PSIP tables after the first PMT.
    Bytes ts = Without_Pid(Fixture("t.ts"), 0x11);
    // Every PMT start is replaced, not just the first, so no later PMT comes without the
    // registration.
    Replace_Starts(ts, 4096, Pmt(1, 0, 256, Descriptor(0x05, {'G', 'A', '9', '4'}), {{0x02, 256, {}}, {0x03, 257, {}}}));
    Stream s;
    // The MGT goes first because it alone tells which PIDs carry the other tables: type 0x0100,
    // the event table, on 0x1D00 and 0x0200, the extended text, on 0x1E00.
    s.Sections(0x1FFB, Mgt({{0x0000, 0x1FFB, {}}, {0x0100, 0x1D00, {}}, {0x0200, 0x1E00, {}}}));
    // Source 3 links this channel to the event and text tables below; program 1 links it to the
    // PMT.
    s.Sections(0x1FFB, Vct(1, {{u"WXYZ", 7, 1, 1, 2, 3, {}}}));
    // GPS seconds count from 1980-01-06: 1000000000 is 2011-09-14 01:46:40, and the 15 leap
    // seconds taken off give 01:46:25.
    s.Sections(0x1FFB, Stt(1000000000, 15));
    s.Sections(0x1D00, Atsc_Eit(3, {{1, 1000000000, 1800, Multiple_String({{"eng", "News"}}), {}}}));
    // Source 3 and event 1 match the event above, so "Tonight" joins "News" in one entry, whose
    // 1800 s read 00:30:00.
    s.Sections(0x1E00, Ett(0x0100, 3, 1, Multiple_String({{"eng", "Tonight"}})));
    const Ts_Result r =
        Run_Every_Split(Insert(ts, After_First_Start(ts, 4096), s.Out), Ts_Factory(), nullptr, Small_Splits());
    EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "ServiceName"), "WXYZ");
    EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "ServiceChannel"), "7-1");
    EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "ServiceType"), "Digital television");
    EXPECT_EQ(Stream_Field(r, Stream_General, 0, "Duration_Start"), "UTC 2011-09-14 01:46:25");
    EXPECT_EQ(Stream_Field(r, Stream_Menu, 0, "UTC 2011-09-14 01:46:25"), "en:News / en:Tonight /  /  / 00:30:00 / ");
}
