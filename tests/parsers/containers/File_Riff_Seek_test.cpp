// Seeking in WAVE and AIFF payloads through "file_seek" in next-packet mode, hostile
// seeks, and the position reset of a File_Riff made by another parser.
#include "parsers/containers/Riff_Test_Support.h"

#include "engine/Quorvinta_Internal.h"

#include <tuple>

using namespace RiffTest;

namespace {

struct Seek_Result {
    std::string Answer;
    std::vector<Unit> Units; // delivered after the seek
};

// Opens the fixture for frame delivery in next-packet mode, seeks (unless `seek` is null)
// once the first pull returned, then pulls to the end.
Seek_Result Seek_And_Pull(const char* fixture, const char16_t* seek)
{
    QuorvintaLib::Quorvinta_Internal instance;
    Unit_Log log;
    log.Register(instance.Config);
    instance.Apply_Option(u"File_NextPacket", u"1");
    instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/containers/" + fixture));
    const std::size_t before = log.Units.size();
    Seek_Result result;
    if (seek)
        result.Answer = instance.Apply_Option(u"File_Seek", seek).Encode_Utf8();
    for (int pulls = 0; pulls < 1000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
    }
    result.Units.assign(log.Units.begin() + std::ptrdiff_t(before), log.Units.end());
    return result;
}

// The units as a comparable list: position, ordinal, decode time and payload.
std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, Bytes>> Stamps(const std::vector<Unit>& units)
{
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, Bytes>> stamps;
    for (const Unit& u : units)
        stamps.emplace_back(u.Position, u.Ordinal, u.Decode, u.Payload);
    return stamps;
}

// A parser that counts its position resets.
class Reset_Counter : public File__Analyze {
public:
    void On_Position_Reset() override { ++Resets; }
    int Resets = 0;
};

} // namespace

TEST(File_Riff_Seek, SeeksThroughTheAnalysisInstance)
{
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    const struct {
        const char* File;
        const char16_t* Seek;
        const char* Answer;
        std::uint64_t First_Position;
        std::uint64_t First_Ordinal;
    } cases[] = {
        // a.wav: 96000 bytes of payload from 78, units of 7680 bytes (12 whole, a half).
        // A byte, a percent and a time land on the unit that holds them.
        {"a.wav", u"50%", "", 78 + 6 * 7680, 6},
        {"a.wav", u"48100", "", 78 + 6 * 7680, 6},
        {"a.wav", u"00:00:00.250", "", 78 + 6 * 7680, 6},
        {"a.wav", u"Frame=5", "", 78 + 5 * 7680, 5},
        {"a.wav", u"Frame=12", "", 78 + 12 * 7680, 12},
        {"a.wav", u"10", "", 78, 0},
        // 10500 ns are 2.016 bytes: the seek lands on the unit that holds them.
        {"a.wav", u"00:00:00.0000105", "", 78, 0},
        // Past the payload there is no unit: refused, the delivery goes on as it was.
        {"a.wav", u"96078", "Invalid value", 0, 0},
        {"a.wav", u"Frame=13", "Invalid value", 0, 0},
        {"a.wav", u"00:00:00.600", "Invalid value", 0, 0},
        // a.aiff: 88200 bytes from 54, units of 7056 bytes.
        {"a.aiff", u"50%", "", 54 + 6 * 7056, 6},
        {"a.aiff", u"Frame=5", "", 54 + 5 * 7056, 5},
        {"a.aiff", u"10", "", 54, 0},
        {"a.aiff", u"00:00:00.0000105", "", 54, 0},
        {"a.aiff", u"88254", "Invalid value", 0, 0},
        {"a-sowt.aifc", u"Frame=5", "Feature not supported", 0, 0},
        {"a.w64", u"50%", "Feature not supported", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + OrnLib::WideText(c.Seek).Encode_Utf8());
        const Seek_Result r = Seek_And_Pull(c.File, c.Seek);
        EXPECT_EQ(r.Answer, c.Answer);
        if (*c.Answer) {
            // A refused seek changes nothing.
            EXPECT_EQ(Stamps(r.Units), Stamps(Seek_And_Pull(c.File, nullptr).Units));
            continue;
        }
        ASSERT_FALSE(r.Units.empty());
        EXPECT_EQ(r.Units[0].Position, c.First_Position);
        EXPECT_EQ(r.Units[0].Ordinal, c.First_Ordinal);
        // From there on the units are those of the run from the start, stamped as it
        // stamps them, to the end of the file.
        const std::vector<Unit> whole = Seek_And_Pull(c.File, u"0").Units;
        ASSERT_GE(whole.size(), r.Units.size());
        EXPECT_EQ(Stamps(r.Units), Stamps({whole.end() - std::ptrdiff_t(r.Units.size()), whole.end()}));
        EXPECT_EQ(r.Units.back().Position + r.Units.back().Payload.size(),
                  ContainerTest::Read_Fixture(c.File).size());
    }
}

