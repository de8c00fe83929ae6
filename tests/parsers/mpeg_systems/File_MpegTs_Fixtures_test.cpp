// The records of the transport-stream parser after the ffmpeg fixtures, the same for
// every way the input is split into blocks.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/video/Video_Fixture_Report.h"

using namespace TsTest;

TEST(MpegTs_Fixtures, OneProgramWithVideoAndAudio)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    const Ts_Result r = Run_Every_Split(Fixture("t.ts"));
    EXPECT_EQ(r["Transport_Stream_Id"], "1");
    EXPECT_EQ(r["program.1.1.Pmt_Pid"], "4096");
    EXPECT_EQ(r["program.1.1.Pcr_Pid"], "256");
    EXPECT_EQ(r["program.1.1.Es_Pids"], "256,257");
    EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "0");
    EXPECT_EQ(r["pid.256.Kind"], "1");
    EXPECT_EQ(r["pid.256.Stream_Type"], "2");
    EXPECT_EQ(r["pid.256.Is_Pcr_Pid"], "1");
    EXPECT_EQ(r["pid.256.First_Pcr"], "18900000@564");
    EXPECT_EQ(r["pid.256.Last_Pcr"], "70740000@129908");
    EXPECT_EQ(r["pid.257.Kind"], "1");
    EXPECT_EQ(r["pid.257.Stream_Type"], "3");
    // The PID's texts ("CodecID") went to its stream.
    EXPECT_FALSE(r.Has("pid.257.Infos.CodecID"));
    EXPECT_EQ(r["pid.257.Is_Pcr_Pid"], "0");
    EXPECT_EQ(r["Pcr_Pid_Users.256"], "1");
    // The service description PID is switched on once every PMT is known.
    EXPECT_EQ(r["pid.17.Kind"], "2");
    EXPECT_EQ(r["pid.17.Table_Sets"], "66");
    // Each table once: the 16 repeats of the PAT and the PMT are skipped, and the SDT
    // is parsed from its second section (the first precedes the PAT).
    EXPECT_EQ(r["table 0x00"], "1");
    EXPECT_EQ(r["table 0x02"], "1");
    EXPECT_EQ(r["table 0x42"], "1");
    // The PAT offset of PID 0 is that of its last packet, handed to the PMT PID.
    EXPECT_EQ(r["pid.0.Pat_Offset"], r["pid.4096.Pat_Offset"]);
    // Every packet read is counted; the file is read in one pass.
    EXPECT_EQ(r["Max_Offset"], "145700");
    EXPECT_EQ(r["End_Window"], "0");
}

TEST(MpegTs_Fixtures, PacketForms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* File;
        std::uint32_t Prefix;
        std::uint32_t Suffix;
        const char* Video;
        const char* Audio;
        const char* Pmt;
        const char* First_Pcr;
        const char* Sync;
    } cases[] = {
        {"h.ts", 0, 0, "256", "257", "4096", "18900000@564", "0"},
        {"b.m2ts", 4, 0, "4113", "4352", "256", "18900000@576", "0"},
        {"t204.bin", 0, 16, "256", "257", "4096", "18900000@612", "0"},
        {"g.ts", 0, 0, "256", "257", "4096", "18900000@664", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Ts_Result r = Run_Every_Split(Fixture(c.File), Ts_Factory(c.Prefix, c.Suffix));
        EXPECT_EQ(r.Status & 1u, 1u);
        EXPECT_EQ(r["Bytes_Before_Sync"], c.Sync);
        EXPECT_EQ(r["program.1.1.Pmt_Pid"], c.Pmt);
        EXPECT_EQ(r["program.1.1.Es_Pids"], std::string(c.Video) + "," + c.Audio);
        EXPECT_EQ(r["pid." + std::string(c.Video) + ".First_Pcr"], c.First_Pcr);
        EXPECT_EQ(r["pid." + std::string(c.Video) + ".Kind"], "1");
        EXPECT_EQ(r["pid." + std::string(c.Audio) + ".Kind"], "1");
        EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "0");
    }
}

