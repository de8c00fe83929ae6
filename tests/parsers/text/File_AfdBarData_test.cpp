// AFD and bar data, one payload per call, in the three forms of its creators: the AFD
// code and its framing text by aspect ratio, the bar values, the damaged payloads, and
// the end after the first payload below parse speed 1.
#include "parsers/text/Ancillary_Test_Support.h"

#include "parsers/text/File_AfdBarData.h"

using namespace AncillaryTest;
using QuorvintaLib::File_AfdBarData;
using QuorvintaLib::Stream_Video;

TEST(AfdBarData, PayloadsAndTheirFields)
{
    struct Case {
        const char* Name;
        std::uint32_t Format;
        std::uint8_t Coded_Aspect;
        Bytes Payload;
        bool Stream;            // recognised, with a Video stream
        const char* Afd;        // the three fields, "" for none
        const char* Text;
        const char* Muxing;
        std::uint16_t Top_Bar;  // the last complete values
    };
    constexpr std::uint16_t none = File_AfdBarData::No_Bar;
    const Case cases[] = {
        {"A/53 16:9", 1, 1, {0x41, 0xF8}, true, "8", "Full frame 16:9 image", "A/53", none},
        {"A/53 4:3", 1, 0, {0x41, 0xF8}, true, "8", "Full frame 4:3 image", "A/53", none},
        {"A/53 aspect not given", 1, 255, {0x41, 0xF8}, true, "8", "", "", none},
        {"A/53 flag clear", 1, 1, {0x01}, true, "", "", "", none},
        {"A/53 zero bit set", 1, 1, {0xC1, 0xF8}, false, "", "", "", none},
        {"A/53 cut", 1, 1, {0x41}, false, "", "", "", none},
        // The aspect-ratio bit of the packet wins over the creator's.
        {"ST 2016-3", 3, 0, {0x4C, 0, 0, 0x00, 0, 0, 0, 0}, true, "9", "Pillarbox 4:3 image", "SMPTE ST 2016-3", none},
        {"ST 2016-3 cut", 3, 0, {0x4C, 0, 0, 0x00, 0, 0}, false, "", "", "", none},
        {"bar data, top only", 2, 1, {0x80, 0xC1, 0x23}, true, "", "", "", 0x0123},
        {"bar data, marker bit 0", 2, 1, {0x80, 0x41, 0x23}, false, "", "", "", none},
        {"Format 0", 0, 1, {0x41, 0xF8}, false, "", "", "", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Child_Run<File_AfdBarData> run;
        run.Get().Format = c.Format;
        run.Get().Coded_Aspect = c.Coded_Aspect;
        run.Start();
        run.Feed(c.Payload);
        EXPECT_EQ(run.Get().Is_Recognised(), c.Stream);
        EXPECT_EQ(run.Get().Count_Items(Stream_Video), c.Stream ? 1u : 0u);
        EXPECT_EQ(run.Get().Complete.Top_Bar_End, c.Top_Bar);
        if (!c.Stream)
            continue;
        EXPECT_EQ(run.Field(Stream_Video, 0, "ActiveFormatDescription"), c.Afd);
        EXPECT_EQ(run.Field(Stream_Video, 0, "ActiveFormatDescription/String"), c.Text);
        EXPECT_EQ(run.Field(Stream_Video, 0, "ActiveFormatDescription_MuxingMode"), c.Muxing);
    }
}

TEST(AfdBarData, FirstCompletePayloadDescribesTheStream)
{
    for (const float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        Child_Run<File_AfdBarData> run;
        run.Get().Format = 1;
        run.Get().Coded_Aspect = 1;
        run.Get().Parse_Speed = speed;
        run.Start();
        run.Feed({0x41}); // cut: not the first complete payload
        EXPECT_FALSE(run.Get().Is_Recognised());
        run.Feed({0x41, 0xF8});
        // Below parse speed 1 the parser has seen enough.
        EXPECT_EQ(run.Get().Is_Done(), speed < 1.0f);
        run.Feed({0x41, 0xFA});
        EXPECT_EQ(run.Get().Complete.Afd_Code, speed < 1.0f ? 8 : 10);
        run.Conclude();
        EXPECT_EQ(run.Field(Stream_Video, 0, "ActiveFormatDescription"), "8");
    }
}
