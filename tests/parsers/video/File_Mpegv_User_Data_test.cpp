// MPEG video user data: captions handed on in display order (A/53, SCTE 20) or in stream
// order (DVD), each as a demux payload and to its caption carrier (with the member values
// it was given), the active format and bar data children and the fields they give, the
// Text streams of a caption child, and the encoder texts.
#include "parsers/video/Caption_Payloads.h"
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/video/Mpegv_Test_Support.h"
#include "parsers/video/Mpegv_User_Data_Splicer.h"
#include "engine/Quorvinta_Internal.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/text/File_Cdp.h"
#include "tools/ancillary_writer_lib.h"
#include "tools/inject_captions_lib.h"

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace MpegvTest;
using CaptionTest::Caption_Payloads;
using CaptionTest::Payload_Hash;

namespace {

Bytes Text_Bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(Bytes head, const Bytes& tail)
{
    Append(head, tail);
    return head;
}

// One MPEG-2 picture of the writer's stream with user-data elements after its coding
// extension.
Bytes Picture_With_User_Data(std::uint16_t temporal_reference, std::uint8_t type, const std::vector<Bytes>& user_data,
                             const Coding& coding = {})
{
    Bytes out = Concat({Picture(temporal_reference, type), Picture_Coding_Extension(coding)});
    for (const Bytes& data : user_data)
        Append(out, Element(0xB2, data));
    Append(out, Slice(1));
    Append(out, Slice(2));
    return out;
}

struct Coded_Picture {
    std::uint16_t Temporal_Reference;
    std::uint8_t Type;
    std::vector<Bytes> User_Data;
};

Bytes Stream_Of(const std::vector<Coded_Picture>& pictures, const Extension& extension = {})
{
    Bytes out = Concat({Sequence_Header(), Sequence_Extension(extension), Group()});
    for (const Coded_Picture& p : pictures)
        Append(out, Picture_With_User_Data(p.Temporal_Reference, p.Type, p.User_Data));
    return out;
}

// The caption blocks, by what their payload carries (no zero byte: no start code).
Bytes Cc_Chunk(std::uint32_t display) { return {0xC1, 0xFF, 0xFC, std::uint8_t(0x20 + display), 0x80, 0xFF}; }
Bytes Atsc_Payload(std::uint32_t display) { return Join({'G', 'A', '9', '4', 3}, Cc_Chunk(display)); }
Bytes Scte20_Chunk(std::uint32_t display) { return {0x81, std::uint8_t(0x20 + display), 0x55, 0xAA}; }
Bytes Scte20_Payload(std::uint32_t display) { return Join({0x03}, Scte20_Chunk(display)); }
Bytes Dvd_Chunk(std::uint32_t display) { return {0x8A, std::uint8_t(0x20 + display), 0xFF}; }
Bytes Dvd_Payload(std::uint32_t display) { return Join({0x43, 0x43, 0x01, 0xF8}, Dvd_Chunk(display)); }

// The levels of the video parser's caption payloads, one per child, and of the payloads
// of the A/53 carrier itself (its pairs for the field-1 decoder).
constexpr const char* Atsc_Level = "levels=[4741393400000003/16/128]";
constexpr const char* Scte20_Level = "levels=[300000000/16/128]";
constexpr const char* Dvd_Level = "levels=[434301F800000000/16/128]";
constexpr const char* Atsc_Carrier_Level = "levels=[4741393400000003/16/128,0/1/241]";

// The payloads the video parser handed a child, as their hashes.
std::vector<std::string> Handed(const Avc_Run& run, const char* level) { return Caption_Payloads(run.Events, level); }

std::vector<std::string> Hashes(const std::vector<Bytes>& chunks)
{
    std::vector<std::string> out;
    for (const Bytes& chunk : chunks)
        out.push_back(Payload_Hash(chunk));
    return out;
}

// The decoding times of the payload events of one stream, in hexadecimal.
std::vector<std::string> Payload_Decode_Times(const std::string& events, const std::string& level)
{
    std::vector<std::string> times;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("payload v3 ", 0) == 0 && line.find(level) != std::string::npos) {
            const std::size_t at = line.find(" decode=") + 8;
            times.push_back(line.substr(at, line.find(' ', at) - at));
        }
    return times;
}

