// ASF: data packets in every form, payload delivery and feeding, the whole-object test,
// the start-time extension, and where the data pass ends.
#include "parsers/containers/Wm_Test_Support.h"
#include "parsers/video/Vc1_Writer.h"

using namespace WmTest;
using QuorvintaTest::Global_Settings_Guard;

namespace {

// Big enough for one payload of 10 bytes with its headers. The same value goes into the layout and
// the file properties, which must agree on the packet size.
constexpr std::uint32_t Small_Packet = 64;

Bytes Mp3_Stream(std::uint16_t stream = 1)
{
    // 0x55 is the wave format tag of MP3, which is why the event logs below speak of an "mpega"
    // parser.
    return Stream_Properties(Audio_Media_Guid, stream, Audio_Data(0x55, 2, 44100, 16000, 0));
}

Bytes Video_Stream(std::uint16_t stream, const char* code)
{
    // The code picks the parser: WVC1 and WMV3 lead to the VC-1 parser, WMV2 to none, and "DVR "
    // switches on the recording mode tested below.
    return Stream_Properties(Video_Media_Guid, stream, Video_Data(code, 320, 240, 24));
}

Bytes Properties(std::uint32_t packet_size)
{
    // Must be given the Size of the layout used for the packets, since the file properties
    // announce the packet size to the parser.
    File_Properties_Fields f;
    f.Packet_Size = packet_size;
    return File_Properties(f);
}

// Bytes 0, 1, 2 ... of a payload, starting at `first`.
Bytes Counting(std::size_t size, std::uint8_t first)
{
    // The values wrap at 256. Different starting values keep the payloads of a test apart, so
    // swapped or repeated data shows when the deliveries are joined.
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t(first + i);
    return out;
}

// One packet of `size` bytes per presentation time, each with one payload of 10 bytes
// for stream 1.
std::vector<Bytes> Timed_Packets(const std::vector<std::uint32_t>& times, std::uint32_t size = Small_Packet)
{
    Packet_Layout layout;
    layout.Size = size;
    std::vector<Bytes> packets;
    // Each payload is a complete object: number i, offset 0, and an announced object size of 10
    // that equals its data. No object is split over packets.
    for (std::size_t i = 0; i < times.size(); ++i)
        packets.push_back(Packet(layout, {{1, std::uint32_t(i), 0, Replicated(10, times[i]), Counting(10, 0)}}));
    return packets;
}

std::vector<std::uint32_t> Steps(std::size_t count, std::uint32_t step, std::uint32_t first = 3140)
{
    // Steps(320, 40) gives 3140, 3180 and so on up to 15900.
    std::vector<std::uint32_t> times;
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(first + std::uint32_t(i) * step);
    return times;
}

} // namespace

