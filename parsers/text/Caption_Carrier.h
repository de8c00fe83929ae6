// Caption_Carrier: the common part of the caption carriers (DTVCC transport, SCTE 20,
// caption distribution packets). A carrier unpacks the caption byte pairs of its payloads
// and hands each one to the decoder of its slot, made on the slot's first pair; it
// publishes the Text streams of its decoders, slot by slot, as its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class Caption_Carrier : public File__Analyze {
public:
    // 0: CEA-608 field 1; 1: CEA-608 field 2; 2: CEA-708.
    static constexpr std::size_t Slot_Count = 3;
    std::array<std::unique_ptr<File__Analyze>, Slot_Count> Decoders;

    void On_Position_Reset() override;
    void On_Refresh_Streams() override;
    void On_Conclude() override;

    // Publishes the Text streams of the decoder of `slot`.
    void Fill_Decoder_Streams(std::size_t slot);

protected:
    // Each feed is one whole payload: a read past its end ends it, it waits for no more
    // bytes, and a fault of an earlier payload does not carry over.
    void Start_Payload()
    {
        Current_Entry().Whole = true;
        Current_Entry().Untrusted = false;
    }
    // The decoder of `slot`, made and started when absent.
    File__Analyze& Decoder_Of(std::size_t slot);
    // Hands one pair to the decoder of `slot` (made by Decoder_Of).
    void Feed_Pair(std::size_t slot, const std::uint8_t* pair);
    // A new decoder for `slot`.
    virtual std::unique_ptr<File__Analyze> Make_Decoder(std::size_t slot) = 0;
    // The slot of the CEA-708 decoder; slots 0 and 1 are the two CEA-608 fields.
    static constexpr std::size_t Slot_708 = 2;
    // The decoder of a carrier of both kinds: CEA-708 in Slot_708, else CEA-608 of the field.
    static std::unique_ptr<File__Analyze> Make_Cea_Decoder(std::size_t slot);
    // What "MuxingMode" names for this carrier.
    virtual const char16_t* Muxing_Mode() const = 0;
    // Writes "MuxingMode" into the published Text stream at `position`.
    virtual void Put_Muxing_Mode(std::uint32_t position);

private:
    void Remove_Text_Streams();
};

} // namespace QuorvintaLib