std::filesystem::path Temp_Folder()
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "mpegv_user_data";
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

// ---- The committed fixture with user data spliced in ------------------------------------------

struct Caption_Case {
    const char* Name;
    Bytes (*Payload)(std::uint32_t);
    Bytes (*Chunk)(std::uint32_t);
    const char* Level;   // the payload events' levels
    const char* Child;   // the child's state lines
    const char* Members; // the child's member values
    bool Display_Order;  // false: stream order
};

TEST(Mpegv_User_Data, CaptionsOfTheFixtureHandedOnOnceEachInTheirOrder)
{
    const Caption_Case cases[] = {
        {"a53", Atsc_Payload, Cc_Chunk, Atsc_Level, "atsc", "format=1 aspect=1.777778", true},
        {"scte20", Scte20_Payload, Scte20_Chunk, Scte20_Level, "scte20", "structure=3 progressive=0 top_field_first=1",
         true},
        {"dvd", Dvd_Payload, Dvd_Chunk, Dvd_Level, "dvd", "format=2 aspect=0.000000", false},
    };
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7); // "all"
    for (const Caption_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Spliced_Stream spliced = Splice_User_Data(Read_Fixture("m2v-tff.m2v"), c.Payload);
        ASSERT_EQ(spliced.Display_Indexes.size(), 50u);
        EXPECT_EQ(spliced.Display_Indexes[1], 3u); // I P B B: decoding order is not display order
        std::ofstream(Temp_Folder() / (std::string(c.Name) + ".m2v"), std::ios::binary)
            .write(reinterpret_cast<const char*>(spliced.Stream.data()), std::streamsize(spliced.Stream.size()));

        std::vector<std::uint32_t> order = spliced.Display_Indexes;
        if (c.Display_Order)
            std::sort(order.begin(), order.end());
        std::vector<std::string> hashes;
        std::size_t bytes = 0;
        for (std::uint32_t display : order) {
            hashes.push_back(Payload_Hash(c.Chunk(display)));
            bytes += c.Chunk(display).size();
        }
        const Avc_Run run = Run_Every_Split(spliced.Stream);
        EXPECT_EQ(Caption_Payloads(run.Events, c.Level), hashes);
        if (c.Display_Order) {
            // Each payload carries its own picture's time, 40 ms apart.
            std::vector<std::string> times;
            for (std::uint64_t display = 0; display < 50; ++display) {
                char text[32];
                std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(display * 40000000));
                times.push_back(text);
            }
            EXPECT_EQ(Payload_Decode_Times(run.Events, c.Level), times);
        }
        // The child was handed what the payloads show.
        EXPECT_EQ(run["#" + std::string(c.Child) + "_members"], c.Members);
        EXPECT_EQ(run["#" + std::string(c.Child) + "_bytes"], std::to_string(bytes));
        EXPECT_EQ(run["#longer"], "1");
        // Captions make the parser read every picture, not stop at its frame budget.
        EXPECT_EQ(run["#frames"], "50");
        EXPECT_EQ(run["Video/0/DisplayAspectRatio"], "1.778");
    }
}

TEST(Mpegv_User_Data, EachCaptionBlockHasTheTimeOfItsPicture)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    const Avc_Run run = Run_Every_Split(Splice_User_Data(Read_Fixture("m2v-tff.m2v"), Atsc_Payload).Stream);
    // The carrier's own payloads (its one pair per block, for the field-1 decoder) carry
    // the times it was given: that of each block's picture in display order, 40 ms apart
    // (the parser's time less one frame for each picture handed over after it).
    const std::vector<std::string> times = Payload_Decode_Times(run.Events, Atsc_Carrier_Level);
    ASSERT_EQ(times.size(), 50u);
    for (std::size_t display = 0; display < times.size(); ++display) {
        char text[32];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(display * 40000000));
        EXPECT_EQ(times[display], text) << display;
    }
}