TEST(File_Wm_Data, EveryPacketFormDeliversItsPayloads)
{
    struct Case {
        const char* Name;
        Packet_Layout Layout;
    };
    // The layouts are built by changing one object step by step, so a case keeps what the one
    // before it set. The third multiple case still has the Offset_Type 1 of the first.
    std::vector<Case> cases;
    {
        Packet_Layout l; // error correction 0x82, single payload, 2-byte padding length
        cases.push_back({"single", l});
        l.Error_Correction = false; // bit 7 of the first byte clear: the length type flags come first
        l.Padding_Type = 1;
        cases.push_back({"no error correction", l});
        // Back to the defaults, so that the missing error correction and the 1-byte padding length
        // of the last case do not carry over.
        l = {};
        l.Multiple = true;
        l.Payload_Length_Type = 1;
        l.Object_Number_Type = 2;
        l.Offset_Type = 1;
        l.Replicated_Type = 2;
        l.Packet_Length_Type = 2;
        l.Sequence_Type = 1;
        cases.push_back({"multiple, 1-byte lengths", l});
        // The type codes 1, 2 and 3 mean a field of 1, 2 or 4 bytes. Between them, the three
        // multiple cases use each width for the payload length.
        l.Payload_Length_Type = 2;
        l.Padding_Type = 3;
        l.Replicated_Type = 3;
        l.Object_Number_Type = 3;
        l.Packet_Length_Type = 3;
        l.Sequence_Type = 3;
        cases.push_back({"multiple, 2- and 4-byte lengths", l});
        l.Payload_Length_Type = 3;
        l.Sequence_Type = 2;
        l.Packet_Length_Type = 1;
        cases.push_back({"multiple, 4-byte payload lengths", l});
    }
    Global_Settings_Guard guard;
    // Both tests that use Payload_Capture set this demux level before they parse.
    guard.With_Demux(2);
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The writer's packet size has to match the Properties(200) below, or the second packet
        // would be looked for in the wrong place.
        c.Layout.Size = 200;
        std::vector<Payload> first = {{1, 0, 0, Replicated(20, 3100), Counting(20, 0)}};
        std::vector<Payload> second = {{1, 1, 0, Bytes(3, 9), Counting(30, 100)}}; // 3 bytes of replicated data: passed
        // The single form holds one payload and no more, so the skipped stream and the extension
        // bytes are tried only in the multiple form.
        if (c.Layout.Multiple) {
            first.push_back({2, 0, 0, {}, Counting(5, 50)}); // a stream without properties: skipped
            first.push_back({1, 2, 0, Replicated(7, 3140, Bytes(6, 0)), Counting(7, 200)}); // extension bytes: passed
        }
        const Bytes file = File_Of({Properties(200), Mp3_Stream()}, {Packet(c.Layout, first), Packet(c.Layout, second)});
        // One parser is made for the stream, then fed once for each payload. In the multiple form
        // the sizes are 20, 7 and 30; the 5 bytes of stream 2 must not appear.
        std::string expected = "mpega made\n";
        Bytes payloads;
        for (const auto* list : {&first, &second})
            for (const Payload& p : *list)
                if (p.Stream == 1) {
                    expected += "mpega fed " + std::to_string(p.Data.size()) + "\n";
                    Append(payloads, p.Data);
                }
        Recording_Rows rows;
        EXPECT_EQ(Seen_In_Every_Split(file), expected);
        Payload_Capture capture;
        QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 0, capture.Setup());
        Bytes delivered;
        for (const auto& unit : capture.Units) {
            EXPECT_EQ(unit.Stream, 1u);
            Append(delivered, unit.Data);
        }
        // The units are joined and compared with the source bytes in order, so a lost, repeated or
        // shifted byte fails, not just a wrong count.
        EXPECT_EQ(delivered, payloads);
        EXPECT_TRUE(Has_Line(Run_Wm(file), "packets 2"));
    }
}

