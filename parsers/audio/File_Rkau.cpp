/*
 * Takes one fixed-layout header, checks it in stages and describes the Audio stream only when
 * rate, duration, bit depth and channels are all usable.
 */
#include "parsers/audio/File_Rkau.h"

namespace QuorvintaLib {

File_Rkau::File_Rkau() : File__Lossless_Header(Tagged_Audio_Kind::Rkau) { Parser_Name = u"Rkau"; }

void File_Rkau::Read_File_Header()
{
    std::uint8_t version = 0, channels = 0, bits = 0, quality = 0;
    std::uint32_t source_size = 0, sampling_rate = 0;
    Pass_Bytes(3); // "RKA"
    Take_U8(version);
    Take_U32_LE(source_size);
    Take_U32_LE(sampling_rate);
    Take_U8(channels);
    Take_U8(bits);
    Take_U8(quality);
    Pass_Bytes(1);
    if (!Current_Element_Is_Sound()) {
        End_Audio_Unless_Waiting();
        return;
    }
    if (sampling_rate == 0)
        return;
    // The duration counts 4 bytes per sample frame of the source.
    Duration_Ms = std::uint64_t(source_size) * 1000 / 4 / sampling_rate;
    // A source too short for one millisecond also stops here: at 44100 Hz, 176 bytes give 176 *
    // 1000 / 4 / 44100 = 0.
    if (Duration_Ms == 0 || bits < 8 || channels < 1)
        return;
    // The source size is the decoded audio in bytes.
    Uncompressed_Size = source_size;
    Describe(u"RK Audio", u"Rkau");
    // The version byte is used as a character, not as a number: 0x37 is '7' and gives "1.07".
    const char16_t library[] = {u'1', u'.', u'0', char16_t(version), 0};
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library", library);
    Put_Field_Named(Stream_Audio, 0, "Compression_Mode", quality != 0 ? u"Lossy" : u"Lossless");
    Put_Audio_Values(bits, channels, sampling_rate);
    End_Audio_Keep_Tag_Search("Header");
}

void File_Rkau::On_Conclude() { Conclude_Stream_Size(true); }

} // namespace QuorvintaLib
