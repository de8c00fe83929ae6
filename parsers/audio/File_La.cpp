/*
 * Reads the LA header in file order and derives the duration and uncompressed size from its sample
 * count before it describes the stream.
 */
#include "parsers/audio/File_La.h"

namespace QuorvintaLib {

File_La::File_La() : File__Lossless_Header(Tagged_Audio_Kind::La) { Parser_Name = u"La"; }

void File_La::Read_File_Header()
{
    std::uint8_t major = 0, minor = 0;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t sampling_rate = 0, samples = 0;
    Pass_Bytes(2); // "LA"
    Take_U8(major);
    Take_U8(minor);
    Pass_Bytes(20);
    Pass_Bytes(2);
    Take_U16_LE(channels);
    Take_U32_LE(sampling_rate);
    Pass_Bytes(4);
    Pass_Bytes(2);
    Take_U16_LE(bits);
    Take_U32_LE(samples); // of all channels
    Pass_Bytes(1);
    Pass_Bytes(4);
    // No channel: the samples say nothing of the duration.
    if (!Current_Element_Is_Sound() || sampling_rate == 0 || channels == 0)
        return;
    // 882000 samples in 2 channels at 44100 Hz are 441000 per channel, so 10000 ms. The cast comes
    // before the multiplication by 1000, which could overflow 32 bits.
    Duration_Ms = std::uint64_t(samples / channels) * 1000 / sampling_rate;
    // The samples already count every channel.
    Uncompressed_Size = std::uint64_t(bits / 8) * samples;
    // A bit depth below 8 also ends here, since bits / 8 is then 0.
    if (Duration_Ms == 0 || Uncompressed_Size == 0)
        return;
    Describe(u"LA", u"LA");
    // The version bytes are characters already: '0' and '4' give "0.4".
    const char16_t version[] = {char16_t(major), u'.', char16_t(minor), 0};
    Put_Field_Named(Stream_General, 0, "Format_Version", version);
    Put_Field_Named(Stream_Audio, 0, "Format_Version", version);
    Put_Audio_Values(bits, channels, sampling_rate);
    End_Audio_Keep_Tag_Search("Header");
}

void File_La::On_Conclude() { Conclude_Stream_Size(false); }

} // namespace QuorvintaLib
