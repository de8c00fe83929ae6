// File_Avc's configuration record (ISO/IEC 14496-15) and its duplicate output: the
// record's entries read through the NAL dispatch, the muxing text of a record that
// disagrees with its SPS, what makes a record untrusted; the blocks of the duplicate
// output (rebuilt record, one block per access unit), its requests and restarts, an SPS
// that failed its checks, the last picture and access units larger than the buffer.
#include "parsers/video/Avc_Duplicate_Support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/Quorvinta_Internal.h"

using namespace AvcTest;
using namespace NalTest;

namespace {

// ---- Configuration record ----------------------------------------------------------

struct Record_State {
    std::string Sps, Pps, Muxing;
    bool Record_First = true;
    std::uint32_t Length_Size_Minus_One = 0;
    std::uint64_t Frames = 0;
};

// The record as the first block of a child, then `units` one block each (or cut into
// blocks of `split` bytes).
Record_State Feed_Record(const Bytes& record, bool versioned, const std::vector<Bytes>& units = {},
                         std::size_t split = 0)
{
    QuorvintaTest::Ensure_Global_Defaults();
    VideoTest::Video_Test_Parent parent(Make_Record_First(versioned)());
    parent.Start();
    parent.Feed_Block(record.data(), record.size(), 0);
    // As the MPEG-4 box reader does once it fed a record without its version byte.
    static_cast<File_Avc&>(*parent.Child).Length_Prefixed = true;
    std::uint64_t position = record.size();
    for (const Bytes& unit : units) {
        for (std::size_t done = 0; done < unit.size();) {
            const std::size_t length = split ? std::min(split, unit.size() - done) : unit.size();
            parent.Feed_Block(unit.data() + done, length, position + done);
            done += length;
        }
        position += unit.size();
    }
    parent.Conclude();
    const auto& avc = static_cast<const File_Avc&>(*parent.Child);
    const auto lines = Line_Map(State_Lines(avc));
    Record_State state;
    state.Sps = lines.at("#sps");
    state.Pps = lines.at("#pps");
    state.Muxing = lines.count("Video/0/MuxingMode") ? lines.at("Video/0/MuxingMode") : "";
    state.Record_First = avc.Configuration_Record_First;
    state.Length_Size_Minus_One = avc.Length_Size_Minus_One;
    state.Frames = avc.Frame_Count;
    return state;
}

} // namespace

TEST(Avc_Configuration_Record, EntriesLengthSizeAndWhatEndsTheRecord)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes sps = Sps();
    const Bytes pps = Pps();
    const Sps_Fields stream;
    struct Case {
        const char* Name;
        Record_Fields Fields;
        const char* Sps;
        const char* Pps;
        bool Record_First; // still expected
    };
    const Case cases[] = {
        {"with version byte", {true, 100, 30, 3, {sps}, {pps}, {}}, "0", "0", false},
        {"without version byte", {false, 100, 30, 3, {sps}, {pps}, {}}, "0", "0", false},
        {"2-byte lengths", {true, 100, 30, 1, {sps}, {pps}, {}}, "0", "0", false},
        {"bytes after the entries", {true, 100, 30, 3, {sps}, {pps}, {0xFD, 0xF8, 0xF8, 0x00}}, "0", "0", false},
        // The SPS entry runs past the record: untrusted, its PPS not read.
        {"SPS past the record", {true, 100, 30, 3, {sps}, {}, {}, 2}, "", "", true},
        // A PPS entry past the record ends the entries, the record stays sound.
        {"PPS past the record", {true, 100, 30, 3, {sps}, {pps}, {}, 1}, "0", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const unsigned length_size = c.Fields.Length_Size_Minus_One + 1u;
        const std::vector<Bytes> samples = {
            Length_Prefixed({Slice(stream, {.Idr = true, .Mmco = {}})}, length_size),
            Length_Prefixed({Slice(stream, {.Slice_Type = 5, .Frame_Num = 1, .Poc_Lsb = 2, .Mmco = {}})}, length_size),
        };
        for (std::size_t split : {std::size_t(0), std::size_t(3)}) {
            const Record_State state = Feed_Record(Record(c.Fields), c.Fields.Versioned, samples, split);
            EXPECT_EQ(state.Sps, c.Sps);
            EXPECT_EQ(state.Pps, c.Pps);
            EXPECT_EQ(state.Record_First, c.Record_First);
            EXPECT_EQ(state.Muxing, "");
            if (!c.Record_First) {
                EXPECT_EQ(state.Length_Size_Minus_One, c.Fields.Length_Size_Minus_One);
            }
            // The samples are read behind their lengths once a PPS is known.
            EXPECT_EQ(state.Frames, c.Pps[0] ? 2u : 0u) << "blocks of " << split;
        }
    }
}

