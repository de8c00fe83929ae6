// Inputs built to make the program-stream parser loop, read out of its buffers or hold
// memory without end: each must end cleanly, within the bounds its parts set.
#include "parsers/mpeg_systems/File_Ps2Audio.h"
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using namespace TsWriter;

namespace {

Bytes Packed(const Bytes& packet) { return Cat({Pack_Mpeg2(), packet}); }

// Feeds `size` bytes made by `byte_at` in blocks of `block`, honouring jumps, without
// holding the whole input.
std::unique_ptr<File_MpegPs> Feed_Generated(std::uint64_t size, const std::function<std::uint8_t(std::uint64_t)>& byte_at,
                                            std::size_t block, QuorvintaLib::Options_PerFile& config)
{
    QuorvintaTest::Ensure_Global_Defaults();
    // The parser is given the address of config and is returned to the caller, so config belongs
    // to the caller, which declares it first and so destroys it last.
    auto parser = std::make_unique<File_MpegPs>();
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(size);
    std::vector<std::uint8_t> chunk(block);
    std::uint64_t position = 0;
    while (position < size && !parser->Is_Done()) {
        // All_Ones means that no jump is asked for. A jump past the end is clamped to size, and
        // Buffer_Start is set back by the bytes still held so that the next byte fed lands at the
        // wanted offset. Going back to the loop condition lets a jump to the very end finish
        // without an empty feed.
        if (parser->Wanted_Position != QuorvintaLib::All_Ones) {
            position = std::min<std::uint64_t>(parser->Wanted_Position, size);
            parser->Buffer_Start = position - parser->Held_Count;
            parser->Wanted_Position = QuorvintaLib::All_Ones;
            continue;
        }
        // After a jump the position need not be a multiple of the block, so the last block can be
        // shorter than the others.
        const std::size_t length = std::size_t(std::min<std::uint64_t>(block, size - position));
        for (std::size_t i = 0; i < length; ++i)
            chunk[i] = byte_at(position + i);
        parser->Feed_Bytes(chunk.data(), length);
        position += length;
    }
    parser->Feed_End();
    return parser;
}

} // namespace

TEST(MpegPs_Hostile, HundredMegabytesOfStuffing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes head = Packed(Pes2(0xE0, Filler(100), At(900)));
    const Bytes tail = Packed(Pes2(0xE0, Filler(100), At(9000)));
    const std::uint64_t size = 100ull << 20;
    // The input is computed from the offset: a good packet at each end and 0xFF in between, so 100
    // MiB cost one chunk of memory.
    auto byte_at = [&](std::uint64_t at) -> std::uint8_t {
        if (at < head.size())
            return head[at];
        if (at >= size - tail.size())
            return tail[at - (size - tail.size())];
        return 0xFF;
    };
    QuorvintaLib::Options_PerFile config;
    const auto parser = Feed_Generated(size, byte_at, 1 << 20, config);
    EXPECT_TRUE(parser->Is_Recognised());
    // Only the tail carries the time stamp 9000, so this value shows that the parser got across
    // the stuffing or jumped over it and still read the last packet.
    EXPECT_EQ(parser->Tables->Streams.Find(0xE0)->Last_Pts, 9000u);

    // Before any start code: refused at the scan limit.
    QuorvintaLib::Options_PerFile other;
    const auto refused = Feed_Generated(size, [](std::uint64_t) -> std::uint8_t { return 0xFF; }, 1 << 20, other);
    EXPECT_FALSE(refused->Is_Recognised());
    EXPECT_TRUE(refused->Is_Done());
}

TEST(MpegPs_Hostile, UnboundedPacketWithoutStartCodeToTheEnd)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes head = Cat({Pack_Mpeg2(), Pes2(0xE0, {}, At(900).Zero_Length())});
    const std::uint64_t size = 24ull << 20;
    auto byte_at = [&](std::uint64_t at) -> std::uint8_t {
        // The filler runs from 0x11 to 0xD8 (17 + 199 = 216). It holds no zero byte, so no 00 00
        // 01 prefix can end the packet by chance.
        return at < head.size() ? head[at] : std::uint8_t(0x11 + at % 200);
    };
    for (bool whole_packets : {false, true}) {
        SCOPED_TRACE(whole_packets ? "whole packets" : "cut packets");
        QuorvintaLib::Options_PerFile config;
        if (whole_packets)
            Unpacketize(config);
        const auto parser = Feed_Generated(size, byte_at, 65536, config);
        EXPECT_TRUE(parser->Is_Recognised());
        // Cut packets go to the stream buffer by buffer; a whole packet is waited for
        // until the framework's limit of held bytes ends the parse.
        ASSERT_NE(parser->Tables->Streams.Find(0xE0), nullptr);
        // The count stays 0 when the whole packet is awaited, because its end never comes. With
        // cut packets it is 1, however many buffers carry the rest.
        EXPECT_EQ(parser->Tables->Streams.Find(0xE0)->Packet_Count, whole_packets ? 0u : 1u);
        EXPECT_TRUE(parser->Is_Done());
    }
}

