/*
 * Reads the fixed big-endian header once and turns its counts into duration and uncompressed size;
 * a zero rate or zero result leaves the stream undescribed.
 */
#include "parsers/audio/File_Als.h"

namespace QuorvintaLib {

File_Als::File_Als() : File__Lossless_Header(Tagged_Audio_Kind::Als) { Parser_Name = u"Als"; }

void File_Als::Read_File_Header()
{
    std::uint32_t sampling_rate = 0, samples = 0;
    std::uint16_t channels_minus_1 = 0;
    std::uint8_t packed = 0;
    Pass_Bytes(4); // "ALS", 0
    Take_U32_BE(sampling_rate);
    Take_U32_BE(samples);
    Take_U16_BE(channels_minus_1);
    Take_U8(packed); // file type (3 bits), resolution (3 bits), floating point, MSB first
    // The three resolution bits sit at bits 4 to 2 and hold bytes per sample minus one: 0x04 gives
    // 1, so 2 bytes and a bit depth of 16.
    const std::uint8_t resolution = (packed >> 2) & 0x7;
    if (!Current_Element_Is_Sound() || sampling_rate == 0)
        return;
    const std::uint32_t channels = std::uint32_t(channels_minus_1) + 1;
    const std::uint32_t sample_bytes = std::uint32_t(resolution) + 1;
    Duration_Ms = std::uint64_t(samples) * 1000 / sampling_rate;
    Uncompressed_Size = std::uint64_t(sample_bytes) * channels * samples;
    if (Duration_Ms == 0 || Uncompressed_Size == 0)
        return;
    Describe(u"ALS", u"ALS");
    Put_Audio_Values(sample_bytes * 8, channels, sampling_rate);
    End_Audio_Keep_Tag_Search("Header");
}

void File_Als::On_Conclude() { Conclude_Stream_Size(false); }

} // namespace QuorvintaLib