TEST(File_Wm_Data, StartTimeExtensionGivesTheDelay)
{
    // Start times are in units of 100 ns: 12340000 / 10000 = 1234 ms. The extension is used only
    // when it comes first in the list, so "another first" expects no delay at all.
    struct Case {
        const char* Name;
        std::vector<std::pair<Guid, std::uint16_t>> Systems;
        Bytes Extension_Data;
        const char* Delay; // empty: none; the second payload says 9999 ms
    } cases[] = {
        {"start time", {{Start_Time_Extension_Guid, 42}}, Start_Time_Block(12340000), "1234"},
        {"start time, then another", {{Start_Time_Extension_Guid, 42}, {Other_Extension_Guid, 2}},
         Cat({Start_Time_Block(12340000), Bytes(2, 0)}), "1234"},
        {"another first", {{Other_Extension_Guid, 2}, {Start_Time_Extension_Guid, 42}},
         Cat({Bytes(2, 0), Start_Time_Block(12340000)}), ""},
        // Unset in the first payload: the next one's counts.
        {"start time unset", {{Start_Time_Extension_Guid, 42}}, Start_Time_Block(~std::uint64_t(0)), "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Extended_Stream_Fields esp;
        esp.Stream = 1;
        esp.Extensions = c.Systems;
        Packet_Layout layout;
        layout.Size = 300;
        layout.Multiple = true;
        // Both payloads need extension data of the same length. The start time block takes 42
        // bytes and zeros fill the rest, 2 of them when the case has 44. Each case must have at
        // least 42, or the unsigned subtraction would wrap.
        const Bytes later = Cat({Start_Time_Block(99990000), Bytes(c.Extension_Data.size() - 42, 0)});
        const Bytes file = File_Of(
            {Properties(300), Mp3_Stream(), Header_Extension({Extended_Stream_Properties(esp)})},
            {Packet(layout, {{1, 0, 0, Replicated(10, 3100, c.Extension_Data), Counting(10, 0)},
                             {1, 1, 0, Replicated(10, 3126, later), Counting(10, 0)}})});
        Recording_Rows rows;
        const std::string described = Run_Wm(file);
        // Tests for an empty string: only the cases with a delay also expect a Delay_Source.
        if (*c.Delay) {
            EXPECT_TRUE(Has_Line(described, std::string("Audio 0: Delay = ") + c.Delay)) << described;
            EXPECT_TRUE(Has_Line(described, "Audio 0: Delay_Source = Container"));
        } else {
            EXPECT_TRUE(Lines_With(described, "Audio 0: Delay").empty()) << described;
        }
        // Both payloads are found after the extension data, whatever was read of it.
        EXPECT_EQ(Seen_In_Every_Split(file), "mpega made\nmpega fed 10\nmpega fed 10\n");
    }
}

TEST(File_Wm_Data, SplitVc1FrameEndsWithItsLastPayload)
{
    Packet_Layout layout;
    layout.Size = 100;
    // The first three payloads form one object of 90 bytes at offsets 0, 30 and 60, leaving 60, 30
    // and then 0 bytes to come. The fourth is a whole object of 30 bytes.
    const Bytes file = File_Of({Properties(100), Video_Stream(1, "WVC1")},
                               {Packet(layout, {{1, 0, 0, Replicated(90, 3140), Counting(30, 0)}}),
                                Packet(layout, {{1, 0, 30, Replicated(90, 3140), Counting(30, 30)}}),
                                Packet(layout, {{1, 0, 60, Replicated(90, 3140), Counting(30, 60)}}),
                                Packet(layout, {{1, 1, 0, Replicated(30, 3180), Counting(30, 0)}})});
    Recording_Rows rows;
    // The flag is set before each feed: 0 while a part of the object is still to come, 1 with the
    // payload that completes it.
    EXPECT_EQ(Seen_In_Every_Split(file), "vc1 made wmv3 0 frame per block 1\n"
                                         "vc1 frame per block 0\nvc1 fed 30\n"
                                         "vc1 frame per block 0\nvc1 fed 30\n"
                                         "vc1 frame per block 1\nvc1 fed 30\n"
                                         "vc1 frame per block 1\nvc1 fed 30\n");
}

TEST(File_Wm_Data, InterleavedSplitObjectsOfTwoStreamsAreCountedApart)
{
    // A video frame of stream 1 in three pieces with a frame of stream 2 in two pieces
    // between them: each stream counts down its own object.
    Packet_Layout layout;
    layout.Size = 300;
    layout.Multiple = true;
    // Stream 1 sends 90 bytes as three times 30, stream 2 sends 40 as twice 20. A shared counter
    // would stand at 20 after the first packet, and the next 30 bytes of stream 1 would seem to
    // complete an object.
    const Bytes file = File_Of(
        {Properties(300), Video_Stream(1, "WVC1"), Video_Stream(2, "WMV3")},
        {Packet(layout, {{1, 0, 0, Replicated(90, 3140), Counting(30, 0)}, {2, 0, 0, Replicated(40, 3140), Counting(20, 0)}}),
         Packet(layout, {{1, 0, 30, Replicated(90, 3140), Counting(30, 0)}, {2, 0, 20, Replicated(40, 3140), Counting(20, 0)}}),
         Packet(layout, {{1, 0, 60, Replicated(90, 3140), Counting(30, 0)}})});
    Recording_Rows rows;
    const std::string seen = Seen_In_Every_Split(file);
    // The two "made" lines contain the searched text as well, so they are part of the expected
    // list.
    EXPECT_EQ(Lines_With(seen, "frame per block "), (std::vector<std::string>{
                                                          "vc1 made wmv3 0 frame per block 1",
                                                          "vc1 made wmv3 1 frame per block 1",
                                                          "vc1 frame per block 0", // 1: 60 left
                                                          "vc1 frame per block 0", // 2: 20 left
                                                          "vc1 frame per block 0", // 1: 30 left
                                                          "vc1 frame per block 1", // 2: done
                                                          "vc1 frame per block 1", // 1: done
                                                      }))
        << seen;
}

TEST(File_Wm_Data, DvrModeGivesMpegAudioParsersToFastStreams)
{
    // The two sides of the limit: 32768 is just enough for a parser, 32767 is not.
    for (std::uint32_t bitrate : {32768u, 32767u}) {
        SCOPED_TRACE(bitrate);
        Extended_Stream_Fields esp;
        esp.Stream = 2;
        esp.Data_Bitrate = bitrate;
        // Stream 2 has only extended properties and the packet list is empty, so the parsers in
        // the log come from the header alone.
        const Bytes file = File_Of({Properties(Small_Packet), Video_Stream(1, "DVR "),
                                    Header_Extension({Extended_Stream_Properties(esp)})},
                                   {});
        Recording_Rows rows;
        const std::string seen = Seen_In_Every_Split(file);
        EXPECT_EQ(seen, bitrate >= 32768 ? "mpegv made\nmpega made\n" : "mpegv made\n");
        // The two booleans are compared, so the slow stream must not have this line, just as the
        // fast one must.
        EXPECT_EQ(Has_Line(Run_Wm(file), "record 2: kind 7 wanted 1 intervals 0 parser"), bitrate >= 32768);
    }
}

TEST(File_Wm_Data, PacketLimitBelowParseSpeedOne)
{
    // A video stream without a parser whose times never move: it stays wanted, and only
    // the 1000-packet limit ends the pass early.
    const std::vector<Bytes> packets = Timed_Packets(std::vector<std::uint32_t>(1100, 3140));
    // The 1100 packets exceed the limit by 100. With equal times no interval is ever counted,
    // which keeps the 300-interval rule from ending the pass first.
    const Bytes file = File_Of({Properties(Small_Packet), Video_Stream(1, "WMV2")}, packets);
    for (float speed : {0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        Global_Settings_Guard guard;
        guard.With_Parse_Speed(speed);
        QuorvintaTest::Read_Log reads;
        // The packets take up 1100 * 64 = 70400 bytes. Blocks of 8192 are much smaller than that,
        // so an early end shows as fewer bytes read.
        const auto run = QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 8192, nullptr, Probe(), true, false, &reads);
        EXPECT_TRUE(Has_Line(Probed(run), speed < 1 ? "packets 1000" : "packets 1100")) << Probed(run);
        if (speed < 1) {
            EXPECT_LT(reads.Bytes_Read, file.size());
        }
        // Blocks of 7 bytes cut every 64-byte packet several times; the count of packets and all
        // else described must not depend on that.
        EXPECT_EQ(Probed(QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 7, nullptr, Probe())), Probed(run));
    }
}

