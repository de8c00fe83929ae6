// MPEG-4 Visual user data: the encoder text picked out of each element, the DivX 5 and
// XviD builds looked up in the built-in tables, and the camera block of "key: value"
// lines.
#include "parsers/video/Mpeg4v_Test_Support.h"

using namespace Mpeg4vTest;

namespace {

// The headers, the user data elements in turn, then two VOPs.
Bytes With_User_Data(const std::vector<Bytes>& user_data)
{
    Bytes stream = Stream_Headers();
    for (const Bytes& element : user_data)
        stream.insert(stream.end(), element.begin(), element.end());
    Vop_Fields p;
    p.Type = 1;
    return Concat({stream, Vop(Vol_Fields{}), Vop(Vol_Fields{}, p)});
}

Bytes User_Data_Bytes(const Bytes& body) { return Element(0xB2, body); }

} // namespace

TEST(Mpeg4v_User_Data, EncoderTextsAndBuilds)
{
    const struct {
        const char* Name;
        std::vector<Bytes> User_Data;
        const char* Library;
        const char* Library_Name;
        const char* Version;
        const char* Date;
    } cases[] = {
        // 1393 is not in the DivX table: the build is the version, without a date.
        {"DivX, unknown build", {User_Data("DivX503b1393p")}, "DivX503b1393p", "DivX", "1393", ""},
        {"DivX, known build", {User_Data("DivX503b413p")}, "DivX503b413p", "DivX", "5.0.0", "UTC 2002-03-04"},
        {"DivX, Build", {User_Data("DivX503Build 413")}, "DivX503Build 413", "DivX", " 413", ""},
        {"XviD build number", {User_Data("XviD0046")}, "XviD0046", "XviD", "1.1.2", "UTC 2006-11-01"},
        {"XviD cvs build", {User_Data("XviDC046")}, "XviDC046", "XviD", "1.1.2", "UTC 2006-11-01"},
        {"XviD build date",
         {User_Data("XviD build=2009/01/01")},
         "XviD build=2009/01/01",
         "XviD",
         " build=2009/01/01",
         "UTC 2009-01-01"},
        // "build" completes the text before; "Build" is searched with its capital, and
        // the first "b" and the next "p" still enclose 1393.
        {"a build written apart",
         {User_Data("DivX503b1393p"), User_Data("build 1234")},
         "DivX503b1393p build 1234",
         "DivX",
         "1393",
         ""},
        // A later text that matches neither keeps the name, version and date found.
        {"a later plain text", {User_Data("XviD0046"), User_Data("Lavc59")}, "Lavc59", "XviD", "1.1.2",
         "UTC 2006-11-01"},
        // The text starts at four printable bytes in a row and ends at the first byte
        // that is neither printable nor a line end ("@" is neither).
        {"padding around the text",
         {User_Data_Bytes({0x01, 'a', 0x02, 0x80, 'L', 'a', 'v', 'c', '5', '9', '@', 'x', 'y', 'z', 'w'})},
         "Lavc59",
         "",
         "",
         ""},
        {"a byte before an encoder name", {User_Data("Xencoder 1")}, "encoder 1", "", "", ""},
        {"bytes before MPEG", {User_Data("abcMPEG-4 by Foo")}, "bcMPEG-4 by Foo", "", "", ""},
        {"no four printable bytes", {User_Data_Bytes({'a', 'b', 'c', 0x01, 'd', 'e', 0x00, 0x80})}, "", "", "", ""},
        {"three bytes", {User_Data("abc")}, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4v_Run run = Run_Every_Split(With_User_Data(c.User_Data));
        EXPECT_EQ(run["#library"], c.Library);
        EXPECT_EQ(run["Video/0/Encoded_Library"], c.Library);
        EXPECT_EQ(run["Video/0/Encoded_Library/Name"], c.Library_Name);
        EXPECT_EQ(run["Video/0/Encoded_Library/Version"], c.Version);
        EXPECT_EQ(run["Video/0/Encoded_Library/Date"], c.Date);
        // User data changes neither the expected nor the wanted start codes.
        const Mpeg4v_Run plain = Run_Every_Split(With_User_Data({}));
        EXPECT_EQ(run["#listed"], plain["#listed"]);
        EXPECT_EQ(run["#wanted"], plain["#wanted"]);
    }
}

TEST(Mpeg4v_User_Data, CameraBlock)
{
    const std::string lines = "CamTim: 2010-03-04 Thu 05:06:07\r\n"
                              "FrmRate: 30\r\n"
                              "TimStamp: 123456\r\n"
                              "CamPos: P01001200340056M\r\n"
                              "AlmEvent: 0000000000000001\r\n"
                              "Other: value\r\n";
    ASSERT_GE(lines.size(), 120u);
    ASSERT_LE(lines.size(), 140u);
    // A second block is ignored, however different.
    std::string second = lines;
    second.replace(second.find("TimStamp: 123456"), 16, "TimStamp: 654321");
    const Mpeg4v_Run run = Run_Every_Split(With_User_Data({User_Data(lines), User_Data(second)}));
    EXPECT_EQ(run["General/0/Recorded_Date"], "2010-03-04 05:06:07");
    EXPECT_EQ(run["Video/0/FrameRate"], "25.000 / 30.000"); // added to the layer's
    EXPECT_EQ(run["Video/0/Delay"], "123456");
    EXPECT_EQ(run["Video/0/Delay_Source"], "Stream");
    EXPECT_EQ(run["Video/0/Pan / Tilt / Zoom / Status"], "18 / 52 / 86 / Move");
    EXPECT_EQ(run["Video/0/Alarm event"], "0000000000000001");
    EXPECT_EQ(run["Video/0/Encoded_Library"], ""); // a camera block is no encoder text

    // The state of the camera, and values of other lengths, which are not written.
    const struct {
        const char* Position;
        const char* Expected;
    } positions[] = {
        {"P01001200340056S", "18 / 52 / 86 / Stop"},
        {"P01001200340056X", "18 / 52 / 86 / 88"}, // any other state as its code
        {"P0100FF0034005M", ""},
    };
    for (const auto& p : positions) {
        SCOPED_TRACE(p.Position);
        std::string block = lines;
        block.replace(block.find("P01001200340056M"), 16, p.Position);
        if (block.size() < 120)
            block += "Pad: 1\r\n";
        const Mpeg4v_Run position_run = Run_Every_Split(With_User_Data({User_Data(block)}));
        EXPECT_EQ(position_run["Video/0/Pan / Tilt / Zoom / Status"], p.Expected);
    }

    // Out of the 120 to 140 bytes of a block, the lines are ordinary text.
    const std::string short_block = lines.substr(0, 119);
    const Mpeg4v_Run text_run = Run_Every_Split(With_User_Data({User_Data(short_block)}));
    EXPECT_EQ(text_run["Video/0/Delay"], "");
    EXPECT_EQ(text_run["General/0/Recorded_Date"], "");
    EXPECT_EQ(text_run["#library"].rfind("CamTim: 2010-03-04", 0), 0u);
}
