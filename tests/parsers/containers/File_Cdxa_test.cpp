// CD-XA: the header test, the sectors' user data analysed by a nested analysis and
// delivered as frames, synchronisation on four sector patterns, the jump towards the end,
// and the nesting bound of CD-XA files carried in CD-XA sectors.
#include <gtest/gtest.h>

#include <atomic>

#include "framework/Nested_Analysis.h"
#include "framework/Stream_Fields.h"
#include "parsers/containers/Cdxa_Writer.h"
#include "parsers/containers/File_Cdxa.h"
#include "parsers/containers/Riff_Avi_Test_Support.h"

using namespace RiffTest;
using ContainerTest::Read_Fixture;
using QuorvintaLib::File_Cdxa;

namespace {

std::unique_ptr<File__Analyze> Make_Cdxa() { return std::make_unique<File_Cdxa>(); }

std::string Cdxa_Run(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Probed(QuorvintaTest::Expect_Same_For_Every_Split(Make_Cdxa, input, setup, Avi_Probe()));
}

// The user-data sizes of the frames a run delivered.
std::vector<std::size_t> Frame_Sizes(const Bytes& input, std::size_t block = 0)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2);
    Unit_Log log;
    QuorvintaTest::Feed_In_Blocks(Make_Cdxa, input, block, [&](QuorvintaLib::Options_PerFile& c) { log.Register(c); });
    std::vector<std::size_t> sizes;
    for (const Unit& u : log.Units) {
        EXPECT_EQ(u.Word, 0x04AF0003u);
        sizes.push_back(u.Payload.size());
    }
    return sizes;
}

} // namespace

TEST(File_Cdxa, AWaveFileInSectorsIsDescribedThroughTheNestedAnalysis)
{
    const Bytes wav = Read_Fixture("a.wav");
    const std::string run = Cdxa_Run(CdxaTest::Wrap(wav));
    EXPECT_TRUE(Has(run, "General 0: Format = CDXA/Wave")) << run;
    EXPECT_TRUE(Has(run, "Audio 0: Format = PCM"));
    EXPECT_TRUE(Has(run, "Audio 0: SamplingRate = 48000"));
    EXPECT_EQ(run.find("General 0: Duration ="), std::string::npos) << run;
}

TEST(File_Cdxa, HeaderTest)
{
    const Bytes file = CdxaTest::Wrap(Samples(5000));
    // 43 bytes: neither accepted nor refused.
    {
        QuorvintaTest::Ensure_Global_Defaults();
        QuorvintaLib::Options_PerFile config;
        File_Cdxa cdxa;
        cdxa.Attach_Stream_Tables(nullptr, &config, nullptr);
        cdxa.Feed_Start(file.size());
        cdxa.Feed_Bytes(file.data(), 43);
        EXPECT_FALSE(cdxa.Is_Recognised());
        EXPECT_FALSE(cdxa.Is_Done());
        cdxa.Feed_Bytes(file.data() + 43, 1);
        EXPECT_TRUE(cdxa.Is_Recognised());
    }
    // A RIFF size that is not the data size + 36, or another tag: refused at once.
    for (std::size_t at : {std::size_t(4), std::size_t(8), std::size_t(16), std::size_t(26), std::size_t(36)}) {
        SCOPED_TRACE(at);
        Bytes bad = file;
        bad[at] ^= 1;
        const QuorvintaTest::Feed_Result run = QuorvintaTest::Feed_In_Blocks(Make_Cdxa, bad, 0);
        EXPECT_EQ(run.Status & (QuorvintaLib::Status_Recognised | QuorvintaLib::Status_Done),
                  QuorvintaLib::Status_Done);
    }
}

TEST(File_Cdxa, SectorsDeliverTheirUserData)
{
    const Bytes payload = Samples(4 * CdxaTest::User_Size);
    const Bytes file = CdxaTest::Wrap(payload);
    const std::vector<std::size_t> four(4, CdxaTest::User_Size);
    EXPECT_EQ(Frame_Sizes(file), four);
    EXPECT_EQ(Frame_Sizes(file, 7), four);

    // A last sector cut short by the end of the file: its shorter body goes whole.
    const Bytes cut(file.begin(), file.end() - 1000);
    const std::vector<std::size_t> cut_sizes = {CdxaTest::User_Size, CdxaTest::User_Size, CdxaTest::User_Size,
                                                CdxaTest::User_Size + 4 - 1000};
    EXPECT_EQ(Frame_Sizes(cut), cut_sizes);
    EXPECT_EQ(Frame_Sizes(cut, 13), cut_sizes);
}

