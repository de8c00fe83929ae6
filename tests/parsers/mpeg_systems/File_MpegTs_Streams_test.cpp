// The streams, programs and timing of the transport-stream fixtures, and the demux
// events at both levels, the same for every way the input is split into blocks.
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using PsTest::Ps_Result;
using TsTest::Bytes;

namespace {

struct Field {
    const char* Key; // "Video 0 ID"
    const char* Value; // nullptr: absent
};

void Expect_Fields(const Ps_Result& r, std::initializer_list<Field> fields)
{
    for (const Field& f : fields) {
        if (f.Value)
            EXPECT_EQ(r[f.Key], f.Value) << f.Key;
        else
            EXPECT_FALSE(r.Has(f.Key)) << f.Key << " = " << r[f.Key];
    }
}

void Force_Menu(QuorvintaLib::Options_PerFile& config) { config.Apply_Option(u"File_MpegTs_ForceMenu", u"1"); }

Ps_Result Run_Fixture(const char* file, QuorvintaTest::Config_Setup setup = nullptr, std::uint32_t prefix = 0)
{
    return PsTest::Run_Every_Split(TsTest::Fixture(file), setup, false, TsTest::Ts_Factory(prefix));
}

} // namespace

TEST(MpegTs_Streams, OneProgram)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Ps_Result r = Run_Fixture("t.ts");
    Expect_Fields(r, {
                         {"General 0 Format", "MPEG-TS"},
                         {"General 0 ID", "1"},
                         {"General 0 ID/String", "1 (0x1)"},
                         // The PCRs span 1920 ms; the file lasts as long as its longest
                         // stream, the audio's 84 frames of 24 ms.
                         {"General 0 Duration", "2016.000000"},
                         {"General 0 OverallBitRate", "538933"},
                         {"General 0 Delay", nullptr},
                         {"Video 0 ID", "256"},
                         {"Video 0 ID/String", "256 (0x100)"},
                         {"Video 0 MenuID", "1"},
                         {"Video 0 MenuID/String", "1 (0x1)"},
                         {"Video 0 Format", "MPEG Video"},
                         {"Video 0 Codec", "MPEG-2V"},
                         {"Video 0 CodecID", "2"},
                         {"Video 0 Delay", "1440.000"},
                         {"Video 0 Delay_Source", "Container"},
                         // The span of the decoding times, which the PES parser computes
                         // at its conclusion (1960), and one frame at the video parser's
                         // 25 frames per second: the 2 s of the 50 pictures.
                         {"Video 0 Duration", "2000"},
                         {"Audio 0 ID", "257"},
                         {"Audio 0 Format", "MPEG Audio"},
                         {"Audio 0 Codec", "MPA1L2"},
                         {"Audio 0 CodecID", "3"},
                         {"Audio 0 Delay", "1429.978"},
                         // The MPEG audio parser's own: 84 frames of 24 ms.
                         {"Audio 0 Duration", "2016"},
                         // The service description names the program: a Menu stream.
                         {"Menu 0 ID", "4096"},
                         {"Menu 0 ServiceName", "Demo"},
                         {"Menu 0 ServiceProvider", "Acme"},
                         {"Menu 0 ServiceType", "digital television"},
                         {"Menu 0 Delay", "700.000000"},
                     });

    const Ps_Result menu = Run_Fixture("t.ts", Force_Menu);
    Expect_Fields(menu, {
                            {"Menu 0 ID", "4096"},
                            {"Menu 0 ID/String", "4096 (0x1000)"},
                            {"Menu 0 MenuID", "1"},
                            {"Menu 0 Format", "MPEG Video / MPEG Audio"},
                            {"Menu 0 List", "256 / 257"},
                            {"Menu 0 List_StreamKind", "1 / 2"},
                            {"Menu 0 List_StreamPos", "0 / 0"},
                            {"Menu 0 Delay", "700.000000"},
                            {"Menu 0 Duration", "2016.000000"},
                            {"General 0 Delay", nullptr},
                        });
}