TEST(Avc_Configuration_Record, ProfileAndLevelThatDifferFromTheSpsGiveTheMuxingText)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Sps_Fields high_40;
    high_40.Level_Idc = 40;
    const Bytes sps = Sps(high_40);
    EXPECT_EQ(Feed_Record(Record({true, 77, 30, 3, {sps}, {Pps()}, {}}), true).Muxing, "Container profile=Main@3.0");
    EXPECT_EQ(Feed_Record(Record({true, 100, 40, 3, {sps}, {Pps()}, {}}), true).Muxing, "");
    EXPECT_EQ(Feed_Record(Record({false, 100, 41, 3, {sps}, {Pps()}, {}}), false).Muxing, "Container profile=High@4.1");
}

namespace {

// ---- Duplicate output ----------------------------------------------------------------

struct Duplicate_Run {
    Bytes Output;
    std::uint64_t Taken = 0;
    std::uint64_t Taken_Again = 0;
};

std::u16string Memory_Target(std::vector<std::uint8_t>& area)
{
    return u"memory://" + OrnLib::WideText::Text_Of_U64(std::uint64_t(reinterpret_cast<std::uintptr_t>(area.data())))
           + u":" + OrnLib::WideText::Text_Of_U64(area.size());
}

// `input` fed to a child in blocks of `sizes`, duplicated into a memory area as asked by
// `request` (after the target); `between` runs on the parser after the first `pause`
// bytes.
Duplicate_Run Run_Duplicate(const Bytes& input, const std::u16string& request, std::vector<std::size_t> sizes = {},
                            const Avc_Factory& make = Make_Avc(), std::size_t pause = 0,
                            const std::function<void(File_Avc&)>& between = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    std::vector<std::uint8_t> area(input.size() * 2 + 65536);
    VideoTest::Video_Test_Parent parent(make(), input.size());
    parent.Config.Add_Copy_Requests(OrnLib::WideText(Memory_Target(area) + request));
    parent.Start();
    auto& avc = static_cast<File_Avc&>(*parent.Child);
    if (between) {
        parent.Feed_Block(input.data(), pause, 0);
        between(avc);
        parent.Feed_Block(input.data() + pause, input.size() - pause, pause);
    } else {
        parent.Feed_Sizes(input, sizes);
    }
    parent.Conclude();
    Duplicate_Run run;
    run.Taken = avc.Take_Duplicate_Bytes_At(0);
    run.Taken_Again = avc.Take_Duplicate_Bytes_At(0);
    run.Output.assign(area.begin(), area.begin() + std::ptrdiff_t(std::min<std::uint64_t>(run.Taken, area.size())));
    return run;
}

// The blocks' keys and payloads, one line each.
std::string Payload_Lines(const Bytes& output)
{
    std::string out;
    for (const Duplicate_Block& block : Blocks_Of(output))
        out += std::to_string(block.Key) + " " + Hex_Of(block.Payload) + "\n";
    return out;
}

// The output of the whole input; in blocks of 1 and 7 bytes the same blocks (a child's
// presentation times follow its blocks when no container gives them).
Bytes Duplicate_Every_Split(const Bytes& input, const std::u16string& request, const Avc_Factory& make = Make_Avc())
{
    const Bytes whole = Run_Duplicate(input, request, {}, make).Output;
    for (std::size_t size : {1, 7})
        EXPECT_EQ(Payload_Lines(Run_Duplicate(input, request, {size}, make).Output), Payload_Lines(whole))
            << "blocks of " << size;
    return whole;
}

const Sps_Fields Stream_Sps;

// SPS, PPS, an IDR picture, a P picture in two slices, a last P picture.
std::vector<Bytes> Three_Pictures()
{
    return {Sps(), Pps(), Slice(Stream_Sps, {.Idr = true, .Mmco = {}}),
            Slice(Stream_Sps, {.Slice_Type = 5, .Frame_Num = 1, .Poc_Lsb = 2, .Mmco = {}}),
            Slice(Stream_Sps, {.First_Mb = 40, .Slice_Type = 5, .Frame_Num = 1, .Poc_Lsb = 2, .Mmco = {}}),
            Slice(Stream_Sps, {.Slice_Type = 5, .Frame_Num = 2, .Poc_Lsb = 4, .Mmco = {}})};
}

Bytes Annex_B_Three_Byte(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units)
        out.insert(out.end(), {0, 0, 1}), out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

} // namespace

