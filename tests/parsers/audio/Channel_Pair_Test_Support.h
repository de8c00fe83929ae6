// What the channel-pair tests share: a stand-in container that starts the two
// File_ChannelGrouping parsers of a pair as its children and feeds them in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "framework/Feed_Helper.h"
#include "parsers/audio/File_Aes3.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "tests/parsers/audio/Channel_Pair_Writer.h"

namespace PairTest {

using QuorvintaLib::File_ChannelGrouping;

// The settings of both channels, as a container makes them.
struct Pair_Settings {
    std::uint32_t Sample_Bytes = 3;
    std::uint64_t Sampling_Rate = 48000;
    char Endianness = 0;
    bool Keep_Pcm_Grouped = false;
    bool Unpacketize = false;
};

inline Pair_Settings Gxf_Settings()
{
    Pair_Settings s;
    s.Endianness = 'L';
    s.Keep_Pcm_Grouped = true;
    return s;
}

// A container of one pair: channel 0 is made and started first, then channel 1 with its
// group.
struct Pair {
    // Members are destroyed in reverse order, so the channels go before the Container that started
    // them, and the Container before the Config it holds a pointer to. Keep this order when adding
    // members.
    QuorvintaLib::Options_PerFile Config;
    QuorvintaTest::Event_Log Log;
    QuorvintaLib::File__Analyze Container;
    std::unique_ptr<File_ChannelGrouping> Channels[2];

    explicit Pair(const Pair_Settings& settings = {}, std::uint64_t size = QuorvintaLib::All_Ones)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        QuorvintaTest::Register_Log(Config, Log);
        // Goes through Config, while the other settings are written into the two parsers below.
        Config.Write_Demux_Unpacketize(settings.Unpacketize);
        Container.Attach_Stream_Tables(nullptr, &Config, nullptr);
        for (std::uint32_t c = 0; c < 2; ++c) {
            auto channel = std::make_unique<File_ChannelGrouping>();
            channel->Channel_Index = c;
            channel->Channel_Count = 2;
            channel->Sample_Bytes = settings.Sample_Bytes;
            channel->Endianness = settings.Endianness;
            channel->Keep_Pcm_Grouped = settings.Keep_Pcm_Grouped;
            // Only channel 0 is given the rate; channel 1 is tied to it by the shared Group.
            // Channels[0] is filled at the end of the first pass, so starting with channel 1 would
            // dereference a null pointer.
            if (c == 0)
                channel->Sampling_Rate = settings.Sampling_Rate;
            else
                channel->Group = Channels[0]->Group;
            // Set before the start, so that each child starts while the container shows its
            // channel's number.
            Container.Element_Id = c;
            QuorvintaLib::File__Analyze::Feed_Start_Child(channel.get(), &Container, size);
            Channels[c] = std::move(channel);
        }
    }

    File_ChannelGrouping& operator[](std::uint32_t c) { return *Channels[c]; }
    QuorvintaLib::File_Aes3& Aes3() { return *Channels[0]->Group->Aes3_Parser; }

    void Feed(std::uint32_t c, const std::uint8_t* bytes, std::size_t length)
    {
        // A test may reset a channel to play a missing track; its bytes are then dropped.
        if (Channels[c])
            QuorvintaLib::File__Analyze::Feed_Bytes_Child(Channels[c].get(), &Container, bytes, length);
    }
    void Feed(std::uint32_t c, const Bytes& bytes) { Feed(c, bytes.data(), bytes.size()); }

    // Both tracks in blocks of `block` bytes (0: whole), channel 0 first, in turn.
    void Feed_Alternating(const Bytes& first, const Bytes& second, std::size_t block)
    {
        const std::size_t longest = std::max(first.size(), second.size());
        // With tracks of 10 and 4 bytes and a block of 4, the offsets are 0, 4 and 8: channel 0
        // gets 4, 4 and 2 bytes, channel 1 gets 4 and is then passed over. Two empty tracks feed
        // nothing.
        const std::size_t step = block ? block : std::max<std::size_t>(longest, 1);
        for (std::size_t at = 0; at < longest; at += step)
            for (std::uint32_t c = 0; c < 2; ++c) {
                const Bytes& track = c == 0 ? first : second;
                if (at < track.size())
                    Feed(c, track.data() + at, std::min(step, track.size() - at));
            }
    }

    // The destructor does not do this, so a test that needs the end-of-stream results must call it
    // after the last Feed.
    void Conclude()
    {
        for (auto& channel : Channels)
            if (channel)
                QuorvintaLib::File__Analyze::Conclude_Child(&Container, channel.get());
    }
};

inline Bytes Read_Audio_Fixture(const std::string& name)
{
    // A file that cannot be opened gives an empty vector, not a failure here.
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/audio/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace PairTest