TEST(MpegTs_Streams, CodecsAndForms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Expect_Fields(Run_Fixture("h.ts"), {
                                   {"Video 0 Format", "AVC"},
                                   {"Video 0 CodecID", "27"},
                                   {"Video 0 Delay", "1480.000"},
                                   {"Video 0 Duration", "2000"},
                                   {"Audio 0 Format", "AAC"},
                                   {"Audio 0 CodecID", "15"},
                                   {"Audio 0 Delay", "1458.667"},
                                   // To the end of the last of the 95 frames of 1024 samples
                                   // at 48 kHz: the last PES packet (PTS 3.336 s) holds 7.
                                   {"Audio 0 Duration", "2026"},
                               });
    // The AAC on PID 4352 is private data (stream_type 0x06): its candidates find it.
    Expect_Fields(Run_Fixture("b.m2ts", nullptr, 4), {
                                                 {"General 0 Format", "BDAV"},
                                                 {"General 0 Duration", "2026.000000"},
                                                 {"General 0 OverallBitRate", "232000"},
                                                 {"Video 0 ID", "4113"},
                                                 {"Video 0 ID/String", "4113 (0x1011)"},
                                                 {"Video 0 Format", "AVC"},
                                                 {"Audio 0 ID", "4352"},
                                                 {"Audio 0 Format", "AAC"},
                                             });
    Expect_Fields(Run_Fixture("lat.ts"), {
                                     {"Audio 0 Format", "AAC"},
                                     {"Audio 0 MuxingMode", "LATM"},
                                     {"Audio 0 CodecID", "17"},
                                 });
    Expect_Fields(Run_Fixture("ac3a.ts"), {
                                      {"Audio 0 Format", "AC-3"},
                                      {"Audio 0 Codec", "AC3"},
                                      {"Audio 0 CodecID", "129"},
                                  });
}

TEST(MpegTs_Streams, DurationOfTheFileCoversItsStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // h.ts whose last AAC PES packet has its PTS 10 s later: the audio's time stamps
    // jumped, and the file's duration does not follow them beyond what the decoder buffers
    // can hold after the last PCR. It still covers the video's 2000 ms.
    Bytes ts = TsTest::Fixture("h.ts");
    std::size_t last = 0;
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188)
        if ((ts[at + 1] & 0x5F) == 0x41 && ts[at + 2] == 0x01) // PID 0x101, unit start
            last = at;
    ASSERT_NE(last, 0u);
    std::uint8_t* stamp = ts.data() + last + 4 + ((ts[last + 3] & 0x20) ? 1 + ts[last + 4] : 0) + 9;
    ASSERT_EQ(stamp[-2] & 0xC0, 0x80); // a PTS only
    std::uint64_t t = std::uint64_t(stamp[0] & 0x0E) << 29 | std::uint64_t(stamp[1]) << 22
                      | std::uint64_t(stamp[2] & 0xFE) << 14 | std::uint64_t(stamp[3]) << 7 | stamp[4] >> 1;
    t += 900000;
    stamp[0] = std::uint8_t((stamp[0] & 0xF1) | ((t >> 29) & 0x0E));
    stamp[1] = std::uint8_t(t >> 22);
    stamp[2] = std::uint8_t(((t >> 14) & 0xFE) | 1);
    stamp[3] = std::uint8_t(t >> 7);
    stamp[4] = std::uint8_t(((t << 1) & 0xFE) | 1);
    const Ps_Result r = PsTest::Run_Once(ts, 0, nullptr, TsTest::Ts_Factory());
    ASSERT_GT(r["Audio 0 Duration"].size(), 4u) << r["Audio 0 Duration"]; // beyond 10 s
    EXPECT_EQ(r["General 0 Duration"], "2000.000000");
}