TEST(File_Wm_Data, VideoStreamsLeaveAfterThreeHundredIntervals)
{
    // Without a parser the stream leaves at its 300th interval, at every parse speed;
    // with one, only below parse speed 1, and its parser is reset.
    const std::vector<Bytes> packets = Timed_Packets(Steps(320, 40));
    // 320 packets are a little more than the 300 at which a stream may leave, so leaving and
    // staying give different counts. The 40 ms steps make 1000 / 40 = 25 frames a second.
    struct Case {
        const char* Code;
        float Speed;
        const char* Packets;
    } cases[] = {{"WMV2", 0.5f, "packets 300"}, {"WMV2", 1.0f, "packets 300"},
                 {"WVC1", 0.5f, "packets 300"}, {"WVC1", 1.0f, "packets 320"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Speed));
        Global_Settings_Guard guard;
        // Changed for each case, because the speed matters only for the stream with a parser: WVC1
        // stops at 300 packets at 0.5 and reads all 320 at 1.0.
        guard.With_Parse_Speed(c.Speed);
        Recording_Rows rows;
        const Bytes file = File_Of({Properties(Small_Packet), Video_Stream(1, c.Code)}, packets);
        const std::string described = Run_Wm(file);
        EXPECT_TRUE(Has_Line(described, c.Packets)) << described;
        EXPECT_TRUE(Has_Line(described, "Video 0: FrameRate = 25.000"));
    }
}