TEST(Mpegv_User_Data, ActiveFormatAndBarDataOfTheFixture)
{
    struct Case {
        Bytes Payload;
        const char* Child;     // fed, or "" for none
        const char* Members;
        const char* Afd;       // the video's active format fields
        const char* Afd_Text;
    };
    const Case cases[] = {
        {{'D', 'T', 'G', '1', 0x41, 0xFA}, "dtg1", "format=1 coded_aspect=1", "10", "Letterbox 16:9 image"},
        // Top and bottom bars whose marker bits are 0: nothing described.
        {{'G', 'A', '9', '4', 6, 0xC1, 0x23}, "bar", "format=2 coded_aspect=255", "", ""},
        {{'G', 'A', '9', '4', 5, 0xC1, 0x23}, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Child);
        const Bytes stream = Splice_User_Data(Read_Fixture("m2v-tff.m2v"), [&](std::uint32_t) { return c.Payload; }).Stream;
        const Avc_Run run = Run_Every_Split(stream);
        for (const char* child : {"dtg1", "bar", "atsc", "scte20", "dvd"}) {
            if (std::string(child) != c.Child) {
                EXPECT_EQ(run[std::string("#") + child + "_made"], "") << child;
            }
        }
        if (*c.Child) {
            const std::size_t rest = c.Payload.size() - (std::string(c.Child) == "bar" ? 5 : 4);
            // These make the parser read no longer: fed up to the frame budget.
            EXPECT_EQ(run[std::string("#") + c.Child + "_members"], c.Members);
            EXPECT_EQ(run[std::string("#") + c.Child + "_bytes"], std::to_string(40 * rest));
        }
        EXPECT_EQ(run["Video/0/ActiveFormatDescription"], c.Afd);
        EXPECT_EQ(run["Video/0/ActiveFormatDescription/String"], c.Afd_Text);
        EXPECT_EQ(run["Video/0/ActiveFormatDescription_MuxingMode"], *c.Afd ? "A/53" : "");
        EXPECT_EQ(run["#longer"], "0");
        EXPECT_EQ(run["Video/0/Encoded_Library"], "");
    }
}

// ---- Written streams -----------------------------------------------------------------------------

TEST(Mpegv_User_Data, DispatchByTheFirstBytes)
{
    struct Case {
        Bytes Payload;
        const char* Child; // fed, or "" for none
        const char* Library;
    };
    const Case cases[] = {
        // Fewer than four bytes: an encoder text only (and too short for one).
        {{'G', 'A', '9'}, "", ""},
        {{0x03, 0x41, 0x42}, "", ""},
        {{0x03, 0x43, 0x01, 0xF8, 0x55}, "scte20", ""}, // first byte 03
        {{0x43, 0x43, 0x01, 0xF8, 0x55}, "dvd", ""},
        {{0x43, 0x43, 0x01, 0xF7, 0x55}, "", ""}, // "CC" is no text of four
        {{'D', 'T', 'G', '1', 0x41, 0xF8}, "dtg1", ""},
        {{'G', 'A', '9', '4', 3, 0xC1}, "atsc", ""},
        {{'G', 'A', '9', '4', 6, 0xC1}, "bar", ""},
        {{'G', 'A', '9', '4', 4, 0xC1}, "", ""},
        {Text_Bytes("GA95 encoder"), "", "GA95 encoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AvcTest::Hex_Of(c.Payload));
        const Avc_Run run = Run_Every_Split(Stream_Of({{0, 1, {c.Payload}}}));
        for (const char* child : {"dtg1", "bar", "atsc", "scte20", "dvd"})
            EXPECT_EQ(run[std::string("#") + child + "_made"], std::string(child) == c.Child ? "1" : "") << child;
        EXPECT_EQ(run["Video/0/Encoded_Library"], c.Library);
    }
}

TEST(Mpegv_User_Data, A53CaptionsFromDecodingOrderToDisplayOrder)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    // I(t=2) B(t=0) B(t=1): handed over as t=0, 1, 2 once all three are there.
    const Avc_Run run =
        Run_Every_Split(Stream_Of({{2, 1, {Atsc_Payload(2)}}, {0, 3, {Atsc_Payload(0)}}, {1, 3, {Atsc_Payload(1)}}}));
    EXPECT_EQ(Handed(run, Atsc_Level), Hashes({Cc_Chunk(0), Cc_Chunk(1), Cc_Chunk(2)}));
    EXPECT_EQ(run["#atsc_members"], "format=1 aspect=1.777778");

    // cc_data before any picture header of its sequence is dropped.
    const Bytes early = Concat({Sequence_Header(), Sequence_Extension(), Group(), Element(0xB2, Atsc_Payload(9)),
                                Picture_With_User_Data(0, 1, {Atsc_Payload(0)})});
    const Avc_Run dropped = Run_Every_Split(early);
    EXPECT_EQ(Handed(dropped, Atsc_Level), Hashes({Cc_Chunk(0)}));
    EXPECT_EQ(dropped["#longer"], "1");

    // Captions from the eleventh picture on: the next record to hand over lags by more
    // than 8, and the walk back finds where the captioned pictures start.
    std::vector<Coded_Picture> pictures;
    for (std::uint16_t t = 0; t < 12; ++t)
        pictures.push_back({t, std::uint8_t(t ? 2 : 1), t >= 10 ? std::vector<Bytes>{Atsc_Payload(t)} : std::vector<Bytes>{}});
    EXPECT_EQ(Handed(Run_Every_Split(Stream_Of(pictures)), Atsc_Level), Hashes({Cc_Chunk(10), Cc_Chunk(11)}));
}

