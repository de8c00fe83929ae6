// File_Avc's NAL-unit framing: the start-code search and the bytes it keeps at a
// buffer end, the length-field and configuration-record framings, trailing zero bytes,
// emulation prevention, the header extension of types 14 and 20, and the cutting of
// access units for demux events.
#include "parsers/video/Avc_Test_Support.h"

#include <algorithm>

using namespace AvcTest;
using namespace NalTest;

namespace {

// A stream that is recognised: an SPS and a PPS.
Bytes Parameter_Sets(bool four_byte_first = true) { return Annex_B({Sps(), Pps()}, four_byte_first); }

// The same for a top parser fed the whole input.
std::uint32_t Distrusted(const Bytes& input)
{
    std::uint32_t left = 0;
    QuorvintaTest::Feed_In_Blocks(
        [] {
            auto parser = std::make_unique<File_Avc>();
            parser->Trust_Multiplier = 1000;
            return std::unique_ptr<File__Analyze>(std::move(parser));
        },
        input, 0, nullptr, [&left](const File__Analyze& parser) {
            left = parser.Trust_Budget;
            return std::string();
        });
    return 2000 - left;
}

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

} // namespace

TEST(Avc_Framing, StartCodeSearchKeepsWhatMayBeginAStartCode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Bytes Prefix;
        bool Four_Byte;
        const char* First_Sync;
    } cases[] = {
        {"four-byte start code first", {}, true, "0"},
        {"three-byte start code first", {}, false, "0"},
        {"a lone 01 before", {0x01}, true, "1"},
        {"a byte and a zero before a four-byte start code", {0xFF, 0x00}, true, "2"},
        {"00 00 before a three-byte start code", {0x00, 0x00}, false, "1"},
        {"three other bytes", {0x12, 0x34, 0x56}, false, "3"},
        // A slice is not read before the parameter sets: the search passes over it.
        {"an unwanted unit first", Annex_B({Nal(0, 1, {0x9A, 0x55, 0x01})}, false), true, "0"},
    };
    // Behind 1000 other bytes as well, so that a top parser, which looks at nothing before
    // 768 bytes are in, meets the start code at the end of its blocks.
    const Bytes padding(1000, 0xA5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool padded : {false, true}) {
            SCOPED_TRACE(padded);
            const Avc_Run run = Run_Every_Split(Concat({padded ? padding : Bytes(), c.Prefix, Parameter_Sets(c.Four_Byte)}));
            const std::string first_sync = std::to_string((padded ? 1000 : 0) + std::stoi(c.First_Sync));
            EXPECT_EQ(run["#recognised"], "1");
            EXPECT_EQ(run["#first_sync"], first_sync);
            EXPECT_EQ(run["#skipped"], first_sync);
            EXPECT_EQ(run["Video/0/Width"], "320");
        }
    }
}

TEST(Avc_Framing, LengthFieldsOfOneToFourBytes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes sps = Sps();
    const Bytes pps = Pps();
    for (std::uint8_t size = 1; size <= 4; ++size) {
        SCOPED_TRACE(int(size));
        const Avc_Run run = Child_Every_Split(Length_Prefixed({sps, pps}, size), Make_Length_Prefixed(size - 1),
                                              {sps.size() + size, pps.size() + size});
        EXPECT_EQ(run["#recognised"], "1");
        EXPECT_EQ(run["#sps"], "0");
        EXPECT_EQ(run["#pps"], "0");
        EXPECT_EQ(run["Video/0/Width"], "320");
    }
}

TEST(Avc_Framing, UnknownLengthSizeDistrustsEveryElement)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes sps = Sps();
    const Bytes pps = Pps();
    const Avc_Run run =
        Child_Every_Split(Length_Prefixed({sps, pps}, 4), Make_Length_Prefixed(255), {sps.size() + 4, pps.size() + 4});
    EXPECT_EQ(run["#recognised"], "0");
    EXPECT_EQ(run["#sps"], "");
    EXPECT_EQ(run["Video/count"], "0");
    EXPECT_EQ(Child_Distrusted(Make_Length_Prefixed(255), {Length_Prefixed({sps}, 4), Length_Prefixed({pps}, 4)}), 2u);
}

TEST(Avc_Framing, ForbiddenBitBehindALengthFieldCostsOneUnit)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The unit's length is known: the units after a bad header are read.
    const Bytes bad = {0x87, 0x12, 0x34};
    const Bytes input = Length_Prefixed({Sps(), bad, Pps()}, 4);
    EXPECT_EQ(Child_Distrusted(Make_Length_Prefixed(3), {input}), 1u);
    const Avc_Run run = Child_Every_Split(input, Make_Length_Prefixed(3));
    EXPECT_EQ(run["#recognised"], "1");
    EXPECT_EQ(run["#pps"], "0");
}

