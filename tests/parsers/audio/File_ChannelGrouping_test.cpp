// File_ChannelGrouping: the interleaving of a pair, its decision (PCM or coded) and the
// descriptions each makes, the PCM frames with the blocks held before the decision, the
// demux levels, and pairs fed in hostile ways.
#include "parsers/audio/Channel_Pair_Test_Support.h"

#include <numeric>

using namespace PairTest;
using QuorvintaLib::Stream_Audio;
using QuorvintaLib::Stream_General;

namespace {

std::string Field(const QuorvintaLib::File__Analyze& parser, QuorvintaLib::StreamCategory kind, const char* name)
{
    if (parser.Count_Items(kind) == 0)
        return "(no stream)";
    return parser.Read_Field_Named(kind, 0, name).Encode_Utf8();
}

Bytes Ramp(std::size_t length, std::uint8_t first)
{
    Bytes out(length);
    std::iota(out.begin(), out.end(), first);
    return out;
}

// The values of `key` in the payload event lines (the latest layout), in order.
std::vector<std::string> Payload_Values(const std::string& events, const std::string& key)
{
    std::vector<std::string> values;
    std::size_t at = 0;
    while ((at = events.find("payload v3 ", at)) != std::string::npos) {
        const std::size_t end = events.find('\n', at);
        const std::string line = events.substr(at, end - at);
        const std::size_t found = line.find(" " + key + "=");
        if (found != std::string::npos) {
            const std::size_t start = found + key.size() + 2;
            values.push_back(line.substr(start, line.find(' ', start) - start));
        }
        at = end;
    }
    return values;
}

} // namespace

// Whole samples alternate channel 0, channel 1; what a channel has in excess waits. With
// the GXF settings a PCM group goes on interleaving (read whole: nothing concludes), so
// the stream the AES3 parser gets is the same however the tracks are cut.
TEST(ChannelGrouping, InterleavesWholeSamples)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Parse_Speed(1);
    struct Case {
        const char* Name;
        Bytes First, Second;
        Bytes Interleaved;
        std::uint64_t First_Kept, Second_Kept;
    };
    const Case cases[] = {
        {"6 and 6", Ramp(6, 0x01), Ramp(6, 0x11),
         {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x04, 0x05, 0x06, 0x14, 0x15, 0x16}, 0, 0},
        {"9 and 6", Ramp(9, 0x01), Ramp(6, 0x11),
         {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x04, 0x05, 0x06, 0x14, 0x15, 0x16}, 3, 0},
        {"7 and 5", Ramp(7, 0x01), Ramp(5, 0x11), {0x01, 0x02, 0x03, 0x11, 0x12, 0x13}, 4, 2},
    };
    for (const Case& c : cases)
        for (const std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(5)}) {
            SCOPED_TRACE(std::string(c.Name) + " block " + std::to_string(block));
            Pair pair(Gxf_Settings());
            if (block == 0) {
                // Channel 0's block first, then channel 1's.
                pair.Feed(0, c.First);
                pair.Feed(1, c.Second);
            } else {
                pair.Feed_Alternating(c.First, c.Second, block);
            }
            const QuorvintaLib::Channel_Group& group = *pair[0].Group;
            EXPECT_EQ(Bytes(group.Interleaved.Data.get(), group.Interleaved.Data.get() + group.Interleaved.Filled),
                      c.Interleaved);
            EXPECT_EQ(pair.Aes3().Bytes_Fed, c.Interleaved.size());
            EXPECT_EQ(group.Channels[0].Untaken(), c.First_Kept);
            EXPECT_EQ(group.Channels[1].Untaken(), c.Second_Kept);
        }
}

// The one group is shared: channel 1 made with channel 0's group, the AES3 parser
// configured from the channels' settings.
TEST(ChannelGrouping, SharesOneGroupConfiguredFromTheChannels)
{
    Pair pair(Gxf_Settings());
    EXPECT_EQ(pair[0].Group, pair[1].Group);
    EXPECT_EQ(pair[0].Group.use_count(), 2);
    EXPECT_EQ(pair.Aes3().Sampling_Rate, 48000u);
    EXPECT_EQ(pair.Aes3().Block_Align, 6u);
    EXPECT_TRUE(pair.Aes3().Demux_Under_Grouping);
    EXPECT_TRUE(pair[0].Is_Recognised());
    EXPECT_TRUE(pair[1].Is_Recognised());
}