TEST(MpegTs_Streams, TwoPrograms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Expect_Fields(Run_Fixture("two.ts"), {
                                     {"Menu 0 ID", "4096"},
                                     {"Menu 0 MenuID", "1"},
                                     {"Menu 0 List", "256 / 257"},
                                     {"Menu 0 List_StreamPos", "0 / 0"},
                                     {"Menu 0 Delay", "700.000000"},
                                     {"Menu 0 Duration", "2016.000000"},
                                     {"Menu 1 ID", "4097"},
                                     {"Menu 1 MenuID", "2"},
                                     {"Menu 1 List", "258 / 259"},
                                     {"Menu 1 List_StreamPos", "1 / 1"},
                                     {"Menu 1 Delay", "700.000000"},
                                     {"Menu 1 Duration", "2016.000000"},
                                     {"Video 0 ID", "256"},
                                     {"Video 0 MenuID", "1"},
                                     {"Video 1 ID", "258"},
                                     {"Video 1 MenuID", "2"},
                                     {"General 0 Delay", nullptr},
                                     // The PCR PID refreshed last, 258.
                                     {"General 0 OverallBitRate", "950183"},
                                 });
}

TEST(MpegTs_Streams, TeletextPagesOfAPid)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Each page the teletext_descriptor names is a Text stream; the PID has none of its own.
    Expect_Fields(Run_Fixture("ttx.ts"), {
                                     {"Text 0 ID", "257-100"},
                                     {"Text 0 ID/String", "257 (0x101)-100"},
                                     {"Text 0 Format", "Teletext"},
                                     {"Text 0 Language", "de"},
                                     {"Text 0 MenuID", "1"},
                                     {"Text 1 ID", "257-888"},
                                     {"Text 1 Format", "Teletext Subtitle"},
                                     {"Text 1 Language", "fr"},
                                     {"Text 1 MenuID", "1"},
                                     {"Text 2 ID", nullptr},
                                     {"General 0 TextCount", "2"},
                                     {"Menu 0 List", "256 / 257"},
                                 });
    // A teletext_descriptor that names no page leaves the PID its one stream (t.ts's
    // MPEG audio, which the candidates of private data find).
    const Bytes no_pages = TsTest::With_Pmt_Packets(
        TsTest::Read_Fixture("t.ts"),
        TsWriter::Pmt(1, 0, 0x100, {}, {{0x02, 0x100, {}}, {0x06, 0x101, TsWriter::Descriptor(0x56, {})}}));
    Expect_Fields(PsTest::Run_Once(no_pages, 0, nullptr, TsTest::Ts_Factory()), {
                                                                                 {"Audio 0 ID", "257"},
                                                                                 {"Text 0 ID", nullptr},
                                                                             });
}

TEST(MpegTs_Streams, APatWhosePmtsNeverCome)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // No PMT at all, or PMTs of a program the PAT does not name: the streams are found by
    // probing every PID, and the PAT's transport_stream_id stays.
    for (const char* file : {"nopmt.ts", "pn2.ts"}) {
        SCOPED_TRACE(file);
        Expect_Fields(Run_Fixture(file), {
                                             {"General 0 Format_Profile", "No PAT/PMT"},
                                             {"General 0 ID", "1"},
                                             {"General 0 Duration", "2016"},
                                             {"Video 0 ID", "256"},
                                             {"Video 0 Format", "MPEG Video"},
                                             {"Audio 0 ID", "257"},
                                             {"Audio 0 Format", "MPEG Audio"},
                                         });
    }
    // One of two programs without its PMT: the other's streams are described as they are.
    Bytes two = TsTest::Fixture("two.ts");
    for (std::size_t at = 0; at + 188 <= two.size(); at += 188)
        if (two[at + 1] == 0x50 && two[at + 2] == 0x01) // PMT PID 0x1001, unit start
            std::fill(two.begin() + std::ptrdiff_t(at + 4), two.begin() + std::ptrdiff_t(at + 188), 0xFF);
    const Ps_Result one = PsTest::Run_Once(two, 0, nullptr, TsTest::Ts_Factory());
    Expect_Fields(one, {
                           {"General 0 Format_Profile", nullptr},
                           {"Video 0 ID", "256"},
                           {"Audio 0 ID", "257"},
                           {"Video 1 ID", nullptr},
                           {"Audio 1 ID", nullptr},
                       });
}