TEST(Avc_Framing, ConfigurationRecordIsTheWholeFirstBlock)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The whole first block is the record (here with a set of another size and no PPS);
    // the length-prefixed units after it are read as NAL units, the later SPS replacing
    // the record's.
    Sps_Fields wide;
    wide.Width_Mbs_Minus1 = 39;
    const Bytes wide_sps = Sps(wide);
    Bytes record = {1, 100, 0, 30, 0xFF, 0xE1, 0, std::uint8_t(wide_sps.size())};
    record.insert(record.end(), wide_sps.begin(), wide_sps.end());
    record.push_back(0); // numOfPictureParameterSets
    const Bytes units = Length_Prefixed({Sps(), Pps()}, 4);
    const Avc_Factory make = [] {
        auto parser = std::make_unique<Avc_Length_Prefixed>(3);
        parser->Configuration_Record_First = true;
        return std::unique_ptr<File_Avc>(std::move(parser));
    };
    const auto lines = Line_Map(Child_Run(Concat({record, units}), make, {record.size(), units.size()}));
    EXPECT_EQ(lines.at("#recognised"), "1");
    EXPECT_EQ(lines.at("Video/0/Width"), "320");
}

TEST(Avc_Framing, TrailingZeroBytesBelongToNoUnit)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // An SPS with an encoder's 0x98 tail byte, then trailing_zero_8bits: the tail is still
    // the last byte of the unit.
    const Avc_Run tail = Run_Every_Split(Annex_B({Concat({Sps(), {0x98, 0x00, 0x00}}), Pps()}));
    EXPECT_EQ(tail["#recognised"], "1");
    // A unit made of zero bytes only is empty: the SPS reader finds nothing and distrusts.
    const Bytes empty_sps = Nal(3, 7, {0x00, 0x00}, false);
    const Bytes input = Annex_B({empty_sps, Sps(), Pps()});
    EXPECT_EQ(Run_Every_Split(input)["#recognised"], "1");
    EXPECT_EQ(Distrusted(input), 1u);
}

TEST(Avc_Framing, EmulationPreventionBytesAreRemoved)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // An extended sample aspect ratio of 0:0 leaves long runs of zero bits: without the
    // timing information 39 of them, escaped as 00 00 03 00 00 03 01; with it, an escape
    // is followed by a data byte 03 (00 00 03 03).
    struct Case {
        const char* Name;
        bool Timing;
        Bytes Escapes;
        const char* Frame_Rate;
    } cases[] = {
        {"two escapes in a row", false, {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01}, ""},
        {"an escape before a data 03", true, {0x00, 0x00, 0x03, 0x03}, "25.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sps_Fields zeros;
        zeros.Vui.Aspect = true;
        zeros.Vui.Aspect_Ratio_Idc = 255;
        zeros.Vui.Timing = c.Timing;
        const Bytes sps = Sps(zeros);
        ASSERT_TRUE(Contains(sps, c.Escapes));
        // Only the unit read without its escapes ends on its stop bit.
        const Avc_Run run = Run_Every_Split(Annex_B({sps, Pps()}));
        EXPECT_EQ(run["#recognised"], "1");
        EXPECT_EQ(run["Video/0/FrameRate"], c.Frame_Rate);
        EXPECT_EQ(run["Video/0/PixelAspectRatio"], "1.000");
        EXPECT_EQ(run["Video/0/Width"], "320");
    }

    // A 03 after a single zero is data: level_idc 3 follows the zero constraint byte.
    Sps_Fields level;
    level.Level_Idc = 3;
    ASSERT_TRUE(Contains(Sps(level), {0x64, 0x00, 0x03}));
    EXPECT_EQ(Run_Every_Split(Annex_B({Sps(level), Pps()}))["Video/0/Format_Profile"], "High@L0.3");
}

TEST(Avc_Framing, SliceDataIsPassedWithoutItsEscapes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Only what a slice header may reach is read without its escapes: slice data with
    // zero runs next to the header (so that the header is read from a copy) and far
    // past its reach is passed over, and the slices count as slices without such data.
    Slice_Fields idr;
    idr.Idr = true;
    const Bytes header_only = Slice_Rbsp(Sps_Fields{}, idr, 5);
    Bytes with_data = header_only;
    for (int run = 0; run < 4; ++run) {
        with_data.insert(with_data.end(), {0x00, 0x00, 0x00, 0x01});
        with_data.insert(with_data.end(), 1500, 0xA5);
    }
    const Bytes plain = Annex_B({Sps(), Pps(), Nal(3, 5, header_only), Nal(3, 5, header_only)});
    const Bytes long_data = Annex_B({Sps(), Pps(), Nal(3, 5, with_data), Nal(3, 5, with_data)});
    ASSERT_TRUE(Contains(long_data, {0x00, 0x00, 0x03, 0x00}));
    const Avc_Run expected = Run_Every_Split(plain);
    const Avc_Run run = Run_Every_Split(long_data);
    EXPECT_NE(expected["#frames"], "0");
    EXPECT_EQ(run["#frames"], expected["#frames"]);
    EXPECT_EQ(run["Video/0/ScanType"], expected["Video/0/ScanType"]);
    EXPECT_EQ(Distrusted(long_data), 0u);
}

