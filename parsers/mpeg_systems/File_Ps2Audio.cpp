/*
 * Walks the tagged blocks of a buffer and fills one audio stream from them. The header block must
 * come first: it confirms the format, creates the stream and leaves the bit rate in Bit_Rate. The
 * body block then turns its size and that rate into a duration, and sets the flag that makes later
 * buffers pass unread.
 */
#include "parsers/mpeg_systems/File_Ps2Audio.h"

#include "framework/Common_Fields.h"

namespace QuorvintaLib {

namespace {

// Tags are compared as big-endian values, first character in the high byte, while the fields after
// them are read little-endian.
constexpr std::uint32_t Tag_Header = 0x53536864; // "SShd"
constexpr std::uint32_t Tag_Body = 0x53536264;   // "SSbd"
// Three 4-byte fields and the 12 bytes passed after them; a header of another size is distrusted.
constexpr std::uint32_t Header_Content_Size = 24;

} // namespace

void File_Ps2Audio::On_Raw_Buffer()
{
    // After the body block everything is sample data, whatever the parse speed: a later
    // block must not be taken for a header and refuse the stream found.
    if (Body_Seen) {
        Pass_Rest_Of_Element();
        return;
    }
    while (Element_Cursor < Element_Length && !Is_Done()) {
        if (Element_Length - Element_Cursor < 4) {
            Pass_Rest_Of_Element();
            Refuse_Format();
            return;
        }
        std::uint32_t tag;
        // Only looked at: each handler passes the tag's four bytes itself.
        Look_U32_BE(tag);
        if (tag == Tag_Body) {
            Read_Body_Block();
        } else if (tag == Tag_Header) {
            Read_Header_Block();
        } else {
            Pass_Rest_Of_Element();
            Refuse_Format();
            return;
        }
        if (Current_Entry().Waiting)
            return;
    }
}

void File_Ps2Audio::Read_Header_Block()
{
    Push_Element();
    Pass_Bytes(4); // "SShd"
    std::uint32_t size;
    Take_U32_LE(size);
    if (Current_Element_Is_Sound() && size != Header_Content_Size) {
        Distrust_Whole_Element();
        Pop_Element();
        return;
    }
    std::uint32_t type;
    std::uint32_t sampling_rate;
    std::uint32_t channels;
    Take_U32_LE(type);
    Take_U32_LE(sampling_rate);
    Take_U32_LE(channels);
    Pass_Bytes(12);
    // Taken before the pop, while the block is still the current element.
    const bool sound = Current_Element_Is_Sound();
    Pop_Element();
    if (!sound)
        return;

    Confirm_Format();
    Bit_Rate = std::uint64_t(channels) * sampling_rate * 16;
    Create_Stream(Stream_Audio);
    const char16_t* format = type == 1 ? u"PCM" : type == 16 ? u"ADPCM" : u"";
    if (*format) {
        Put_Field_Named(Stream_Audio, 0, "Format", format);
        Put_Field_Named(Stream_Audio, 0, "Codec", format);
    }
    Put_Field_Named(Stream_Audio, 0, "MuxingMode", u"PS2");
    Put_Field_Named(Stream_Audio, 0, "SamplingRate", WideText::Text_Of_U32(sampling_rate));
    Put_Field_Named(Stream_Audio, 0, "Channel(s)", WideText::Text_Of_U32(channels));
    Put_Field_Named(Stream_Audio, 0, "BitRate", WideText::Text_Of_U64(Bit_Rate));
}

void File_Ps2Audio::Read_Body_Block()
{
    // Without a header there is no stream to fill, and a repeated header has made a second one.
    if (Count_Items(Stream_Audio) != 1) {
        Distrust_Whole_Element();
        return;
    }
    Push_Element();
    Pass_Bytes(4); // "SSbd"
    std::uint32_t size;
    Take_U32_LE(size);
    Pass_Rest_Of_Element(); // the samples
    const bool sound = Current_Element_Is_Sound();
    Pop_Element();
    if (!sound)
        return;

    Put_Field_Named(Stream_Audio, 0, "StreamSize", WideText::Text_Of_U32(size));
    // Zero channels or a zero rate would divide by zero. In milliseconds: 192000 bytes at 1536000
    // bit/s (2 channels, 48000 Hz) give 1000.
    if (Bit_Rate != 0)
        Put_Field_U64(Stream_Audio, 0, Locate_Common_Field(Common_Duration, Stream_Audio),
                      std::uint64_t(size) * 8000 / Bit_Rate);
    Body_Seen = true;
    Enough_Seen();
}

} // namespace QuorvintaLib
