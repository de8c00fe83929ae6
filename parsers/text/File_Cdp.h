// File_Cdp: caption distribution packets (SMPTE 334-2), one whole packet per feed, from
// the ancillary data of broadcast files (SMPTE 334-1) or from the samples of MPEG-4
// caption tracks, where each packet is wrapped in a "ccdp" atom. The cc_data section
// carries the same entries as the DTVCC transport: cc_type 0 and 1 pairs go to two
// CEA-608 decoders (field 1, field 2), cc_type 2 and 3 pairs to one CEA-708 decoder.
#pragma once

#include <array>
#include <cstdint>

#include "parsers/text/Caption_Carrier.h"

namespace QuorvintaLib {

class File_Cdp : public Caption_Carrier {
public:
    File_Cdp();

    // Set by the creator when each packet comes in an 8-byte atom (size, "ccdp").
    std::uint8_t Final_Cut = 0;
    // Display aspect ratio of the video the captions belong to; 0 when not given.
    double Aspect_Ratio = 0;

    // The slots whose decoder was seen populated, and how many they are.
    std::array<bool, Slot_Count> Slot_Seen{};
    std::uint32_t Populated_Decoders = 0;

    void On_Raw_Buffer() override;
    void On_Format_Confirmed() override;

protected:
    std::unique_ptr<File__Analyze> Make_Decoder(std::size_t slot) override;
    const char16_t* Muxing_Mode() const override;
    void Put_Muxing_Mode(std::uint32_t position) override;

private:
    void Read_Cdp_Header();
    void Read_Time_Code_Section();
    void Read_Ccdata_Section();
    void Read_Service_Info_Section();
    void Read_Footer();
    void Pass_Future_Section();
};

} // namespace QuorvintaLib
