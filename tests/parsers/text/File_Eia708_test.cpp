// The CEA-708 decoder, fed its cc_type 2 and 3 pairs two bytes at a time as its carriers
// do: DTVCC packets, service blocks, the code tables and the window commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "parsers/text/File_Eia708.h"
#include "tools/inject_captions_lib.h"

using CaptionInject::Bytes;
using QuorvintaLib::File_Eia708;
using QuorvintaLib::Stream_Text;

namespace {

// Runs one parser with its own configuration. Config is declared first because the constructor
// hands its address to Parser, and members are destroyed in reverse order.
struct Decoder {
    QuorvintaLib::Options_PerFile Config;
    File_Eia708 Parser;

    explicit Decoder(bool show_empty = false)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        // The option is set before the parser is attached and started, so it is in place when the
        // first byte arrives.
        if (show_empty)
            Config.Apply_Option(u"file_eia708_displayemptystream", u"1");
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(QuorvintaLib::All_Ones);
    }
    // One packet as a carrier gives it: an empty feed with cc_type 4, the first pair with
    // cc_type 3, the others with cc_type 2.
    void Feed_Packet(const Bytes& packet)
    {
        // Cc_Type is a member that the carrier sets ahead of a feed. It keeps its value until
        // changed, so it has to be written before the call it describes.
        Parser.Cc_Type = 4;
        Parser.Feed_Bytes(nullptr, 0);
        // The condition needs two bytes, so an odd last byte would not be sent. For an empty
        // packet 0 + 1 < 0 is false at once and just the cc_type 4 feed remains, which the tests
        // use to flush.
        for (std::size_t i = 0; i + 1 < packet.size(); i += 2) {
            Parser.Cc_Type = i == 0 ? 3 : 2;
            Parser.Feed_Bytes(packet.data() + i, 2);
        }
    }
    // Ends the input before it reads the streams, so it belongs last: a packet fed after it would
    // come too late.
    std::vector<std::string> Ids()
    {
        Parser.Feed_End();
        std::vector<std::string> ids;
        for (std::uint32_t i = 0; i < Parser.Count_Items(Stream_Text); ++i) {
            EXPECT_EQ(Parser.Read_Field_Named(Stream_Text, i, "Format"), u"EIA-708");
            ids.push_back(Parser.Read_Field_Named(Stream_Text, i, "ID").Encode_Utf8());
        }
        return ids;
    }
    // Services is indexed by service number and can have gaps: with services 1 and 3, slot 2 is
    // empty. Both the range and the pointer are therefore tested before the slot is used.
    QuorvintaLib::Caption708_Service& Service(std::size_t number)
    {
        if (number >= Parser.Services.size() || !Parser.Services[number]) {
            ADD_FAILURE() << "no service " << number;
            // Static because a reference to it is returned. The failure has been recorded by then,
            // and the caller gets an object to look at instead of a null pointer.
            static QuorvintaLib::Caption708_Service none;
            return none;
        }
        return *Parser.Services[number];
    }
};