// A pair of PCM: each track describes itself; a GXF pair says "Little", an MP4 pair
// (no byte order given) says nothing of it.
TEST(ChannelGrouping, PcmPairDescribesEachTrack)
{
    const Bytes first = Ramp(3000, 7), second = Ramp(3000, 99);
    struct Case {
        const char* Name;
        Pair_Settings Settings;
        const char* Endianness;
    };
    Pair_Settings mp4;
    const Case cases[] = {{"GXF", Gxf_Settings(), "Little"}, {"MP4", mp4, ""}};
    for (const Case& c : cases) {
        std::string whole[2];
        for (const std::size_t block : {std::size_t(0), std::size_t(999), std::size_t(331), std::size_t(1)}) {
            SCOPED_TRACE(std::string(c.Name) + " block " + std::to_string(block));
            Pair pair(c.Settings);
            pair.Feed_Alternating(first, second, block);
            pair.Conclude();
            EXPECT_FALSE(pair[0].Group->Is_Coded); // PCM, or still undecided when the input ends
            for (std::uint32_t ch = 0; ch < 2; ++ch) {
                EXPECT_EQ(Field(pair[ch], Stream_General, "Format"), "PCM");
                EXPECT_EQ(pair[ch].Count_Items(Stream_Audio), 1u);
                EXPECT_EQ(Field(pair[ch], Stream_Audio, "Format"), "PCM");
                EXPECT_EQ(Field(pair[ch], Stream_Audio, "Codec"), "PCM");
                EXPECT_EQ(Field(pair[ch], Stream_Audio, "BitRate_Mode"), "CBR");
                EXPECT_EQ(Field(pair[ch], Stream_Audio, "Format_Settings_Endianness"), c.Endianness);
                const std::string streams = QuorvintaTest::Dump_Streams(pair[ch]);
                if (block == 0)
                    whole[ch] = streams;
                else
                    EXPECT_EQ(streams, whole[ch]) << QuorvintaTest::First_Difference(whole[ch], streams);
            }
        }
    }
}

// AC-3 bursts spread over the two channels: both name their format "ChannelGrouping",
// the reporting channel carries the AC-3 stream (described once the AES3 parser has it,
// not in the PCM form of the first burst), the other channel none.
TEST(ChannelGrouping, CodedPairReportsOnOneChannel)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const auto [first, second] = Split_Channels(Ac3_Bursts(Read_Audio_Fixture("ac3-51.ac3"), 1536, {16, 16, 'B'}), 2);
    ASSERT_GT(first.size(), 60000u);
    Pair_Settings settings;
    settings.Sample_Bytes = 2;
    for (const std::size_t block : {std::size_t(0), std::size_t(6144), std::size_t(1001), std::size_t(77)}) {
        SCOPED_TRACE("block " + std::to_string(block));
        Pair pair(settings);
        pair.Feed_Alternating(first, second, block);
        pair.Conclude();
        const QuorvintaLib::Channel_Group& group = *pair[0].Group;
        ASSERT_TRUE(group.Is_Coded);
        ASSERT_TRUE(group.Reporting_Channel == 0 || group.Reporting_Channel == 1);
        File_ChannelGrouping& reporting = pair[std::uint32_t(group.Reporting_Channel)];
        File_ChannelGrouping& other = pair[std::uint32_t(1 - group.Reporting_Channel)];
        EXPECT_EQ(Field(reporting, Stream_General, "Format"), "ChannelGrouping");
        EXPECT_EQ(Field(other, Stream_General, "Format"), "ChannelGrouping");
        EXPECT_EQ(Field(reporting, Stream_Audio, "Format"), "AC-3");
        EXPECT_EQ(Field(reporting, Stream_Audio, "Channel(s)"), "6");
        EXPECT_EQ(reporting.Count_Items(Stream_Audio), 1u);
        EXPECT_EQ(other.Count_Items(Stream_Audio), 0u);
    }
}

// A PCM track delivers each block as one frame, the blocks held while the group was
// undecided too, each with the times it came with (they left as one frame of them all):
// the channel that decided (at its second block) delivers its two at once, the other
// its three at its third.
TEST(ChannelGrouping, HeldBlocksLeaveEachAsItsFrame)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    Pair pair;
    constexpr std::uint64_t Duration = 40000000;
    const Bytes block = Ramp(2000, 3);
    std::uint64_t time = 0;
    const auto feed = [&](std::uint32_t c) {
        pair[c].Frame_Info_Next.Decode_Time = time;
        pair[c].Frame_Info_Next.Frame_Duration = Duration;
        pair.Feed(c, block);
    };
    feed(0);
    feed(1);
    time += Duration;
    feed(0);
    feed(1); // the AES3 parser's second buffer without a burst: PCM
    ASSERT_TRUE(pair[0].Group->Is_Pcm);
    EXPECT_EQ(pair[1].Frame_Count, 2u);
    EXPECT_EQ(pair[0].Frame_Count, 0u);
    time += Duration;
    feed(0);
    EXPECT_EQ(pair[0].Frame_Count, 3u);
    EXPECT_EQ(pair[0].Held_Blocks, 0u);

    const std::string log = pair.Log.Text();
    EXPECT_EQ(Payload_Values(log, "length"), std::vector<std::string>(5, "2000")) << log;
    EXPECT_EQ(Payload_Values(log, "duration"), std::vector<std::string>(5, std::to_string(Duration))) << log;
    // Channel 1's two blocks, then channel 0's three (hexadecimal nanoseconds).
    EXPECT_EQ(Payload_Values(log, "decode"), (std::vector<std::string>{"0", "2625A00", "0", "2625A00", "4C4B400"}))
        << log;
}

