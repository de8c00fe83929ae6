/*
 * Describes a ".snd" file from its header alone and then stops; no sample is read. The fields are
 * taken in file order, together with any annotation before the data, and nothing is written until
 * that whole read has proved sound. The encoding number selects a table row that gives the names
 * and the sample width. Duration needs that width, while the sizes come from the input length when
 * it is known.
 */
#include "parsers/audio/File_Au.h"

#include <array>
#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

namespace {

struct Au_Encoding {
    const char16_t* Name;
    const char16_t* Format;
    std::uint8_t Sample_Bytes;
};

// The position is the encoding number, so the empty rows must stay to keep later ones in place: 27
// must reach a-law. A zero width marks an encoding for which no duration is worked out.
constexpr std::array<Au_Encoding, 28> Encodings = {{
    {u"", u"", 0},
    {u"8-bit mu-law", u"ADPCM", 1},
    {u"8-bit signed linear", u"PCM", 1},
    {u"16-bit signed linear", u"PCM", 2},
    {u"24-bit signed linear", u"PCM", 3},
    {u"32-bit signed linear", u"PCM", 4},
    {u"floating-point", u"PCM", 4},
    {u"double precision float", u"PCM", 8},
    {u"fragmented sampled data", u"fragmented sampled data", 0},
    {u"", u"", 0},
    {u"DSP program", u"DSP program", 0},
    {u"8-bit fixed-point", u"PCM", 1},
    {u"16-bit fixed-point", u"PCM", 2},
    {u"24-bit fixed-point", u"PCM", 3},
    {u"32-bit fixed-point", u"PCM", 4},
    {u"", u"", 0},
    {u"", u"", 0},
    {u"mu-law squelch", u"ADPCM", 1},
    {u"16-bit linear with emphasis", u"PCM", 2},
    {u"16-bit linear with compression", u"PCM", 2},
    {u"16-bit linear with emphasis and compression", u"PCM", 2},
    {u"Music Kit DSP commands", u"Music Kit DSP commands", 0},
    {u"Music Kit DSP samples", u"Music Kit DSP samples", 0},
    {u"G.721 ADPCM", u"ADPCM", 0},
    {u"G.722 ADPCM", u"ADPCM", 0},
    {u"G.723 ADPCM", u"ADPCM", 0},
    {u"5-bit G.723 ADPCM", u"ADPCM", 0},
    {u"8-bit a-law", u"ADPCM", 1},
}};

constexpr std::uint64_t Header_Size = 24;
// A data size of this value gives no length, so no duration is derived from it.
constexpr std::uint32_t Unknown_Size = 0xFFFFFFFF;

const Au_Encoding& Encoding_Of(std::uint32_t encoding)
{
    // Numbers from 28 up share the empty row 0, so callers get valid empty names and a zero width.
    return Encodings[encoding < Encodings.size() ? encoding : 0];
}

} // namespace

const char16_t* AuEncoding_Name(std::uint32_t encoding) { return Encoding_Of(encoding).Name; }
const char16_t* AuEncoding_Format(std::uint32_t encoding) { return Encoding_Of(encoding).Format; }
std::uint32_t AuEncoding_Sample_Bytes(std::uint32_t encoding) { return Encoding_Of(encoding).Sample_Bytes; }

File_Au::File_Au() { Parser_Name = u"AU"; }

bool File_Au::Check_File_Header() { return Header_Signature_Check(*this, 4, Header_Bytes_At(*this, 0, ".snd", 4)); }

void File_Au::Read_File_Header()
{
    std::uint32_t data_offset = 0, data_size = 0, encoding = 0, rate = 0, channels = 0;
    Pass_Bytes(4);
    Take_U32_BE(data_offset);
    Take_U32_BE(data_size);
    Take_U32_BE(encoding);
    Take_U32_BE(rate);
    Take_U32_BE(channels);
    WideText annotation;
    std::uint64_t header_bytes = Header_Size;
    // Bytes between the fixed header and the data are the annotation: an offset of 32 gives 8
    // bytes. An offset of 24 or less gives none, and the header still counts as 24.
    if (data_offset > Header_Size) {
        Take_Text_Local(data_offset - Header_Size, annotation);
        header_bytes = data_offset;
    }
    if (!Current_Element_Is_Sound())
        return;

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"AU");
    Create_Stream(Stream_Audio);
    const Au_Encoding& coding = Encoding_Of(encoding);
    Put_Field_Named(Stream_Audio, 0, "Format", coding.Format);
    Put_Field_Named(Stream_Audio, 0, "CodecID", coding.Name);
    Put_Field_Named(Stream_Audio, 0, "Codec", coding.Name);
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", rate);

    // The data run to the file end; without a size the header says how long they are.
    const std::uint64_t data_length = Input_Size != All_Ones ? Sat_Sub(Input_Size, data_offset) : data_size;
    // Bytes of one sample across the channels: 16-bit stereo gives 2 * 2 = 4.
    const std::uint64_t frame_bytes = std::uint64_t(coding.Sample_Bytes) * channels;
    // The rate and frame size are divisors and must not be zero. 176400 bytes at 4 per frame and
    // 44100 Hz give 1000 ms; the 128-bit product keeps the multiplication by 1000 from
    // overflowing.
    if (rate != 0 && frame_bytes != 0 && data_length != 0 && data_length != Unknown_Size)
        Put_Field_Named_U64(Stream_Audio, 0, "Duration",
                            std::uint64_t((unsigned __int128)data_length * 1000 / (frame_bytes * rate)));
    // Unlike the duration, this has no fallback to the header's data size.
    if (Input_Size != All_Ones)
        Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Sat_Sub(Input_Size, header_bytes));
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", u"CBR");
    Put_Field_Named(Stream_General, 0, "Comment", annotation);
    Enough_Seen();
}

} // namespace QuorvintaLib
