// The CEA-608 decoder, fed one byte pair per block as its carriers do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "framework/Feed_Helper.h"
#include "parsers/text/File_Eia608.h"

using QuorvintaLib::File_Eia608;
using QuorvintaLib::Stream_Text;

namespace {

using Pair = std::array<std::uint8_t, 2>;

// Line 21 bytes carry odd parity in bit 7.
std::uint8_t Odd_Parity(std::uint8_t c)
{
    c &= 0x7F;
    return std::uint8_t(__builtin_popcount(c) % 2 ? c : c | 0x80);
}

struct Decoder {
    QuorvintaLib::Options_PerFile Config;
    File_Eia608 Parser;

    explicit Decoder(std::uint8_t field = 255, bool show_empty = false)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        if (show_empty)
            Config.Apply_Option(u"file_eia608_displayemptystream", u"1");
        Parser.Field_Number = field;
        Parser.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser.Feed_Start(QuorvintaLib::All_Ones);
    }
    // Each pair with odd parity, as transmitted.
    Decoder& Feed(const std::vector<Pair>& pairs)
    {
        for (const Pair& pair : pairs) {
            const std::uint8_t bytes[2] = {Odd_Parity(pair[0]), Odd_Parity(pair[1])};
            Parser.Feed_Bytes(bytes, 2);
        }
        return *this;
    }
    Decoder& Text(const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); i += 2)
            Feed({{std::uint8_t(text[i]), std::uint8_t(i + 1 < text.size() ? text[i + 1] : 0)}});
        return *this;
    }
    std::vector<std::string> Ids()
    {
        Parser.Feed_End();
        std::vector<std::string> ids;
        for (std::uint32_t i = 0; i < Parser.Count_Items(Stream_Text); ++i) {
            EXPECT_EQ(Parser.Read_Field(Stream_Text, i, std::int32_t(QuorvintaLib::Field_Text::Format)), u"EIA-608");
            ids.push_back(Parser.Read_Field(Stream_Text, i, std::int32_t(QuorvintaLib::Field_Text::ID)).Encode_Utf8());
        }
        return ids;
    }
    QuorvintaLib::Caption608_Channel& Channel(std::size_t index)
    {
        EXPECT_LT(index, Parser.Channels.size());
        EXPECT_TRUE(Parser.Channels[index]);
        return *Parser.Channels[index];
    }
    // A row of a memory of a channel, trailing blanks dropped.
    std::u16string Row(std::size_t channel, std::size_t row, bool displayed = true)
    {
        auto& c = Channel(channel);
        const auto& memory = displayed ? c.Displayed : *c.Non_Displayed;
        std::u16string text;
        for (const auto& cell : memory[row])
            text += cell.Character;
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        return text;
    }
};

// Commands on data channel 1 of field 1 (0x14) and of field 2 (0x15).
constexpr Pair RCL{0x14, 0x20}, EOC{0x14, 0x2F}, ENM{0x14, 0x2E}, EDM{0x14, 0x2C}, RU2{0x14, 0x25}, RDC{0x14, 0x29};
constexpr Pair CR{0x14, 0x2D}, TR{0x14, 0x2A}, BS{0x14, 0x21}, DER{0x14, 0x24};
constexpr Pair PAC_ROW15{0x14, 0x70}; // row 15 (0-based 14), white, column 0

} // namespace

TEST(Eia608, PopOnCaptionIsShownAtEndOfCaption)
{
    Decoder d(0);
    d.Feed({RCL, RCL, ENM, ENM, PAC_ROW15, PAC_ROW15}).Text("HELLO");
    EXPECT_EQ(d.Row(0, 14, false), u"HELLO");
    EXPECT_EQ(d.Row(0, 14), u"");
    d.Feed({EOC, EOC});
    EXPECT_EQ(d.Row(0, 14), u"HELLO");
    EXPECT_EQ(d.Channel(0).Active, 0);
    // Characters for an inactive channel are dropped.
    d.Text("XY");
    EXPECT_EQ(d.Row(0, 14, false), u"");
    EXPECT_EQ(d.Ids(), (std::vector<std::string>{"CC1"}));
}