TEST(Mpegv_User_Data, Scte20BlocksOfOnePictureAndOfInterlacedFrames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(7);
    const std::string interlaced = "structure=3 progressive=0 top_field_first=1";
    // Two blocks for one picture: the second goes once it came, the record stepped back.
    const Avc_Run two = Run_Every_Split(
        Stream_Of({{0, 1, {Scte20_Payload(0), Scte20_Payload(1)}}, {1, 2, {Scte20_Payload(2)}}}));
    EXPECT_EQ(Handed(two, Scte20_Level), Hashes({Scte20_Chunk(0), Scte20_Chunk(1), Scte20_Chunk(2)}));
    EXPECT_EQ(two["#scte20_members"], interlaced);
    // Blocks handed over keep no bytes.
    EXPECT_EQ(two["#scte20_kept"], "0:2:0 1:1:0");

    // An interlaced frame with fewer blocks than the first record examined waits for
    // them; in a progressive sequence it does not.
    const std::vector<Coded_Picture> pictures = {{2, 1, {Scte20_Payload(20)}},
                                                 {0, 3, {Scte20_Payload(0), Scte20_Payload(1)}},
                                                 {1, 3, {Scte20_Payload(10)}}};
    const Avc_Run waiting = Run_Every_Split(Stream_Of(pictures));
    EXPECT_EQ(waiting["#scte20_made"], "");
    EXPECT_EQ(waiting["#scte20_kept"], "0:2:8 1:1:4 2:1:4");
    Extension progressive;
    progressive.Progressive = true;
    const Avc_Run handed = Run_Every_Split(Stream_Of(pictures, progressive));
    EXPECT_EQ(Handed(handed, Scte20_Level),
              Hashes({Scte20_Chunk(0), Scte20_Chunk(1), Scte20_Chunk(10), Scte20_Chunk(20)}));
    EXPECT_EQ(handed["#scte20_members"], "structure=3 progressive=1 top_field_first=1");
}

TEST(Mpegv_User_Data, RepeatedScte20BlocksOfOnePictureAreBounded)
{
    // A thousand blocks for one picture: 16 kept, whether they wait (the picture before
    // it is missing) or are handed over (their bytes freed).
    const std::vector<Bytes> many(1000, Scte20_Payload(1));
    const Avc_Run waiting = Run_Every_Split(Stream_Of({{1, 1, many}}));
    EXPECT_EQ(waiting["#scte20_kept"], "1:16:64");
    const Avc_Run handed = Child_Of(Stream_Of({{0, 1, many}}));
    EXPECT_EQ(handed["#scte20_kept"], "0:16:0");
    EXPECT_EQ(handed["#scte20_bytes"], std::to_string(1000 * Scte20_Chunk(1).size()));
}

