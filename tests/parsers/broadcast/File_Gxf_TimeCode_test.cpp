// File_Gxf_TimeCode and File_Umf fed as GXF feeds them: each buffer one payload, or one
// UMF packet's data.
#include "parsers/broadcast/Gxf_Test_Support.h"

using namespace GxfTest;
using QuorvintaLib::File_Gxf_TimeCode;
using QuorvintaLib::File_Umf;

namespace {

// A parser started as a sub-parser is: with the configuration and its own tables.
template <class Parser> struct Child {
    QuorvintaLib::Options_PerFile Config;
    Parser P;
    Child()
    {
        QuorvintaTest::Ensure_Global_Defaults();
        P.Attach_Stream_Tables(nullptr, &Config, nullptr);
        P.Is_Child = true;
        P.Feed_Start(100000000);
    }
    void Feed(const Bytes& bytes) { P.Feed_Bytes(bytes.data(), bytes.size()); }
};

// hh:mm:ss:ff in entry `index` of a 4096-byte payload, flagged when `flag`.
Bytes Time_Code_Payload(std::uint8_t h, std::uint8_t m, std::uint8_t s, std::uint8_t f, std::size_t index, bool flag = true)
{
    Bytes payload(File_Gxf_TimeCode::Payload_Size, 0);
    std::uint8_t* e = payload.data() + index * 8;
    const std::uint8_t digits[8] = {std::uint8_t(f % 10), std::uint8_t(f / 10), std::uint8_t(s % 10), std::uint8_t(s / 10),
                                    std::uint8_t(m % 10), std::uint8_t(m / 10), std::uint8_t(h % 10), std::uint8_t(h / 10)};
    for (int i = 0; i < 8; ++i)
        e[i] = std::uint8_t(0xF0 | digits[i]); // the high bits are not read
    if (flag)
        payload[4032 + index / 8] |= std::uint8_t(1 << (index % 8));
    return payload;
}

} // namespace