TEST(MpegPs_Hostile, MapOfAThousandEntries)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::vector<Map_Entry> entries;
    // Stream types run from 1 to 255 and IDs from 0 to 250, so IDs come back with another type: ID
    // 0 is listed at i = 0, 251, 502 and 753 with types 1, 252, 248 and 244.
    for (unsigned i = 0; i < 1000; ++i)
        entries.push_back({std::uint8_t(i % 255 + 1), std::uint8_t(i % 251), Bytes{0x05, 0x04, 'H', 'D', 'M', 'V'}});
    const Bytes input = Cat({Pack_Mpeg2(), System_Header(1, 1, {0xE0}), Packed(Program_Stream_Map(entries))});
    const Ps_Result r = Run_Every_Split(input, nullptr, false, Ps_Factory(), {7, 4097});
    EXPECT_EQ(r.Status & 1u, 1u);
}

TEST(MpegPs_Hostile, HeaderLengthsBeyondTheirPackets)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Bytes input = Packed(Pes2(0xE0, Filler(40), At(900)));
    for (int i = 0; i < 1000; ++i) {
        // The IDs cycle through 0xC0 to 0xEF, so 21 of the damaged packets (i = 32, 80, up to 992)
        // bear 0xE0 itself. The count of 2 below therefore also proves that damaged packets of a
        // known stream are not counted.
        Bytes bad = Pes2(std::uint8_t(0xC0 + i % 48), Filler(20), At(900));
        bad[8] = 0xF0; // header_data_length far past the packet
        Append(input, Packed(bad));
    }
    Append(input, Packed(Pes2(0xE0, Filler(40), At(4500))));
    const Ps_Result r = Run_Every_Split(input, nullptr, false, Ps_Factory(), {3, 4097});
    EXPECT_EQ(r["s.E0.Packets"], "2");
    EXPECT_EQ(r["s.E0.Pts"], "900..4500");
}

TEST(MpegPs_Hostile, Ps2BlocksOfAllOnesSizes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    auto program = [](const Bytes& blocks) {
        return Cat({Pack_Mpeg2(), Pes2(0xBD, Cat({{0xFF, 0xA0, 0x00, 0x00}, blocks}), At(900))});
    };
    // A header block that claims 2^32 - 1 bytes can't be complete, so its fields must not reach
    // the stream.
    const Ps_Result header = Run_Every_Split(program(Cat({Ps2_Header(1, 48000, 2, 0xFFFFFFFFu), Ps2_Body(100)})));
    EXPECT_FALSE(header.Has("Audio 0 MuxingMode"));
    // Here the header is sound and only the body size is extreme. It is reported as declared,
    // though no such data follows. The duration needs more than 32 bits on the way: 4294967295 x 8
    // x 1000 / 1536000 = 22369621 ms.
    const Ps_Result body = Run_Every_Split(program(Cat({Ps2_Header(1, 48000, 2), Ps2_Body(0xFFFFFFFFu)})));
    EXPECT_EQ(body["Audio 0 StreamSize"], "4294967295");
    EXPECT_EQ(body["Audio 0 Duration"], "22369621"); // 2^32 - 1 bytes at 1536000 bit/s
}

TEST(MpegPs_Hostile, DependentViewWithoutItsBaseView)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    Recording_Makers makers; // the video candidates take no time of their own
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_MpegPs dependent;
    dependent.From_Ts = true;
    dependent.Mpeg_Version = 2;
    dependent.Ts_Stream_Type = 0x20;
    // The pending list is normally shared between two parsers; here nobody else takes entries out,
    // so only the parser's own limits can keep it small.
    dependent.Mvc_Pending = std::make_shared<QuorvintaLib::Mpeg_Mvc_Pending>();
    dependent.Attach_Stream_Tables(nullptr, &config, nullptr);
    dependent.Feed_Start(QuorvintaLib::All_Ones);
    const Bytes payload = Filler(1000);
    std::size_t most_entries = 0;
    std::uint64_t most_bytes = 0;
    for (std::uint64_t unit = 0; unit < 10000; ++unit) {
        // Each unit decodes 3600 ticks after the one before and is presented 3600 ticks after its
        // decoding. The last one decodes at 36000000 ticks, which is 400 seconds.
        const Bytes packet = Pes2(0xE0, payload, At(7200 + unit * 3600, 3600 + unit * 3600));
        dependent.Feed_Bytes(packet.data(), packet.size());
        std::uint64_t held = 0;
        // Capacity is summed rather than the bytes in use, since the limit is on the memory held.
        // The peaks are taken after each packet, so a passing excess between packets would show
        // too.
        for (const auto& entry : *dependent.Mvc_Pending)
            held += entry.Capacity;
        most_entries = std::max(most_entries, dependent.Mvc_Pending->size());
        most_bytes = std::max(most_bytes, held);
    }
    // Equality shows that the entry limit was really reached and that older units had to go; the
    // byte limit is only an upper bound here.
    EXPECT_EQ(most_entries, File_MpegPs::Mvc_Pending_Entries_Max);
    EXPECT_LE(most_bytes, File_MpegPs::Mvc_Pending_Bytes_Max);
    // The newest access units are the ones kept.
    EXPECT_EQ(dependent.Mvc_Pending->back().Time, (3600 + 9999ull * 3600) * 1000000 / 90);
}
