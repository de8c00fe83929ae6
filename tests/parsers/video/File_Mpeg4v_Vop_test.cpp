// The MPEG-4 Visual VOP: its header read with the layer's values (the complexity
// counters of each coding type, field order), the counting by type, the millisecond
// time codes, the frame budget, the picture records and the packed bitstreams.
#include <sstream>

#include "parsers/video/Mpeg4v_Test_Support.h"

using namespace Mpeg4vTest;
using F = QuorvintaLib::Mpeg4v_Complexity;

namespace {

// The picture records of a run's events: "type@position frames=n decode=t".
std::vector<std::string> Picture_Lines(const std::string& events)
{
    std::vector<std::string> out;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("picture ", 0) == 0)
            out.push_back(line);
    return out;
}

std::string Field_Of(const std::string& line, const std::string& name)
{
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + name.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

} // namespace

TEST(Mpeg4v_Vop, ComplexityCountersOfEachCodingType)
{
    // An interlaced layer: top_field_first comes right after the counters, so that a
    // counter read with the wrong width (or not read) shows as a wrong field order.
    const struct {
        const char* Name;
        std::uint32_t Flags;
        std::uint8_t Method;
    } cases[] = {
        {"every counter", 0x3FFFFF, 0},
        {"vlc_bits alone (4 bits)", Flags_Of({F::Vlc_Bits}), 0},
        {"B and S only", Flags_Of({F::Interpolate_Mc_Q}), 0},
        {"I only", Flags_Of({F::Opaque, F::Upsampling}), 0},
        {"none", 0, 0},
        {"method 1: none in the VOPs", 0x3FFFFF, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Vol_Fields layer;
        layer.Interlaced = true;
        layer.Sprite_Enable = 1;
        layer.Estimation = true;
        layer.Estimation_Method = c.Method;
        layer.Complexity_Flags = c.Flags;
        Bytes stream = Stream_Headers(layer);
        for (std::uint8_t type : {0, 1, 2, 3, 2, 1}) {
            Vop_Fields vop;
            vop.Type = type;
            const Bytes bytes = Vop(layer, vop);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        const Mpeg4v_Run run = Child_Every_Split(stream);
        EXPECT_EQ(run["#tff"], "6");
        EXPECT_EQ(run["#bff"], "0");
        EXPECT_EQ(run["#i"], "1");
        EXPECT_EQ(run["#p"], "2");
        EXPECT_EQ(run["#s"], "1");
        EXPECT_EQ(run["#max_b_run"], "1");
        EXPECT_EQ(run["Video/0/ScanOrder"], "TFF");
    }

    // The static sprite's S-VOPs only carry counters; with GMC there are none.
    Vol_Fields gmc;
    gmc.Verid = 2;
    gmc.Interlaced = true;
    gmc.Sprite_Enable = 2;
    gmc.Estimation = true;
    gmc.Complexity_Flags = 0x3FFFFF;
    Vop_Fields s;
    s.Type = 3;
    const Mpeg4v_Run run = Child_Every_Split(Concat({Stream_Headers(gmc), Vop(gmc), Vop(gmc, s), Vop(gmc, s)}));
    EXPECT_EQ(run["#tff"], "3");
    EXPECT_EQ(run["#bff"], "0");
    EXPECT_EQ(run["#s"], "2");
}

TEST(Mpeg4v_Vop, CountingByTypeAndUncodedVops)
{
    Vol_Fields layer;
    layer.Interlaced = true;
    Bytes stream = Stream_Headers(layer);
    // I B B P B B B P, then a VOP not coded, with the bottom field first if it were read.
    const std::uint8_t types[] = {0, 2, 2, 1, 2, 2, 2, 1};
    for (std::uint8_t type : types) {
        Vop_Fields vop;
        vop.Type = type;
        const Bytes bytes = Vop(layer, vop);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    Vop_Fields skipped;
    skipped.Type = 2;
    skipped.Coded = false;
    skipped.Top_Field_First = false;
    const Bytes uncoded = Vop(layer, skipped);
    stream.insert(stream.end(), uncoded.begin(), uncoded.end());

    const Mpeg4v_Run run = Run_Every_Split(stream);
    EXPECT_EQ(run["#frames"], "9");
    EXPECT_EQ(run["#uncoded"], "1");
    EXPECT_EQ(run["#i"], "1");
    EXPECT_EQ(run["#p"], "2");
    EXPECT_EQ(run["#b_run"], "0");
    EXPECT_EQ(run["#max_b_run"], "3");
    EXPECT_EQ(run["#tff"], "8");
    EXPECT_EQ(run["#bff"], "0");
    EXPECT_EQ(run["Video/0/Format_Settings"], "BVOP3");
    EXPECT_EQ(run["Video/0/Format_Settings_BVOP"], "3");
    EXPECT_EQ(run["Video/0/Codec_Settings_BVOP"], "Yes");
    EXPECT_EQ(run["Video/0/Codec_Settings"], "BVOP");
    EXPECT_EQ(run["#frame_number"], "9");
}

TEST(Mpeg4v_Vop, MillisecondTimeCodes)
{
    Vol_Fields layer;
    layer.Resolution = 1000;
    layer.Fixed_Rate = false;
    const struct {
        const char* Name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Times; // modulo_time_base, increment
        const char* First;
        const char* Last;
    } cases[] = {
        {"wrap at the second", {{0, 900}, {0, 33}}, "900", "1033"},
        {"modulo_time_base", {{0, 900}, {1, 33}}, "900", "1033"},
        {"small step back", {{0, 900}, {0, 500}}, "900", "500"},
        {"a step back after a wrap", {{0, 900}, {0, 33}, {0, 20}}, "900", "1020"},
        {"more than a second back", {{0, 900}, {1, 900}, {0, 100}}, "900", "2100"},
        {"counted on past 16 bits", {{0, 999}, {65, 534}, {0, 0}}, "999", "65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes stream = Stream_Headers(layer);
        for (const auto& [modulo, increment] : c.Times) {
            Vop_Fields vop;
            vop.Modulo_Time_Base = modulo;
            vop.Increment = increment;
            const Bytes bytes = Vop(layer, vop);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        const Mpeg4v_Run run = Child_Every_Split(stream);
        EXPECT_EQ(run["#first_vop_ms"], c.First);
        EXPECT_EQ(run["#last_vop_ms"], c.Last);
    }
}

TEST(Mpeg4v_Vop, PictureRecordsInDecodingOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Bytes stream = Stream_Headers();
    const std::uint8_t types[] = {0, 1, 2, 2, 1};
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < std::size(types); ++i) {
        Vop_Fields vop;
        vop.Type = types[i];
        vop.Increment = std::uint32_t(i);
        positions.push_back(stream.size() + 4);
        const Bytes bytes = Vop(Vol_Fields{}, vop);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    const Mpeg4v_Run run = Run_Every_Split(stream);
    const std::vector<std::string> pictures = Picture_Lines(run.Events);
    ASSERT_EQ(pictures.size(), std::size(types));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(pictures[i]);
        EXPECT_EQ(Field_Of(pictures[i], "type"), std::to_string(types[i]));
        EXPECT_EQ(Field_Of(pictures[i], "pos"), std::to_string(positions[i]));
        EXPECT_EQ(Field_Of(pictures[i], "frames"), std::to_string(i + 1));
        EXPECT_EQ(Field_Of(pictures[i], "mb"), "0");
        // A raw stream's decoding time starts at 0 and moves on by one VOP (40 ms).
        char decode[32];
        std::snprintf(decode, sizeof decode, "%llX", static_cast<unsigned long long>(i * 40000000ull));
        EXPECT_EQ(Field_Of(pictures[i], "decode"), decode);
        EXPECT_EQ(Field_Of(pictures[i], "show"), "FFFFFFFFFFFFFFFF");
    }

    // A child takes its decoding times from its container: none here.
    const std::string child = Child_Run(stream, nullptr, {stream.size()});
    const std::vector<std::string> child_pictures = Picture_Lines(child);
    ASSERT_EQ(child_pictures.size(), std::size(types));
    EXPECT_EQ(Field_Of(child_pictures[1], "decode"), "FFFFFFFFFFFFFFFF");
}

TEST(Mpeg4v_Vop, VopsWithoutALayerAreConfirmedAtTheBudget)
{
    // The decoder configuration lives in the container: the VOPs are counted, not timed,
    // and the stream is described once the budget is reached.
    const Mpeg4vTest::Setup synchronised = [](File_Mpeg4v& parser) {
        parser.On_First_Sync();
        parser.Wanted_Start_Codes[0xB3] = true;
        parser.Wanted_Start_Codes[0xB6] = true;
    };
    Bytes thirty;
    for (int i = 0; i < 30; ++i) {
        const Bytes bytes = Vop(Vol_Fields{});
        thirty.insert(thirty.end(), bytes.begin(), bytes.end());
    }
    const Mpeg4v_Run run = Child_Every_Split(thirty, synchronised);
    EXPECT_EQ(run["Video/count"], "1");
    EXPECT_EQ(run["Video/0/Format"], "MPEG-4 Visual");
    EXPECT_EQ(run["Video/0/Width"], "");
    EXPECT_EQ(run["#frames"], "30");
    EXPECT_EQ(run["#last_vop_ms"], "65535");
    EXPECT_EQ(run.Events.find("picture "), std::string::npos);

    // One VOP short of the budget: the last VOP of the input still reaches it, but not
    // when something follows it.
    const Bytes twenty_nine(thirty.begin(), thirty.end() - std::ptrdiff_t(Vop(Vol_Fields{}).size()));
    EXPECT_EQ(Child_Every_Split(twenty_nine, synchronised)["Video/count"], "1");
    const Mpeg4v_Run short_run = Child_Every_Split(Concat({twenty_nine, User_Data("tail")}), synchronised);
    EXPECT_EQ(short_run["#recognised"], "0");
    EXPECT_EQ(short_run["Video/count"], "0");

    // A raw stream reads no VOP before a layer: nothing is claimed.
    const Mpeg4v_Run raw = Run_Every_Split(thirty);
    EXPECT_EQ(raw["Video/count"], "0");
    EXPECT_EQ(raw["#frames"], "0");
}

TEST(Mpeg4v_Vop, PackedBitstreamsOfAChild)
{
    // An AVI-like container: whole elements per block, the headers in the first one.
    const Mpeg4vTest::Setup whole_frames = [](File_Mpeg4v& parser) { parser.Whole_Buffer_Elements = true; };
    const Bytes headers = Stream_Headers();
    Vop_Fields p;
    p.Type = 1;
    const Bytes i_vop = Vop(Vol_Fields{});
    const Bytes p_vop = Vop(Vol_Fields{}, p);
    const struct {
        const char* Name;
        std::vector<std::size_t> Vops_Per_Block;
        const char* Packed;
    } cases[] = {
        {"one VOP a chunk", {1, 1, 1, 1}, "No"},
        {"two in one chunk", {2, 1, 1}, "Yes"},
        {"three in one chunk", {3, 1}, "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes stream = headers;
        std::vector<std::size_t> units = {headers.size()};
        bool first = true;
        for (std::size_t count : c.Vops_Per_Block) {
            std::size_t unit = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const Bytes& vop = first ? i_vop : p_vop;
                first = false;
                stream.insert(stream.end(), vop.begin(), vop.end());
                unit += vop.size();
            }
            units.push_back(unit);
        }
        const std::string text = Child_Run(stream, whole_frames, units);
        const auto lines = AvcTest::Line_Map(text);
        const bool packed = std::string(c.Packed) == "Yes";
        EXPECT_EQ(lines.at("Video/0/Codec_Settings_PacketBitStream"), c.Packed);
        EXPECT_EQ(lines.count("Video/0/MuxingMode") ? lines.at("Video/0/MuxingMode") : "",
                  packed ? "Packed bitstream" : "");
        EXPECT_EQ(lines.at("Video/0/Codec_Settings"), packed ? "BVOP / Packed Bitstream" : "BVOP");
    }

    // A raw stream's blocks are the reader's: the same answer for 1-byte and 2 KiB
    // blocks (and every other split).
    Bytes stream = headers;
    for (int i = 0; i < 40; ++i)
        stream.insert(stream.end(), p_vop.begin(), p_vop.end());
    const Mpeg4v_Run run = Run_Every_Split(stream);
    EXPECT_EQ(run["Video/0/Codec_Settings_PacketBitStream"], "No");
    const QuorvintaTest::Parser_Factory make = [] { return std::make_unique<File_Mpeg4v>(); };
    const auto two_kib = QuorvintaTest::Feed_In_Blocks(make, stream, 2048);
    const auto one_byte = QuorvintaTest::Feed_In_Blocks(make, stream, 1);
    EXPECT_EQ(two_kib.Streams, one_byte.Streams);
    EXPECT_NE(two_kib.Streams.find("Codec_Settings_PacketBitStream = No"), std::string::npos);
}

TEST(Mpeg4v_Vop, TheBudgetDescribesTheStreamThenTheTailIsRead)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // 3 MiB: 120 VOPs of 26 KB with a group of VOP every 10 (a second each).
    Vol_Fields layer;
    layer.Resolution = 10;
    Bytes stream = Stream_Headers(layer);
    for (std::uint32_t i = 0; i < 120; ++i) {
        if (i % 10 == 0) {
            const Bytes gov = Group_Of_Vop(0, 0, std::uint8_t(i / 10));
            stream.insert(stream.end(), gov.begin(), gov.end());
        }
        Vop_Fields vop;
        vop.Type = i % 10 == 0 ? 0 : 1;
        vop.Increment = i % 10;
        vop.Payload = 26000;
        const Bytes bytes = Vop(layer, vop);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    ASSERT_GT(stream.size(), 3000000u);
    const QuorvintaTest::Parser_Factory make = [] { return std::make_unique<File_Mpeg4v>(); };
    for (std::size_t block : {std::size_t(0), std::size_t(4097), std::size_t(65537)}) {
        SCOPED_TRACE(block);
        QuorvintaTest::Read_Log reads;
        const auto run = QuorvintaTest::Feed_In_Blocks(make, stream, block, nullptr, State_Lines, true, false, &reads);
        const auto lines = AvcTest::Line_Map(run.Streams);
        // Described after 30 VOPs, then on from 1 MiB before the end: the duration runs
        // from the first group of VOP to the last VOP, with the last VOP's own 100 ms.
        ASSERT_EQ(reads.Jumps.size(), 1u);
        EXPECT_EQ(reads.Jumps[0], stream.size() - 1048576);
        EXPECT_EQ(lines.at("Video/0/Duration"), "12000");
        EXPECT_EQ(lines.at("Video/0/FrameRate"), "10.000");
        if (block != 0) {
            EXPECT_LT(reads.Bytes_Read, stream.size() - 1048576);
        }
    }

    // At parse speed 1 the whole stream is read.
    QuorvintaLib::Global_Options().Write_ParseSpeed(1.0f);
    QuorvintaTest::Read_Log reads;
    const auto run = QuorvintaTest::Feed_In_Blocks(make, stream, 65537, nullptr, State_Lines, true, false, &reads);
    EXPECT_TRUE(reads.Jumps.empty());
    EXPECT_EQ(AvcTest::Line_Map(run.Streams).at("#frames"), "120");
}
