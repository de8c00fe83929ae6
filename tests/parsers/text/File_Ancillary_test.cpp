// SMPTE 291 ancillary data: the packet forms (flag, 8-bit or 10-bit words, checksum
// word), caption packets fed at once or held and fed later with back-dated decoding
// times, AFD packets kept for the video parser, the bounds of both lists, and the reset.
#include "parsers/text/Ancillary_Test_Support.h"

#include <cstring>

#include "config/Event_Records.h"
#include "config/Options_Global.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/text/File_Cdp.h"

using namespace AncillaryTest;
using AncillaryWrite::Anc_Form;
using AncillaryWrite::Anc_Packet;
using QuorvintaLib::File_Ancillary;
using QuorvintaLib::File_Cdp;

namespace {

constexpr std::uint64_t Frame_Ns = 40000000; // 25 frames per second

// A CDP parser that notes the decoding time and sequence counter of each packet.
struct Recording_Cdp : File_Cdp {
    std::vector<std::pair<std::uint64_t, std::uint16_t>> Seen;
    void On_Raw_Buffer() override
    {
        if (Element_Length >= 7)
            Seen.push_back({Frame_Info.Decode_Time, std::uint16_t(Buffer[Parse_Offset + 5] << 8 | Buffer[Parse_Offset + 6])});
        File_Cdp::On_Raw_Buffer();
    }
};

struct Ancillary_Run : Child_Run<File_Ancillary> {
    Recording_Cdp* Cdp = nullptr;
    // The CDP parser made before the first caption packet, so that it records.
    void Start_Recording()
    {
        Start();
        auto cdp = std::make_unique<Recording_Cdp>();
        Cdp = cdp.get();
        File__Analyze::Feed_Start_Child(cdp.get(), &Get(), All_Ones);
        Get().Cdp_Parser = std::move(cdp);
    }
};

Bytes Caption_Packet(std::uint16_t sequence, const Anc_Form& form = {})
{
    return Anc_Packet(0x61, 0x01, Cdp_Of(Roll_Up_Words(), sequence), form);
}

struct Log_Codes {
    std::vector<std::uint32_t> Codes;
    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        if (size < sizeof(QuorvintaLib::Log_Event))
            return;
        QuorvintaLib::Log_Event event;
        std::memcpy(&event, record, sizeof event);
        static_cast<Log_Codes*>(user)->Codes.push_back(event.Message_Code);
    }
    Log_Codes()
    {
        const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive))
                                 + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        QuorvintaLib::Global_Options().Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
    }
    ~Log_Codes() { QuorvintaLib::Global_Options().Register_Receiver(OrnLib::WideText()); }
};

} // namespace

TEST(Ancillary, CaptionPacketsFedAtOnceWithThePictureKnown)
{
    Ancillary_Run run;
    run.Get().Aspect_Ratio = 16.0 / 9.0;
    run.Get().Frame_Rate = 25;
    run.Start_Recording();
    for (std::uint16_t i = 0; i < 3; ++i) {
        run.Feed(Caption_Packet(i), i * Frame_Ns);
        EXPECT_EQ(run.Cdp->Seen.size(), i + 1u);
    }
    EXPECT_TRUE(run.Get().Held_Cdp_Payloads.empty());
    EXPECT_EQ(run.Cdp->Seen.back(), (std::pair<std::uint64_t, std::uint16_t>{2 * Frame_Ns, 2}));
    EXPECT_DOUBLE_EQ(run.Cdp->Aspect_Ratio, 16.0 / 9.0);
    EXPECT_EQ(run.Get().Frame_Count, 3u);
    EXPECT_EQ(run.Streams(), std::vector<std::string>{"CC1/Ancillary data / CDP/EIA-608"});
}