TEST(Eia608, StreamsOnlyForOpenedChannels)
{
    EXPECT_TRUE(Decoder(0).Text("NO COMMAND").Ids().empty());
    EXPECT_EQ(Decoder(0, true).Text("NO COMMAND").Ids(), (std::vector<std::string>{"CC1", "CC2"}));
    // Data channel 2 (0x1C) and the text channels, in table order.
    EXPECT_EQ(Decoder(0).Feed({{0x1C, 0x29}, TR, RCL}).Ids(), (std::vector<std::string>{"CC1", "CC2", "T1"}));
    EXPECT_EQ(Decoder(1).Feed({RU2, {0x1C, 0x2B}}).Ids(), (std::vector<std::string>{"CC3", "T4"}));
}

TEST(Eia608, FieldNumberFromTheFirstMiscellaneousCode)
{
    EXPECT_EQ(Decoder().Feed({RCL}).Ids(), (std::vector<std::string>{"CC1"}));
    EXPECT_EQ(Decoder().Feed({{0x15, 0x20}, {0x15, 0x2A}}).Ids(), (std::vector<std::string>{"CC3", "T3"}));
    // No miscellaneous code: the channel exists but has no name. A preamble address
    // code does not tell the field.
    Decoder none;
    none.Feed({{0x14, 0x70}});
    EXPECT_EQ(none.Parser.Field_Number, 255);
}

TEST(Eia608, RepeatedControlPairsRunOnce)
{
    // Tab offset 1, sent two and three times in a row.
    Decoder twice(0);
    twice.Feed({RDC, PAC_ROW15, {0x17, 0x21}, {0x17, 0x21}});
    EXPECT_EQ(twice.Channel(0).Column, 1u);
    Decoder thrice(0);
    thrice.Feed({RDC, PAC_ROW15, {0x17, 0x21}, {0x17, 0x21}, {0x17, 0x21}});
    EXPECT_EQ(thrice.Channel(0).Column, 2u);
    // A pair between two copies makes the second count again.
    Decoder between(0);
    between.Feed({RDC, PAC_ROW15, {0x17, 0x21}, {0, 0}, {0x17, 0x21}});
    EXPECT_EQ(between.Channel(0).Column, 2u);
    // Erase displayed memory twice on data channel 2.
    Decoder channel2(0);
    channel2.Feed({{0x1C, 0x29}, {0x1C, 0x70}}).Text("AB");
    channel2.Feed({{0x1C, 0x2C}, {0x1C, 0x2C}});
    EXPECT_EQ(channel2.Row(1, 14), u"");
    // Erasing is the same done twice; a tab offset on data channel 2 tells.
    channel2.Feed({{0x1F, 0x21}, {0x1F, 0x21}});
    EXPECT_EQ(channel2.Channel(1).Column, 3u);
    channel2.Feed({{0x1F, 0x21}, {0x1F, 0x21}, {0x1F, 0x21}});
    EXPECT_EQ(channel2.Channel(1).Column, 5u);
}

TEST(Eia608, CursorAndCharacters)
{
    Decoder d(0);
    d.Feed({RDC, PAC_ROW15});
    // 0x2A and 0x7F are not ASCII; 0x7C is the division sign.
    d.Feed({{0x2A, 0x7F}, {0x7C, 0x5C}});
    EXPECT_EQ(d.Row(0, 14), u"\u00E1\u25A0\u00F7\u00E9");
    // Special character and an extended one that replaces the character before it.
    d.Feed({{0x11, 0x37}, {0x41, 0x00}, {0x12, 0x2B}});
    EXPECT_EQ(d.Row(0, 14), u"\u00E1\u25A0\u00F7\u00E9\u266AC");
    // Backspace and delete to end of row.
    d.Feed({BS});
    EXPECT_EQ(d.Row(0, 14), u"\u00E1\u25A0\u00F7\u00E9\u266A");
    d.Feed({PAC_ROW15, DER});
    EXPECT_EQ(d.Row(0, 14), u"");

    // Column 30, tab 3: column 31; then characters overwrite the last column.
    Decoder edge(0);
    edge.Feed({RDC, {0x14, 0x7E}}); // row 15, indent 28
    EXPECT_EQ(edge.Channel(0).Column, 28u);
    edge.Feed({{0x17, 0x22}});
    EXPECT_EQ(edge.Channel(0).Column, 30u);
    edge.Feed({{0x17, 0x23}});
    EXPECT_EQ(edge.Channel(0).Column, 31u);
    edge.Text("XYZ");
    EXPECT_EQ(edge.Row(0, 14).back(), u'Z');
    EXPECT_EQ(edge.Row(0, 14).size(), 32u);
}

