/*
 * Reads a TwinVQ file as a signature header followed by chunks, each with a four-character id and
 * a big-endian size. The header creates the audio stream that the common chunk later fills, while
 * the text chunks write to the general stream. Reaching the audio chunk ends the work.
 */
#include "parsers/audio/File_TwinVQ.h"

#include "parsers/audio/Audio_File_Header.h"

namespace QuorvintaLib {

namespace {

// Puts the first character in the highest byte, as Take_U32_BE does with the id, so the two
// compare directly: "DATA" is 0x44415441.
constexpr std::uint32_t Code4(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]);
}

constexpr std::uint64_t Chunk_Header_Size = 8;

struct Text_Chunk {
    std::uint32_t Id;
    const char* Field;
};
constexpr Text_Chunk Text_Chunks[] = {
    {Code4("NAME"), "Title"},
    {Code4("AUTH"), "Performer"},
    {Code4("(c) "), "Copyright"},
    {Code4("COMT"), "Comment"},
};

// The code is the rate in kHz without its fraction; other codes give an empty text.
const char16_t* Sampling_Rate_Text(std::uint32_t code)
{
    switch (code) {
    case 11:
        return u"11025";
    case 22:
        return u"22050";
    case 44:
        return u"44100";
    default:
        return u"";
    }
}

} // namespace

File_TwinVQ::File_TwinVQ() { Parser_Name = u"TwinVQ"; }

bool File_TwinVQ::Check_File_Header() { return Header_Signature_Check(*this, 4, Header_Bytes_At(*this, 0, "TWIN", 4)); }

void File_TwinVQ::Read_File_Header()
{
    Pass_Bytes(4); // "TWIN"
    Pass_Bytes(8); // version text
    Pass_Bytes(4); // size
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Create_Stream(Stream_Audio);
    Put_Field_Named(Stream_Audio, 0, "Format", u"TwinVQ");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"TwinVQ");
}

void File_TwinVQ::Read_Element_Header()
{
    std::uint32_t id = 0, size = 0;
    Take_U32_BE(id);
    Take_U32_BE(size);
    Set_Element_Id(id);
    // The stored size leaves out the 8 header bytes, so they are added. For DATA the element is
    // cut to its header, which keeps the audio out of it.
    Set_Element_Total_Size(id == Code4("DATA") ? Chunk_Header_Size : Sat_Add(size, Chunk_Header_Size));
}

void File_TwinVQ::Read_Element_Body()
{
    const auto id = std::uint32_t(Element_Id);
    if (id == Code4("COMM")) {
        Read_Common_Chunk();
        return;
    }
    for (const Text_Chunk& chunk : Text_Chunks)
        if (id == chunk.Id) {
            Read_Text_Chunk(chunk.Field);
            return;
        }
    if (id == Code4("DSIZ")) {
        Pass_Bytes(4);
    } else if (id == Code4("DATA")) {
        Enough_Seen();
    } else {
        Pass_Rest_Of_Element(); // FILE and the chunks this parser has no use for
    }
}

void File_TwinVQ::Read_Common_Chunk()
{
    std::uint32_t channel_mode = 0, bit_rate = 0, rate_code = 0;
    Take_U32_BE(channel_mode);
    Take_U32_BE(bit_rate);
    Take_U32_BE(rate_code);
    Pass_Bytes(4); // security level
    if (!Current_Element_Is_Sound())
        return;
    // The mode is the channel count less one: 0 gives 1, 1 gives 2.
    Put_Field_Named_U64(Stream_Audio, 0, "Channel(s)", std::uint64_t(channel_mode) + 1);
    // Stored in kbit/s: 96 gives 96000.
    Put_Field_Named_U64(Stream_Audio, 0, "BitRate", std::uint64_t(bit_rate) * 1000);
    Put_Field_Named(Stream_Audio, 0, "SamplingRate", Sampling_Rate_Text(rate_code));
    // The whole input counts as the stream, which holds only for a parser that is not a child and
    // an input size other than All_Ones.
    if (!Is_Child && Input_Size != All_Ones)
        Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Input_Size);
}

void File_TwinVQ::Read_Text_Chunk(const char* field)
{
    WideText text;
    Take_Text_Local(Sat_Sub(Element_Length, Element_Cursor), text);
    if (Current_Element_Is_Sound())
        Put_Field_Named(Stream_General, 0, field, text);
}

} // namespace QuorvintaLib