TEST(Gxf_TimeCode, FirstValidTimeCode)
{
    struct Case {
        const char* Name;
        std::uint32_t Rate_Code;
        Bytes Payload;
        std::int64_t First;
    } cases[] = {
        {"frame 12 at 29.97 fps", 2, Time_Code_Payload(10, 0, 0, 12, 0), 36000400},
        {"frame 12 at 50 fields", 3, Time_Code_Payload(10, 0, 0, 12, 0), 36000480},
        {"unknown rate counts no frames", 0xFFFFFFFF, Time_Code_Payload(10, 0, 0, 12, 0), 36000000},
        {"last entry", 7, Time_Code_Payload(23, 59, 59, 23, 503), 86399958},
        {"no flag", 6, Time_Code_Payload(1, 0, 0, 0, 0, false), -1},
        {"4095 bytes", 6, [] { Bytes b = Time_Code_Payload(1, 0, 0, 0, 0); b.pop_back(); return b; }(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QuorvintaTest::Global_Settings_Guard restore;
        Child<File_Gxf_TimeCode> tc;
        tc.P.Frame_Rate_Code = c.Rate_Code;
        tc.Feed(c.Payload);
        EXPECT_EQ(tc.P.First_Time_Code, c.First);
        EXPECT_EQ(tc.P.Is_Recognised(), c.First >= 0);
        EXPECT_EQ(tc.P.Is_Done(), c.First >= 0); // below parse speed 1 it has seen enough
    }

    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f);
    Child<File_Gxf_TimeCode> tc;
    tc.P.Frame_Rate_Code = 6;
    Bytes long_payload = Time_Code_Payload(2, 0, 0, 0, 0);
    long_payload.push_back(0);
    tc.Feed(long_payload); // 4097 bytes: ignored
    EXPECT_EQ(tc.P.First_Time_Code, -1);
    Bytes two = Time_Code_Payload(3, 0, 0, 0, 5);
    const Bytes earlier = Time_Code_Payload(1, 0, 0, 0, 9);
    std::copy(earlier.begin() + 72, earlier.begin() + 80, two.begin() + 72);
    two[4032 + 1] |= 2; // entry 9 flagged too: entry 5 comes first
    tc.Feed(two);
    tc.Feed(Time_Code_Payload(4, 0, 0, 0, 0)); // a later payload changes nothing
    EXPECT_EQ(tc.P.First_Time_Code, 10800000);
    EXPECT_FALSE(tc.P.Is_Done());
    EXPECT_EQ(tc.P.Read_Field_Named(QuorvintaLib::Stream_Video, 0, "Delay").Encode_Utf8(), "10800000");
    EXPECT_EQ(tc.P.Read_Field_Named(QuorvintaLib::Stream_Audio, 0, "Delay_Source").Encode_Utf8(), "Container");
}

TEST(Gxf_Umf, GopLength)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        std::vector<Umf_Description> Descriptions;
        std::uint64_t Gop;
    } cases[] = {
        {"counts 2 and 4", {{4, 2, 4}}, 15},
        {"types 7 and 9", {{7, 1, 0}, {9, 0, 5}}, 6},
        {"a later type 5", {{4, 2, 4}, {5}}, 1},
        {"a later type 6", {{9, 2, 4}, {6}}, 1},
        {"other types", {{2, 2, 4}, {3, 7, 7}}, QuorvintaLib::All_Ones},
        {"largest counts", {{4, 0xFFFFFFFF, 0xFFFFFFFE}}, 0xFFFFFFFF00000000ull},
        {"counts past 64 bits", {{4, 0xFFFFFFFF, 0xFFFFFFFF}}, QuorvintaLib::All_Ones},
        // Shorter than the 156 bytes walked: the next one is read from where the walk
        // stopped; longer: from its end.
        {"a short description", {{4, 2, 4, 100, 156}, {4, 1, 1}}, 4},
        {"a long description", {{4, 2, 4, 200, 200}, {5}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Child<File_Umf> umf;
        umf.Feed(Umf_Data(c.Descriptions));
        EXPECT_TRUE(umf.P.Is_Recognised());
        EXPECT_EQ(umf.P.Gop_Length, c.Gop);
    }
}

TEST(Gxf_Umf, WaitsForItsLengthAndStopsAtTheBufferEnd)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes data = Umf_Data({{4, 2, 4}});
    Child<File_Umf> umf;
    umf.Feed(Bytes(data.begin(), data.begin() + 100));
    EXPECT_FALSE(umf.P.Is_Recognised());
    umf.Feed(Bytes(data.begin() + 100, data.end()));
    EXPECT_TRUE(umf.P.Is_Recognised());
    EXPECT_EQ(umf.P.Gop_Length, 15u);

    // Counts from the file that the buffer cannot hold, cut descriptions, user data with
    // lengths of every kind: the walk ends at the buffer end.
    struct Case {
        const char* Name;
        Bytes Data;
    } cases[] = {
        {"tracks", [] { Bytes d = Umf_Data({{4, 2, 4}}); d[8] = d[9] = d[10] = d[11] = 0xFF; return d; }()},
        {"descriptions", [] { Bytes d = Umf_Data({{4, 2, 4}}); d[20] = d[21] = d[22] = d[23] = 0xFF; return d; }()},
        {"cut description", [] {
             Bytes d = Umf_Data({{4, 2, 4}});
             d.resize(d.size() - 20);
             d[0] = std::uint8_t(d.size());
             d[1] = std::uint8_t(d.size() >> 8);
             return d;
         }()},
        {"user data", [] {
             Bytes d = Umf_Data({{4, 2, 4}});
             for (std::uint32_t n : {18u, 30u, 0xFFFFFFF0u}) {
                 Put_Le(d, n, 4);
                 d.resize(d.size() + 26, 0);
             }
             d[0] = std::uint8_t(d.size());
             d[1] = std::uint8_t(d.size() >> 8);
             return d;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Child<File_Umf> cut;
        cut.Feed(c.Data);
        cut.Feed(Umf_Data({{5}})); // the next buffer is walked on its own
        EXPECT_EQ(cut.P.Gop_Length, 1u);
    }
}
