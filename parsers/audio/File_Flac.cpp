/*
 * Describes a FLAC stream from its metadata blocks, without decoding audio. After the signature,
 * each block passes through Read_Element_Header, which sets its type and size and keeps the
 * last-block flag in Last_Block, and Read_Element_Body, which picks the reader. The stream
 * information block recognises the audio, while comments and pictures add tags. The body of the
 * last block ends the audio description. Inside a container, size and duration are not written
 * here.
 */
#include "parsers/audio/File_Flac.h"

#include <string_view>

#include "config/Base64.h"
#include "parsers/audio/File_Id3v2.h"
#include "parsers/audio/File_VorbisCom.h"

namespace QuorvintaLib {

namespace {

// One byte 0x7F, four of "FLAC", two of version and two of header count make 9.
constexpr std::uint64_t Ogg_Prefix_Size = 9;

// Values of the low 7 bits of a block's first byte.
enum Block_Type : std::uint8_t {
    Stream_Info = 0,
    Padding = 1,
    Application = 2,
    Seek_Table = 3,
    Vorbis_Comment = 4,
    Cue_Sheet = 5,
    Picture = 6,
};

} // namespace

File_Flac::File_Flac() : File__Tagged_Audio(Tagged_Audio_Kind::Flac) { Parser_Name = u"Flac"; }

bool File_Flac::Check_File_Header()
{
    // Set before the shared check runs, since in an Ogg header packet the signature comes after
    // the prefix.
    Signature_Offset = Ogg_Header_Packet ? Ogg_Prefix_Size : 0;
    return File__Tagged_Audio::Check_File_Header();
}

void File_Flac::Read_File_Header()
{
    if (Ogg_Header_Packet)
        Pass_Bytes(Ogg_Prefix_Size); // 0x7F, "FLAC", major and minor version, header count
    Pass_Bytes(4); // "fLaC"
}

// The length field leaves out these 4 header bytes, hence the addition. Bytes 84 00 00 28 (hex)
// are a last block of type 4 with 40 bytes of body, 44 in total.
void File_Flac::Read_Element_Header()
{
    std::uint8_t flag_and_type = 0;
    std::uint32_t length = 0;
    Take_U8(flag_and_type);
    Take_U24_BE(length);
    Last_Block = (flag_and_type & 0x80) != 0;
    Set_Element_Id(flag_and_type & 0x7F);
    Set_Element_Total_Size(std::uint64_t(length) + 4);
}

// Last_Block still holds the flag of this block's header. While the element is waiting, the end of
// the metadata is not acted on, so the stream size is taken from a finished block.
void File_Flac::Read_Element_Body()
{
    switch (Element_Id) {
    case Stream_Info:
        Read_Stream_Info();
        break;
    case Application:
        Skip_Application();
        break;
    case Vorbis_Comment:
        Read_Vorbis_Comment();
        break;
    case Picture:
        Read_Picture();
        break;
    default: // PADDING, SEEKTABLE, CUESHEET and the reserved types
        Pass_Rest_Of_Element();
        break;
    }
    // A damaged last block still ends the metadata: what follows is audio.
    if (!Last_Block || Element_Stack[Level].Waiting)
        return;
    // All that follows the last block counts as audio: an input of 1000000 bytes with metadata
    // ending at 8192 gives 991808. The subtraction stops at 0 if the block claims to end beyond
    // the input.
    if (!Is_Child)
        Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Sat_Sub(Input_Size, Element_Stack[Level].End));
    End_Audio_Keep_Tag_Search("Metadata end");
}