TEST(File_Wm_Data, StreamLeavesWhenItsParserIsDone)
{
    // With the 2 given here the recording parser counts as done after its second feed.
    Recording_Rows rows(0, 2);
    const Bytes file = File_Of({Properties(Small_Packet), Mp3_Stream()}, Timed_Packets(Steps(10, 26)));
    EXPECT_EQ(Seen_In_Every_Split(file), "mpega made\nmpega fed 10\nmpega fed 10\n");
    // Two of ten packets are read: when the only stream has left, nothing in the data is wanted
    // any more and the pass ends.
    EXPECT_TRUE(Has_Line(Run_Wm(file), "packets 2"));
}

TEST(File_Wm_Data, PacketsThatDoNotHoldTogetherAreDistrusted)
{
    // Payload length and padding length both use 4-byte fields, without which a sum beyond 2^32
    // could not be written.
    Packet_Layout multiple;
    multiple.Size = 200;
    multiple.Multiple = true;
    multiple.Payload_Length_Type = 3;
    multiple.Padding_Type = 3;
    // The payloads differ in size, 8 for this one, 16 for the bad ones and 9 for the packet after,
    // so the log shows which of them got through.
    const Payload good{1, 0, 0, Replicated(8, 3100), Counting(8, 0)};
    const Bytes after = Packet(multiple, {{1, 1, 0, Replicated(9, 3126), Counting(9, 0)}});

    // A payload length near 2^32 whose sum with the padding wraps in 32 bits.
    Bytes wrapping = Packet(multiple, {good, {1, 2, 0, Replicated(16, 3126), Counting(16, 0)}});
    {
        // Second payload's length field: after the first payload and the second's header.
        const std::size_t at = 3 + 2 + 4 + 6 + 1 + (1 + 1 + 4 + 1 + 8 + 4 + 8) + (1 + 1 + 4 + 1 + 8);
        // Padding + length + bytes read come to 2^32 + 5: 5 in 32-bit arithmetic.
        std::uint32_t padding = 0;
        // The padding length is stored low byte first, behind three error correction bytes and two
        // flag bytes, hence the offset 5.
        for (int i = 0; i < 4; ++i)
            padding |= std::uint32_t(wrapping[3 + 2 + i]) << (8 * i);
        // The position works out as 16 + 27 + 15 = 58, so 62 bytes have been read after the length
        // field. Padding + length + 62 is then 2^32 + 5; cut to 32 bits that is 5, which would
        // look as if it fitted into the 200-byte packet.
        const std::uint32_t length = std::uint32_t(0x100000000ull - padding - (at + 4) + 5);
        for (int i = 0; i < 4; ++i)
            wrapping[at + i] = std::uint8_t(length >> (8 * i));
    }
    Packet_Layout zero_types;
    zero_types.Size = 200;
    zero_types.Replicated_Type = 0;
    zero_types.Offset_Type = 0;
    zero_types.Object_Number_Type = 0;
    Packet_Layout past_end = multiple;
    Bytes too_long = Packet(past_end, {good, {1, 2, 0, Replicated(16, 3126), Counting(16, 0)}});
    // The same position as in the wrapping case. Only the lowest byte of the length changes, from
    // 16 to 250, which is more than the 200 bytes of the packet.
    too_long[3 + 2 + 4 + 6 + 1 + (1 + 1 + 4 + 1 + 8 + 4 + 8) + (1 + 1 + 4 + 1 + 8)] = 250; // longer than the packet
    Packet_Layout single;
    single.Size = 200;
    single.Extra_Padding = 200; // padding past the packet: no payload left

    // In the first and third case the good payload comes before the bad one and is still
    // delivered. In the other two the packet's own header is unusable, so nothing of it is fed.
    struct Case {
        const char* Name;
        Bytes Bad;
        const char* Seen;
    } cases[] = {
        {"length and padding past 2^32", wrapping, "mpega fed 8\nmpega fed 9\n"},
        {"length types all 0", Packet(zero_types, {good}), "mpega fed 9\n"},
        {"payload past the packet", too_long, "mpega fed 8\nmpega fed 9\n"},
        {"padding past the packet", Packet(single, {good}), "mpega fed 9\n"},
    };
    Global_Settings_Guard guard;
    guard.With_Demux(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The sound packet behind the bad one must be read in all cases, which shows that the
        // parser steps on by the packet size and not by the lengths it distrusts.
        const Bytes file = File_Of({Properties(200), Mp3_Stream()}, {c.Bad, after});
        Recording_Rows rows;
        EXPECT_EQ(Seen_In_Every_Split(file), std::string("mpega made\n") + c.Seen);
        Payload_Capture capture;
        QuorvintaTest::Feed_In_Blocks(Make_Wm, file, 0, capture.Setup());
        std::size_t delivered = 0;
        for (const auto& unit : capture.Units)
            delivered += unit.Data.size();
        // 9 bytes when the bad packet gives nothing, otherwise 8 + 9 = 17. The 16 bytes of the bad
        // payload must not be delivered in either case.
        EXPECT_EQ(delivered, std::string(c.Seen) == "mpega fed 9\n" ? 9u : 17u);
        EXPECT_TRUE(Has_Line(Run_Wm(file), "packets 2"));
    }
}