TEST(Mpegv_User_Data, CodedAspectOfTheActiveFormatChild)
{
    struct Case {
        std::uint8_t Syntax; // 1: no sequence extension
        std::uint16_t Width, Height;
        std::uint8_t Aspect;
        const char* Coded;
    };
    const Case cases[] = {
        {2, 720, 576, 3, "1"},   // 16:9
        {2, 720, 576, 2, "0"},   // 4:3
        {2, 1024, 576, 1, "1"},  // square pixels: width / height
        {2, 720, 576, 4, "255"}, // 2.21:1
        {1, 320, 240, 1, "0"},   // MPEG-1 square pixels
        {1, 352, 288, 15, "255"}, // MPEG-1 reserved code: no division by a zero table value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " code " + std::to_string(c.Aspect));
        Sequence sequence;
        sequence.Width = c.Width;
        sequence.Height = c.Height;
        sequence.Aspect = c.Aspect;
        const Bytes afd = {'D', 'T', 'G', '1', 0x41, 0xF8};
        Bytes stream = Sequence_Header(sequence);
        if (c.Syntax == 2)
            Append(stream, Sequence_Extension());
        Append(stream, Group());
        Append(stream, c.Syntax == 2 ? Picture_With_User_Data(0, 1, {afd})
                                     : Concat({Picture(0, 1), Element(0xB2, afd), Slice(1), Slice(2)}));
        const Avc_Run run = Run_Every_Split(stream);
        EXPECT_EQ(run["#dtg1_members"], "format=1 coded_aspect=" + std::string(c.Coded));
        EXPECT_EQ(run["#dtg1_bytes"], "2");
    }
    // No sequence header yet: no ratio, never a division by zero.
    for (std::uint8_t syntax : {1, 2}) {
        File_Mpegv parser;
        parser.Syntax_Version = syntax;
        parser.Aspect_Ratio_Information = 1;
        EXPECT_EQ(parser.Coded_Display_Aspect(), 0.0);
    }
}

TEST(Mpegv_User_Data, EncoderTexts)
{
    struct Case {
        std::vector<Bytes> Texts; // user data of successive pictures
        const char* Library;
        const char* Name;
        const char* Version;
    };
    const Case cases[] = {
        {{Text_Bytes("  encoded by TMPGEnc (ver. 2.5)")}, "encoded by TMPGEnc (ver. 2.5)", "TMPGEnc", "2.5"},
        {{Text_Bytes("encoded by avi2mpg1 ver 1.4")}, "encoded by avi2mpg1 ver 1.4", "avi2mpg1", "1.4"},
        {{Text_Bytes("encoded by TMPGEnc 4.0 XPress Version. 4.7.3")}, "encoded by TMPGEnc 4.0 XPress Version. 4.7.3",
         "TMPGEnc XPress", "4.7.3"},
        {{Text_Bytes("encoded by TMPGEnc MPEG Editor Version. 3.1")}, "encoded by TMPGEnc MPEG Editor Version. 3.1",
         "TMPGEnc MPEG Editor", "3.1"},
        {{Text_Bytes("encoded by TMPGEnc b2.521")}, "encoded by TMPGEnc b2.521", "TMPGEnc", "b2.521"},
        {{Text_Bytes("MPEG Encoder v1.2 by Someone")}, "MPEG Encoder v1.2 by Someone", "MPEG Encoder by Someone", "1.2"},
        {{Text_Bytes("Created with Nero 6")}, "Created with Nero 6", "Ahead Nero", ""},
        // A build written apart is added to the text before it; another text replaces it.
        {{Text_Bytes("MyEncoder 1.0"), Text_Bytes("build 77")}, "MyEncoder 1.0 build 77", "MyEncoder 1.0 build 77", ""},
        {{Text_Bytes("MyEncoder 1.0"), Text_Bytes("Other One 2")}, "Other One 2", "Other One 2", ""},
        // Stray bytes before the name, leading zeros.
        {{Text_Bytes("xencoder Z 9")}, "encoder Z 9", "encoder Z 9", ""},
        {{Text_Bytes("xyzMPEG2 Writer")}, "yzMPEG2 Writer", "yzMPEG2 Writer", ""},
        {{Text_Bytes("0007 Encoder")}, "7 Encoder", "7 Encoder", ""},
        // Zero padding is fine; other trailing bytes distrust the element.
        {{Join(Text_Bytes("MyEncoder 1.0"), {0, 0, 0})}, "MyEncoder 1.0", "MyEncoder 1.0", ""},
        {{Join(Text_Bytes("MyEncoder 1.0"), {0, 0x01, 0x02})}, "", "", ""},
        // Reported from 8 characters on.
        {{Text_Bytes("Encoder")}, "", "", ""},
        {{Text_Bytes("Encoder8")}, "Encoder8", "Encoder8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        std::vector<Coded_Picture> pictures;
        for (std::size_t i = 0; i < c.Texts.size(); ++i)
            pictures.push_back({std::uint16_t(i), std::uint8_t(i ? 2 : 1), {c.Texts[i]}});
        const Avc_Run run = Run_Every_Split(Stream_Of(pictures));
        for (const char* kind : {"Video", "General"}) {
            EXPECT_EQ(run[std::string(kind) + "/0/Encoded_Library"], c.Library) << kind;
            EXPECT_EQ(run[std::string(kind) + "/0/Encoded_Library/Name"], *c.Library ? c.Name : "") << kind;
            EXPECT_EQ(run[std::string(kind) + "/0/Encoded_Library/Version"], c.Version) << kind;
        }
    }
}

// ---- Text streams of a caption child ------------------------------------------------------------

namespace {

// A caption child that reports one Text stream whose ID is the second byte of the block
// it was last fed.
class Text_Reporting_Child : public File__Analyze {
public:
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised())
            Confirm_Format();
        if (Element_Length < 2)
            return;
        const std::uint8_t id = Buffer[Parse_Offset + 1];
        Element_Cursor = Element_Length;
        if (Count_Items(QuorvintaLib::Stream_Text) == 0)
            Create_Stream(QuorvintaLib::Stream_Text, 0);
        Put_Field_Named(QuorvintaLib::Stream_Text, 0, "ID", OrnLib::WideText::Construct_Utf8(std::to_string(id).c_str()), true);
        Put_Field_Named(QuorvintaLib::Stream_Text, 0, "MuxingMode", u"EIA-608", true);
    }
};

} // namespace

