// Synchronisation, the packet skipper, the element sizes of packets with and without a
// length, the time stamps of both header forms, and the packets cut by a buffer end.
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using namespace TsWriter;

namespace {

// Packets of an MPEG-2 program stream: a pack before each packet.
Bytes Program(std::initializer_list<Bytes> packets)
{
    Bytes out;
    for (const Bytes& packet : packets) {
        Append(out, Pack_Mpeg2());
        Append(out, packet);
    }
    return out;
}

} // namespace

TEST(MpegPs_Framing, PesModeOrProgramStreamByTheFirstStartCode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes pes = Cat({Pes2(0xE0, Filler(100), At(900)), Pes2(0xE0, Filler(100), At(4500))});
    const Ps_Result a = Run_Every_Split(pes);
    EXPECT_EQ(a["From_Ts"], "1");
    EXPECT_EQ(a["Mpeg_Version"], "2");
    EXPECT_EQ(a["General 0 Format"], "MPEG-PS");
    EXPECT_EQ(a["s.E0.Pts"], "900..4500");
    EXPECT_EQ(a["Expected"], "1,0,0,0,0,0"); // this one stream is awaited

    const Ps_Result b = Run_Every_Split(Program({Pes2(0xE0, Filler(100), At(900))}));
    EXPECT_EQ(b["From_Ts"], "0");
    EXPECT_EQ(b["Mpeg_Version"], "2");
    EXPECT_EQ(b["s.E0.Packets"], "1");
    EXPECT_EQ(b["Expected"], "255,255,255,255,255,255");

    // A second stream in a PES stream: a program stream after all.
    const Ps_Result c = Run_Every_Split(Cat({pes, Pes2(0xC0, Filler(50), At(1000))}));
    EXPECT_EQ(c["From_Ts"], "0");
    EXPECT_EQ(c["s.C0.Packets"], "1");
}

TEST(MpegPs_Framing, StuffingAndZeroBytesBeforeAPack)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes clean = Program({Pes2(0xE0, Filler(60), At(900)), Pes2(0xE0, Filler(60), At(4500))});
    Bytes stuffed = Program({Pes2(0xE0, Filler(60), At(900))});
    stuffed.insert(stuffed.end(), {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}); // stuffing, then zero bytes
    Append(stuffed, Program({Pes2(0xE0, Filler(60), At(4500))}));
    const Ps_Result r = Run_Every_Split(stuffed);
    EXPECT_EQ(r["s.E0.Packets"], "2");
    EXPECT_EQ(r["Frame_Count"], "4"); // two packs, two packets
    EXPECT_EQ(Trust_Spent(stuffed), 0u);
    EXPECT_EQ(Trust_Spent(clean), 0u);

    // Other bytes between packets lose the synchronisation and cost trust.
    Bytes garbage = Program({Pes2(0xE0, Filler(60), At(900))});
    garbage.insert(garbage.end(), {0x12, 0x34, 0x56, 0x78});
    Append(garbage, Program({Pes2(0xE0, Filler(60), At(4500))}));
    EXPECT_EQ(Run_Every_Split(garbage)["s.E0.Packets"], "2");
    EXPECT_GT(Trust_Spent(garbage), 0u);
}

TEST(MpegPs_Framing, PackAtTheEndOfTheFile)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A pack with no start code after it ends at the file end.
    const Ps_Result alone = Run_Every_Split(Pack_Mpeg2(5000, 3));
    EXPECT_EQ(alone["General 0 Format"], "MPEG-PS");
    EXPECT_EQ(alone["Mux_Rate"], "5000");
    EXPECT_EQ(alone["Frame_Count"], "1");
    const Ps_Result mpeg1 = Run_Every_Split(Pack_Mpeg1(7000));
    EXPECT_EQ(mpeg1["Mpeg_Version"], "1");
    EXPECT_EQ(mpeg1["Mux_Rate"], "7000");
    // Bytes after a pack that are not a start code: not a pack; nor a bad marker bit.
    EXPECT_EQ(Run_Every_Split(Cat({Pack_Mpeg2(), {0x12, 0x34, 0x56}})).Status & 1u, 0u);
    EXPECT_EQ(Run_Every_Split(Pack_Mpeg1(7000, true)).Status & 1u, 0u);
}

TEST(MpegPs_Framing, UnwantedPacketsAreSkippedWithoutElements)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Padding, 0xF3 and a stream without length are nobody's: the skipper passes them
    // on the raw buffer, also when they continue past a buffer end.
    Bytes unbounded = Plain_Packet(0xF3, Filler(40));
    unbounded[4] = unbounded[5] = 0; // no length: up to the next start code
    const Bytes input = Program({Pes2(0xE0, Filler(60), At(900)), Plain_Packet(0xBE, Bytes(3000, 0xFF)),
                                 Plain_Packet(0xF3, Filler(500)), unbounded, Pes2(0xE0, Filler(60), At(4500))});
    const Ps_Result r = Run_Every_Split(input);
    EXPECT_EQ(r["s.E0.Packets"], "2");
    EXPECT_EQ(r["Frame_Count"], "7"); // five packs and two packets
    EXPECT_FALSE(r.Has("s.BE.Packets"));
    EXPECT_EQ(Trust_Spent(input), 0u);
}