TEST(MpegTs_Fixtures, StreamTypesOfH264AndAac)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Ts_Result r = Run_Every_Split(Fixture("h.ts"));
    EXPECT_EQ(r["pid.256.Stream_Type"], "27");
    EXPECT_EQ(r["pid.257.Stream_Type"], "15");
}

TEST(MpegTs_Fixtures, BdavProgramRegistration)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Ts_Result r = Run_Every_Split(Fixture("b.m2ts"), Ts_Factory(4, 0));
    // The prefix bytes never reach the section parser: the PAT and the PMT are sound.
    EXPECT_EQ(r["pid.256.Kind"], "2");
    EXPECT_EQ(r["pid.256.Table_Sets"], "2");
    EXPECT_EQ(r["program.1.1.Pmt_Seen"], "1");
    EXPECT_EQ(r["pid.4113.Is_Pcr_Pid"], "1");
}

// AC-3 in 192-byte packets as ffmpeg writes it: PES stream id 0xFD with the
// stream_id_extension 0x71. The extension's stream stands for the stream id's own: one
// Audio stream, described by the AC-3 parser.
TEST(MpegTs_Fixtures, ExtendedStreamIdGivesOneStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto f = VideoTest::Report(std::string(QUORVINTA_FIXTURES) + "/disc/small.m2ts");
    EXPECT_EQ(f.at("Audio/count"), "1");
    EXPECT_EQ(f.at("Audio/0/Format"), "AC-3");
    EXPECT_EQ(f.at("Audio/0/ID"), "4352");
    EXPECT_EQ(f.at("Audio/0/Channel(s)"), "2");
}

TEST(MpegTs_Fixtures, TwoPrograms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Ts_Result r = Run_Every_Split(Fixture("two.ts"));
    EXPECT_EQ(r["program.1.1.Pmt_Pid"], "4096");
    EXPECT_EQ(r["program.1.2.Pmt_Pid"], "4097");
    EXPECT_EQ(r["program.1.1.Es_Pids"], "256,257");
    EXPECT_EQ(r["program.1.2.Es_Pids"], "258,259");
    EXPECT_EQ(r["program.1.1.Pcr_Pid"], "256");
    EXPECT_EQ(r["program.1.2.Pcr_Pid"], "258");
    EXPECT_EQ(r["Pcr_Pid_Users.256"], "1");
    EXPECT_EQ(r["Pcr_Pid_Users.258"], "1");
    EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "0");
    EXPECT_EQ(r["pid.258.First_Pcr"], "18900000@9588");
}

TEST(MpegTs_Fixtures, NetworkPid)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    const Ts_Result r = Run_Every_Split(Fixture("nit.ts"));
    EXPECT_EQ(r["Transport_Stream_Id"], "7");
    EXPECT_EQ(r["pid.16.Kind"], "2");
    // Table sets 1 and 3 to 255 from the PAT entry of program 0, not only the 0x40 of
    // the service information: the PMT handler does not switch the PID on again.
    std::string expected = "1";
    for (int table_id = 3; table_id < 256; ++table_id)
        expected += "," + std::to_string(table_id);
    EXPECT_EQ(r["pid.16.Table_Sets"], expected);
    EXPECT_EQ(r["table 0x40"], "1");
    EXPECT_FALSE(r.Has("program.7.0.Pmt_Pid")); // program 0 is no program
}

TEST(MpegTs_Fixtures, VersionChangeKeepsOneCountPerProgram)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    const Ts_Result r = Run_Every_Split(Fixture("ab.ts"));
    EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "0");
    EXPECT_EQ(r["pid.4096.Program_Numbers"], "1");
    EXPECT_EQ(r["table 0x00"], "2");
    EXPECT_EQ(r["table 0x02"], "2");
    EXPECT_EQ(r["pid.0.Table.0.1.Version"], "1");
    EXPECT_EQ(r["pid.4096.Table.2.1.Version"], "1");
    EXPECT_EQ(r["Pcr_Pid_Users.256"], "1");
}