TEST(Mpegv_User_Data, TextStreamsOfTheCaptionChild)
{
    QuorvintaTest::Ensure_Global_Defaults();
    auto id_block = [](std::uint8_t id) { return Bytes{'G', 'A', '9', '4', 3, 0xC1, id}; };
    const Bytes first = Stream_Of({{0, 1, {id_block(7)}}, {1, 2, {id_block(7)}}});
    const Bytes second = Concat({Sequence_Header(), Sequence_Extension(), Group(), Picture_With_User_Data(0, 1, {id_block(9)})});
    VideoTest::Video_Test_Parent parent(std::make_unique<File_Mpegv>(), QuorvintaLib::All_Ones);
    parent.Start();
    auto& mpegv = static_cast<File_Mpegv&>(*parent.Child);
    mpegv.Atsc_Caption_Parser = std::make_unique<Text_Reporting_Child>();
    File__Analyze::Feed_Start_Child(mpegv.Atsc_Caption_Parser.get(), &mpegv, QuorvintaLib::All_Ones);

    parent.Feed_Block(first.data(), first.size(), 0);
    mpegv.Refresh_Streams();
    ASSERT_EQ(mpegv.Count_Items(QuorvintaLib::Stream_Text), 1u);
    EXPECT_EQ(mpegv.Read_Field_Named(QuorvintaLib::Stream_Text, 0, "ID").Encode_Utf8(), "7");
    EXPECT_EQ(mpegv.Read_Field_Named(QuorvintaLib::Stream_Text, 0, "MuxingMode").Encode_Utf8(), "A/53 / EIA-608");

    // The child's ID changes: a new Text stream.
    parent.Feed_Block(second.data(), second.size(), first.size());
    mpegv.Refresh_Streams();
    ASSERT_EQ(mpegv.Count_Items(QuorvintaLib::Stream_Text), 2u);
    // The child's current stream takes its place; the earlier one follows it.
    EXPECT_EQ(mpegv.Read_Field_Named(QuorvintaLib::Stream_Text, 0, "ID").Encode_Utf8(), "9");
    EXPECT_EQ(mpegv.Read_Field_Named(QuorvintaLib::Stream_Text, 0, "MuxingMode").Encode_Utf8(), "A/53 / EIA-608");
    EXPECT_EQ(mpegv.Read_Field_Named(QuorvintaLib::Stream_Text, 1, "ID").Encode_Utf8(), "7");
}