TEST(File_Cdxa, GarbageBetweenSectorsNeedsFourSyncPatterns)
{
    const Bytes one_sector = CdxaTest::Sector(Samples(CdxaTest::User_Size).data(), CdxaTest::User_Size, 0);
    // `before` sectors, garbage holding a lone sync pattern, then `after` sectors.
    const auto file = [&](int before, int after) {
        Bytes sectors;
        for (int i = 0; i < before; ++i)
            Append(sectors, one_sector);
        Append(sectors, Bytes(100, 0x55));
        Append(sectors, Bytes(one_sector.begin(), one_sector.begin() + 12));
        Append(sectors, Bytes(200, 0xAA));
        for (int i = 0; i < after; ++i)
            Append(sectors, one_sector);
        Bytes out = CdxaTest::Header(std::uint32_t(sectors.size()), std::uint32_t(sectors.size() + 36));
        Append(out, sectors);
        return out;
    };
    // Synchronisation, at the start as after the garbage, takes four sectors in a row.
    const struct {
        int Before, After;
        std::size_t Frames;
    } cases[] = {{4, 5, 9}, {4, 4, 8}, {4, 3, 4}, {3, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Before) + " " + std::to_string(c.After));
        const Bytes input = file(c.Before, c.After);
        for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(4099)})
            EXPECT_EQ(Frame_Sizes(input, block).size(), c.Frames) << block;
    }
}

TEST(File_Cdxa, VideoCdTrack)
{
    const std::string out = ContainerTest::Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/vcd.cdxa");
    EXPECT_TRUE(ContainerTest::Has_Line(out, "General 0: Format = CDXA/MPEG-PS")) << out;
    EXPECT_TRUE(ContainerTest::Has_Line(out, "Audio 0: Format = MPEG Audio"));
    // The inner durations count only the sectors read: the General and video ones go and
    // are not made again from the sizes and rates (nor is a frame count from them); the
    // MPEG audio frames' own span stays.
    for (const char* absent : {"General 0: Duration", "Video 0: Duration", "Video 0: FrameCount",
                               "General 0: OverallBitRate ="})
        EXPECT_EQ(out.find(absent), std::string::npos) << absent << "\n" << out;
    EXPECT_TRUE(ContainerTest::Has_Line(out, "Audio 0: Duration = 209")) << out;
    const Bytes vcd = Read_Fixture("vcd.cdxa");
    const std::vector<std::size_t> sizes = Frame_Sizes(vcd, 65536);
    EXPECT_EQ(sizes, std::vector<std::size_t>((vcd.size() - 44) / CdxaTest::Sector_Size, CdxaTest::User_Size));
}

namespace {

// Stands in for the analysis control's nested analysis, counting the analyses alive.
std::atomic<int> Alive{0};
std::atomic<int> Most_Alive{0};
QuorvintaLib::Nested_Analysis_Maker Real_Maker = nullptr;

class Counted : public QuorvintaLib::Nested_Analysis {
public:
    explicit Counted(std::unique_ptr<Nested_Analysis> inner) : Inner(std::move(inner))
    {
        const int now = ++Alive;
        int most = Most_Alive;
        while (now > most && !Most_Alive.compare_exchange_weak(most, now)) {
        }
    }
    ~Counted() override { --Alive; }
    using WideText = OrnLib::WideText;
    using Kind = QuorvintaLib::StreamCategory;
    WideText Apply_Option(const WideText& k, const WideText& v) override { return Inner->Apply_Option(k, v); }
    void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& f) override { Inner->Add_Referencing_Files(f); }
    std::uint32_t Run_On_Name(const WideText& n) override { return Inner->Run_On_Name(n); }
    int Input_Start(std::uint64_t s, const WideText& n) override { return Inner->Input_Start(s, n); }
    int Input_Start_At(std::uint64_t s, std::uint64_t o) override { return Inner->Input_Start_At(s, o); }
    std::uint32_t Input_Bytes(const std::uint8_t* b, std::size_t c) override { return Inner->Input_Bytes(b, c); }
    std::uint64_t Input_Wanted_Position() override { return Inner->Input_Wanted_Position(); }
    bool Input_Position_Note(std::uint64_t p) override { return Inner->Input_Position_Note(p); }
    int Input_Jump(int m, std::uint64_t v, std::uint64_t s) override { return Inner->Input_Jump(m, v, s); }
    int Input_End() override { return Inner->Input_End(); }
    std::uint32_t Input_Pull_Packet() override { return Inner->Input_Pull_Packet(); }
    int Seek(int m, std::uint64_t v, std::uint64_t s) override { return Inner->Seek(m, v, s); }
    std::uint32_t Tally(Kind k, std::uint32_t s) override { return Inner->Tally(k, s); }
    WideText Field_By_Index(Kind k, std::uint32_t s, std::uint32_t f, std::uint32_t i) override
    {
        return Inner->Field_By_Index(k, s, f, i);
    }
    WideText Field_By_Name(Kind k, std::uint32_t s, const WideText& n, std::uint32_t i, std::uint32_t f) override
    {
        return Inner->Field_By_Name(k, s, n, i, f);
    }
    int Progress_Permyriad() override { return Inner->Progress_Permyriad(); }
    std::uint64_t Total_Size() override { return Inner->Total_Size(); }
    std::unique_ptr<QuorvintaLib::Stream_Source> Streams() override { return Inner->Streams(); }
    bool Visit_Parser(const std::function<void(File__Analyze&)>& v) override { return Inner->Visit_Parser(v); }

private:
    std::unique_ptr<Nested_Analysis> Inner;
};

