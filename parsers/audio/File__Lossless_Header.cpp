/*
 * Writes the fields shared by lossless formats that are described from their header. A derived
 * parser calls Describe and Put_Audio_Values once its header is sound, or End_Audio_Unless_Waiting
 * when it is not, and Conclude_Stream_Size at the end. Duration_Ms and Uncompressed_Size must be
 * set before the calls that write them.
 */
#include "parsers/audio/File__Lossless_Header.h"

namespace QuorvintaLib {

void File__Lossless_Header::Put_Compression_Ratio()
{
    const std::uint64_t compressed = Compressed_Size();
    if (compressed != 0)
        Put_Field_Named_F64(Stream_Audio, 0, "Compression_Ratio", double(Uncompressed_Size) / double(compressed), 3);
}

// Belongs at the conclusion: Compressed_Size() subtracts the tag bytes read so far, so an earlier
// call would miss the end tags.
void File__Lossless_Header::Conclude_Stream_Size(bool variable_rate)
{
    Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Compressed_Size(), true);
    Put_Compression_Ratio();
    if (variable_rate)
        Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"VBR");
    Add_Tag_Sizes();
}

void File__Lossless_Header::Describe(const char16_t* format, const char16_t* codec)
{
    Recognise_Audio();
    Put_Field_Named(Stream_Audio, 0, "Format", format);
    Put_Field_Named(Stream_Audio, 0, "Codec", codec);
}

bool File__Lossless_Header::End_Audio_Unless_Waiting()
{
    // The header waits for its bytes however the input is split; only a header cut by the
    // file end or found unusable ends the audio part.
    if (Current_Entry().Waiting && !Current_Entry().Untrusted && Sat_Add(Buffer_Start, Buffer_Length) < Input_Size)
        return false;
    End_Audio_Keep_Tag_Search("Header");
    return true;
}

void File__Lossless_Header::Put_Audio_Values(std::uint32_t bit_depth, std::uint32_t channels,
                                             std::uint32_t sampling_rate)
{
    // A depth of 0 counts as unknown and leaves the field out.
    if (bit_depth != 0)
        Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", bit_depth);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
    Put_Field_Named_U64(Stream_Audio, 0, "Duration", Duration_Ms);
}

} // namespace QuorvintaLib
