// File_Theora: the identification header of the first packet, the version test, and the
// end of the parsing at the next packet.
#include "parsers/video/Frame_Parser_Support.h"

#include "engine/Quorvinta_Internal.h"
#include "parsers/video/File_Theora.h"

using namespace FrameTest;
using QuorvintaLib::File_Theora;

namespace {

// The defaults make a valid 1920x1080 header at 30000/1001 with square pixels, so a case names
// only what it changes. Designated initializers must follow the order of declaration here.
struct Identification {
    // One byte each for major, minor and revision: 3.2.1.
    std::uint32_t Version = 0x030201;
    std::uint32_t Width = 1920, Height = 1080;
    std::uint32_t Rate_N = 30000, Rate_D = 1001;
    std::uint32_t Aspect_N = 1, Aspect_D = 1;
    std::uint32_t Nominal_Bit_Rate = 0;
};

// Appends the low bytes of value, highest first: 1920 in 3 bytes is 00 07 80. Higher bits are
// dropped, and bytes must not exceed 4 or the shift would reach the width of the type.
void Put_Be(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// The 42-byte identification header (Theora specification 6.2).
Bytes Header(const Identification& h)
{
    Bytes out = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    Put_Be(out, h.Version, 3);
    // The frame size is in macroblocks of 16 pixels, rounded up: 1080 gives 1095 / 16 = 68, and 0
    // stays 0. The picture size in pixels follows separately.
    Put_Be(out, (h.Width + 15) / 16, 2);
    Put_Be(out, (h.Height + 15) / 16, 2);
    Put_Be(out, h.Width, 3);
    Put_Be(out, h.Height, 3);
    // The picture's offset within the coded frame, one byte for each axis.
    out.insert(out.end(), {0, 0});
    Put_Be(out, h.Rate_N, 4);
    Put_Be(out, h.Rate_D, 4);
    Put_Be(out, h.Aspect_N, 3);
    Put_Be(out, h.Aspect_D, 3);
    out.push_back(0); // CS
    Put_Be(out, h.Nominal_Bit_Rate, 3);
    // QUAL is the top six bits, so 0xC0 sets it to 48 and leaves the other fields 0.
    out.insert(out.end(), {0xC0, 0x00}); // QUAL, KFGSHIFT, PF, reserved
    return out;
}

// Serves as the packet after the identification header, which is what brings the parser to its
// end.
const Bytes Comment = {0x81, 't', 'h', 'e', 'o', 'r', 'a', 0, 0, 0, 0};

} // namespace

TEST(Theora, FixtureFedOnePacketThenTheRest)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes stream = AvcTest::Read_Fixture("theora.raw");
    ASSERT_GT(stream.size(), 42u);
    const Bytes identification(stream.begin(), stream.begin() + 42);
    const Bytes rest(stream.begin() + 42, stream.end());
    // With the identification header alone the parser is not done yet; it takes a further packet
    // to finish it.
    const Frame_Run first = Feed_Frames(std::make_unique<File_Theora>(), {identification}, false);
    EXPECT_FALSE(first.Done);
    const Frame_Run run = Feed_Frames(std::make_unique<File_Theora>(), {identification, rest}, false);
    EXPECT_TRUE(run.Done);
    // The whole list is compared, so an unexpected extra field fails the test as surely as a
    // missing one.
    EXPECT_EQ(run.Video_Fields(), "Codec=Theora\nDisplayAspectRatio=1.333\nFormat=Theora\nFrameRate=25.000\n"
                                  "Height=240\nWidth=320\n");
}

TEST(Theora, IdentificationHeaderFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Identification Header;
        const char* Fields;
    };
    // The display ratio is width times Aspect_N over height times Aspect_D: 720 * 4 / (576 * 3) =
    // 1.667. A zero Aspect_D counts as square, so 640 / 480 = 1.333. A zero rate leaves out
    // FrameRate, and a zero height leaves out the ratio but is itself reported. A version that
    // fails the test keeps only the codec and format.
    const Case cases[] = {
        {"3.2.1 at 29.97", {},
         "Codec=Theora\nDisplayAspectRatio=1.778\nFormat=Theora\nFrameRate=29.970\nHeight=1080\nWidth=1920\n"},
        {"PARD 0 is square", {.Width = 640, .Height = 480, .Aspect_N = 4, .Aspect_D = 0},
         "Codec=Theora\nDisplayAspectRatio=1.333\nFormat=Theora\nFrameRate=29.970\nHeight=480\nWidth=640\n"},
        {"PAR 4:3, no rate, a bit rate",
         {.Width = 720, .Height = 576, .Rate_N = 0, .Aspect_N = 4, .Aspect_D = 3, .Nominal_Bit_Rate = 800000},
         "BitRate_Nominal=800000\nCodec=Theora\nDisplayAspectRatio=1.667\nFormat=Theora\nHeight=576\nWidth=720\n"},
        {"height 0", {.Width = 720, .Height = 0}, "Codec=Theora\nFormat=Theora\nFrameRate=29.970\nHeight=0\nWidth=720\n"},
        {"3.1.0 fails the version test", {.Version = 0x030100}, "Codec=Theora\nFormat=Theora\n"},
        {"3.3.0 passes it", {.Version = 0x030300},
         "Codec=Theora\nDisplayAspectRatio=1.778\nFormat=Theora\nFrameRate=29.970\nHeight=1080\nWidth=1920\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Frame_Run run = Feed_Frames(std::make_unique<File_Theora>(), {Header(c.Header), Comment}, false);
        EXPECT_TRUE(run.Done);
        EXPECT_EQ(run.Video_Fields(), c.Fields);
    }
}

TEST(Theora, AShortFirstPacketDescribesNothingAndTheNextIsReadInstead)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes full = Header({});
    // 30 bytes end after the frame rate and before the aspect ratio. Width and height are complete
    // by then, yet nothing may be reported from them.
    const Bytes cut(full.begin(), full.begin() + 30);
    const Frame_Run run = Feed_Frames(std::make_unique<File_Theora>(), {cut}, false);
    EXPECT_FALSE(run.Recognised);
    EXPECT_EQ(run["Video/count"], "0");
    // The full header comes second here and must still be taken as the identification header, with
    // Comment after it to end the parsing.
    const Frame_Run then = Feed_Frames(std::make_unique<File_Theora>(), {cut, full, Comment}, false);
    EXPECT_TRUE(then.Done);
    EXPECT_EQ(then["Video/0/Width"], "1920");
}

TEST(Theora, ThroughOgg)
{
    QuorvintaTest::Global_Settings_Guard restore;
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/video/theora.ogg")),
              1u);
    auto field = [&instance](const char16_t* name) {
        return instance.Field_By_Name(QuorvintaLib::Stream_Video, 0, name).Encode_Utf8();
    };
    // The same size, rate and ratio as the raw stream gives in FixtureFedOnePacketThenTheRest, now
    // reached through the container.
    EXPECT_EQ(field(u"Format"), "Theora");
    EXPECT_EQ(field(u"Width"), "320");
    EXPECT_EQ(field(u"Height"), "240");
    EXPECT_EQ(field(u"FrameRate"), "25.000");
    EXPECT_EQ(field(u"DisplayAspectRatio"), "1.333");
}