std::unique_ptr<QuorvintaLib::Nested_Analysis> Make_Counted() { return std::make_unique<Counted>(Real_Maker()); }

// The nested analysis, with its parser taken as populated from the first sector on and
// wanting no jump of its own.
class Populated_Early final : public Counted {
public:
    using Counted::Counted;
    std::uint32_t Input_Bytes(const std::uint8_t* b, std::size_t c) override
    {
        return Counted::Input_Bytes(b, c) | QuorvintaLib::Status_Populated;
    }
    std::uint64_t Input_Wanted_Position() override { return QuorvintaLib::All_Ones; }
};

std::unique_ptr<QuorvintaLib::Nested_Analysis> Make_Populated_Early()
{
    return std::make_unique<Populated_Early>(Real_Maker());
}

} // namespace

TEST(File_Cdxa, APopulatedInnerParserSendsTheReadingTowardsTheEnd)
{
    const Bytes wav = Wave(Concat({Fmt(Wave_Format()), Data(Samples(3000000))}));
    const Bytes file = CdxaTest::Wrap(wav);
    {
        // Populated after the first sector: the rest is read as far from the end as that
        // sector's end is from the start.
        Real_Maker = QuorvintaLib::Register_Nested_Analysis_Maker(&Make_Populated_Early);
        QuorvintaTest::Read_Log reads;
        const QuorvintaTest::Feed_Result run =
            QuorvintaTest::Feed_In_Blocks(Make_Cdxa, file, 65536, nullptr, Avi_Probe(), true, false, &reads);
        QuorvintaLib::Register_Nested_Analysis_Maker(Real_Maker);
        ASSERT_EQ(reads.Jumps.size(), 1u);
        EXPECT_EQ(reads.Jumps[0], file.size() - (44 + CdxaTest::Sector_Size));
        EXPECT_LT(reads.Bytes_Read, 3u * 65536);
        EXPECT_TRUE(Has(Probed(run), "General 0: Format = CDXA/Wave")) << run.Streams;
    }
    // The Wave parser skips its samples itself: its wanted position is the jump.
    QuorvintaTest::Read_Log reads;
    const QuorvintaTest::Feed_Result run =
        QuorvintaTest::Feed_In_Blocks(Make_Cdxa, file, 65536, nullptr, Avi_Probe(), true, false, &reads);
    ASSERT_EQ(reads.Jumps.size(), 1u);
    EXPECT_GT(reads.Jumps[0], file.size() / 2);
    EXPECT_LT(reads.Bytes_Read, 3u * 65536);
    EXPECT_TRUE(Has(Probed(run), "Audio 0: Format = PCM")) << run.Streams;
}


TEST(File_Cdxa, CdxaInCdxaNestsBoundedly)
{
    // A CD-XA file of a Wave file, wrapped in CD-XA nine times more.
    Bytes file = Read_Fixture("a.wav");
    file.resize(20000);
    for (int level = 0; level < 10; ++level)
        file = CdxaTest::Wrap(file);
    Real_Maker = QuorvintaLib::Register_Nested_Analysis_Maker(&Make_Counted);
    ASSERT_NE(Real_Maker, nullptr);
    Alive = 0;
    Most_Alive = 0;
    const std::string run = Probed(QuorvintaTest::Feed_In_Blocks(Make_Cdxa, file, 4099, nullptr, Avi_Probe()));
    QuorvintaLib::Register_Nested_Analysis_Maker(Real_Maker);
    // The host's analysis and four nested ones at most; the deepest names its format
    // "CDXA" alone.
    EXPECT_EQ(Most_Alive.load(), 4);
    EXPECT_EQ(Alive.load(), 0);
    EXPECT_TRUE(Has(run, "General 0: Format = CDXA/CDXA/CDXA/CDXA/CDXA")) << run;
}
