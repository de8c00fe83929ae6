// File_Ps2Audio: the audio header of PS2 program streams, carried in private_stream_1:
// tagged blocks, "SShd" with the audio parameters and "SSbd" before the sample data.
// It describes one Audio stream ("PCM" or "ADPCM", muxing mode "PS2") and does not look
// at the samples.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Ps2Audio : public File__Analyze {
public:
    void On_Raw_Buffer() override;

    // The handlers of the two blocks, called with the offset at the tag.
    void Read_Header_Block();
    void Read_Body_Block();

    // channels x sampling rate x 16 bits, in 64 bits: two 32-bit values from the file.
    std::uint64_t Bit_Rate = 0;

private:
    // The body block was read: what follows is sample data.
    bool Body_Seen = false;
};

} // namespace QuorvintaLib
