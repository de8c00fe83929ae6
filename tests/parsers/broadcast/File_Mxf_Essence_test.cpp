// Essence delivery of File_Mxf on the ffmpeg fixtures, through a receiver that sees whole
// events: frame-wrapped DV and PCM, clip-wrapped DV cut by the DV parser, clip-wrapped
// PCM in edit units, clips in the pieces the buffer gives, and the frame ordinals of an
// entry index. Every run is repeated in every split with the same events (or, for clips
// in buffer pieces, the same delivered bytes).
#include "parsers/broadcast/Mxf_Test_Support.h"

using namespace MxfTest;
using Kind = File_Mxf::Essence_Parser;

namespace {

constexpr std::uint32_t Payload_Word = 0x0AAF0003; // parser code 10, payload event, version 3
constexpr std::uint32_t Aes3_Payload_Word = 0xA5AF0003; // the AES3 parser's
constexpr std::uint64_t Ms = 1000000;

void Unpacketize(QuorvintaLib::Options_PerFile& config) { config.Write_Demux_Unpacketize(true); }

// The payload of each event is the file's bytes at its position.
void Expect_Payloads_From_File(const Delivered_Log& log, const Bytes& file)
{
    for (const Delivered& d : log.Events) {
        ASSERT_LE(d.Position + d.Data.size(), file.size());
        EXPECT_TRUE(std::equal(d.Data.begin(), d.Data.end(), file.begin() + std::ptrdiff_t(d.Position)))
            << "at " << d.Position;
    }
}

Bytes Slice(const Bytes& file, std::uint64_t begin, std::uint64_t size)
{
    return Bytes(file.begin() + std::ptrdiff_t(begin), file.begin() + std::ptrdiff_t(begin + size));
}

void Put_Be64(Bytes& out, std::size_t at, std::uint64_t value)
{
    for (unsigned i = 0; i < 8; ++i)
        out[at + i] = std::uint8_t(value >> (56 - 8 * i));
}
std::uint64_t Be64_At(const Bytes& in, std::size_t at)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < 8; ++i)
        value = value << 8 | in[at + i];
    return value;
}

// mpeg2-lgop.mxf with its index table segment (and the fill after it, 512 bytes in all)
// moved from the footer to the end of the header partition's metadata, where a reader
// that goes from the start meets it before the essence. The header partition's index
// byte count and footer position and the random index pack follow the move.
Bytes Mpeg2_With_Index_First()
{
    const Bytes original = Read_Fixture("mpeg2-lgop.mxf");
    constexpr std::size_t Segment = 119296;
    constexpr std::size_t Segment_Bytes = 512;
    constexpr std::size_t Header_End = 6144;
    const Bytes key = Index_Key();
    EXPECT_TRUE(std::equal(key.begin(), key.end(), original.begin() + Segment));
    Bytes moved(original.begin(), original.begin() + Header_End);
    Append(moved, Slice(original, Segment, Segment_Bytes));
    Append(moved, Bytes(original.begin() + Header_End, original.end()));
    // Header partition pack value (after its 20-byte key and length): FooterPartition at
    // 24, IndexByteCount at 40.
    Put_Be64(moved, 20 + 24, Be64_At(moved, 20 + 24) + Segment_Bytes);
    Put_Be64(moved, 20 + 40, Segment_Bytes);
    const std::size_t rip_size = std::size_t(moved[moved.size() - 4]) << 24 | std::size_t(moved[moved.size() - 3]) << 16
                                 | std::size_t(moved[moved.size() - 2]) << 8 | moved[moved.size() - 1];
    for (std::size_t at = moved.size() - rip_size + 17; at + 4 < moved.size(); at += 12)
        if (Be64_At(moved, at + 4) >= Header_End)
            Put_Be64(moved, at + 4, Be64_At(moved, at + 4) + Segment_Bytes);
    return moved;
}

} // namespace

