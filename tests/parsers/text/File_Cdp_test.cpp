// Caption distribution packets, one per call: the checksum, the header and its
// identifier, the sections, the atom form of MPEG-4 caption tracks, and the decoders fed.
#include "parsers/text/Ancillary_Test_Support.h"

#include "parsers/text/File_Cdp.h"
#include "parsers/text/File_Eia708.h"

#include <functional>

using namespace AncillaryTest;
using AncillaryWrite::Cdp_Writer;
using QuorvintaLib::File_Cdp;
using QuorvintaLib::Stream_General;

namespace {

struct Cdp_Case {
    const char* Name;
    Bytes Payload;
    bool Final_Cut;
    bool Recognised;
    bool Refused;
    std::vector<std::string> Streams;
};

Bytes With_Checksum_Off(Bytes cdp)
{
    cdp[cdp.size() - 2] ^= 0x01; // the footer's sequence counter
    return cdp;
}

Bytes Cdp_With(const std::function<void(Cdp_Writer&)>& change)
{
    Cdp_Writer cdp;
    cdp.Cc_Data = Roll_Up_Words();
    change(cdp);
    return cdp.Build();
}

} // namespace

TEST(Cdp, PacketsAndTheirSections)
{
    const std::vector<std::string> cc1 = {"CC1/CDP/EIA-608"};
    const Cdp_Case cases[] = {
        {"cc_data and footer", Cdp_Of(Roll_Up_Words()), false, true, false, cc1},
        {"checksum off", With_Checksum_Off(Cdp_Of(Roll_Up_Words())), false, false, false, {}},
        {"atom form", AncillaryWrite::Ccdp_Atom(Cdp_Of(Roll_Up_Words())), true, true, false,
         {"CC1/Final Cut / CDP/EIA-608"}},
        {"other atom type", AncillaryWrite::Ccdp_Atom(Cdp_Of(Roll_Up_Words()), "cdat"), true, false, true, {}},
        {"other identifier", Cdp_With([](Cdp_Writer& c) { c.Identifier = 0x9668; }), false, false, true, {}},
        // A future section of length 3 is 5 bytes in all; the cc_data after it is read.
        {"future section", Cdp_With([](Cdp_Writer& c) {
             c.Cc_Data.reset();
             AncillaryWrite::Cdp_Writer inner;
             inner.Cc_Data = Roll_Up_Words();
             const Bytes with_cc = inner.Build();
             c.Sections = {{0x80, 3, 0x72, 0x72, 0x72}, Bytes(with_cc.begin() + 7, with_cc.end() - 4)};
         }),
         false, true, false, cc1},
        // Section id 0x10 ends the packet: the cc_data after it is not read.
        {"section 0x10", Cdp_With([](Cdp_Writer& c) {
             c.Cc_Data.reset();
             AncillaryWrite::Cdp_Writer inner;
             inner.Cc_Data = Roll_Up_Words();
             const Bytes with_cc = inner.Build();
             c.Sections = {{0x10}, Bytes(with_cc.begin() + 7, with_cc.end() - 4)};
         }),
         false, true, false, {}},
        // Wrong time-code marker bits: the rest of the packet is not trusted.
        {"time code markers", Cdp_With([](Cdp_Writer& c) { c.Time = AncillaryWrite::Time_Code{1, 2, 3, 4, false, true}; }),
         false, true, false, {}},
        {"time code and services", Cdp_With([](Cdp_Writer& c) {
             c.Time = AncillaryWrite::Time_Code{23, 59, 59, 24, true};
             c.Services = {"eng", "fra"};
             c.Sections = {{0xFF, 0xFF}};
         }),
         false, true, false, cc1},
        {"future section past the packet end", Cdp_With([](Cdp_Writer& c) {
             c.Sections = {{0x75, 9, 1}}; // 9 bytes claimed, 5 left with the footer
         }),
         false, true, false, cc1},
    };
    for (const Cdp_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Child_Run<File_Cdp> run;
        run.Get().Final_Cut = c.Final_Cut;
        run.Start();
        run.Feed(c.Payload);
        EXPECT_EQ(run.Get().Is_Recognised(), c.Recognised);
        EXPECT_EQ(run.Get().Is_Done(), c.Refused);
        if (c.Recognised) {
            EXPECT_EQ(run.Field(Stream_General, 0, "Format"), c.Final_Cut ? "Final Cut CDP" : "CDP");
        }
        if (!c.Recognised) { // a dropped or refused packet leaves the decoders untouched
            for (const auto& decoder : run.Get().Decoders)
                EXPECT_FALSE(decoder);
        }
        EXPECT_EQ(run.Streams(), c.Streams);
    }
}

TEST(Cdp, ThreeDecodersPopulatedPopulateTheCdp)
{
    Child_Run<File_Cdp> run;
    run.Start();
    const std::vector<AncillaryWrite::Cc_Entry> slots[] = {
        Roll_Up_Words(0), Roll_Up_Words(1), AncillaryWrite::Packet_Entries(Service_1_Packet())};
    std::uint16_t sequence = 0;
    for (std::size_t slot = 0; slot < 3; ++slot) {
        run.Feed(Cdp_Of(slots[slot], sequence++));
        ASSERT_TRUE(run.Get().Decoders[slot]);
        EXPECT_EQ(run.Get().Populated_Decoders, slot);
        // The decoder populates (as it does once it has seen enough); the CDP counts it
        // at its next pair, once whatever follows.
        run.Get().Decoders[slot]->Populate_Streams();
        for (int again = 0; again < 2; ++again)
            run.Feed(Cdp_Of(slots[slot], sequence++));
        EXPECT_EQ(run.Get().Populated_Decoders, slot + 1);
        EXPECT_EQ(run.Get().Is_Populated(), slot == 2);
    }
    EXPECT_EQ(run.Get().Frame_Count, 9u);
    EXPECT_EQ(run.Streams(), (std::vector<std::string>{"CC1/CDP/EIA-608", "CC3/CDP/EIA-608", "1/CDP/EIA-708"}));
}

TEST(Cdp, Cea708DecoderGetsTheAspectRatioAndNoEmptyFeed)
{
    Child_Run<File_Cdp> run;
    run.Get().Aspect_Ratio = 16.0 / 9.0;
    run.Start();
    const Bytes packet = Cdp_Of(AncillaryWrite::Packet_Entries(Service_1_Packet()));
    run.Feed(packet);
    ASSERT_TRUE(run.Get().Decoders[2]);
    auto& decoder = static_cast<QuorvintaLib::File_Eia708&>(*run.Get().Decoders[2]);
    EXPECT_DOUBLE_EQ(decoder.Aspect_Ratio, 16.0 / 9.0);
    // Two bytes per pair, and no empty feed before the packet start.
    EXPECT_EQ(decoder.Bytes_Fed, 2 * AncillaryWrite::Packet_Entries(Service_1_Packet()).size());
    // An empty call does nothing.
    run.Feed({});
    EXPECT_EQ(run.Get().Frame_Count, 1u);
}