TEST(Avc_Duplicate, BlocksOfAConfigurationAndOfEachAccessUnit)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Bytes> units = Three_Pictures();
    // Units behind four-byte and three-byte start codes are written from their header byte.
    const Bytes four = Annex_B(units);
    const Bytes three = Annex_B_Three_Byte(units);
    const Bytes output = Duplicate_Every_Split(four, u";parser=Avc");
    EXPECT_EQ(Payload_Lines(Duplicate_Every_Split(three, u";parser=Avc")), Payload_Lines(output));

    const std::vector<Duplicate_Block> blocks = Blocks_Of(output);
    const std::vector<Bytes> payloads = Payloads_Of(blocks);
    // The two slices of the second picture share a block; the last picture is written
    // at the end of the input.
    ASSERT_EQ(payloads.size(), 4u);
    const std::vector<Bytes> expected = Expected_Payloads(four);
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t i = 0; i < payloads.size(); ++i)
        EXPECT_EQ(Hex_Of(payloads[i]), Hex_Of(expected[i])) << "block " << i;
    EXPECT_EQ(payloads[0].size(), units[0].size() + units[1].size() + 10);
    EXPECT_EQ(Hex_Of(Bytes(payloads[0].begin(), payloads[0].begin() + 5)), "64001EFFE1");
    EXPECT_EQ(payloads[2].size(), units[3].size() + units[4].size() + 8);

    // The FLV form: the record keeps its version byte.
    const Bytes flv = Duplicate_Every_Split(four, u";parser=Avc;format=Flv");
    const std::vector<Bytes> flv_payloads = Payloads_Of(Blocks_Of(flv));
    ASSERT_EQ(flv_payloads.size(), 4u);
    EXPECT_EQ(Hex_Of(flv_payloads[0]), "01" + Hex_Of(payloads[0]));
    EXPECT_EQ(Hex_Of(flv_payloads[3]), Hex_Of(payloads[3]));
}

TEST(Avc_Duplicate, LengthPrefixedInputFromARecord)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Bytes> units = Three_Pictures();
    const Bytes record = Record({true, 100, 30, 3, {units[0]}, {units[1]}, {}});
    const Bytes samples = Concat({Length_Prefixed({units[2]}, 4), Length_Prefixed({units[3], units[4]}, 4),
                                  Length_Prefixed({units[5]}, 4)});
    const Bytes input = Concat({record, samples});
    const std::vector<std::size_t> per_unit = {record.size(), units[2].size() + 4,
                                               units[3].size() + units[4].size() + 8, units[5].size() + 4};
    const Bytes whole = Run_Duplicate(input, u";parser=Avc", per_unit, Make_Record_First(true)).Output;
    // The record is one block by the creator's contract; the samples may come cut.
    EXPECT_EQ(Payload_Lines(Run_Duplicate(input, u";parser=Avc", {record.size(), 3}, Make_Record_First(true)).Output),
              Payload_Lines(whole));
    const std::vector<Bytes> payloads = Payloads_Of(Blocks_Of(whole));
    const std::vector<Bytes> expected = Expected_Payloads(Annex_B(units));
    ASSERT_EQ(payloads.size(), expected.size());
    for (std::size_t i = 0; i < payloads.size(); ++i)
        EXPECT_EQ(Hex_Of(payloads[i]), Hex_Of(expected[i])) << "block " << i;
}