// "file_demux_unpacketize": the AES3 parser cuts the frames (level 2), the grouping
// parser's own level is 4, whatever the creator set.
TEST(ChannelGrouping, UnpacketizedDemuxLevels)
{
    for (const bool unpacketize : {false, true}) {
        SCOPED_TRACE(unpacketize);
        Pair_Settings settings = Gxf_Settings();
        settings.Unpacketize = unpacketize;
        Pair pair(settings);
        pair.Feed(0, Ramp(600, 0));
        pair.Feed(1, Ramp(600, 0));
        EXPECT_EQ(pair[0].Cut_Frames, unpacketize);
        EXPECT_EQ(pair.Aes3().Cut_Frames, unpacketize);
        EXPECT_EQ(int(pair[0].Demux_Level), unpacketize ? 4 : 2);
        EXPECT_EQ(int(pair[1].Demux_Level), unpacketize ? 4 : 2);
        EXPECT_EQ(int(pair.Aes3().Demux_Level), unpacketize ? 2 : 1);
    }
}

// After a jump the buffers start again empty; the decision stays.
TEST(ChannelGrouping, PositionResetEmptiesTheBuffers)
{
    Pair pair(Gxf_Settings());
    pair.Feed(0, Ramp(9, 1));
    pair.Feed(1, Ramp(3, 1));
    pair.Feed(0, Ramp(9, 1)); // second block of channel 0
    const bool pcm = pair[0].Group->Is_Pcm;
    pair[0].Reset_Position();
    EXPECT_EQ(pair[0].Group->Channels[0].Filled, 0u);
    EXPECT_EQ(pair[0].Group->Interleaved.Filled, 0u);
    EXPECT_EQ(pair[0].Bytes_Taken, 0u);
    EXPECT_EQ(pair[0].Group->Is_Pcm, pcm);
}

// ---- Hostile feeding ----------------------------------------------------------------------

// The group belongs to both parsers: channel 1 goes on, alone, after channel 0 is gone.
TEST(ChannelGrouping_Hostile, SecondChannelFedAfterTheFirstIsDeleted)
{
    Pair pair(Gxf_Settings());
    pair.Feed(0, Ramp(3000, 1));
    pair.Feed(1, Ramp(3000, 2));
    std::weak_ptr<QuorvintaLib::Channel_Group> group = pair[0].Group;
    pair.Channels[0].reset();
    for (int i = 0; i < 8; ++i)
        pair.Feed(1, Ramp(777, std::uint8_t(i)));
    pair.Conclude();
    EXPECT_EQ(Field(pair[1], Stream_General, "Format"), "PCM");
    pair.Channels[1].reset();
    EXPECT_TRUE(group.expired()); // freed by the last of its parsers
}

// Without a sample size nothing is interleaved and the loop cannot stall: the group
// turns PCM at a channel's second block.
TEST(ChannelGrouping_Hostile, SampleSizeZero)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Pair_Settings settings;
        settings.Sample_Bytes = 0;
        settings.Keep_Pcm_Grouped = keep;
        Pair pair(settings);
        pair.Feed_Alternating(Ramp(5000, 1), Ramp(5000, 2), 1000);
        pair.Conclude();
        EXPECT_TRUE(pair[0].Group->Is_Pcm);
        EXPECT_EQ(pair.Aes3().Bytes_Fed, 0u);
        EXPECT_EQ(pair[0].Group->Channels[0].Untaken(), 0u);
        EXPECT_EQ(Field(pair[0], Stream_General, "Format"), "PCM");
        EXPECT_EQ(Field(pair[1], Stream_Audio, "Format"), "PCM");
    }
}

// A GXF pair whose second track never delivers: the first keeps at most 1 MiB that
// could still be matched, not the whole track.
TEST(ChannelGrouping_Hostile, PartnerThatNeverDelivers)
{
    Pair pair(Gxf_Settings());
    const Bytes block = Ramp(65536, 5);
    std::uint64_t largest = 0;
    for (std::uint64_t fed = 0; fed < 50u * 1024 * 1024; fed += block.size()) {
        pair.Feed(0, block);
        largest = std::max(largest, pair[0].Group->Channels[0].Capacity);
        largest = std::max(largest, pair[0].Held_Count);
    }
    const QuorvintaLib::Channel_Buffer& kept = pair[0].Group->Channels[0];
    EXPECT_LE(kept.Untaken(), File_ChannelGrouping::Max_Unmatched_Bytes);
    EXPECT_EQ((50u * 1024 * 1024 - kept.Untaken()) % 3, 0u); // dropped in whole samples
    EXPECT_LE(largest, 4u * 1024 * 1024);
    EXPECT_TRUE(pair[0].Group->Is_Pcm);
    EXPECT_FALSE(pair[0].Is_Done());
    // Its partner's samples, when they come, are matched with what was kept.
    pair.Feed(1, Ramp(6, 0x40));
    EXPECT_EQ(pair.Aes3().Bytes_Fed, 12u);
}