TEST(Mxf_Delivery, Dv25PcmFrameWrapped)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2); // "container"
    const Bytes file = Read_Fixture("dv25-pcm.mxf");
    // One delivered frame: DV or PCM, its frame ordinal, and its decoding time in frames
    // of 40 ms after the start time code 10:00:00:00.
    struct Frame {
        bool Video;
        std::uint64_t Ordinal;
        std::uint64_t Start;
    };
    struct Case {
        bool Unpacketize;
        float Parse_Speed;
        std::vector<Frame> Frames;
        std::uint64_t Dv_Frames_Fed;
    } cases[] = {
        // Once every parser has seen enough, below parse speed 1, the parser leaves the
        // body for the footer: the AES3 parser knows its PCM at its second element (a
        // first element without a burst may be the start of one).
        {false, 0.5f, {{true, 0, 0}, {false, 0, 0}, {true, 1, 1}, {false, 1, 1}, {true, 2, 2}}, 3},
        // Unpacketized, the AES3 parser delivers its PCM itself: the element it held
        // leaves once PCM is known, as a frame of its own (it left joined to the next
        // one, at the wrong position), then one frame per element.
        {true, 0.5f, {{true, 0, 0}, {true, 1, 1}, {false, 0, 0}, {false, 1, 1}, {true, 2, 2}}, 3},
        {true, 1.0f, // the extractor's setting: it sees every frame
         {{true, 0, 0}, {true, 1, 1}, {false, 0, 0}, {false, 1, 1}, {true, 2, 2}, {false, 2, 2}, {true, 3, 3},
          {false, 3, 3}, {true, 4, 4}, {false, 4, 4}},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Unpacketize ? "unpacketized" : "as stored") + " at " + std::to_string(c.Parse_Speed));
        restore.With_Parse_Speed(c.Parse_Speed);
        const Mxf_Demux_Run run = Run_Mxf_Demux(file, c.Unpacketize ? Unpacketize : QuorvintaTest::Config_Setup());
        ASSERT_EQ(run.Log.Events.size(), c.Frames.size());
        for (std::size_t i = 0; i < c.Frames.size(); ++i) {
            const Delivered& d = run.Log.Events[i];
            const Frame& f = c.Frames[i];
            SCOPED_TRACE(i);
            const bool from_aes3 = !f.Video && c.Unpacketize;
            EXPECT_EQ(d.Word, from_aes3 ? Aes3_Payload_Word : Payload_Word);
            EXPECT_EQ(d.Data.size(), f.Video ? 144000u : 7680u);
            // The track IDs; below the PCM track, the AES3 parser's own level.
            const std::vector<std::uint64_t> ids = f.Video     ? std::vector<std::uint64_t>{2}
                                                   : from_aes3 ? std::vector<std::uint64_t>{3, 0}
                                                               : std::vector<std::uint64_t>{3};
            EXPECT_EQ(d.Stream_Ids, ids);
            EXPECT_EQ(d.Ordinal, f.Ordinal);
            // From the constant-size index.
            EXPECT_EQ(d.Decode_Time, 36000000 * Ms + f.Start * 40 * Ms);
            EXPECT_EQ(d.Duration, 40 * Ms);
            EXPECT_EQ(d.Marks, from_aes3 ? 0u : 1u);
            // Its own element, at its own position: the edit units are 153088 bytes.
            EXPECT_EQ(d.Position, (f.Video ? 7188u : 151572u) + f.Start * 153088);
        }
        Expect_Payloads_From_File(run.Log, file);
        // The DV parser has the frames to analyse and delivers none itself.
        const Essence_Copy& dv = run.Records.Essences.at(0x18010100);
        EXPECT_EQ(dv.Choice.Kind, Kind::DvDif);
        EXPECT_FALSE(dv.Choice.Stand_In);
        EXPECT_EQ(dv.Parser_Bytes_Fed, c.Dv_Frames_Fed * 144000);
        EXPECT_FALSE(dv.Parser_Cuts_Frames);
        EXPECT_EQ(run.Records.Essences.at(0x16010300).Choice.Kind, Kind::Pcm);
        EXPECT_FALSE(run.Records.Essences.at(0x16010300).Choice.Stand_In);
    }
}

TEST(Mxf_Delivery, Dv25AtomClipCutIntoFramesByTheDvParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes file = Read_Fixture("dv25-atom.mxf");
    // No index is known when the clip is read (it is in the footer): the DV parser cuts
    // the clip itself, and its frames leave under this parser's code and stream id.
    const Mxf_Demux_Run run = Run_Mxf_Demux(file, Unpacketize);
    ASSERT_EQ(run.Log.Events.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Delivered& d = run.Log.Events[i];
        EXPECT_EQ(d.Word, Payload_Word);
        EXPECT_EQ(d.Data.size(), 144000u);
        EXPECT_EQ(d.Stream_Ids, std::vector<std::uint64_t>{2});
        EXPECT_EQ(d.Ordinal, i);
        EXPECT_EQ(d.Decode_Time, i * 40 * Ms);
    }
    EXPECT_TRUE(run.Log.Concatenated(2) == Slice(file, 5657, 720000));
    const Essence_Copy& dv = run.Records.Essences.at(0x18010100);
    EXPECT_TRUE(dv.Parser_Cuts_Frames);
    EXPECT_EQ(dv.Stream_Size, 720000u); // the clip is 99% of the file
}

