// Damaged and hostile transport streams: nothing may crash, hang, read outside its
// buffers or mislead the records (the sanitizer build checks the first three).
#include <sys/stat.h>

#include "framework/Nested_Analysis.h"
#include "framework/Stream_Fields.h"
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"
#include "util/Temp_Folder.h"

using namespace TsTest;
using TsWriter::Stream;

namespace {

// The bytes as one allocation of their exact size, so that a read past the last
// packet is a read past the buffer.
Bytes Exact(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

Bytes Pmt_Body(std::uint16_t pcr_pid, const Bytes& entries)
{
    Bytes body;
    TsWriter::Put16(body, 0xE000 | pcr_pid);
    TsWriter::Put16(body, 0xF000);
    TsWriter::Append(body, entries);
    return body;
}

} // namespace

TEST(MpegTs_Hostile, SectionStartAtTheLastByteOfTheLastPacket)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Null_Packets(16);
    // adaptation_field_length 181: the pointer_field is byte 186, table_id byte 187.
    s.Packet(0, true, TsWriter::Adaptation_Field(181), {0x00, 0x00});
    const Ts_Result r = Run_Every_Split(Exact(s.Out));
    EXPECT_EQ(r["program.1.1.Pmt_Pid"], "256");
}

TEST(MpegTs_Hostile, PcrWithShortAdaptationFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}));
    for (std::uint8_t length = 1; length <= 6; ++length)
        for (const bool payload_start : {false, true}) {
            Bytes adaptation{length, 0x10};
            adaptation.resize(std::size_t(length) + 1, 0x2A);
            s.Packet(0x101, payload_start, adaptation, Bytes(184, 0x2A));
        }
    const std::size_t at = s.Out.size();
    s.Pcr(0x101, 1234);
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(Exact(s.Out));
    EXPECT_EQ(r["pid.257.First_Pcr"], "1234@" + std::to_string(at));
}

TEST(MpegTs_Hostile, PatChangingVersionInEveryPacket)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    Stream s;
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> programs = {{1, 0x100}, {2, 0x200}, {3, 0x300}};
    for (int i = 0; i < 10000; ++i) {
        s.Sections(0, TsWriter::Pat(1, std::uint8_t(i % 32), programs));
        if (i == 100)
            for (const auto& [program, pid] : programs)
                s.Sections(pid, TsWriter::Pmt(program, 0, 0x1FFF, {}, {{0x03, std::uint16_t(pid + 1), {}}}));
    }
    const Ts_Result r = Run_Every_Split(s.Out, Ts_Factory(), nullptr, {4097});
    EXPECT_EQ(r["table 0x00"], "10000");
    EXPECT_EQ(r["transport.1.Programs_Without_Pmt"], "0");
    for (const auto& [program, pid] : programs) {
        EXPECT_EQ(r["pid." + std::to_string(pid) + ".Program_Numbers"], std::to_string(program));
        EXPECT_EQ(r["pid." + std::to_string(pid + 1) + ".Program_Numbers"], std::to_string(program));
    }
    EXPECT_EQ(r["pid.17.Kind"], "2"); // every PMT known: the service information is on
}

TEST(MpegTs_Hostile, PointerFieldsAndSectionLengthsPastThePacket)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Section_Recorder sections;
    Stream s;
    // pointer_field 255 in a packet that holds 183 bytes after it.
    s.Packet(0, true, {}, Bytes{255, 0x00, 0xB0, 0x0D});
    s.Packet(0, false, {}, Bytes(184, 0x00));
    // A section_length of 4095, cut by the next section start.
    Bytes cut{0x00, 0x00, 0xBF, 0xFF};
    cut.resize(184, 0x00);
    s.Packet(0, true, {}, cut);
    s.Packet(0, false, {}, Bytes(184, 0x00));
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(Exact(s.Out));
    EXPECT_EQ(r["table 0x00"], "1");
    EXPECT_EQ(r["program.1.1.Pmt_Pid"], "256");
}

TEST(MpegTs_Hostile, EsInfoLengthPastTheSection)
{
    QuorvintaTest::Global_Settings_Guard restore;
    unsigned calls = 0;
    static unsigned* count = nullptr;
    count = &calls;
    Descriptor_Rows readers({0x0A}, [](File_Mpeg_Descriptors& parser) {
        ++*count;
        parser.Pass_Whole_Element();
    });
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    // One entry whose ES_info_length (4095) runs past the section, which holds a
    // language descriptor.
    const Bytes entries{0x02, 0xE1, 0x01, 0xFF, 0xFF, 0x0A, 0x04, 'f', 'r', 'a', 0x00};
    s.Sections(0x100, TsWriter::Long_Section(0x02, 1, 0, Pmt_Body(0x101, entries)));
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(Exact(s.Out));
    EXPECT_EQ(calls, 0u);
    // The entry was read before its loop; what follows the loop was not.
    EXPECT_EQ(r["program.1.1.Es_Pids"], "257");
    EXPECT_EQ(r["program.1.1.Pcr_Pid"], "0");
    EXPECT_EQ(r["pid.257.Is_Pcr_Pid"], "0");
}