// Define window `id`; `visible`, `relative`, anchors, anchor point and count fields.
Bytes Define(std::uint8_t id, bool visible, bool relative, std::uint8_t vertical, std::uint8_t horizontal,
             std::uint8_t anchor_point, std::uint8_t rows_field, std::uint8_t columns_field)
{
    // The opcode holds the window id, so id must be 0 to 7 (0x98 to 0x9F), and six parameter bytes
    // follow. The row and column fields are one less than the count: 1 and 31 define 2 rows of 32.
    // The vertical anchor shares its byte with the relative flag and must stay below 0x80.
    return {std::uint8_t(0x98 + id),         std::uint8_t(visible ? 0x20 : 0),
            std::uint8_t((relative ? 0x80 : 0) | vertical), horizontal,
            std::uint8_t(anchor_point << 4 | rows_field), columns_field, 0};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A packet with one block for `service` holding `codes`.
Bytes Packet(std::uint8_t service, const Bytes& codes)
{
    return CaptionInject::Dtvcc_Packet(CaptionInject::Service_Block(service, codes));
}

// A visible 2 x 32 window 0 at the screen's top left.
const Bytes Window_0 = Define(0, true, false, 0, 0, 0, 1, 31);

// Returns the row as text without trailing blanks. Blanks before or between characters are kept,
// so a wrong pen column is visible in the result. A missing window gives the same empty string as
// an empty row, so tests that care about the difference look at Windows directly.
std::u16string Window_Row(QuorvintaLib::Caption708_Service& service, std::size_t window, std::size_t row)
{
    std::u16string text;
    if (service.Windows[window] && row < service.Windows[window]->Cells.size())
        for (const auto& cell : service.Windows[window]->Cells[row])
            text += cell.Character;
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    return text;
}

// Reads the composed screen rather than one window, which shows whether the window's text was
// really put on display. The row is not range-checked.
std::u16string Screen_Row(QuorvintaLib::Caption708_Service& service, std::size_t row)
{
    std::u16string text;
    for (const auto& cell : service.Screen[row])
        text += cell.Character;
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    return text;
}

// Packets are fed in order to one decoder. Check may be null, and it looks at windows and screens
// before the input is ended; Ids is compared afterwards.
struct Decoder_Case {
    const char* Name;
    std::vector<Bytes> Packets;
    bool Show_Empty;
    std::vector<std::string> Ids;
    std::function<void(Decoder&)> Check;
};

} // namespace

