// The Ogg page layer: fixtures made by ffmpeg and flac, synchronisation, packet
// boundaries across pages, the two other framings, the first pass and the tail read.
#include "parsers/containers/Container_Test_Support.h"
#include "parsers/containers/Ogg_Page_Writer.h"
#include "parsers/audio/Xiph_Test_Support.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "util/Temp_Folder.h"

using namespace ContainerTest;
using namespace OggTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;
using QuorvintaLib::Stream_Video;
using QuorvintaTest::Expect_Same_For_Every_Split;
using QuorvintaTest::Feed_In_Blocks;

namespace {

// Headers the Vorbis parser reads through: it ends the stream's header phase.
const Bytes Vorbis_Ident = XiphTest::Vorbis_Identification(2, 44100, 0, 128000, 0);
const Bytes Vorbis_Comment = Packet(std::string("\x03vorbis", 7), 40);
// The type byte 5 is put in front here. The Vorbis parser is fed what follows it, which is why a
// test below expects Vorbis_Setup.size() - 1 bytes.
const Bytes Vorbis_Setup = XiphTest::Join({Bytes{5}, XiphTest::Vorbis_Setup({XiphTest::Codebook{}}, 1)});
const Bytes Data_Packet = Packet("\x09", 20); // outside the header types: ends the header phase

// The result of a run, with the records' granule positions and what the recording
// makers saw (then forgotten, so that every run of a split test shows its own).
QuorvintaTest::Result_Probe Probe()
{
    return [](const File__Analyze& parser) {
        std::string out = Ogg_Records_Probe()(parser) + Seen_Text();
        Seen().clear();
        return out;
    };
}

// The serials of the beginning-of-stream pages of a file, in ascending order.
std::vector<std::uint32_t> First_Page_Serials(const Bytes& file)
{
    std::set<std::uint32_t> serials;
    // The fixed part of a page header is 27 bytes, so this condition keeps the reads up to file[p
    // + 26], the segment count, inside the file. The segment table after it needs its own bound
    // below.
    for (std::size_t p = 0; p + 27 <= file.size();) {
        if (std::memcmp(&file[p], "OggS", 4) != 0) {
            ++p;
            continue;
        }
        // The serial is little-endian in bytes 14 to 17. The top byte is widened to unsigned
        // before its shift: as an int, a value of 0x80 or more would move into the sign bit.
        const std::uint32_t serial = file[p + 14] | file[p + 15] << 8 | file[p + 16] << 16 | std::uint32_t(file[p + 17]) << 24;
        if (file[p + 5] & 0x02)
            serials.insert(serial);
        std::size_t payload = 0;
        for (std::size_t i = 0; i < file[p + 26] && p + 27 + i < file.size(); ++i)
            payload += file[p + 27 + i];
        // A page is its fixed header, one length byte per segment and the sum of those lengths: a
        // 600-byte packet in segments of 255, 255 and 90 takes 27 + 3 + 600 = 630 bytes. The step
        // is at least 27, so the scan also ends on a file cut inside a page.
        p += 27 + file[p + 26] + payload;
    }
    return {serials.begin(), serials.end()};
}

// A serial of 255 gives "255 (0xFF)". The longest text, for 0xFFFFFFFF, has 23 characters and fits
// the buffer.
std::string Id_String(std::uint32_t serial)
{
    char text[64];
    std::snprintf(text, sizeof text, "%u (0x%X)", serial, serial);
    return text;
}

} // namespace

// ---- Fixtures -----------------------------------------------------------------------------