namespace {

// A WVC1 stream: interlaced advanced profile at 30000/1001 with pulldown flags, its
// sequence header and entry point the codec private data, and 40 frames in the 2:3
// pattern, one payload each, without their start code but every fifth.
Bytes Wvc1_File()
{
    Vc1Test::Sequence_Header s;
    s.Interlace = true;
    s.Pulldown = true;
    s.Frameratenr = 3; // 30000
    s.Frameratedr = 2; // / 1001
    // The entry point has to follow the sequence header: together they are what the parser reads
    // before the first frame arrives.
    Bytes private_data = Vc1Test::Sequence_Header_Element(s);
    Append(private_data, Vc1Test::Entry_Point(s));
    Packet_Layout layout;
    layout.Size = 100;
    std::vector<Bytes> packets;
    // Frames with the repeat flag last three fields, the others two. Four frames make 2 + 3 + 2 +
    // 3 = 10 fields, or five interlaced frames from four coded ones, and the field order turns
    // after each repeat.
    static constexpr bool Tff[4] = {true, true, false, false};
    static constexpr bool Rff[4] = {false, true, false, true};
    for (std::uint32_t i = 0; i < 40; ++i) {
        Vc1Test::Frame f;
        f.Type = i == 0 ? Vc1Test::Ptype::I : Vc1Test::Ptype::P;
        f.Tff = Tff[i % 4];
        f.Rff = Rff[i % 4];
        const Bytes element = Vc1Test::Frame_Element(s, f);
        // Dropping the first 4 bytes removes the start code. Frames 4, 9 and so on up to 39 keep
        // theirs, 8 of the 40.
        const Bytes frame = i % 5 == 4 ? element : Bytes(element.begin() + 4, element.end());
        // The announced object size is the size after the start code was dropped, so each payload
        // counts as a complete frame.
        packets.push_back(Packet(layout, {{1, i, 0, Replicated(std::uint32_t(frame.size()), 3140 + 33 * i), frame}}));
    }
    const Bytes stream = Stream_Properties(Video_Media_Guid, 1, Video_Data("WVC1", 1920, 1080, 24, private_data));
    return File_Of({Properties(100), stream}, packets);
}

} // namespace

// After codec private data that left it waiting for frames, the VC-1 parser reads each
// payload as one frame without start code; one that begins with a start code is read by
// its start codes.
TEST(File_Wm_Data, Wvc1FramesWithoutStartCodesAreRead)
{
    // At speed 1 a stream with a parser is read to its end, so all 40 frames can be counted.
    Global_Settings_Guard guard;
    guard.With_Parse_Speed(1.0f);
    const auto run = Run_With_Events(Wvc1_File());
    const std::vector<std::string> pictures = Lines_With(run.Events, "picture ");
    // 40 pictures means that the 32 frames without a start code and the 8 with one were all
    // recognised, each once.
    EXPECT_EQ(pictures.size(), 40u) << run.Events;
    const std::string described = Probed(run);
    for (const char* line : {"Video 0: Format = VC-1", "Video 0: Format_Profile = Advanced@L3",
                             "Video 0: ScanOrder = 2:3 Pulldown", "Video 0: ScanType = Progressive",
                             "Video 0: Interlacement = PPF"})
        EXPECT_TRUE(Has_Line(described, line)) << line << "\n" << described;
}