TEST(Mxf_Delivery, PcmAtomClipInEditUnits)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    const Bytes file = Read_Fixture("pcm-atom.mxf");
    const Mxf_Demux_Run run = Run_Mxf_Demux(file, Unpacketize);
    // A mono track is the first channel of a pair: its grouping parser holds the first
    // edit unit until the pair is found PCM (at its second, its partner having delivered
    // nothing). Each edit unit then leaves as its own frame (the first two left as one).
    ASSERT_EQ(run.Log.Events.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.Log.Events[i].Data.size(), 3840u);
        EXPECT_EQ(run.Log.Events[i].Position, 5657u + i * 3840);
        EXPECT_EQ(run.Log.Events[i].Ordinal, i);
        EXPECT_EQ(run.Log.Events[i].Decode_Time, i * 40 * Ms); // edit units of 3840 bytes
        EXPECT_EQ(run.Log.Events[i].Duration, 40 * Ms);
        EXPECT_EQ(run.Log.Events[i].Stream_Ids, std::vector<std::uint64_t>{2});
    }
    EXPECT_TRUE(run.Log.Concatenated(2) == Slice(file, 5657, 19200));
    ASSERT_EQ(run.Records.Descriptors.size(), 1u);
    const File_Mxf::Descriptor& d = run.Records.Descriptors.begin()->second;
    EXPECT_EQ(d.Byte_Rate, 96000u);
    EXPECT_EQ(d.SampleRate, 25.0); // a video frame's worth of sound per edit unit
}

TEST(Mxf_Delivery, ClipsInBufferPiecesWithoutFrameCutting)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    struct Case {
        const char* Name;
        std::uint64_t Begin, Size;
    } cases[] = {{"dv25-atom.mxf", 5657, 720000}, {"pcm-atom.mxf", 5657, 19200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = Read_Fixture(c.Name);
        const Mxf_Demux_Run run = Run_Mxf_Demux(file, nullptr, Same_For_Every_Split::Payloads);
        EXPECT_TRUE(run.Log.Concatenated(2) == Slice(file, c.Begin, c.Size));
        Expect_Payloads_From_File(run.Log, file);
        // Nothing but the clip is delivered.
        std::uint64_t delivered = 0;
        for (const Delivered& d : run.Log.Events)
            delivered += d.Data.size();
        EXPECT_EQ(delivered, c.Size);
    }
}

TEST(Mxf_Delivery, Mpeg2EntryIndexOrdinals)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    // The index read before the essence: each video element is numbered by the entry
    // that covers it. ffmpeg's stream offsets count the system items, and no system item
    // size is measured here: the ordinals run 0 to 10 with no drift. The last entry of
    // the last segment numbers nothing: the twelfth element has the count of the MPEG
    // video parser, which numbers the pictures it counted.
    const Bytes moved = Mpeg2_With_Index_First();
    const Mxf_Demux_Run run = Run_Mxf_Demux(moved);
    const auto video = run.Log.Of_Stream(2);
    ASSERT_EQ(video.size(), 12u);
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(video[i]->Ordinal, i);
        EXPECT_EQ(video[i]->Marks, i == 0 ? 1u : 0u); // only the first is decodable alone
        EXPECT_EQ(video[i]->Decode_Time, i * 40 * Ms);
    }
    EXPECT_EQ(video[11]->Ordinal, 11u);
    // The pictures and the sound elements are the file's bytes: the mono sound track's
    // grouping parser delivers each element it held until its pair was found PCM as a
    // frame of its own (the first two left as one, placed inside a picture).
    Expect_Payloads_From_File(run.Log, moved);
    const auto sound = run.Log.Of_Stream(3);
    ASSERT_EQ(sound.size(), 12u);
    for (const Delivered* d : sound)
        EXPECT_EQ(d->Data.size(), 3840u);
    EXPECT_EQ(run.Records.System_Item_Size, 0u);

    // As ffmpeg wrote it, the index comes after the essence: the elements are numbered
    // by the pictures the MPEG video parser counted.
    const Mxf_Demux_Run as_written = Run_Mxf_Demux(Read_Fixture("mpeg2-lgop.mxf"));
    const auto written = as_written.Log.Of_Stream(2);
    ASSERT_EQ(written.size(), 12u);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i]->Ordinal, i);
}

TEST(Mxf_Delivery, D10ContentPackages)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1.0f); // the whole body, not the tail rules
    restore.With_Demux(2);
    const Mxf_Demux_Run run = Run_Mxf_Demux(Read_Fixture("d10-imx50.mxf"));
    ASSERT_EQ(run.Log.Events.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(run.Log.Events[i].Data.size(), i % 2 ? 61444u : 250000u);
        EXPECT_EQ(run.Log.Events[i].Ordinal, i / 2);
    }
    EXPECT_EQ(run.Records.Essences.at(0x05010100).Choice.Kind, Kind::Mpegv);
    const Essence_Copy& sound = run.Records.Essences.at(0x06011000);
    EXPECT_EQ(sound.Choice.Kind, Kind::D10_Audio);
    EXPECT_EQ(sound.Choice.Quantization_Bits, 16u);
}
