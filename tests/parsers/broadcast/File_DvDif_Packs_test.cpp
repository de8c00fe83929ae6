// Pack decoding, through the pack-only mode that containers use (one 4-byte element
// per pack) and through the text builders directly.
#include "parsers/broadcast/Dv_Test_Support.h"

#include "config/Field_Index.h"

using namespace DvTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Video;

namespace {

struct Pack {
    std::uint8_t Id;
    std::uint32_t Data; // PC1 to PC4, PC1 the most significant byte
};

// Feeds the packs in pack-only mode, then ends the input; `prepare` may set the
// parser up before the first byte (container bit rate, ignore-audio).
Dv_Result Run_Packs(const std::vector<Pack>& packs, const std::function<void(File_DvDif&)>& prepare = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    File_DvDif parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Pack_Only_Id = packs.empty() ? 0x50 : packs[0].Id;
    if (prepare)
        prepare(parser);
    parser.Feed_Start(QuorvintaLib::All_Ones);
    for (const Pack& pack : packs) {
        parser.Pack_Only_Id = pack.Id;
        const std::uint8_t bytes[4] = {std::uint8_t(pack.Data >> 24), std::uint8_t(pack.Data >> 16),
                                       std::uint8_t(pack.Data >> 8), std::uint8_t(pack.Data)};
        parser.Feed_Bytes(bytes, 4);
    }
    parser.Feed_End();
    QuorvintaTest::Feed_Result run;
    run.Status = parser.Status;
    run.Streams = Named_Fields(parser);
    return Parse_Result(run);
}

} // namespace

TEST(DvDif_Packs, AudioSourcePack)
{
    struct Case {
        std::uint32_t Data;
        const char* Count;
        const char* Channels;
        const char* Rate;
        const char* Depth;
        const char* Bit_Rate;
    } cases[] = {
        {0x00000000, "1", "2", "48000", "16", "1536000"}, // STYPE 0: one stereo pair
        {0x00000008, "1", "2", "44100", "16", "1411200"}, // SMP 1
        {0x00000200, "2", "2", "48000", "16", "1536000"}, // STYPE 2: two pairs
        {0x00000300, "4", "1", "48000", "16", "768000"},  // STYPE 3: four mono channels
        {0x00000011, "2", "2", "32000", "12", "768000"},  // 12-bit 32 kHz: two pairs
        {0x00000007, "1", "2", "48000", "0", "0"},        // QU 7: unknown depth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Data);
        const Dv_Result r = Run_Packs({{0x50, c.Data}, {0x51, 0}});
        EXPECT_EQ(r.Field("Audio/count"), c.Count);
        const std::string last = "Audio/" + std::to_string(std::stoi(c.Count) - 1) + "/";
        EXPECT_EQ(r.Field(last + "ID"), std::to_string(std::stoi(c.Count) - 1));
        EXPECT_EQ(r.Field(last + "Format"), "PCM");
        EXPECT_EQ(r.Field(last + "Channel(s)"), c.Channels);
        EXPECT_EQ(r.Field(last + "SamplingRate"), c.Rate);
        EXPECT_EQ(r.Field(last + "BitDepth"), c.Depth);
        EXPECT_EQ(r.Field(last + "BitRate"), c.Bit_Rate);
        EXPECT_EQ(r.Field(last + "BitRate_Encoded"), "0");
    }
    EXPECT_EQ(Run_Packs({{0x50, 0}}, [](File_DvDif& p) { p.Ignore_Audio = 1; }).Field("Audio/count"), "0");
}

TEST(DvDif_Packs, VideoSourceAndControlPacks)
{
    // VAUX source: 50/60 in bit 13, STYPE in bits 12-8. Source control: DISP in bits
    // 18-16, FF 15, FS 14, IL 12.
    Dv_Result r = Run_Packs({{0x60, 0x00002000}, {0x61, 0x00029000}});
    EXPECT_EQ(r.Field("Video/0/Width"), "720");
    EXPECT_EQ(r.Field("Video/0/Height"), "576");
    EXPECT_EQ(r.Field("Video/0/Standard"), "PAL");
    EXPECT_EQ(r.Field("Video/0/FrameRate"), "25.000");
    EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), "1.778");
    EXPECT_EQ(r.Field("Video/0/ScanType"), "Interlaced");
    EXPECT_EQ(r.Field("Video/0/ScanOrder"), "TFF");
    EXPECT_EQ(r.Field("Video/0/Interlacement"), "Interlaced");

    struct Case {
        std::uint32_t Control;
        const char* Scan_Type;
        const char* Scan_Order;
        const char* Aspect;
    } cases[] = {
        {0x0000D000, "Interlaced", "BFF", "1.333"},
        {0x00015000, "Interlaced", "Bottom field only", "1.778"},
        {0x00001000, "Interlaced", "Top field only", "1.333"},
        // DISP 3, and 7 without subcode AP3: no ratio from the stream; the completion of
        // the streams derives one from the picture size.
        {0x00030000, "Progressive", "", "1.500"},
        {0x00070000, "Progressive", "", "1.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        r = Run_Packs({{0x60, 0}, {0x61, c.Control}});
        EXPECT_EQ(r.Field("Video/0/Height"), "480");
        EXPECT_EQ(r.Field("Video/0/Standard"), "NTSC");
        EXPECT_EQ(r.Field("Video/0/ScanType"), c.Scan_Type);
        EXPECT_EQ(r.Field("Video/0/ScanOrder"), c.Scan_Order);
        EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), c.Aspect);
    }
    // Without a source control pack: no scan type, and no aspect from the stream.
    r = Run_Packs({{0x60, 0}});
    EXPECT_EQ(r.Field("Video/0/ScanType"), "");
    EXPECT_EQ(r.Field("Video/0/DisplayAspectRatio"), "1.500");
}

