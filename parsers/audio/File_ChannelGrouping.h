// File_ChannelGrouping: one of the one-channel tracks into which some containers (GXF,
// MXF, QuickTime/MP4) split an AES3 channel pair. The parsers of a pair share a
// Channel_Group: each copies its track's bytes into its channel's buffer, the group puts
// the channels back together sample by sample and feeds the result to one File_Aes3.
// What that parser finds decides the group once: SMPTE 337M bursts (coded: one channel,
// the reporting one, carries the pair's streams) or PCM (each track describes itself and
// delivers its own frames).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/audio/Held_Units.h"

namespace QuorvintaLib {

class File_Aes3;

// Bytes of one channel not yet interleaved, or the interleaved bytes not yet fed. Grows by
// doubling (or to the size needed) and moves its untaken bytes to the front once half of
// it is consumed, so that steady streaming does not reallocate.
struct Channel_Buffer {
    static constexpr std::uint64_t Initial_Capacity = 0x8000;

    std::unique_ptr<std::uint8_t[]> Data;
    std::uint64_t Taken = 0;  // bytes already interleaved (or fed)
    std::uint64_t Filled = 0; // bytes stored
    std::uint64_t Capacity = 0;

    Channel_Buffer();
    std::uint64_t Untaken() const { return Filled - Taken; }
    // Room for `needed` bytes in all (filled bytes included).
    void Reserve(std::uint64_t needed);
    void Append(const std::uint8_t* bytes, std::uint64_t length);
    void Compact();
    void Clear() { Taken = Filled = 0; }
};

// The record the parsers of one pair share; freed by the last of them.
struct Channel_Group {
    explicit Channel_Group(std::uint32_t channel_count);
    ~Channel_Group();

    std::vector<Channel_Buffer> Channels;
    Channel_Buffer Interleaved;
    std::int32_t Reporting_Channel = -1;
    std::unique_ptr<File_Aes3> Aes3_Parser;
    bool Is_Pcm = false;
    bool Is_Coded = false;

    bool Decided() const { return Is_Pcm || Is_Coded; }
};

class File_ChannelGrouping : public File__Analyze {
public:
    // A channel never holds more than this beyond what its partners have matched: a
    // track whose partner never delivers cannot grow memory with the whole track.
    static constexpr std::uint64_t Max_Unmatched_Bytes = 0x100000;
    // Channels of one group; the containers make pairs.
    static constexpr std::uint32_t Max_Channels = 16;

    File_ChannelGrouping();
    ~File_ChannelGrouping() override;

    // ---- Set by the creator -------------------------------------------------------------
    std::uint32_t Sample_Bytes = 0;  // bytes of one sample of one channel
    std::shared_ptr<Channel_Group> Group; // a second channel copies the first one's
    std::uint32_t Channel_Index = 0;
    std::uint32_t Channel_Count = 1;
    std::uint64_t Sampling_Rate = 0; // 0 unknown
    char Endianness = 0;             // 'B', 'L' or 0 unknown
    bool Keep_Pcm_Grouped = false;   // a PCM group goes on feeding the AES3 parser, which delivers

    // ---- State ---------------------------------------------------------------------------
    std::uint64_t Bytes_Taken = 0; // bytes at the start of the buffer already copied
    std::uint64_t Held_Blocks = 0; // blocks received while the group was not known to be coded
    Held_Units Held;               // those blocks, delivered each as its frame once PCM

    void On_Input_Start() override;
    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;

private:
    void Deliver_Pcm_Block();
    void Deliver_Held_Blocks();
    void Group_Block();
    void Interleave();
    void Drop_Unmatched();
    void Feed_Interleaved();
    void Decide();
    bool Reports() const;
};

} // namespace QuorvintaLib
