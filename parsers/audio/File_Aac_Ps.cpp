// File_Aac: parametric stereo in the extended data of the SBR data (ps_data of
// ISO/IEC 14496-3). Its presence makes a mono HE-AAC stream a stereo HE-AACv2 stream; the
// header is read and the rest passed over.
#include "parsers/audio/File_Aac.h"

namespace QuorvintaLib {

void File_Aac::ps_data(std::uint32_t end)
{
    // HE-AACv2 is decided once, and never over what the configuration said.
    if (Current_Element_Is_Sound() && Audio_Fields["Format_Settings_PS"].empty())
        Rewrite_For_Ps(true);

    Push_Element();
    bool enable = false;
    Take_Bit(enable); // enable_ps_header
    if (enable) {
        std::uint8_t mode = 0;
        Take_Bit(enable); // enable_iid
        if (enable)
            Take_Bits_U8(3, mode); // iid_mode
        Take_Bit(enable); // enable_icc
        if (enable)
            Take_Bits_U8(3, mode); // icc_mode
        Take_Bit(enable); // enable_ext
    }
    Pop_Element();
    if (Bits_Remaining() > end)
        Pass_Bits_Long(Bits_Remaining() - end); // the envelopes, IID, ICC and extension data
}

} // namespace QuorvintaLib
