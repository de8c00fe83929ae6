/*
 * Unpacks the caption entries of a payload bit by bit, restores the bit order of each byte pair
 * and feeds it to a decoder slot. The slot comes from the picture members and, in interlaced frame
 * pictures, the entry's field number. Make_Decoder gives the slot number to the new decoder as its
 * Field_Number.
 */
#include "parsers/text/File_Scte20.h"

#include "parsers/text/File_Eia608.h"

namespace QuorvintaLib {

namespace {

// SCTE 20 sends each caption byte least significant bit first.
std::uint8_t Reversed(std::uint8_t byte)
{
    // Swaps nibbles, then bit pairs, then neighbouring bits: 0x29 becomes 0x92, 0x68 and finally
    // 0x94.
    byte = std::uint8_t((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = std::uint8_t((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    return std::uint8_t((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

} // namespace

File_Scte20::File_Scte20()
{
    Parser_Name = u"SCTE 20";
    Level_Source_Ids[0] = 0xF5;
    Level_Id_Digits[0] = 1;
    Takes_Container_Times = 1;
}

std::unique_ptr<File__Analyze> File_Scte20::Make_Decoder(std::size_t slot)
{
    auto decoder = std::make_unique<File_Eia608>();
    decoder->Field_Number = std::uint8_t(slot);
    return decoder;
}

const char16_t* File_Scte20::Muxing_Mode() const { return u"SCTE 20"; }

void File_Scte20::On_Raw_Buffer()
{
    Start_Payload();
    // ANSI/SCTE 20 4.1: 7 bits, vbi_data_flag, then cc_count entries of 26 bits.
    Bits_Start();
    std::uint8_t vbi_data_flag = 0;
    Pass_Bits(7);
    Take_Bits_U8(1, vbi_data_flag);
    std::uint8_t count = 0;
    if (vbi_data_flag)
        Take_Bits_U8(5, count);
    for (std::uint8_t entry = 0; entry < count && Current_Element_Is_Sound(); ++entry) {
        std::uint8_t field_number = 0;
        std::uint8_t bytes[2] = {0, 0};
        Pass_Bits(2); // cc_priority
        Take_Bits_U8(2, field_number);
        Pass_Bits(5); // line_offset
        Take_Bits_U8(8, bytes[0]);
        Take_Bits_U8(8, bytes[1]);
        Pass_Bits(1); // marker
        if (!Current_Element_Is_Sound())
            break;
        // Skipped only after all 26 bits are consumed, so the next entry still starts at the right
        // bit.
        if (field_number == 0 || Picture_Structure == 0 || Picture_Structure == 255)
            continue;
        // For an interlaced frame with Top_Field_First set, field 1 gives slot 0 and field 2 slot
        // 1; with it clear, the two swap.
        std::size_t slot = 0;
        if (Progressive)
            slot = 0;
        else if (Picture_Structure == 3)
            slot = (field_number == 2) == (Top_Field_First != 0) ? 1 : 0;
        else
            slot = Picture_Structure == 2 ? 1 : 0;
        const std::uint8_t pair[2] = {Reversed(bytes[0]), Reversed(bytes[1])};
        Feed_Pair(slot, pair);
    }
    // non_real_time_video_count and the rest of the payload are passed over.
    Bits_Stop();
    Element_Cursor = Element_Length;
}

} // namespace QuorvintaLib