// ---- The two-view playlist look-up -------------------------------------------------------

namespace {

// A nested analysis that records what it is asked and answers one video stream.
struct Nested_Log {
    static inline unsigned Made = 0;
    static inline std::vector<std::string> Names;
    static inline std::vector<std::string> Options;
    static inline std::string Video_Id;
};

class Fake_Nested : public QuorvintaLib::Nested_Analysis {
public:
    using WideText = OrnLib::WideText;
    WideText Apply_Option(const WideText& key, const WideText& value) override
    {
        Nested_Log::Options.push_back(key.Encode_Utf8() + "=" + value.Encode_Utf8());
        return {};
    }
    std::uint32_t Run_On_Name(const WideText& name) override
    {
        Nested_Log::Names.push_back(name.Encode_Utf8());
        // The nested run reads the file that was checked, through its descriptor.
        struct stat status;
        EXPECT_EQ(::stat(name.Encode_Utf8().c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        return 1;
    }
    std::uint32_t Tally(QuorvintaLib::StreamCategory kind, std::uint32_t) override
    {
        return kind == QuorvintaLib::Stream_Video ? 1 : 0;
    }
    WideText Field_By_Name(QuorvintaLib::StreamCategory, std::uint32_t, const WideText&, std::uint32_t,
                           std::uint32_t) override
    {
        return WideText::Text_Of_Utf8(Nested_Log::Video_Id);
    }
    // Nothing else is asked of it.
    void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>&) override {}
    int Input_Start(std::uint64_t, const WideText&) override { return 0; }
    int Input_Start_At(std::uint64_t, std::uint64_t) override { return 0; }
    std::uint32_t Input_Bytes(const std::uint8_t*, std::size_t) override { return 0; }
    std::uint64_t Input_Wanted_Position() override { return ~std::uint64_t(0); }
    bool Input_Position_Note(std::uint64_t) override { return false; }
    int Input_Jump(int, std::uint64_t, std::uint64_t) override { return 0; }
    int Input_End() override { return 0; }
    std::uint32_t Input_Pull_Packet() override { return 0; }
    int Seek(int, std::uint64_t, std::uint64_t) override { return 0; }
    WideText Field_By_Index(QuorvintaLib::StreamCategory, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return {};
    }
    int Progress_Permyriad() override { return 0; }
    std::uint64_t Total_Size() override { return ~std::uint64_t(0); }
    std::unique_ptr<QuorvintaLib::Stream_Source> Streams() override { return nullptr; }
    bool Visit_Parser(const std::function<void(QuorvintaLib::File__Analyze&)>&) override { return false; }
};

class Two_View : public Temp_Folder_Test {
protected:
    void SetUp() override
    {
        Temp_Folder_Test::SetUp();
        Nested_Log::Made = 0;
        Nested_Log::Names.clear();
        Nested_Log::Options.clear();
        Nested_Log::Video_Id = "4114 / 4113";
        Engine_Maker = QuorvintaLib::Register_Nested_Analysis_Maker([] {
            ++Nested_Log::Made;
            return std::unique_ptr<QuorvintaLib::Nested_Analysis>(new Fake_Nested);
        });
    }
    void TearDown() override
    {
        QuorvintaLib::Register_Nested_Analysis_Maker(Engine_Maker);
        Temp_Folder_Test::TearDown();
    }

    QuorvintaLib::Nested_Analysis_Maker Engine_Maker = nullptr;

    // A program with a stream_type 0x20 entry on PID 4114, its PMT twice (two versions).
    static Bytes Two_View_Stream()
    {
        Stream s;
        s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
        for (std::uint8_t version : {0, 1}) {
            s.Sections(0x100, TsWriter::Pmt(1, version, 0x1011, {}, {{0x1B, 0x1011, {}}, {0x20, 0x1012, {}}}));
            s.Null_Packets(8);
        }
        return s.Out;
    }

    static Ts_Result Run_Named(const std::string& name)
    {
        const OrnLib::WideText file_name = OrnLib::WideText::Text_Of_Utf8(name);
        return Run_Every_Split(Two_View_Stream(), [file_name] {
            auto parser = std::make_unique<File_MpegTs>();
            parser->File_Name = file_name;
            return std::unique_ptr<File__Analyze>(std::move(parser));
        }, nullptr, {7, 1000});
    }
};

} // namespace

TEST_F(Two_View, OnlyAStereoscopicFileOnADiscLooksAtThePlaylists)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Playlists where a name less its last 27 characters would point, and where a file
    // in a BDMV stream folder of another name would.
    const std::string stream = "abcdefghijklmnopqrstuvwxyz0123.ts";
    Write_File(stream, "");
    const std::string prefix = stream.substr(0, stream.size() - 27);
    Make_Folder(prefix + "BDMV/PLAYLIST");
    Write_File(prefix + "BDMV/PLAYLIST/00000.mpls", "MPLS0200");
    Make_Folder("BDMV/PLAYLIST");
    Write_File("BDMV/PLAYLIST/00000.mpls", "MPLS0200");
    for (const std::string& name : {Native(stream), Native("BDMV/STREAM/00001.m2ts"), Native("BDMV/STREAM/SSIF/0001.ssif"),
                                    Native("xBDMV/STREAM/SSIF/00001.ssif"), std::string("http://host/BDMV/STREAM/SSIF/00001.ssif")}) {
        SCOPED_TRACE(name);
        const Ts_Result r = Run_Named(name);
        EXPECT_EQ(Nested_Log::Made, 0u);
        EXPECT_EQ(r["pid.4114.Kind"], "1");
        EXPECT_EQ(r["pid.4113.Linked_Pid"], "0");
    }
}