TEST(Mpegv_User_Data, ActiveFormatOfTheInjectedStream)
{
    // afd.m2v: "DTG1" afd_data 0x41 0xF8 before the first slice of every picture of a
    // 16:9 stream (tests/fixtures/README).
    QuorvintaTest::Global_Settings_Guard defaults;
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/text/afd.m2v")), 1u);
    auto field = [&](const char16_t* name) { return instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, name).Encode_Utf8(); };
    EXPECT_EQ(field(u"ActiveFormatDescription"), "8");
    EXPECT_EQ(field(u"ActiveFormatDescription/String"), "Full frame 16:9 image");
    EXPECT_EQ(field(u"ActiveFormatDescription_MuxingMode"), "A/53");
    // The injector's AFD user data, checked on a small stream of the writer.
    const Bytes stream = Concat({Sequence_Header(), Sequence_Extension(), Group(), Picture(0, 1),
                                 Picture_Coding_Extension(Coding{}), Slice(1)});
    CaptionInject::Inject_Extras extras;
    extras.Captions = false;
    extras.Afd = {0x41, 0xF8};
    const Bytes injected = CaptionInject::Inject(stream, {}, nullptr, extras);
    const Bytes user_data = {0, 0, 1, 0xB2, 'D', 'T', 'G', '1', 0x41, 0xF8, 0, 0, 1, 0x01};
    EXPECT_NE(std::search(injected.begin(), injected.end(), user_data.begin(), user_data.end()), injected.end());
    EXPECT_EQ(injected.size(), stream.size() + 10);
}

TEST(Mpegv_User_Data, ContainerAncillaryDataIsDrained)
{
    // The container's ancillary parser holds one AFD packet (SMPTE ST 2016-3) and a
    // caption packet it could not feed yet; the slices of the video give it the
    // picture's aspect ratio and frame rate, and take the AFD packet.
    QuorvintaTest::Ensure_Global_Defaults();
    File__Analyze container;
    std::shared_ptr<File__Analyze> slot;
    {
        auto ancillary = std::make_shared<QuorvintaLib::File_Ancillary>();
        File__Analyze::Feed_Start_Child(ancillary.get(), &container, QuorvintaLib::All_Ones);
        const Bytes afd = AncillaryWrite::Anc_Packet(0x41, 0x05, {0x4C, 0, 0, 0, 0, 0, 0, 0});
        AncillaryWrite::Cdp_Writer cdp;
        cdp.Cc_Data = std::vector<AncillaryWrite::Cc_Entry>{AncillaryWrite::Cc_Pair(0, 0x94, 0x20)};
        const Bytes captions = AncillaryWrite::Anc_Packet(0x61, 0x01, cdp.Build());
        File__Analyze::Feed_Bytes_Child(ancillary.get(), &container, afd.data(), afd.size());
        File__Analyze::Feed_Bytes_Child(ancillary.get(), &container, captions.data(), captions.size());
        ASSERT_EQ(ancillary->Pending_Afd.size(), 1u);
        ASSERT_EQ(ancillary->Held_Cdp_Payloads.size(), 1u);
        slot = ancillary;
    }
    VideoTest::Video_Test_Parent parent(std::make_unique<File_Mpegv>());
    static_cast<File_Mpegv&>(*parent.Child).Container_Ancillary = &slot;
    parent.Start();
    parent.Feed_Whole(Stream_Of({{0, 1, {}}, {1, 2, {}}}));
    parent.Conclude();
    auto& ancillary = static_cast<QuorvintaLib::File_Ancillary&>(*slot);
    EXPECT_TRUE(ancillary.Pending_Afd.empty());
    EXPECT_TRUE(ancillary.Held_Cdp_Payloads.empty());
    EXPECT_EQ(ancillary.Frame_Rate, 25.0);
    ASSERT_TRUE(ancillary.Cdp_Parser);
    EXPECT_GT(ancillary.Cdp_Parser->Bytes_Fed, 0u);
    const File__Analyze& video = *parent.Child;
    EXPECT_EQ(video.Read_Field_Named(QuorvintaLib::Stream_Video, 0, "ActiveFormatDescription").Encode_Utf8(), "9");
    EXPECT_EQ(video.Read_Field_Named(QuorvintaLib::Stream_Video, 0, "ActiveFormatDescription/String").Encode_Utf8(),
              "Pillarbox 4:3 image");
    EXPECT_EQ(video.Read_Field_Named(QuorvintaLib::Stream_Video, 0, "ActiveFormatDescription_MuxingMode").Encode_Utf8(),
              "SMPTE ST 2016-3");
}