TEST(DvDif_Packs, HdSizesAndContainerBitRate)
{
    Dv_Result r = Run_Packs({{0x60, 0x00003400}}); // 50 Hz, STYPE 20
    EXPECT_EQ(r.Field("Video/0/Width"), "1440");
    EXPECT_EQ(r.Field("Video/0/Height"), "1080");
    EXPECT_EQ(r.Field("Video/0/Format_Commercial_IfAny"), "DVCPRO HD");
    EXPECT_EQ(r.Field("Video/0/BitDepth"), "8");
    EXPECT_EQ(r.Field("Video/0/BitRate"), "");
    r = Run_Packs({{0x60, 0x00001500}}); // 60 Hz, STYPE 21
    EXPECT_EQ(r.Field("Video/0/Width"), "1280");
    EXPECT_EQ(r.Field("Video/0/Height"), "1035");
    r = Run_Packs({{0x60, 0x00001800}}); // STYPE 24
    EXPECT_EQ(r.Field("Video/0/Width"), "960");
    EXPECT_EQ(r.Field("Video/0/Height"), "720");

    // A container's bit rate within 2% of a nominal DV rate.
    struct Case {
        double Container;
        const char* Video;
        const char* Encoded;
    } cases[] = {
        {28500000, "24441600", "28800000"}, {28224000, "24441600", "28800000"}, {29376000, "24441600", "28800000"},
        {57000000, "48883200", "57600000"}, {115200000, "97766400", "115200000"}, {29400000, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Container);
        r = Run_Packs({{0x60, 0}}, [&](File_DvDif& p) { p.Container_Bit_Rate = c.Container; });
        EXPECT_EQ(r.Field("Video/0/BitRate"), c.Video);
        EXPECT_EQ(r.Field("Video/0/BitRate_Encoded"), c.Encoded);
    }
}

TEST(DvDif_Packs, RecordingDateAndCamera)
{
    struct Case {
        std::uint32_t Data;
        const char* Date;
    } dates[] = {
        {0x00090704, "2004-07-09"}, {0x00311299, "1999-12-31"}, {0x00011324, ""}, {0x00320124, ""}, {0x00150125, "1925-01-15"},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(c.Data);
        EXPECT_EQ(File_DvDif::Rec_Date_Text(c.Data).Encode_Utf8(), c.Date);
        EXPECT_EQ(Run_Packs({{0x62, c.Data}}).Field("General/0/Recorded_Date"), c.Date);
    }

    struct Camera {
        std::uint32_t Data;
        const char* Text;
    } cameras[] = {
        {0x00000400, "ae mode=full automatic / wb mode=automatic / white balance=sunlight / fcm=auto focus"},
        {0x00F01F80, "wb mode=automatic / fcm=manual focus"},
        {0x0040E200, "ae mode=manual / wb mode= / white balance=low color temperature; florescent lamp / fcm=auto focus"},
    };
    for (const Camera& c : cameras) {
        SCOPED_TRACE(c.Data);
        EXPECT_EQ(Run_Packs({{0x60, 0}, {0x70, c.Data}}).Field("Video/0/Encoded_Library_Settings"), c.Text);
    }
    // The first camera pack is kept.
    EXPECT_EQ(Run_Packs({{0x60, 0}, {0x70, 0x00F01F80}, {0x70, 0x00000400}}).Field("Video/0/Encoded_Library_Settings"),
              "wb mode=automatic / fcm=manual focus");
}

TEST(DvDif_Packs, TimeCodeAndRecordingTime)
{
    // 00:00:10 frame 5 in 525/60: 5 / 29.97 s, truncated.
    File_DvDif parser;
    parser.Header_Seen = 1;
    parser.Dsf = 0;
    parser.Read_Time_Code_Pack(0x05100000);
    EXPECT_EQ(parser.First_Time_Code_Ms, 10166u);
    parser.Read_Time_Code_Pack(0x00200000); // the first time code is kept
    EXPECT_EQ(parser.First_Time_Code_Ms, 10166u);

    File_DvDif no_time;
    no_time.Header_Seen = 1;
    no_time.Read_Time_Code_Pack(0xFFFFFFFF); // every digit field at all ones
    EXPECT_EQ(no_time.First_Time_Code_Ms, QuorvintaLib::All_Ones);
    // Frame digits at all ones (45) add nothing.
    no_time.Read_Time_Code_Pack(0x3F100000);
    EXPECT_EQ(no_time.First_Time_Code_Ms, 10000u);

    // 10:24:31 frame 12 in 625/50.
    File_DvDif time;
    time.Header_Seen = 1;
    time.Dsf = 1;
    EXPECT_EQ(time.Rec_Time_Text(0x12312410).Encode_Utf8(), "10:24:31.480");
    EXPECT_EQ(time.Rec_Time_Text(0x3F312410).Encode_Utf8(), "10:24:31.000"); // frame: no information
    EXPECT_EQ(time.Rec_Time_Text(0xFFFFFFFF).Encode_Utf8(), "");
    EXPECT_EQ(time.Rec_Time_Text(0).Encode_Utf8(), "");

    // In pack-only mode (no header block) the time code has no frame part and a
    // recording time cannot be read.
    const Dv_Result r = Run_Packs({{0x60, 0}, {0x13, 0x05100000}, {0x62, 0x00090704}, {0x63, 0x12312410}});
    EXPECT_EQ(r.Field("Video/0/Delay"), "10000");
    EXPECT_EQ(r.Field("General/0/Recorded_Date"), "2004-07-09");
}