TEST(Eia708, PacketsServicesAndCommands)
{
    const Bytes null_packet{0x02, 0x00}; // one null service header
    // Two cases depend on block framing. In "command past block_size", 0x23 opens service 1 with 3
    // bytes; these run out inside the window command, and 0x61 is then read as a header for
    // service 3 with 1 byte. In "128-byte packet", 3 + 125 bytes fill the first packet, so 0x02
    // starts the next one.
    const Decoder_Case cases[] = {
        {"one service", {Packet(1, {'A'})}, false, {"1"}, nullptr},
        {"services in number order", {Packet(3, {'A'}), Packet(1, {'B'})}, false, {"1", "3"}, nullptr},
        {"none, shown empty", {null_packet}, true, {"1"}, nullptr},
        {"none", {null_packet}, false, {}, nullptr},
        // packet_size_code 0: 128 bytes; the packet after it is read from its own header.
        {"128-byte packet",
         {Join({{0x00, 0x21, 'A'}, Bytes(125, 0), {0x02, 0x60}})},
         false,
         {"1", "3"},
         nullptr},
        {"extended service", {CaptionInject::Dtvcc_Packet({0xE1, 20, 'A'})}, false, {"20"}, nullptr},
        {"define window origins",
         {Packet(1, Join({Define(0, false, true, 0, 50, 0, 0, 0), Define(1, false, false, 0, 50, 0, 0, 0)}))},
         false,
         {"1"},
         [](Decoder& d) {
             // The same anchor value 50 is read in two units. Relative, it is a percentage: 50 %
             // of 32 columns is 16. Absolute, five units make a column: 50 / 5 = 10.
             EXPECT_EQ(d.Service(1).Windows[0]->Column_Origin, 16);
             EXPECT_EQ(d.Service(1).Windows[1]->Column_Origin, 10);
             // Defining a window also selects it, so the last one defined is current.
             EXPECT_EQ(d.Service(1).Current_Window, 1);
         }},
        {"row and column counts",
         {Packet(1, Define(2, false, false, 0, 0, 0, 14, 50))},
         false,
         {"1"},
         [](Decoder& d) {
             // The fields 14 and 50 ask for 15 rows and 51 columns. Both are limited, to 12 and
             // 32, and the cell storage has to follow the limited counts.
             const auto& window = *d.Service(1).Windows[2];
             EXPECT_EQ(window.Row_Count, 12);
             EXPECT_EQ(window.Column_Count, 32);
             // Fatal, because the next line reads row 11.
             ASSERT_EQ(window.Cells.size(), 12u);
             EXPECT_EQ(window.Cells[11].size(), 32u);
         }},
        {"note and ellipsis",
         {Packet(1, Join({Window_0, {'a', 0x7F, 0x10, 0x25, 0x10, 0x2C, 0xE9}}))},
         false,
         {"1"},
         [](Decoder& d) {
             // 0x7F is the music note in this code set, not a control code. 0x10 makes the next
             // byte an extended code: 0x25 comes out as three dots and 0x2C as the two letters OE.
             EXPECT_EQ(Window_Row(d.Service(1), 0, 0), u"a\u266A...OE\u00E9");
             EXPECT_EQ(Screen_Row(d.Service(1), 0), u"a\u266A...OE\u00E9");
         }},
        {"set window attributes takes 4 bytes",
         {Packet(1, Join({Window_0, {0x97, 0x41, 0x42, 0x43, 0x44, 'X'}}))},
         false,
         {"1"},
         [](Decoder& d) { EXPECT_EQ(Window_Row(d.Service(1), 0, 0), u"X"); }},
        {"EXT1 0x80 takes 4 bytes",
         {Packet(1, Join({Window_0, {0x10, 0x80, 'A', 'B', 'C', 'D', 'E'}}))},
         false,
         {"1"},
         [](Decoder& d) { EXPECT_EQ(Window_Row(d.Service(1), 0, 0), u"E"); }},
        {"delete window 1 with only window 0",
         {Packet(1, Join({Window_0, {'A', 0x8C, 0x02}}))},
         false,
         {"1"},
         [](Decoder& d) {
             EXPECT_FALSE(d.Service(1).Windows[0]);
             EXPECT_EQ(d.Service(1).Current_Window, 255);
             EXPECT_EQ(Screen_Row(d.Service(1), 0), u""); // its area emptied first
         }},
        // A bit that must be 0: the rest of the packet is not decoded.
        {"must-be-zero bit",
         {CaptionInject::Dtvcc_Packet(Join({CaptionInject::Service_Block(1, Join({Window_0, {0x92, 0x80, 0x00, 'A'}})),
                                            CaptionInject::Service_Block(2, {'B'})}))},
         false,
         {"1"},
         [](Decoder& d) { EXPECT_EQ(Window_Row(d.Service(1), 0, 0), u""); }},
        // Define window needs 6 bytes, the block has 2 left: the block ends, the next
        // block is read from its header.
        {"command past block_size",
         {CaptionInject::Dtvcc_Packet({0x23, 0x98, 0x20, 0x00, 0x61, 'A'})},
         false,
         {"1", "3"},
         [](Decoder& d) { EXPECT_FALSE(d.Service(1).Windows[0]); }},
        {"pen, backspace and carriage returns",
         {Packet(1, Join({Window_0, {'A', 'B', 0x08, 'C', 0x0D, 'D', 0x0D, 'E', 0x92, 0x00, 0x05, 'F'}}))},
         false,
         {"1"},
         [](Decoder& d) {
             // Two rows: the second carriage return scrolled "AC" away.
             EXPECT_EQ(Window_Row(d.Service(1), 0, 0), u"D    F");
             // "E" was written after the scroll, on the last row. The pen command then moved to
             // row 0, column 5, which leaves four blanks between "D" and "F" and does not touch
             // this row.
             EXPECT_EQ(Window_Row(d.Service(1), 0, 1), u"E");
             EXPECT_EQ(Screen_Row(d.Service(1), 0), u"D    F");
             EXPECT_EQ(Screen_Row(d.Service(1), 1), u"E");
         }},
        {"hide, toggle and clear",
         {Packet(1, Join({Window_0, {'A', 0x8A, 0x01, 'B', 0x8B, 0x01, 'C', 0x88, 0x01, 'D'}}))},
         false,
         {"1"},
         [](Decoder& d) {
             // Hidden: cells and screen emptied; toggled back: shown again; cleared: the
             // pen back at the start.
             EXPECT_EQ(Window_Row(d.Service(1), 0, 0), u"D");
             // Leading blanks are not trimmed, so a pen left where it was by the clear would show
             // up as blanks before "D".
             EXPECT_EQ(Screen_Row(d.Service(1), 0), u"D");
         }},
    };
    for (const Decoder_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh decoder per case, so windows and services of one case cannot leak into the next.
        Decoder decoder(c.Show_Empty);
        for (const Bytes& packet : c.Packets)
            decoder.Feed_Packet(packet);
        // Held until the next packet start, as a carrier's next cc_type 3 would.
        decoder.Feed_Packet({});
        // Runs ahead of Ids, which ends the input.
        if (c.Check)
            c.Check(decoder);
        EXPECT_EQ(decoder.Ids(), c.Ids);
    }
}