TEST(File_Ogg, FixturesThroughTheReportProgram)
{
    struct Case {
        const char* File;
        std::vector<const char*> Kinds; // in ascending serial order
    } cases[] = {
        {"o.ogg", {"Audio"}},    {"o.opus", {"Audio"}}, {"o24.opus", {"Audio"}},
        {"sp.spx", {"Audio"}},   {"f.oga", {"Audio"}},  {"tv.ogv", {"Video", "Audio"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string output = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/" + c.File);
        EXPECT_TRUE(Has_Line(output, "General 0: Format = OGG")) << output;
        const bool audio_only = c.Kinds.size() == 1;
        EXPECT_EQ(Has_Line(output, "General 0: InternetMediaType = audio/ogg"), audio_only) << output;
        if (!audio_only) {
            EXPECT_FALSE(Has_Line(output, "General 0: InternetMediaType = audio/ogg")) << output;
        }
        // The serials are taken from the fixture itself, so it can be made anew without changing
        // numbers here. The loop pairs the i-th lowest serial with the i-th kind, though: a tv.ogv
        // whose audio serial is the lower one would need its kinds swapped.
        const std::vector<std::uint32_t> serials = First_Page_Serials(Read_Fixture(c.File));
        // The loop indexes Kinds by serial, so a differing count has to stop the test here.
        ASSERT_EQ(serials.size(), c.Kinds.size());
        for (std::size_t i = 0; i < serials.size(); ++i) {
            const std::string kind = std::string(c.Kinds[i]) + " 0: ";
            EXPECT_TRUE(Has_Line(output, kind + "ID = " + std::to_string(serials[i]))) << output;
            EXPECT_TRUE(Has_Line(output, kind + "ID/String = " + Id_String(serials[i]))) << output;
        }
        EXPECT_EQ(output.find("Video 1:"), std::string::npos);
        EXPECT_EQ(output.find("Audio 1:"), std::string::npos);
    }
}

// The granule is divided as it stands: 48312 / 48000 gives 1006.5 ms, expected as 1007. Dividing
// by the 24 kHz of the header would give 2013.
TEST(File_Ogg, OpusGranulesCount48kHzWhateverRateTheHeaderNames)
{
    // The OpusHead of o24.opus names its 24 kHz source; its last granule, 48312, counts
    // 48 kHz samples (RFC 7845): 1.0065 s, not twice that.
    for (const auto& [file, duration] : {std::pair{"o.opus", "2007"}, {"o24.opus", "1007"}}) {
        SCOPED_TRACE(file);
        const std::string output = Run_Tool(std::string(QUORVINTA_FIXTURES) + "/containers/" + file);
        EXPECT_TRUE(Has_Line(output, std::string("Audio 0: Duration = ") + duration)) << output;
    }
}

TEST(File_Ogg, FixturesAreTheSameForEverySplit)
{
    for (const char* name : {"o.ogg", "tv.ogv", "o.opus", "o24.opus", "sp.spx", "f.oga"}) {
        SCOPED_TRACE(name);
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, Read_Fixture(name), nullptr, Probe());
        // Runs that all found nothing would agree with each other too; requiring the first audio
        // stream (category 2, item 0) rules that out.
        EXPECT_NE(run.Streams.find("stream 2/0"), std::string::npos) << run.Streams;
    }
}

TEST(File_Ogg, SmallFileIsReadToItsEndWithoutAJump)
{
    const Bytes file = Read_Fixture("o.ogg");
    QuorvintaTest::Read_Log reads;
    const QuorvintaTest::Feed_Result run = Feed_In_Blocks(Make_Ogg, file, 4096, nullptr, Probe(), true, false, &reads);
    EXPECT_TRUE(reads.Jumps.empty());
    // With no jump, a byte count equal to the file size means nothing was skipped or read twice.
    // The granule below then shows that the last page was also used.
    EXPECT_EQ(reads.Bytes_Read, file.size());
    EXPECT_NE(run.Streams.find(" granule 88200\n"), std::string::npos) << run.Streams;
}

// A 30-second FLAC-in-Ogg file: its first pages, then once the last 256 KiB.
class File_Ogg_Long : public Temp_Folder_Test {};

TEST_F(File_Ogg_Long, FileIsReadAtItsStartAndInItsLast256KiB)
{
    if (std::system("command -v sox >/dev/null 2>&1 && command -v flac >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox and flac make this file (tools/install_deps.sh installs them)";
    const std::string wav = Native("s.wav");
    const std::string oga = Native("f.oga");
    // The paths are quoted for the shell, so a temporary folder with spaces works. 30 s at 44100
    // Hz are 1323000 samples, the final granule expected at the end of the test.
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 30 sine 1000 && flac -s --ogg -o '" + oga
                           + "' '" + wav + "'")
                              .c_str()),
              0);
    std::ifstream in(oga, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The checks below need a file well above 262144 + 2 * 65536 = 393216 bytes: a smaller one
    // could be read whole within the limit on Bytes_Read, and below 262144 the expected jump
    // position would wrap around.
    ASSERT_GT(file.size(), 1000000u);

    QuorvintaTest::Read_Log reads;
    const QuorvintaTest::Feed_Result run = Feed_In_Blocks(Make_Ogg, file, 65536, nullptr, Probe(), true, false, &reads);
    ASSERT_EQ(reads.Jumps.size(), 1u);
    EXPECT_EQ(reads.Jumps[0], file.size() - 262144);
    // The first block holds the headers; from the jump on, blocks follow to the end.
    ASSERT_GE(reads.Blocks.size(), 2u);
    EXPECT_EQ(reads.Blocks[0].first, 0u);
    std::uint64_t after_jump = 0;
    // Blocks count by their start, so those before the jump add nothing. A sum of exactly 262144
    // means that the tail was read to its end with no byte repeated.
    for (const auto& [position, length] : reads.Blocks)
        if (position >= file.size() - 262144)
            after_jump += length;
    EXPECT_EQ(after_jump, 262144u);
    EXPECT_LE(reads.Bytes_Read, 262144u + 2 * 65536u);
    EXPECT_NE(run.Streams.find(" granule 1323000\n"), std::string::npos) << run.Streams;
}

// ---- Synchronisation ---------------------------------------------------------------------

TEST(File_Ogg, SynchronisesOnTwoChainedPagesAndPassesOverALoneCapturePattern)
{
    Recording_Makers recording;
    const Bytes pages = Write_Pages({{7, 0, Beginning_Of_Stream, 0, {Vorbis_Ident}},
                                     {7, 0, 0, 1, {Vorbis_Comment, Vorbis_Setup}},
                                     {7, 100, End_Of_Stream, 2, {Data_Packet}}});
    // "OggS" followed by something that is no page, before the first page.
    const Bytes garbage = Concat({Text_Bytes("xyzOggS"), Bytes(40, 0x01)});
    // The second file puts a false start in front. Read as a page, the "OggS" at offset 3 has 0x01
    // as its segment count and as its one segment length, so it would end after 27 + 1 + 1 = 29
    // bytes. The next page would have to begin there, but the filler goes on instead of a capture
    // pattern.
    for (const Bytes& file : {pages, Concat({garbage, pages})}) {
        Seen().clear(); // what the pushes of the check before recorded
        const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
        EXPECT_EQ(run.Status & QuorvintaLib::Status_Recognised, QuorvintaLib::Status_Recognised);
        // The identification packet whole, the set-up packet after its type byte.
        EXPECT_NE(run.Streams.find("10 made\n10 fed 30\n10 fed " + std::to_string(Vorbis_Setup.size() - 1) + "\n"),
                  std::string::npos)
            << run.Streams;
        EXPECT_NE(run.Streams.find("serial 7 granule 100\n"), std::string::npos) << run.Streams;
    }
}

TEST(File_Ogg, AFileThatStartsWithRiffIsNotTaken)
{
    // The pages behind the 12 bytes are valid and chained, and the test above shows that leading
    // garbage alone is passed over. The refusal therefore has to come from the RIFF signature.
    const Bytes file = Concat({Text_Bytes("RIFF"), Bytes(8, 0),
                               Write_Pages({{7, 0, Beginning_Of_Stream, 0, {Vorbis_Ident}}, {7, 0, 0, 1, {Vorbis_Setup}}})});
    // (Not compared byte for byte: how much a refused parser counts as parsed depends on
    // the blocks.)
    for (std::size_t block : {0u, 1u, 3u, 7u}) {
        const QuorvintaTest::Feed_Result run = Feed_In_Blocks(Make_Ogg, file, block);
        EXPECT_EQ(run.Status & QuorvintaLib::Status_Recognised, 0u) << block;
        EXPECT_EQ(run.Streams.find("stream 2/"), std::string::npos) << run.Streams;
    }
}

// ---- Packets across pages ----------------------------------------------------------------

TEST(File_Ogg, PacketsContinuedOverPagesArriveWhole)
{
    Recording_Makers recording;
    const Bytes long_setup = Packet("\x05", 600);   // 510 bytes on one page, 90 on the next
    const Bytes open_packet = Packet("\x05", 300);  // 255, an empty page, then 45
    // The trailing true leaves a page's last packet open: 510 bytes make two segments of 255 with
    // no shorter one to end the packet. No packet ends on such a page, which Ogg marks with a
    // granule position of all ones.
    const Bytes file = Write_Pages({
        {7, 0, Beginning_Of_Stream, 0, {Vorbis_Ident}},
        {7, All_Ones_Granule(), 0, 1, {Bytes(long_setup.begin(), long_setup.begin() + 510)}, true},
        {7, 0, Continued, 2, {Bytes(long_setup.begin() + 510, long_setup.end())}},
        {7, 0, 0, 3, {}}, // no segment after a complete packet: nothing
        {7, All_Ones_Granule(), 0, 4, {Bytes(open_packet.begin(), open_packet.begin() + 255)}, true},
        {7, All_Ones_Granule(), Continued, 5, {}}, // no segment inside a packet
        {7, 0, Continued, 6, {Bytes(open_packet.begin() + 255, open_packet.end())}},
        {7, 500, End_Of_Stream, 7, {Data_Packet}},
    });
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
    // The lengths are one less than the packets, 600 and 300, because the type byte is not fed.
    // The lines must follow each other directly, so neither a fragment nor an empty packet from
    // the pages without segments may be fed in between.
    EXPECT_NE(run.Streams.find("10 made\n10 fed 30\n10 fed 599\n10 fed 299\n"), std::string::npos) << run.Streams;
}

// ---- The other framings ------------------------------------------------------------------

namespace {

const Bytes Opus_Head = Packet("OpusHead", 30);
const Bytes Opus_Other = Packet("OpusSomething", 60);
const Bytes Opus_Rest = Packet("Rest", 25);

// Both fields are set before the first byte is fed. A laced block has no pages, so a parser left
// waiting for synchronisation would search for a capture pattern that never comes.
File__Analyze* Xiph_Child()
{
    auto* ogg = new File_Ogg;
    ogg->Xiph_Laced = true;
    ogg->Needs_Sync = false;
    return ogg;
}

} // namespace

TEST(File_Ogg, XiphLacedBlockGivesItsPacketsAtTopLevelAndAsAChild)
{
    Recording_Makers recording;
    // The first byte is the number of packets less one, so 2 announces three. Sizes are written
    // for the first two, and the last packet takes what remains: the block has 1 + 2 + 30 + 60 +
    // 25 = 118 bytes, which leaves 25. Three different lengths make a mixed-up boundary visible in
    // the notes.
    const Bytes block = Concat({Bytes{0x02, 30, 60}, Opus_Head, Opus_Other, Opus_Rest});
    const std::string expected = "7 made\n7 fed 30\n7 fed 60\n7 fed 25\n";
    const QuorvintaTest::Feed_Result top = Expect_Same_For_Every_Split([] { return Make_Ogg_Framed(false); }, block, nullptr, Probe());
    EXPECT_NE(top.Streams.find(expected), std::string::npos) << top.Streams;
    // The probe is handed the outer Carrier here, not the Ogg parser, so it collects the notes
    // alone and leaves out the granule records that Probe adds.
    const QuorvintaTest::Feed_Result child = Expect_Same_For_Every_Split(
        [] { return std::make_unique<Container_Fuzz::Carrier>(Xiph_Child); }, block, nullptr,
        [](const File__Analyze&) { std::string out = Seen_Text(); Seen().clear(); return out; });
    EXPECT_NE(child.Streams.find(expected), std::string::npos) << child.Streams;
    EXPECT_NE(child.Streams.find("  Format = OGG\n"), std::string::npos) << child.Streams;
}

TEST(File_Ogg, XiphLacedSizesBeyondTheBlockFeedOnlyThePacketsThatFit)
{
    Recording_Makers recording;
    // Three packets announced: 30 bytes, then 200 that the 100-byte block cannot hold.
    Bytes block = Concat({Bytes{0x02, 30, 200}, Opus_Head});
    // The sizes and the first packet take 3 + 30 = 33 bytes, so 67 bytes of filler remain where
    // the second packet claims 200. Neither that packet nor the third may reach the parser, not
    // even in part.
    block.resize(100, 0x33);
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split([] { return Make_Ogg_Framed(false); }, block, nullptr, Probe());
    EXPECT_NE(run.Streams.find("7 made\n7 fed 30\n"), std::string::npos) << run.Streams;
    EXPECT_EQ(run.Streams.find("7 fed 30\n7 fed"), std::string::npos) << run.Streams;
}

TEST(File_Ogg, SizedPacketsGiveTheirPackets)
{
    Recording_Makers recording;
    Bytes input;
    for (const Bytes* packet : {&Opus_Head, &Opus_Other, &Opus_Rest}) {
        // Each packet is preceded by its size in two bytes, high byte first: 60 is written as 0x00
        // 0x3C.
        input.push_back(std::uint8_t(packet->size() >> 8));
        input.push_back(std::uint8_t(packet->size()));
        input.insert(input.end(), packet->begin(), packet->end());
    }
    input.resize(input.size() + 8, 0); // two empty packets, then the end
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split([] { return Make_Ogg_Framed(true); }, input, nullptr, Probe());
    EXPECT_NE(run.Streams.find("7 made\n7 fed 30\n7 fed 60\n7 fed 25\n"), std::string::npos) << run.Streams;
}

// ---- The first pass and the end phase ----------------------------------------------------

TEST(File_Ogg, LargeFileJumpsToItsLast256KiBAfterItsHeaders)
{
    constexpr std::size_t Size = 10 * 1024 * 1024;
    std::vector<Page> pages = {{7, 0, Beginning_Of_Stream, 0, {Vorbis_Ident}}, {7, 0, 0, 1, {Vorbis_Comment, Vorbis_Setup}}};
    Bytes file = Write_Pages(pages);
    std::uint32_t sequence = 2;
    while (file.size() < Size - 70000) {
        // std::string(1, 0) is one zero byte; a literal "\0" would convert to an empty string. The
        // 65000 bytes need 255 segments, the most a page can have, so a page takes 27 + 255 +
        // 65000 = 65282 bytes and about 160 of them fill the file.
        const Bytes page = Write_Page({7, sequence * 1000ull, 0, sequence, {Packet(std::string(1, 0), 65000)}});
        file.insert(file.end(), page.begin(), page.end());
        ++sequence;
    }
    // The granules before this page stay near 160000, at 1000 per sequence number, so a result of
    // 441000 can come from this last page alone.
    const Bytes last = Write_Page({7, 441000, End_Of_Stream, sequence, {Packet(std::string(1, 0), Size - file.size() - 28 - 255)}});
    file.insert(file.end(), last.begin(), last.end());

    QuorvintaTest::Read_Log reads;
    const QuorvintaTest::Feed_Result run = Feed_In_Blocks(Make_Ogg, file, 65536, nullptr, Probe(), true, false, &reads);
    ASSERT_EQ(reads.Jumps.size(), 1u);
    EXPECT_EQ(reads.Jumps[0], file.size() - 262144);
    EXPECT_EQ(reads.Blocks[0].first, 0u);
    // The limit leaves room for one block of 65536 bytes before the jump: the headers fit in it,
    // and the parser must ask for the tail without reading a second one.
    EXPECT_LE(reads.Bytes_Read, 262144u + 65536u);
    EXPECT_NE(run.Streams.find("serial 7 granule 441000\n"), std::string::npos) << run.Streams;
    // The same for other block sizes (near jumps are read through).
    for (std::size_t block : {7u, 4097u, 65537u}) {
        const QuorvintaTest::Feed_Result split = Feed_In_Blocks(Make_Ogg, file, block, nullptr, Probe());
        EXPECT_EQ(QuorvintaTest::First_Difference(run.Text(), split.Text()), "") << block;
    }
}

TEST(File_Ogg, LastPageWithoutAGranulePositionKeepsTheOneBefore)
{
    // OGM audio: the granule rate is its samples_per_unit, 44100.
    const Bytes header = Ogm_Audio_Header("0001", 44100, 2, 176400);
    // The last packet is 255 bytes long and left open, so its page has no position to give. The
    // position of the page before must stand: 441000 / 44100 = 10 s, the 10000 ms expected. Taking
    // all ones as a position would give an enormous duration.
    const Bytes file = Write_Pages({{7, 0, Beginning_Of_Stream, 0, {header}},
                                    {7, 441000, 0, 1, {Packet("\x08", 100)}},
                                    {7, All_Ones_Granule(), End_Of_Stream, 2, {Packet("\x08", 255)}, true}});
    const QuorvintaTest::Feed_Result run = Expect_Same_For_Every_Split(Make_Ogg, file, nullptr, Probe());
    EXPECT_NE(run.Streams.find("  Duration = 10000\n"), std::string::npos) << run.Streams;
    EXPECT_NE(run.Streams.find("serial 7 granule 441000\n"), std::string::npos) << run.Streams;
}
