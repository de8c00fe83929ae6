// One fuzz input of the channel-pair target (fuzz/channel_pair_fuzz.cpp), replayed by its
// regression test too: the two File_ChannelGrouping parsers of a pair, made and started
// as a container does, fed in turn. It leads with the head of Fuzz_Support::Begin; byte 2
// chooses the generated stream (AC-3 bursts in 16-bit big-endian words, the same bursts
// as 24-bit little-endian samples, PCM) whose two channels are fed, damaged by the data
// as edits; otherwise the data are read as blocks, each a length byte (times byte 1 + 1)
// and that many bytes, for channel 0 and channel 1 in turn. The target's own bits of
// byte 0:
//   bits 0, 4: the creator's settings: GXF (neither: 3-byte samples, "Little", the PCM
//              kept grouped), MXF (bit 0: the sample size byte 2 % 5, 'B' or 'L' by bit
//              3 of byte 2), MP4 (bit 4: 3-byte samples, no byte order)
//   bit 5: channel 0 deleted once half the input is fed, channel 1 fed on
//   bit 6: "file_demux_unpacketize"
//   bit 7: a position reset of both parsers once half the input is fed
// A generated stream is fed in blocks whose sizes come from the data. Every run
// concludes the parsers that are left and reads every field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "tests/parsers/audio/Ac3_Writer.h"
#include "tests/parsers/audio/Channel_Pair_Writer.h"

namespace Channel_Pair_Fuzz {

using namespace QuorvintaLib;

struct Generated_Stream {
    std::vector<std::uint8_t> Bytes;
    std::uint32_t Sample_Bytes;
};

inline const Generated_Stream& Generated(std::uint8_t choice)
{
    static const std::array<Generated_Stream, 3> streams = [] {
        Ac3Test::Ac3 small;
        small.Frmsizecod = 8; // 128 kbit/s: 512-byte frames
        const PairTest::Bytes frames = Ac3Test::Repeat(Ac3Test::Ac3_Frame(small), 4);
        PairTest::Bytes pcm(6 * 2048);
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = std::uint8_t(i * 37 + i / 6);
        return std::array<Generated_Stream, 3>{
            Generated_Stream{PairTest::Ac3_Bursts(frames, 512, {16, 16, 'B'}), 2},
            Generated_Stream{PairTest::Ac3_Bursts(frames, 512, {24, 16, 'L'}), 3},
            Generated_Stream{pcm, 3},
        };
    }();
    return streams[choice % streams.size()];
}

// The blocks of each channel, in the order they are fed.
struct Feed_Plan {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> Blocks;
};

inline Feed_Plan Plan_Raw(const std::vector<std::uint8_t>& data, std::size_t step)
{
    Feed_Plan plan;
    std::uint32_t channel = 0;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t length = std::min<std::size_t>(std::size_t(data[at]) * (step + 1), data.size() - at - 1);
        ++at;
        plan.Blocks.emplace_back(channel, std::vector<std::uint8_t>(data.begin() + std::ptrdiff_t(at),
                                                                    data.begin() + std::ptrdiff_t(at + length)));
        at += length;
        channel ^= 1;
    }
    return plan;
}

inline Feed_Plan Plan_Generated(const std::vector<std::uint8_t>& stream, std::uint32_t sample,
                                const std::uint8_t* sizes, std::size_t size_count, std::size_t step)
{
    const auto [first, second] = PairTest::Split_Channels(stream, sample);
    Feed_Plan plan;
    std::size_t at[2] = {0, 0};
    const PairTest::Bytes* tracks[2] = {&first, &second};
    for (std::size_t i = 0; at[0] < first.size() || at[1] < second.size(); ++i) {
        const std::uint32_t c = std::uint32_t(i & 1);
        const std::size_t wanted = (std::size_t(size_count ? sizes[i % size_count] : 0) + 1) * (step + 1);
        const std::size_t length = std::min(wanted, tracks[c]->size() - at[c]);
        plan.Blocks.emplace_back(c, std::vector<std::uint8_t>(tracks[c]->begin() + std::ptrdiff_t(at[c]),
                                                              tracks[c]->begin() + std::ptrdiff_t(at[c] + length)));
        at[c] += length;
    }
    return plan;
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    const auto base = [](std::uint8_t choice) -> const std::vector<std::uint8_t>& { return Generated(choice).Bytes; };
    if (!Fuzz_Support::Begin(data, size, base, head))
        return 0;
    const bool generated = (head.Mode & 0x02) != 0;
    const std::size_t step = data[1];
    const Feed_Plan plan = generated ? Plan_Generated(head.Input, Generated(head.Choice).Sample_Bytes, data + 3,
                                                      size - 3, step)
                                     : Plan_Raw(head.Input, step);

    Options_PerFile config;
    Fuzz_Support::Register(config);
    config.Write_Demux_Unpacketize((head.Mode & 0x40) != 0);
    File__Analyze container;
    container.Attach_Stream_Tables(nullptr, &config, nullptr);
    std::unique_ptr<File_ChannelGrouping> channels[2];
    for (std::uint32_t c = 0; c < 2; ++c) {
        auto channel = std::make_unique<File_ChannelGrouping>();
        channel->Channel_Index = c;
        channel->Channel_Count = 2;
        channel->Sample_Bytes = 3;
        channel->Sampling_Rate = c == 0 ? 48000 : 0; // the creators set it on the first channel
        if (head.Mode & 0x10) {
            // MP4: nothing more
        } else if (head.Mode & 0x01) {
            channel->Sample_Bytes = head.Choice % 5;
            channel->Endianness = head.Choice & 0x08 ? 'B' : 'L';
        } else {
            channel->Endianness = 'L';
            channel->Keep_Pcm_Grouped = true;
        }
        if (generated)
            channel->Sample_Bytes = Generated(head.Choice).Sample_Bytes;
        if (c == 1)
            channel->Group = channels[0]->Group;
        container.Element_Id = c;
        File__Analyze::Feed_Start_Child(channel.get(), &container, All_Ones);
        channels[c] = std::move(channel);
    }

    for (std::size_t i = 0; i < plan.Blocks.size(); ++i) {
        if (i == plan.Blocks.size() / 2) {
            if (head.Mode & 0x80)
                for (auto& channel : channels)
                    if (channel)
                        channel->Reset_Position();
            if (head.Mode & 0x20)
                channels[0].reset();
        }
        const auto& [c, bytes] = plan.Blocks[i];
        if (channels[c])
            File__Analyze::Feed_Bytes_Child(channels[c].get(), &container, bytes.data(), bytes.size());
    }
    for (auto& channel : channels)
        if (channel) {
            File__Analyze::Conclude_Child(&container, channel.get());
            Fuzz_Support::Read_Every_Field(*channel);
        }
    return 0;
}

} // namespace Channel_Pair_Fuzz