TEST(Eia608, PreambleAddressesAndAttributes)
{
    Decoder d(0);
    d.Feed({RDC, {0x15, 0x40}}); // 0x15 with 0x40-0x7F: row 5 (0-based 4)
    EXPECT_EQ(d.Channel(0).Row, 4u);
    d.Feed({{0x15, 0x60}}); // second row of the pair: 0-based 5
    EXPECT_EQ(d.Channel(0).Row, 5u);
    d.Feed({{0x10, 0x4E}}); // row 11 (0-based 10), white italics
    EXPECT_EQ(d.Channel(0).Row, 10u);
    EXPECT_EQ(d.Channel(0).Attribute, 0x20);
    d.Feed({{0x11, 0x29}}); // mid-row: red... underlined
    EXPECT_EQ(d.Channel(0).Attribute, 0x14);
    d.Feed({{0x11, 0x2E}}); // mid-row italics keep the colour
    EXPECT_EQ(d.Channel(0).Attribute, 0x34);
}

TEST(Eia608, RollUpAndTextRestart)
{
    Decoder d(0);
    d.Feed({RU2, PAC_ROW15}).Text("ONE");
    d.Feed({CR}).Text("TWO");
    EXPECT_EQ(d.Row(0, 13), u"ONE");
    EXPECT_EQ(d.Row(0, 14), u"TWO");
    d.Feed({CR});
    EXPECT_EQ(d.Row(0, 13), u"TWO");
    EXPECT_EQ(d.Row(0, 14), u"");
    EXPECT_EQ(d.Row(0, 12), u""); // two rows only: ONE is gone

    // Text restart opens T1 at row 15 and scrolls the text window.
    Decoder t(0);
    t.Feed({TR}).Text("FIRST");
    t.Feed({CR}).Text("SECOND");
    EXPECT_EQ(t.Row(2, 13), u"FIRST");
    EXPECT_EQ(t.Row(2, 14), u"SECOND");
    EXPECT_EQ(t.Ids(), (std::vector<std::string>{"T1"}));
}