TEST(Avc_Duplicate, RequestsNotAddressedToTheParserChangeNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = Annex_B(Three_Pictures());
    for (const char16_t* request : {u"", u";parser=Mpeg2", u";-parser=Avc2"}) {
        SCOPED_TRACE(OrnLib::WideText(request).Encode_Utf8());
        const Duplicate_Run run = Run_Duplicate(input, request);
        if (std::u16string_view(request) == u";-parser=Avc2") {
            // "-parser=Avc2" begins with "parser=Avc" once its "-" is taken: addressed.
            EXPECT_NE(run.Taken, 0u);
            continue;
        }
        EXPECT_EQ(run.Taken, 0u);
    }
    File_Avc avc;
    EXPECT_FALSE(avc.Take_Duplicate_Request(u"file:///nowhere/x;parser=Mpeg2"));
    EXPECT_TRUE(avc.Take_Duplicate_Request(u"parser=Avc;format=Flv"));
    EXPECT_TRUE(avc.Duplicate_Flv_Form);
    EXPECT_TRUE(avc.Take_Duplicate_Request(u"parser=Avc;format=flv")); // exactly "format=Flv"
    EXPECT_FALSE(avc.Duplicate_Flv_Form);
}

TEST(Avc_Duplicate, TheByteCountIsTakenOnce)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Duplicate_Run run = Run_Duplicate(Annex_B(Three_Pictures()), u";parser=Avc");
    EXPECT_NE(run.Taken, 0u);
    EXPECT_EQ(run.Taken_Again, 0u);
}

TEST(Avc_Duplicate, ANewRequestWritesTheConfigurationAgain)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Bytes> units = Three_Pictures();
    const Bytes first = Annex_B({units[0], units[1], units[2], units[3], units[4]});
    const Bytes second = Annex_B({units[0], units[1], Slice(Stream_Sps, {.Idr = true, .Mmco = {}}),
                                  Slice(Stream_Sps, {.Slice_Type = 5, .Frame_Num = 1, .Poc_Lsb = 2, .Mmco = {}})});
    const Bytes input = Concat({first, second});
    const Duplicate_Run run = Run_Duplicate(input, u";parser=Avc", {}, Make_Avc(), first.size(), [](File_Avc& avc) {
        EXPECT_TRUE(avc.Take_Duplicate_Request(u"parser=Avc"));
    });
    // The picture being collected when the request came is dropped with the old set-up.
    std::string keys;
    for (const Duplicate_Block& block : Blocks_Of(run.Output))
        keys += std::to_string(block.Key);
    EXPECT_EQ(keys, "10100");
}

TEST(Avc_Duplicate, OnlyASoundParameterSetGoesIntoTheRecord)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Bytes> units = Three_Pictures();
    // seq_parameter_set_id 40 fails the checks: the SPS read before it stays.
    Sps_Fields bad;
    bad.Id = 40;
    bad.Level_Idc = 51;
    const Bytes input = Annex_B({units[0], Sps(bad), units[1], units[2], units[5]});
    const std::vector<Bytes> payloads = Payloads_Of(Blocks_Of(Duplicate_Every_Split(input, u";parser=Avc")));
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(Hex_Of(payloads[0]), Hex_Of(Expected_Payloads(Annex_B(units))[0]));
}

TEST(Avc_Duplicate, AnAccessUnitLargerThanTheBufferLimitIsLeftOutWhole)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::vector<Bytes> units = Three_Pictures();
    // A slice whose data makes it larger than the 64 MiB limit (no escapes: 0x55 bytes).
    Bytes huge = Slice(Stream_Sps, {.Slice_Type = 5, .Frame_Num = 1, .Poc_Lsb = 2, .Mmco = {}});
    huge.insert(huge.end() - 1, File_Avc::Duplicate_Buffer_Limit, 0x55);
    const Bytes input = Annex_B({units[0], units[1], units[2], huge, units[5]});
    const std::vector<Bytes> payloads = Payloads_Of(Blocks_Of(Run_Duplicate(input, u";parser=Avc").Output));
    const std::vector<Bytes> expected = Expected_Payloads(Annex_B(units));
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(Hex_Of(payloads[1]), Hex_Of(expected[1]));
    EXPECT_EQ(Hex_Of(payloads[2]), Hex_Of(expected[3]));
}