TEST(Avc_Framing, HeaderExtensionsOfPrefixAndSliceExtensionUnits)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The three extension bytes begin with svc_extension_flag. A prefix unit holds
    // nothing more; a slice extension of MVC form goes on with a slice header, one of
    // SVC form is passed over. An extension cut short distrusts the unit.
    const Bytes mvc_slice = Concat({{0x40, 0x00, 0x07}, Escape(Slice_Rbsp(Sps_Fields{}, Slice_Fields{}, 20))});
    struct Case {
        const char* Name;
        std::uint8_t Type;
        Bytes Payload;
        std::uint32_t Distrusted;
    } cases[] = {
        {"prefix, MVC form", 14, {0x40, 0x00, 0x07, 0xFF, 0xFF}, 0},
        {"prefix, SVC form", 14, {0xC0, 0x00, 0x07, 0xFF, 0xFF}, 0},
        {"prefix, extension cut", 14, {0xC0}, 1},
        {"slice extension, MVC form", 20, mvc_slice, 0},
        {"slice extension, MVC form, slice header cut", 20, {0x40, 0x00, 0x07, 0x88, 0x80}, 1},
        {"slice extension, SVC form", 20, {0xC0, 0x00, 0x07, 0x88, 0x80}, 0},
        {"slice extension, extension cut", 20, {0x40, 0x00}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes unit = Nal(2, c.Type, c.Payload, false);
        EXPECT_EQ(Child_Distrusted(Make_Length_Prefixed(3), {Length_Prefixed({Sps(), Pps()}, 4), Length_Prefixed({unit}, 4)}),
                  c.Distrusted);
        const Avc_Run run = Child_Every_Split(Length_Prefixed({Sps(), unit, Pps()}, 4), Make_Length_Prefixed(3));
        EXPECT_EQ(run["#pps"], "0");
    }
}

TEST(Avc_Framing, AccessUnitsAreCutFromTheFirstRandomAccessPoint)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2).With_Parse_Speed(1.0f);
    const Bytes idr_first = Nal(3, 5, {0x88, 0x80, 0x10});     // first_mb_in_slice 0
    const Bytes idr_next = Nal(3, 5, {0x50, 0x80, 0x10});      // first_mb_in_slice 3
    const Bytes slice_first = Nal(2, 1, {0x9A, 0x40, 0x10});   // first_mb_in_slice 0
    const Bytes filler = Nal(0, 12, {0xFF, 0xFF, 0x80});
    const Bytes first_unit = Annex_B({Aud(), Sps(), Pps(), idr_first, idr_next, filler});
    const Bytes second_unit = Annex_B({Aud(), slice_first}, false);
    const Bytes third_unit = Annex_B({Sps(), Pps(), idr_first});
    const Bytes input = Concat({first_unit, second_unit, third_unit});
    const Avc_Run run = Run_Every_Split(
        input, nullptr, [](QuorvintaLib::Options_PerFile& config) { config.Write_Demux_Unpacketize(true); });
    // No intra picture is counted yet: only units led by a sequence parameter set go out.
    std::vector<std::string> payloads;
    std::istringstream events(run.Events);
    for (std::string line; std::getline(events, line);)
        if (line.rfind("payload v3 ", 0) == 0)
            payloads.push_back(line.substr(line.find(" pos="), line.find(" clock=") - line.find(" pos="))
                               + line.substr(line.find(" length="), line.find(" data=") - line.find(" length="))
                               + line.substr(line.find(" marks="), line.find(" ordinal=") - line.find(" marks=")));
    const std::size_t third_start = first_unit.size() + second_unit.size();
    EXPECT_EQ(payloads, (std::vector<std::string>{
                            " pos=0 length=" + std::to_string(first_unit.size()) + " marks=1",
                            " pos=" + std::to_string(third_start) + " length=" + std::to_string(third_unit.size())
                                + " marks=1",
                        }));
}

TEST(Avc_Framing, UnitsFedPacketByPacketAsAChildGiveWhatTheWholeStreamGives)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A transport stream feeds its video 184 bytes at a time: a unit whose end has not
    // come yet waits without a pass until a block brings it. Closed GOPs with B pictures,
    // so that slices of every type span many blocks.
    const Bytes stream = Read_Fixture("avc-gop.h264");
    const Avc_Run run = Child_Every_Split(stream, Make_Avc(), std::vector<std::size_t>{184});
    EXPECT_EQ(run["Video/0/Format"], "AVC");
    EXPECT_EQ(run["#recognised"], "1");
}