TEST(Ancillary, HeldPacketsAreFedWithBackDatedTimes)
{
    struct Case {
        const char* Name;
        bool Hold_Cdp;
        bool Known_First; // aspect ratio and frame rate set from the start
        std::size_t Held;  // packets held after the three feeds
    };
    // Hold_Cdp holds each packet until the next call, whose flush it does not stop.
    const Case cases[] = {{"picture unknown", false, false, 3}, {"Hold_Cdp", true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ancillary_Run run;
        run.Get().Hold_Cdp = c.Hold_Cdp;
        if (c.Known_First) {
            run.Get().Aspect_Ratio = 4.0 / 3.0;
            run.Get().Frame_Rate = 25;
        }
        run.Start_Recording();
        for (std::uint16_t i = 0; i < 3; ++i)
            run.Feed(Caption_Packet(i), (10 + i) * Frame_Ns);
        EXPECT_EQ(run.Cdp->Seen.size(), 3 - c.Held);
        EXPECT_EQ(run.Get().Held_Cdp_Payloads.size(), c.Held);
        // The creator learns the picture; its next call, even an empty one, flushes.
        run.Get().Aspect_Ratio = 16.0 / 9.0;
        run.Get().Frame_Rate = 25;
        run.Feed({}, 13 * Frame_Ns);
        EXPECT_EQ(run.Cdp->Seen, (std::vector<std::pair<std::uint64_t, std::uint16_t>>{
                                     {10 * Frame_Ns, 0}, {11 * Frame_Ns, 1}, {12 * Frame_Ns, 2}}));
        EXPECT_TRUE(run.Get().Held_Cdp_Payloads.empty());
        EXPECT_DOUBLE_EQ(run.Cdp->Aspect_Ratio, 16.0 / 9.0);
        // The decoder saw the back-dated time of the last packet.
        ASSERT_TRUE(run.Cdp->Decoders[0]);
        EXPECT_EQ(run.Cdp->Decoders[0]->Frame_Info.Decode_Time, 12 * Frame_Ns);
    }
}

TEST(Ancillary, PacketForms)
{
    struct Case {
        const char* Name;
        Bytes Input;
        bool Ten_Bit, With_Checksum;
        std::uint64_t Frames;   // packets counted
        std::uint64_t Cdp_Fed;  // bytes the CDP parser got
        std::size_t Afd;        // AFD packets kept
    };
    const Bytes cdp = Cdp_Of(Roll_Up_Words());
    const std::uint64_t cdp_size = cdp.size();
    const Anc_Form no_checksum{false, false, false};
    Bytes two = Anc_Packet(0x61, 0x01, cdp, no_checksum);
    const Bytes afd = Anc_Packet(0x41, 0x05, {0x4C, 0, 0, 0, 0, 0, 0, 0}, no_checksum);
    two.insert(two.end(), afd.begin(), afd.end());
    // DID 0x61 as the 10-bit word 0x261: the bytes 0x61 0x02.
    Bytes ten_bit = Anc_Packet(0x61, 0x01, cdp, {false, true, true});
    ten_bit[1] = 0x02;
    Bytes short_packet = Anc_Packet(0x61, 0x01, cdp, no_checksum);
    short_packet.resize(short_packet.size() - 2);
    const Case cases[] = {
        // DC + 4 words in the buffer: the last is a checksum word.
        {"checksum word by its size", Anc_Packet(0x61, 0x01, cdp), false, false, 1, cdp_size, 0},
        {"two packets without checksums", two, false, false, 2, cdp_size, 1},
        {"checksum word by the flag", Anc_Packet(0x61, 0x01, cdp), false, true, 1, cdp_size, 0},
        {"10-bit words", ten_bit, true, true, 1, cdp_size, 0},
        {"SDID 0x02", Anc_Packet(0x61, 0x02, cdp), false, false, 1, 0, 0},
        {"shorter than its DC", short_packet, false, false, 0, 0, 0},
        {"header cut", {0x61, 0x01}, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ancillary_Run run;
        run.Get().Ten_Bit_Words = c.Ten_Bit;
        run.Get().With_Checksum = c.With_Checksum;
        run.Get().Feed_At_Once = 1;
        run.Start();
        run.Feed(c.Input);
        EXPECT_TRUE(run.Get().Is_Recognised());
        EXPECT_EQ(run.Get().Frame_Count, c.Frames);
        EXPECT_EQ(run.Get().Cdp_Parser ? run.Get().Cdp_Parser->Bytes_Fed : 0, c.Cdp_Fed);
        EXPECT_EQ(run.Get().Pending_Afd.size(), c.Afd);
        // Nothing of one feed carries over into the next.
        run.Feed(Anc_Packet(0x41, 0x05, {0x4C}, {false, c.Ten_Bit, true}));
        EXPECT_EQ(run.Get().Frame_Count, c.Frames + 1);
    }
}

TEST(Ancillary, SynchronisesOnTheFlagAfterJunk)
{
    Ancillary_Run run;
    run.Get().Needs_Sync = true;
    run.Get().With_Checksum = 1;
    run.Get().Feed_At_Once = 1;
    run.Start_Recording();
    const Anc_Form flagged{true, false, true};
    Bytes input = {0x12, 0x34, 0x00, 0xFF};
    for (std::uint16_t i = 0; i < 2; ++i) {
        const Bytes packet = Caption_Packet(i, flagged);
        input.insert(input.end(), packet.begin(), packet.end());
        input.insert(input.end(), {0x55, 0x66}); // junk between packets
    }
    run.Feed(input);
    EXPECT_EQ(run.Field(QuorvintaLib::Stream_General, 0, "Format"), "Ancillary");
    EXPECT_EQ(run.Cdp->Seen.size(), 2u);
    // Junk alone neither recognises the parser nor counts.
    Ancillary_Run junk;
    junk.Get().Needs_Sync = true;
    junk.Start();
    junk.Feed(Bytes(40, 0xFF));
    EXPECT_FALSE(junk.Get().Is_Recognised());
    EXPECT_EQ(junk.Get().Frame_Count, 0u);
}

TEST(Ancillary, AfdPacketsWaitForTheVideoParser)
{
    Ancillary_Run run;
    run.Start();
    for (std::uint8_t code = 0; code < 3; ++code)
        run.Feed(Anc_Packet(0x41, 0x05, {std::uint8_t(0x40 | code << 3), 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(run.Get().Pending_Afd.size(), 3u);
    // An empty call keeps the oldest only.
    run.Feed({});
    ASSERT_EQ(run.Get().Pending_Afd.size(), 1u);
    EXPECT_EQ(run.Get().Pending_Afd.front(), (Bytes{0x40, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Ancillary, PositionResetEmptiesBothListsAndTheAspectRatio)
{
    Ancillary_Run run;
    run.Get().Frame_Rate = 25;
    run.Start();
    run.Feed(Caption_Packet(0));
    run.Feed(Anc_Packet(0x41, 0x05, {0x4C}));
    run.Get().Aspect_Ratio = 16.0 / 9.0;
    ASSERT_EQ(run.Get().Held_Cdp_Payloads.size(), 1u);
    run.Get().Reset_Position();
    EXPECT_TRUE(run.Get().Held_Cdp_Payloads.empty());
    EXPECT_TRUE(run.Get().Pending_Afd.empty());
    EXPECT_EQ(run.Get().Aspect_Ratio, 0.0);
    // Held again until the creator gives the ratio back.
    run.Feed(Caption_Packet(1));
    EXPECT_EQ(run.Get().Held_Cdp_Payloads.size(), 1u);
}

TEST(Ancillary, ListsAreBounded)
{
    Log_Codes logs;
    Ancillary_Run run;
    run.Start_Recording();
    constexpr std::uint16_t sent = 400;
    for (std::uint16_t i = 0; i < sent; ++i)
        run.Feed(Caption_Packet(i), i * Frame_Ns);
    EXPECT_EQ(run.Get().Held_Cdp_Payloads.size(), File_Ancillary::Held_Cdp_Limit);
    run.Get().Aspect_Ratio = 16.0 / 9.0;
    run.Get().Frame_Rate = 25;
    run.Feed({}, sent * Frame_Ns);
    // The latest 300, in order, each at its own time.
    ASSERT_EQ(run.Cdp->Seen.size(), File_Ancillary::Held_Cdp_Limit);
    for (std::size_t i = 0; i < run.Cdp->Seen.size(); ++i) {
        const std::uint16_t sequence = std::uint16_t(sent - File_Ancillary::Held_Cdp_Limit + i);
        EXPECT_EQ(run.Cdp->Seen[i], (std::pair<std::uint64_t, std::uint16_t>{sequence * Frame_Ns, sequence})) << i;
    }
    EXPECT_EQ(logs.Codes, std::vector<std::uint32_t>{QuorvintaLib::Log_Code_Held_Captions_Dropped});

    // AFD packets that no video parser takes.
    for (int i = 0; i < 40; ++i)
        run.Feed(Anc_Packet(0x41, 0x05, {std::uint8_t(i)}));
    ASSERT_EQ(run.Get().Pending_Afd.size(), File_Ancillary::Pending_Afd_Limit);
    EXPECT_EQ(run.Get().Pending_Afd.front(), Bytes{0});
}
