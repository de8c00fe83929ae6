// File_Ancillary: SMPTE 291 ancillary data packets (data identifier, secondary data
// identifier, data count, user data words, checksum word), given by a container (GXF,
// LXF, MXF) and shared with the MPEG video parser of the same file. Caption distribution
// packets (DID 0x61, SDID 0x01, SMPTE 334-1) go to one File_Cdp; AFD and bar data packets
// (DID 0x41, SDID 0x05, SMPTE ST 2016-3) are kept for the video parser, which hands them
// to its own File_AfdBarData. Other packets are read and ignored.
//
// Each packet is one element. With the framework's must-synchronise flag the input is a
// stream of packets, each after the ancillary data flag 00 FF FF; otherwise every feed
// holds whole packets without the flag.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Cdp;

class File_Ancillary : public File__Analyze {
public:
    File_Ancillary();
    ~File_Ancillary() override;

    // Set by the creator before feeding.
    std::uint8_t Ten_Bit_Words = 0; // each word in 2 bytes: the 8-bit value, then a byte passed over
    std::uint8_t With_Checksum = 0; // every packet ends with a checksum word
    std::uint8_t Hold_Cdp = 0;      // caption packets are held even with the picture known
    std::uint8_t Feed_At_Once = 0;  // caption packets are fed at once, whatever is known
    // The picture's aspect ratio and frame rate (0: not given). Caption packets wait for
    // both: their decoding times are derived from the frame rate.
    double Aspect_Ratio = 0;
    double Frame_Rate = 0;

    // Caption packets waiting for the aspect ratio and frame rate, oldest first. A
    // creator that never gives them keeps only the latest Held_Cdp_Limit packets (10
    // seconds at 30 frames per second).
    static constexpr std::size_t Held_Cdp_Limit = 300;
    std::deque<std::vector<std::uint8_t>> Held_Cdp_Payloads;
    // AFD and bar data packets, oldest first; the video parser takes them out. Only the
    // oldest is ever used: a creator that takes none keeps at most Pending_Afd_Limit.
    static constexpr std::size_t Pending_Afd_Limit = 16;
    std::deque<std::vector<std::uint8_t>> Pending_Afd;

    std::unique_ptr<File_Cdp> Cdp_Parser;

    // The packet being read.
    std::uint8_t Did = 0;
    std::uint8_t Sdid = 0;
    std::uint8_t Data_Count = 0;

    void On_Position_Reset() override;
    void On_Raw_Buffer() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_Pass_Done() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

private:
    std::uint64_t Word_Size() const { return Ten_Bit_Words ? 2 : 1; }
    void Take_Word(std::uint8_t& out);
    void Feed_Cdp(const std::vector<std::uint8_t>& payload);
    void Hold_Payload(std::vector<std::uint8_t>&& payload);
    bool Packet_Short = false;  // the packet claims more words than the feed holds
    bool Drop_Logged = false;
};

} // namespace QuorvintaLib