TEST(Avc_Duplicate, ALargeAccessUnitIsWrittenWhole)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // One lossless 1080p picture of noise: an access unit of about 3 MB, larger than the
    // buffer's first size.
    const auto folder = std::filesystem::temp_directory_path() / ("avc_dup_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "noise.h264";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                "\"nullsrc=s=1920x1080,geq=random(1)*255:128:128\" -frames:v 1 -c:v libx264 -qp 0 "
                                "-preset ultrafast -f h264 \""
                                + path.string() + "\"";
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "ffmpeg with libx264 is not available";
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    ASSERT_GT(input.size(), File_Avc::Duplicate_Buffer_Size);

    const std::vector<Bytes> payloads = Payloads_Of(Blocks_Of(Run_Duplicate(input, u";parser=Avc").Output));
    const std::vector<Bytes> expected = Expected_Payloads(input);
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_GT(payloads[1].size(), File_Avc::Duplicate_Buffer_Size);
    EXPECT_TRUE(payloads[1] == expected[1]);
}

TEST(Avc_Duplicate, AFileTargetThroughTheAnalysis)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes stream = Read_Fixture("avc.h264");
    const auto folder = std::filesystem::temp_directory_path() / ("avc_dup_file_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "dup.bin";
    const std::vector<Bytes> expected = Expected_Payloads(stream);
    ASSERT_EQ(expected.size(), 26u);
    for (const bool flv : {false, true}) {
        SCOPED_TRACE(flv ? "Flv" : "plain");
        std::filesystem::remove(path);
        {
            QuorvintaLib::Quorvinta_Internal instance;
            instance.Apply_Option(u"File_Duplicate", OrnLib::WideText::Text_Of_Utf8("file://" + path.string()
                                                                                      + ";parser=Avc"
                                                                                      + (flv ? ";format=Flv" : "")));
            ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES)
                                                                          + "/video/avc.h264")),
                      1u);
        }
        std::ifstream in(path, std::ios::binary);
        const Bytes output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<Duplicate_Block> blocks = Blocks_Of(output);
        const std::vector<Bytes> payloads = Payloads_Of(blocks);
        ASSERT_EQ(payloads.size(), expected.size());
        EXPECT_EQ(Hex_Of(payloads[0]), (flv ? "01" : "") + Hex_Of(expected[0]));
        EXPECT_EQ(Hex_Of(Bytes(payloads[0].begin() + (flv ? 1 : 0), payloads[0].begin() + (flv ? 6 : 5))),
                  "64000DFFE1");
        for (std::size_t i = 1; i < payloads.size(); ++i)
            EXPECT_EQ(Hex_Of(payloads[i]), Hex_Of(expected[i])) << "block " << i;
        // The same bytes into a memory area of the caller.
        std::vector<std::uint8_t> area(stream.size() * 2);
        std::uint64_t written = 0;
        QuorvintaTest::Feed_In_Blocks(
            [] { return std::unique_ptr<File__Analyze>(new File_Avc); }, stream, 0,
            [&](QuorvintaLib::Options_PerFile& config) {
                config.Add_Copy_Requests(OrnLib::WideText(Memory_Target(area) + u";parser=Avc"
                                                          + (flv ? u";format=Flv" : u"")));
            },
            [&written](const File__Analyze& parser) {
                written = static_cast<const File_Avc&>(parser).Duplicate_Output.Write_Offset;
                return std::string();
            });
        ASSERT_EQ(written, output.size());
        EXPECT_TRUE(Bytes(area.begin(), area.begin() + std::ptrdiff_t(written)) == output);
    }
    std::filesystem::remove_all(folder);
}
