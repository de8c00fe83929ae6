/*
 * Walks a chain of typed objects after the 4-byte file mark. Read_Element_Header takes the type
 * and size of an object and leaves its end in Object_End; Read_Element_Body checks that end
 * against the input size and picks the reader by type. Most readers need not consume their whole
 * object, since the body passes what they leave. The end object closes the chain, and what lies
 * behind it is counted as audio.
 */
#include "parsers/audio/File_Tak.h"

namespace QuorvintaLib {

// Code 3 gives no depth: its 0 keeps BitDepth from being put.
const std::array<std::uint8_t, 4> Tak_Bit_Depths = {8, 16, 24, 0};

namespace {

enum Object_Type : std::uint8_t { End = 0, Stream_Info = 1, Seek_Table = 2, Wave_Metadata = 3, Encoder_Info = 4 };

// A value below 16 gives a single digit, with no leading zero: 10 is "A".
WideText Hex_Upper(std::uint8_t value)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    WideText text;
    if (value >= 16)
        text += digits[value >> 4];
    text += digits[value & 0xF];
    return text;
}

} // namespace

File_Tak::File_Tak() : File__Tagged_Audio(Tagged_Audio_Kind::Tak) { Parser_Name = u"Tak"; }

void File_Tak::Read_File_Header() { Pass_Bytes(4); } // "tBaK"

// After the end object the audio begins: while the jump over it waits for the end tags
// to be located, its bytes are not read as objects.
bool File_Tak::Check_Element_Header() { return !Tags_Jump_Pending; }

void File_Tak::Read_Element_Header()
{
    std::uint8_t type = 0;
    std::uint32_t size = 0;
    Take_U8(type);
    Take_U24_LE(size);
    Set_Element_Id(type);
    // The size does not count the 4 bytes of type and size themselves: a size of 10 makes an
    // object of 14 bytes.
    Object_End = Sat_Add(Input_Position(), std::uint64_t(size) + 4);
    Set_Element_Total_Size(std::uint64_t(size) + 4);
}

void File_Tak::Read_Element_Body()
{
    if (Object_End > Input_Size) {
        Distrust_Current_Element(); // the object runs past the file
        return;
    }
    switch (Element_Id) {
    case End:
        Read_End();
        return;
    case Stream_Info:
        Read_Stream_Info();
        break;
    case Seek_Table:
        Read_Seek_Table();
        break;
    case Wave_Metadata:
        Read_Wave_Metadata();
        break;
    case Encoder_Info:
        Read_Encoder_Info();
        break;
    default:
        break;
    }
    Pass_Rest_Of_Element();
}

void File_Tak::Read_End()
{
    Put_Field_Named(Stream_General, 0, "StreamSize", u"0");
    // With an input of 1000 bytes and this object ending at 100, the audio gets 900.
    Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Sat_Sub(Input_Size, Element_Stack[Level].End));
    Pass_Rest_Of_Element();
    End_Audio_Keep_Tag_Search("End object");
}

void File_Tak::Read_Stream_Info()
{
    std::uint8_t count_bits = 0, format_bits = 0;
    std::uint32_t count_high = 0, rate_code = 0;
    Pass_Bytes(1);
    Take_U8(count_bits); // A (2 bits), then frame size and remainder codes
    Take_U32_LE(count_high);
    Take_U24_LE(rate_code);
    Take_U8(format_bits); // bit 7 passed, channels - 1 (bits 6-3), bit-depth code (bits 2-1), bit 0 passed
    Pass_Bytes(3);
    if (!Current_Element_Is_Sound() || rate_code == 0)
        return;
    // The count is split, its lowest two bits in the top of count_bits: 110250 and 1 give 441001
    // samples.
    const std::uint64_t samples = std::uint64_t(count_high) * 4 + (count_bits >> 6);
    // The low 4 bits are dropped and the rest is an offset: 609600 >> 4 is 38100, so 44100 Hz.
    // Adding 6000 also means the duration is never divided by zero.
    const std::uint32_t sampling_rate = (rate_code >> 4) + 6000;
    const std::uint8_t bit_depth = Tak_Bit_Depths[(format_bits >> 1) & 0x3];
    Recognise_Audio();
    Put_Field_Named(Stream_Audio, 0, "Format", u"TAK");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"TAK");
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
    // The channel count is a 4-bit field of which bit 3 is only the lowest bit: read as a
    // stereo flag, 4 channels would be 1 and 6 channels 2.
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", ((format_bits >> 3) & 0xF) + 1u);
    if (bit_depth != 0)
        Put_Field_Named_U32(Stream_Audio, 0, "BitDepth", bit_depth);
    Put_Field_Named_U64(Stream_Audio, 0, "Duration", samples * 1000 / sampling_rate);
}

// The entries are not kept: a table of 100 just moves the cursor by 2 + 2 + 500 + 3 = 507 bytes.
void File_Tak::Read_Seek_Table()
{
    std::uint16_t entries = 0;
    Take_U16_LE(entries);
    Pass_Bytes(2);
    Pass_Bytes(std::uint64_t(entries) * 5);
    Pass_Bytes(3);
}

void File_Tak::Read_Wave_Metadata()
{
    std::uint32_t header_size = 0, trailer_size = 0;
    Take_U24_LE(header_size);
    Take_U24_LE(trailer_size);
}

void File_Tak::Read_Encoder_Info()
{
    std::uint8_t v0 = 0, v1 = 0, v2 = 0, preset = 0;
    Take_U8(v0);
    Take_U8(v1);
    Take_U8(v2);
    Take_U8(preset); // extension (4 bits), preset level (4 bits)
    if (!Current_Element_Is_Sound())
        return;
    // The version bytes come with the lowest part first: 1, 3, 2 reads "2.3.1".
    const WideText version = WideText::Text_Of_U8(v2) + u"." + WideText::Text_Of_U8(v1) + u"." + WideText::Text_Of_U8(v0);
    const std::uint8_t extension = preset >> 4;
    // A preset byte of 0x24 gives "-p4m"; 0x34, whose extension has no letter, gives "-p4-3".
    WideText settings = u"-p";
    settings += WideText::Text_Of_U8(preset & 0xF);
    if (extension == 1)
        settings += u"e";
    else if (extension == 2)
        settings += u"m";
    else if (extension != 0) {
        settings += u"-";
        settings += Hex_Upper(extension);
    }
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library", u"TAK");
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library/String", u"TAK " + version);
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library/Name", u"TAK");
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library/Version", version);
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library_Settings", settings);
}

} // namespace QuorvintaLib
