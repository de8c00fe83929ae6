/*
 * Turns the fixed fields of a True Audio header into duration, uncompressed size and the audio
 * fields, leaving early when the element is unsound or a derived value is zero.
 */
#include "parsers/audio/File_Tta.h"

namespace QuorvintaLib {

File_Tta::File_Tta() : File__Lossless_Header(Tagged_Audio_Kind::Tta) { Parser_Name = u"Tta"; }

void File_Tta::Read_File_Header()
{
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t sampling_rate = 0, samples = 0;
    Pass_Bytes(4); // "TTA1"
    Pass_Bytes(2); // audio format
    Take_U16_LE(channels);
    Take_U16_LE(bits);
    Take_U32_LE(sampling_rate);
    Take_U32_LE(samples); // per channel
    Pass_Bytes(4);        // CRC
    if (!Current_Element_Is_Sound()) {
        End_Audio_Unless_Waiting();
        return;
    }
    if (sampling_rate == 0)
        return;
    // Widened before multiplying, as samples * 1000 passes 32 bits above 4294967 samples; 441000
    // samples at 44100 Hz give 10000 ms.
    Duration_Ms = std::uint64_t(samples) * 1000 / sampling_rate;
    Uncompressed_Size = std::uint64_t(samples) * channels * (bits / 8);
    if (Duration_Ms == 0 || Uncompressed_Size == 0)
        return;
    Describe(u"TTA", u"TTA ");
    Put_Audio_Values(bits, channels, sampling_rate);
    End_Audio_Keep_Tag_Search("Header");
}

void File_Tta::On_Conclude() { Conclude_Stream_Size(true); }

} // namespace QuorvintaLib