void File_Flac::Read_Stream_Info()
{
    std::uint32_t minimum_frame = 0, maximum_frame = 0, sampling_rate = 0;
    std::uint8_t channels = 0, bit_depth = 0;
    std::uint64_t samples = 0;
    Pass_Bytes(2); // minimum block size
    Pass_Bytes(2); // maximum block size
    Take_U24_BE(minimum_frame);
    Take_U24_BE(maximum_frame);
    std::uint64_t packed = 0;
    Take_U64_BE(packed); // 20 bits rate, 3 channels - 1, 5 bits per sample - 1, 36 samples
    // The four values fill the 64 bits from the top, so the shifts are 64 - 20 = 44, then 41 and
    // 36. For 16-bit stereo the fields hold 1 and 15, as both are stored minus one.
    sampling_rate = std::uint32_t(packed >> 44);
    channels = std::uint8_t((packed >> 41 & 0x7) + 1);
    bit_depth = std::uint8_t((packed >> 36 & 0x1F) + 1);
    samples = packed & 0xFFFFFFFFFull;
    Pass_Bytes(16); // MD5 signature
    // A rate of 0 would make the duration below divide by zero, so such a block does not recognise
    // the audio.
    if (!Current_Element_Is_Sound() || sampling_rate == 0)
        return;

    Recognise_Audio();
    Put_Field_Named(Stream_Audio, 0, "Format", u"FLAC");
    Put_Field_Named(Stream_Audio, 0, "Codec", u"FLAC");
    // A minimum of 0 means that the frame size is unknown, so two equal zeros do not count as
    // constant.
    const bool constant = minimum_frame == maximum_frame && minimum_frame != 0;
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", constant ? u"CBR" : u"VBR");
    Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate);
    Put_Field_Named_U8(Stream_Audio, 0, "Channel(s)", channels);
    Put_Field_Named_U8(Stream_Audio, 0, "BitDepth", bit_depth);
    // In milliseconds: 441000 samples at 44100 Hz give 10000. A 36-bit count times 1000 still fits
    // 64 bits.
    if (!Is_Child)
        Put_Field_Named_U64(Stream_Audio, 0, "Duration", samples * 1000 / sampling_rate);
    Maximum_Held_Bytes = Held_Block_Limit;
}

void File_Flac::Skip_Application()
{
    Pass_Bytes(4); // application id
    Pass_Rest_Of_Element();
}

// A nested parser reads the block. It is concluded before its General, Audio and Menu streams are
// merged into this parser's, so that they are complete by then.
void File_Flac::Read_Vorbis_Comment()
{
    File_VorbisCom comment;
    comment.Codec_Kind = Stream_Audio; // the vendor names the audio encoder
    Feed_Start_Child(&comment, this, Input_Size);
    Feed_Child_Rest_Of_Element(&comment);
    Conclude_Child(this, &comment);
    Absorb_Parser_Stream(0, &comment, Stream_General, 0);
    Absorb_Parser_Stream(0, &comment, Stream_Audio, 0);
    Absorb_Parser_Stream(0, &comment, Stream_Menu, 0);
}

void File_Flac::Read_Picture()
{
    std::uint32_t type = 0, mime_length = 0, description_length = 0, data_length = 0;
    WideText mime, description;
    Take_U32_BE(type);
    Take_U32_BE(mime_length);
    Take_Text_Local(mime_length, mime);
    Take_U32_BE(description_length);
    Take_Text_Utf8(description_length, description);
    Pass_Bytes(16); // width, height, colour depth, colour count
    Take_U32_BE(data_length);
    // The length is compared with what is left of the block, before a view of that many bytes is
    // formed.
    if (!Current_Element_Is_Sound() || data_length > Element_Length - Element_Cursor)
        return; // the picture runs past the block
    // The view points into the buffer at the cursor, so it must be made before the next call moves
    // the cursor on.
    const std::string_view data(reinterpret_cast<const char*>(Buffer + Parse_Offset + Element_Cursor), data_length);
    Pass_Rest_Of_Element();
    Put_Field_Named(Stream_General, 0, "Cover", u"Yes");
    Put_Field_Named(Stream_General, 0, "Cover_Description", description);
    Put_Field_Named(Stream_General, 0, "Cover_Type", PictureType_Name(std::uint8_t(type)));
    Put_Field_Named(Stream_General, 0, "Cover_Mime", mime);
    Put_Field_Named(Stream_General, 0, "Cover_Data", WideText::Text_Of_Utf8(Encode_Base64(data)));
}

} // namespace QuorvintaLib