TEST(MpegTs_Streams, SizesDoNotDependOnThePacketForm)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The overall bit rate of the 192- and 204-byte forms counts the bytes added to each
    // packet; the estimate of the video's share starts from its 188-byte part.
    const Ps_Result plain = Run_Fixture("t.ts");
    ASSERT_NE(plain["Video 0 StreamSize"], "<absent>");
    struct Form {
        const char* File;
        std::uint32_t Prefix;
        std::uint32_t Suffix;
        const char* Format;
    } forms[] = {{"t192.bin", 4, 0, "BDAV"}, {"t204.bin", 0, 16, "MPEG-TS 188+16"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.File);
        const Ps_Result r = PsTest::Run_Once(TsTest::Fixture(form.File), 0, nullptr,
                                             TsTest::Ts_Factory(form.Prefix, form.Suffix));
        EXPECT_EQ(r["General 0 Format"], form.Format);
        EXPECT_NE(r["General 0 OverallBitRate"], plain["General 0 OverallBitRate"]);
        EXPECT_EQ(r["Video 0 BitRate"], plain["Video 0 BitRate"]);
        EXPECT_EQ(r["Video 0 StreamSize"], plain["Video 0 StreamSize"]);
    }
}

TEST(MpegTs_Streams, WithoutPatAndPmt)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Ps_Result r = Run_Fixture("nopat.ts");
    Expect_Fields(r, {
                         {"General 0 Format_Profile", "No PAT/PMT"},
                         {"General 0 ID", nullptr},
                         {"Video 0 ID", "256"},
                     });
    // Every PID from 32 to 8190 was probed as PES in the second pass.
    EXPECT_EQ(r["pid.32.Kind"], "1");
    EXPECT_EQ(r["pid.8190.Kind"], "1");
    EXPECT_EQ(r["pid.8191.Kind"], "<absent>");
}

TEST(MpegTs_Streams, EventsAtTheTransportLevel)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(4); // elementary
    const Bytes ts = TsTest::Fixture("t.ts");
    const Ps_Result r = PsTest::Run_Every_Split(ts, nullptr, true, TsTest::Ts_Factory());
    ASSERT_EQ(r.Payloads.Streams.size(), 2u);
    const auto& video = r.Payload("100");
    const auto& audio = r.Payload("101");
    EXPECT_EQ(video.Events, 557u);
    EXPECT_EQ(video.Data.size(), 97962u);
    EXPECT_EQ(audio.Events, 180u);
    EXPECT_EQ(audio.Data.size(), 32424u);
    for (const auto* stream : {&video, &audio})
        for (std::uint32_t word : stream->Words)
            EXPECT_EQ(word, 0x01AF0003u);
    // Each payload is the packet's bytes after its header and adaptation field.
    EXPECT_EQ(video.Data, TsWriter::Pid_Payloads(ts, 256));
    EXPECT_EQ(audio.Data, TsWriter::Pid_Payloads(ts, 257));
}

TEST(MpegTs_Streams, EventsOfThePesParsers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2); // container
    const Bytes ts = TsTest::Fixture("t.ts");
    // What ffmpeg -map 0:v -c copy -f mpeg2video and -map 0:a -c copy -f mp2 extract.
    constexpr std::uint64_t M2v_Hash = 0x21D034C975527249ull;
    constexpr std::uint64_t Mp2_Hash = 0x83D336E51E7956FDull;
    for (const bool unpacketize : {true, false}) {
        SCOPED_TRACE(unpacketize ? "unpacketized" : "packets");
        const Ps_Result r = PsTest::Run_Every_Split(ts, unpacketize ? PsTest::Unpacketize : nullptr, unpacketize,
                                                    TsTest::Ts_Factory());
        ASSERT_EQ(r.Payloads.Streams.size(), 2u);
        const auto& video = r.Payload("100/E0");
        const auto& audio = r.Payload("101/C0");
        EXPECT_EQ(video.Data.size(), 97012u);
        EXPECT_EQ(PsTest::Fnv(video.Data), M2v_Hash);
        EXPECT_EQ(audio.Data.size(), 32256u);
        EXPECT_EQ(PsTest::Fnv(audio.Data), Mp2_Hash);
        if (!unpacketize)
            continue;
        EXPECT_EQ(video.Events, 50u);
        EXPECT_EQ(audio.Events, 84u); // one per MPEG audio frame
        for (const auto* stream : {&video, &audio})
            for (std::uint32_t word : stream->Words)
                EXPECT_EQ(word, 0x02AF0003u);
    }
}