TEST(File_Riff_Seek, TimeSeekWithUnitsSmallerThanASampleFrame)
{
    // 100000 units a second of 176400 bytes a second: 1.764 bytes a unit, less than a
    // block of 4. A time seek lands on a block, and no unit is smaller than one.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    Wave_Format format;
    format.Rate = 44100;
    format.Byte_Rate = 176400;
    const Bytes input = Wave(Concat({Fmt(format), Data(Samples(4000))}));
    const std::uint64_t data_start = 44;
    QuorvintaLib::Options_PerFile config;
    Unit_Log log;
    log.Register(config);
    config.Apply_Option(u"File_Demux_Rate", u"100000");
    File_Riff riff;
    riff.Attach_Stream_Tables(nullptr, &config, nullptr);
    riff.Feed_Start(input.size());
    riff.Feed_Bytes(input.data(), 100);
    ASSERT_TRUE(riff.Is_Recognised());
    // 34013 ns are 6 bytes: the block at 4.
    EXPECT_EQ(riff.Serve_Seek_Request(QuorvintaLib::Seek_Time_Ns, 34013, 0), 1);
    EXPECT_EQ(riff.Wanted_Position, data_start + 4);
    const std::uint64_t target = riff.Wanted_Position;
    riff.Discard_Buffer();
    riff.Buffer_Start = target;
    riff.Wanted_Position = QuorvintaLib::All_Ones;
    log.Units.clear();
    riff.Feed_Bytes(input.data() + target, input.size() - target);
    riff.Feed_End();
    ASSERT_FALSE(log.Units.empty());
    std::uint64_t position = target;
    for (const Unit& u : log.Units) {
        EXPECT_EQ(u.Position, position);
        EXPECT_GE(u.Payload.size(), 4u);
        EXPECT_EQ(u.Payload.size() % 4, 0u);
        position += u.Payload.size();
    }
    EXPECT_EQ(position, input.size());

    // No seek before the payload is known, nor by frame without a demux rate's blocks.
    File_Riff fresh;
    fresh.Attach_Stream_Tables(nullptr, &config, nullptr);
    fresh.Feed_Start(input.size());
    EXPECT_EQ(fresh.Serve_Seek_Request(QuorvintaLib::Seek_Byte_Offset, 50, 0), -1);
}

TEST(File_Riff_Seek, ByteRateOfHalfAGigabytePerSecond)
{
    // The bit rate is computed in 64 bits; the units of 21 MB are cut at the payload end.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    Wave_Format format;
    format.Byte_Rate = 0x20000000;
    const std::string described = Describe(Wave(Concat({Fmt(format), Data(Samples(3000))})));
    EXPECT_TRUE(Has(described, "Audio 0: BitRate = 4294967296")) << described;
    EXPECT_TRUE(Has(described, "Audio 0: StreamSize = 3000")) << described;
}

TEST(File_Riff_Seek, PositionResetOfAChildResetsTheAncillaryParser)
{
    Reset_Counter parent;
    QuorvintaLib::Options_PerFile config;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(1000000);
    std::shared_ptr<File__Analyze> slot = std::make_shared<Reset_Counter>();
    Reset_Counter& ancillary = static_cast<Reset_Counter&>(*slot);
    File_Riff riff;
    riff.Ancillary_Slot = &slot;
    File__Analyze::Feed_Start_Child(&riff, &parent, 1000000);
    // Inside the WAVE form.
    const Bytes wave = Wave(Concat({Fmt(Wave_Format()), Data(Samples(400000))}));
    File__Analyze::Feed_Bytes_Child(&riff, &parent, wave.data(), 200);
    ASSERT_GT(riff.Level, 0u);
    riff.Reset_Position();
    EXPECT_EQ(riff.Level, 0u);
    EXPECT_EQ(ancillary.Resets, 1);
    // An empty slot is left alone.
    const std::shared_ptr<File__Analyze> kept = std::move(slot);
    riff.Reset_Position();
    EXPECT_EQ(ancillary.Resets, 1);
}