TEST(Eia708, PairsBeforeThePacketStartArePassedOver)
{
    Decoder decoder;
    // Taken as a packet start, 0x21 would be a plausible header, so the pair would matter if the
    // decoder did not wait for cc_type 3.
    const Bytes stray{0x21, 'A'};
    decoder.Parser.Cc_Type = 2;
    decoder.Parser.Feed_Bytes(stray.data(), 2);
    EXPECT_FALSE(decoder.Parser.Is_Recognised());
    decoder.Feed_Packet(Packet(2, {'A'}));
    decoder.Feed_Packet({});
    EXPECT_TRUE(decoder.Parser.Is_Recognised());
    // Service 2 alone also shows that the stray bytes were not put in front of the real packet.
    EXPECT_EQ(decoder.Ids(), std::vector<std::string>{"2"});
}

TEST(Eia708, PositionResetEmptiesCellsUnlessTheEmptyFeed)
{
    Decoder decoder;
    decoder.Feed_Packet(Packet(1, Join({Window_0, {'H', 'i'}})));
    decoder.Feed_Packet({});
    // The reference is used across both resets below, which works because a reset empties the
    // service's cells without replacing the service.
    auto& service = decoder.Service(1);
    ASSERT_EQ(Screen_Row(service, 0), u"Hi");

    // Reset_Position looks at the Cc_Type set last. With 4, the value of the empty feed, the text
    // has to survive.
    decoder.Parser.Cc_Type = 4;
    decoder.Parser.Reset_Position();
    EXPECT_EQ(Window_Row(service, 0, 0), u"Hi");
    EXPECT_EQ(Screen_Row(service, 0), u"Hi");

    // The same call with a caption data type does clear the text, both in the window and on the
    // screen.
    decoder.Parser.Cc_Type = 2;
    decoder.Parser.Reset_Position();
    EXPECT_EQ(Window_Row(service, 0, 0), u"");
    EXPECT_EQ(Screen_Row(service, 0), u"");
    // Windows, their visibility and pens stay.
    ASSERT_TRUE(service.Windows[0]);
    EXPECT_TRUE(service.Windows[0]->Visible);
    // After "Hi" the pen is at column 2, and it stays there: new text would go on from that column
    // although the cells before it are now blank.
    EXPECT_EQ(service.Windows[0]->Pen_Column, 2);
    EXPECT_EQ(service.Current_Window, 0);
}

TEST(Eia708, SameServicesForEveryPairSplit)
{
    // A packet cut over several feeds is held until whole.
    const Bytes packet = Packet(1, Join({Window_0, {'H', 'e', 'l', 'l', 'o', 0x0D, 'W'}}));
    Decoder decoder;
    // Feeds by hand instead of through Feed_Packet, to look at the decoder between the pairs.
    decoder.Parser.Cc_Type = 3;
    decoder.Parser.Feed_Bytes(packet.data(), 2);
    for (std::size_t i = 2; i + 1 < packet.size(); i += 2) {
        // Checked before each further pair, the last one included: no service may appear from a
        // packet that is still incomplete.
        EXPECT_TRUE(decoder.Parser.Services.empty()) << i;
        decoder.Parser.Cc_Type = 2;
        decoder.Parser.Feed_Bytes(packet.data() + i, 2);
    }
    // No flushing feed comes before this: the packet is decoded as soon as its last pair completes
    // it.
    EXPECT_EQ(Window_Row(decoder.Service(1), 0, 0), u"Hello");
    EXPECT_EQ(Window_Row(decoder.Service(1), 0, 1), u"W");
}