TEST_F(Two_View, PlaylistLinksTheTwoViews)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Make_Folder("Disc/bdmv/PLAYLIST");
    Make_Folder("Disc/bdmv/STREAM/SSIF");
    // Listed first: a FIFO (it would block a reader) and a folder; neither is analysed.
    ASSERT_EQ(::mkfifo(Native("Disc/bdmv/PLAYLIST/00000.mpls").c_str(), 0600), 0);
    Make_Folder("Disc/bdmv/PLAYLIST/00001.mpls");
    Write_File("Disc/bdmv/PLAYLIST/00002.mpls", "MPLS0200");
    Write_File("Disc/bdmv/PLAYLIST/00003.mpls", "MPLS0200");
    const Ts_Result r = Run_Named(Native("Disc/bdmv/STREAM/SSIF/00001.SSIF"));
    // One nested analysis per run (the split runs each make theirs): the first regular
    // playlist matched, and the look-up is kept for the second PMT.
    ASSERT_EQ(Nested_Log::Names.size(), Nested_Log::Made);
    ASSERT_GE(Nested_Log::Made, 1u);
    EXPECT_EQ(Nested_Log::Names[0].rfind("/proc/self/fd/", 0), 0u);
    EXPECT_EQ(Nested_Log::Options[0], "File_Bdmv_ParseTargetedFile=0");
    EXPECT_EQ(r["pid.4113.Kind"], "1");
    EXPECT_EQ(r["pid.4113.Stream_Type"], "27");
    EXPECT_EQ(r["pid.4113.Linked_Pid"], "4114");
    EXPECT_EQ(r["pid.4114.Linked_Pid"], "4113");
    EXPECT_EQ(r["program.1.1.Es_Pids"], "4113");
    EXPECT_EQ(r["Pes_Pids_Pending"], "0"); // the pass ended with the file
}

TEST_F(Two_View, APlaylistNamingASectionPidLinksNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Make_Folder("BDMV/PLAYLIST");
    Write_File("BDMV/PLAYLIST/00000.mpls", "MPLS0200");
    for (const char* id : {"4114 / 256", "4114 / 0", "4114", "4114 / 4113 / 4115", "4115 / 4113"}) {
        SCOPED_TRACE(id);
        Nested_Log::Video_Id = id;
        const Ts_Result r = Run_Named(Native("BDMV/STREAM/SSIF/00001.ssif"));
        EXPECT_EQ(r["pid.256.Kind"], "2");
        EXPECT_EQ(r["pid.4113.Linked_Pid"], "0");
        EXPECT_EQ(r["pid.4114.Linked_Pid"], "0");
    }
}

TEST(MpegTs_Hostile, PmtDroppingItsOwnPid)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The PMT of program 1 moves onto its own elementary PID; its next version, read in
    // real-time mode, drops that PID: the record of the PID whose section is being
    // parsed is replaced under its section parser.
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}));
    s.Sections(0, TsWriter::Pat(1, 1, {{1, 0x101}}));
    s.Sections(0x101, TsWriter::Pmt(1, 1, 0x102, {}, {{0x02, 0x102, {}}}));
    s.Null_Packets(16);
    const Ts_Result r = Run_Every_Split(Exact(s.Out), Ts_Factory(), [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"file_mpegts_realtime", u"1");
    });
    EXPECT_EQ(r["program.1.1.Es_Pids"], "258");
    EXPECT_EQ(r["program.1.1.Pmt_Pid"], "257");
    EXPECT_FALSE(r.Has("pid.257.Kind")); // forgotten with its section parser
    EXPECT_EQ(r["pid.258.Kind"], "1");
}

TEST(MpegTs_Hostile, PesStartOnEveryPidWithoutPat)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 8159 packets, a PES start on each PID from 32 to 8190 and no table: the second pass
    // probes every PID as PES, each with a parser of its own, and still ends.
    Stream s;
    for (std::uint32_t pid = 32; pid <= 8190; ++pid)
        s.Pes_Packet(std::uint16_t(pid), TsWriter::Pes(0xE0, Bytes(64, 0x00), 90000));
    const Ts_Result r = Run_Every_Split(Exact(s.Out), Ts_Factory(), nullptr, {7919});
    EXPECT_NE(r.Text.find("No PAT/PMT"), std::string::npos);
    EXPECT_EQ(r["pid.32.Kind"], "1");
    EXPECT_EQ(r["pid.8190.Kind"], "1");
}
