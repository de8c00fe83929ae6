// File_Aac: the raw data block (ISO/IEC 14496-3 4.4.2.1). Its syntax elements are
// dispatched up to the first channel element: the program config elements, data stream
// elements and fill elements in front of it are read, the rest of the block is passed.
// The walk through the channel elements (and so the implicit SBR and PS in the fill
// elements after them) is still to come. Each block moves the frame times on.
#include "parsers/audio/File_Aac.h"

#include "parsers/audio/Aac_Tables.h"
#include "parsers/audio/Audio_Frame_Steps.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

void File_Aac::raw_data_block()
{
    const auto pass_block_rest = [this] {
        if (Bits_Remaining() > Raw_Block_End_Bits)
            Pass_Bits_Long(Bits_Remaining() - Raw_Block_End_Bits);
    };
    if (Audio_Object_Type != 2) {
        pass_block_rest();
        return;
    }
    if (Sampling_Index >= 16 || Aac_Rate_Of_Index(Sampling_Index) == 0) {
        Distrust_Current_Element();
        return;
    }

    Push_Element();
    std::uint8_t previous = 0;
    bool block_ended = false;
    while (!block_ended && Current_Element_Is_Sound() && Bits_Remaining() > Raw_Block_End_Bits) {
        Push_Element();
        std::uint8_t id;
        Take_Bits_U8(3, id);
        switch (id) {
        case 0: // SCE
        case 1: // CPE
        case 2: // CCE
        case 3: // LFE
            pass_block_rest();
            block_ended = true;
            break;
        case 4:
            data_stream_element();
            break;
        case 5:
            program_config_element();
            break;
        case 6:
            fill_element(previous);
            break;
        default: // END
            block_ended = true;
            break;
        }
        Pop_Element();
        previous = id;
    }
    if (Current_Element_Is_Sound() && Bits_Remaining() % 8 != 0)
        Pass_Bits(std::uint8_t(Bits_Remaining() % 8));
    Pop_Element();

    const std::uint64_t duration = Frame_Duration_Ns();
    if (duration != 0)
        Advance_Frame_Times(*this, duration);
}

void File_Aac::data_stream_element()
{
    Pass_Bits(4); // element_instance_tag
    bool byte_align;
    Take_Bit(byte_align);
    std::uint8_t count;
    Take_Bits_U8(8, count);
    std::uint32_t bytes = count;
    if (count == 255) {
        std::uint8_t escape;
        Take_Bits_U8(8, escape);
        bytes += escape;
    }
    if (byte_align && Bits_Remaining() % 8 != 0)
        Pass_Bits(std::uint8_t(Bits_Remaining() % 8));
    Push_Element();
    Pass_Bits_Long(bytes * 8); // data_stream_byte
    Pop_Element();
}

void File_Aac::fill_element(std::uint8_t)
{
    std::uint8_t count;
    Take_Bits_U8(4, count);
    std::uint32_t bytes = count;
    if (count == 15) {
        std::uint8_t escape;
        Take_Bits_U8(8, escape);
        bytes = 15u + escape - 1u;
    }
    if (bytes == 0)
        return;
    // The extension payloads (SBR, PS, dynamic range) are read with the channel walk.
    if (Bits_Remaining() < std::uint64_t(bytes) * 8)
        Pass_Remaining_Bits();
    else
        Pass_Bits_Long(bytes * 8);
}

} // namespace QuorvintaLib