TEST(MpegPs_Framing, PacketsWithoutLength)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Stand_In_Rows stand_in({MpegPs_Codec::AvsV});
    // PES_packet_length 0: up to the next start code, the last one to the file end.
    const Bytes a = Filler(700, 1);
    const Bytes b = Filler(900, 2);
    const Bytes input = Cat({Pes2(0xE0, a, At(900).Zero_Length()),
                             Pes2(0xE0, b, At(4500).Zero_Length())});
    for (bool whole_packets : {true, false}) {
        SCOPED_TRACE(whole_packets ? "whole packets" : "cut packets");
        const Ps_Result r = Run_Every_Split(input, whole_packets ? Unpacketize : nullptr, whole_packets);
        EXPECT_EQ(r.Payload("E0").Data, Cat({a, b}));
        EXPECT_EQ(r["s.E0.Packets"], "2");
        if (whole_packets) {
            EXPECT_EQ(r.Payload("E0").Events, 2u);
        }
    }
}

TEST(MpegPs_Framing, LengthPastTheFileEndIsCutThere)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Stand_In_Rows stand_in({MpegPs_Codec::Aac_Latm});
    Bytes last = Pes2(0xC0, Filler(200), At(4500));
    last[4] = 0x20; // 8192 + ... bytes announced, 200 and the header present
    const Bytes input = Cat({Pes2(0xC0, Filler(300), At(900)), last});
    const Ps_Result r = Run_Every_Split(input, Unpacketize, true);
    EXPECT_EQ(r.Payload("C0").Data.size(), 500u);
    EXPECT_EQ(r["s.C0.Pts"], "900..4500");
}

TEST(MpegPs_Framing, TimeStampsAcrossTheWrap)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Stand_In_Rows stand_in({MpegPs_Codec::Aac_Latm});
    // 17 packets (a stream without type is described from 17), the clock wrapping after
    // the fourth.
    const std::uint64_t wrap = 1ull << 33;
    Bytes input;
    for (std::uint64_t i = 0; i < 17; ++i)
        Append(input, Pes2(0xC0, Filler(40), At((wrap - 40000 + i * 10000) % wrap)));
    const Ps_Result r = Run_Every_Split(input, Unpacketize, true);
    EXPECT_EQ(r["s.C0.Pts"], std::to_string(wrap - 40000) + ".." + std::to_string(wrap + 120000));
    ASSERT_FALSE(r.Payload("C0").Decode_Times.empty());
    EXPECT_EQ(r.Payload("C0").Decode_Times.back(), (wrap + 120000) * 1000000 / 90);
    EXPECT_EQ(r["Audio 0 Duration"], "1777"); // 160000 ticks
}

TEST(MpegPs_Framing, BadMarkersDistrustThePacket)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes input = Program({Pes2(0xE0, Filler(60), At(9000, 5400)),
                                 Pes2(0xE0, Filler(60), At(12600, 9000).Bad_Dts_Marker()),
                                 Pes2(0xE0, Filler(60), At(16200, 12600))});
    const Ps_Result r = Run_Every_Split(input);
    EXPECT_EQ(r["s.E0.Packets"], "2");
    EXPECT_EQ(r["s.E0.Dts"], "5400..12600");
    EXPECT_EQ(Trust_Spent(input), 1u);
    // A header that does not begin with '10', and a header longer than its packet.
    Bytes no_marker = Pes2(0xE0, Filler(60), At(12600));
    no_marker[6] = 0x40;
    Bytes too_long = Pes2(0xE0, Filler(10), At(12600));
    too_long[8] = 200;
    for (const Bytes& bad : {no_marker, too_long}) {
        const Bytes damaged = Program({Pes2(0xE0, Filler(60), At(9000)), bad});
        EXPECT_EQ(Run_Every_Split(damaged)["s.E0.Packets"], "1");
        EXPECT_EQ(Trust_Spent(damaged), 1u);
    }
}

TEST(MpegPs_Framing, MpegOneHeaders)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Bytes input = Pack_Mpeg1();
    Append(input, Pes1(0xE0, Filler(50), 9000, 5400, 3, true));
    Append(input, Pack_Mpeg1());
    Append(input, Pes1(0xE0, Filler(50)));
    Append(input, Pack_Mpeg1());
    Append(input, Pes1(0xE0, Filler(50), 16200));
    const Ps_Result r = Run_Every_Split(input);
    EXPECT_EQ(r["Mpeg_Version"], "1");
    EXPECT_EQ(r["s.E0.Packets"], "3");
    EXPECT_EQ(r["s.E0.Pts"], "9000..16200");
    EXPECT_EQ(r["s.E0.Dts"], "5400..5400");
}

TEST(MpegPs_Framing, VideoPacketCutByTheBufferEnd)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Stand_In_Rows stand_in({MpegPs_Codec::AvsV});
    // A video packet of 10000 bytes (9 of header), 4000 of them in the first buffer.
    const Bytes payload = Filler(9991);
    const Bytes input = Cat({Pes2(0xE0, payload), Pes2(0xE0, Filler(100), At(900))});
    ASSERT_EQ(input.size() - 114, 10000u);
    const Ps_Result cut = Run_Cut_At(input, {4000});
    const auto& events = cut.Payload("E0");
    ASSERT_EQ(events.Events, 3u);
    EXPECT_EQ(cut.Payloads.Lines[0].find("size=3991") != std::string::npos, true) << cut.Payloads.Lines[0];
    EXPECT_EQ(cut.Payloads.Lines[1].find("size=6000") != std::string::npos, true) << cut.Payloads.Lines[1];
    EXPECT_EQ(cut["s.E0.Packets"], "2"); // the rest is no packet of its own
    // With whole packets asked for, the parser waits for the whole packet.
    const Ps_Result whole = Run_Cut_At(input, {4000}, Unpacketize);
    ASSERT_EQ(whole.Payload("E0").Events, 2u);
    EXPECT_NE(whole.Payloads.Lines[0].find("size=9991"), std::string::npos) << whole.Payloads.Lines[0];
    EXPECT_EQ(whole.Payload("E0").Data, cut.Payload("E0").Data);
}