TEST(Eia608, ExtendedDataServicesAreKeptApart)
{
    Decoder d(0);
    d.Feed({RDC, PAC_ROW15}).Text("AB");
    // Start of a program-name packet (class 1, type 3): the printable pair after it
    // belongs to the packet until the end code.
    d.Feed({{0x01, 0x03}, {0x58, 0x59}, {0x0F, 0x10}});
    EXPECT_TRUE(d.Parser.Xds_Packets.empty());
    EXPECT_EQ(d.Parser.Xds_Current, -1);
    d.Text("CD");
    EXPECT_EQ(d.Row(0, 14), u"ABCD");

    // A packet that never ends is cut back to its class and type at 36 bytes, and its
    // pairs still go to it, not to a caption channel.
    Decoder endless(0);
    endless.Feed({RDC, PAC_ROW15, {0x01, 0x03}});
    for (int i = 0; i < 40; ++i)
        endless.Feed({{0x41, 0x42}});
    ASSERT_EQ(endless.Parser.Xds_Packets.size(), 1u);
    EXPECT_LT(endless.Parser.Xds_Packets[0].size(), 36u);
    EXPECT_EQ(endless.Row(0, 14), u"");
    // A continue code returns to it; an opening command leaves XDS.
    endless.Feed({{0x02, 0x03}});
    EXPECT_EQ(endless.Parser.Xds_Current, 0);
    endless.Feed({{0x03, 0x01}, {0x41, 0x42}, {0x04, 0x01}});
    EXPECT_EQ(endless.Parser.Xds_Current, 1);
    endless.Feed({RCL});
    EXPECT_EQ(endless.Parser.Xds_Current, -1);

    // Closing a packet moves the ones after it up: continue codes still find each.
    Decoder three(0);
    three.Feed({{0x01, 0x01}, {0x41, 0x42}, {0x03, 0x02}, {0x41, 0x42}, {0x05, 0x03}, {0x41, 0x42}});
    three.Feed({{0x02, 0x01}, {0x0F, 0x10}}); // back to the first packet, and its end
    ASSERT_EQ(three.Parser.Xds_Packets.size(), 2u);
    three.Feed({{0x06, 0x03}});
    EXPECT_EQ(three.Parser.Xds_Current, 1);
    three.Feed({{0x04, 0x02}});
    EXPECT_EQ(three.Parser.Xds_Current, 0);
    three.Feed({{0x02, 0x01}});
    EXPECT_EQ(three.Parser.Xds_Current, -1); // closed: nothing to continue
}

TEST(Eia608, RegressionOverlongXdsPacketsDoNotPileUp)
{
    // A packet cut back at 36 bytes used to lose its class and type: every later start
    // code of the same kind added a packet and every code searched them all, so that a
    // hostile feed took quadratic time. Now there is at most one packet per class and
    // type, however long the feed.
    Decoder d(0);
    for (int cycle = 0; cycle < 2000; ++cycle) {
        d.Feed({{0x01, 0x01}});
        for (int i = 0; i < 17; ++i)
            d.Feed({{0x41, 0x42}});
    }
    EXPECT_EQ(d.Parser.Xds_Packets.size(), 1u);

    // Every start code (7 classes, 128 types), each run past 36 bytes, then again.
    Decoder all(0);
    for (int round = 0; round < 3; ++round)
        for (std::uint8_t x1 = 0x01; x1 <= 0x0D; x1 += 2)
            for (int type = 0; type < 128; ++type) {
                all.Feed({{x1, std::uint8_t(type)}});
                for (int i = 0; i < 18; ++i)
                    all.Feed({{0x41, 0x42}});
            }
    EXPECT_EQ(all.Parser.Xds_Packets.size(), 7u * 128);
    for (const auto& packet : all.Parser.Xds_Packets)
        EXPECT_LT(packet.size(), 36u);
}

TEST(Eia608, PositionResetClearsScreens)
{
    Decoder d(0);
    d.Feed({RDC, PAC_ROW15}).Text("KEEP");
    d.Parser.On_Position_Reset();
    EXPECT_EQ(d.Row(0, 14), u"");
    EXPECT_EQ(d.Channel(0).Active, 0);
    EXPECT_EQ(d.Parser.Field_Number, 0);
}

TEST(Eia608, FrameTimingFromTheDemuxSettings)
{
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    config.Apply_Option(u"file_demux_rate", u"25");
    config.Apply_Option(u"file_demux_firstframenumber", u"10");
    File_Eia608 parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(QuorvintaLib::All_Ones);
    EXPECT_EQ(parser.Frame_Info.Frame_Duration, 40000000u);
    EXPECT_EQ(parser.Frame_Info.Decode_Time, 0u);
    const std::uint8_t pair[2] = {0x80, 0x80};
    parser.Feed_Bytes(pair, 2);
    parser.Feed_Bytes(pair, 2);
    EXPECT_EQ(parser.Frame_Number, 12u);
    EXPECT_EQ(parser.Frame_Count, 2u);
    EXPECT_EQ(parser.Frame_Info.Decode_Time, 80000000u);
    EXPECT_EQ(parser.Frame_Info.Show_Time, 80000000u);
}
