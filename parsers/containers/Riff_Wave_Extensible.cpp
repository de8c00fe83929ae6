#include "parsers/containers/Riff_Wave_Extensible.h"

#include <memory>

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "parsers/audio/Channel_Mask_Texts.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// The last 64 bits of the sub-format GUIDs that carry a format tag in their first field
// (XXXXXXXX-0000-0010-8000-00AA00389B71), as Take_Guid reads them.
constexpr std::uint64_t Standard_Guid_Low = 0x800000AA00389B71ull;
constexpr std::uint64_t Standard_Guid_Middle = 0x0010000000000000ull; // -0000-0010 in the high half

} // namespace

void Riff_Run_Temporary_Parser(File__Analyze& host, File__Analyze* parser, std::uint32_t audio)
{
    if (!parser)
        return;
    std::unique_ptr<File__Analyze> owned(parser);
    File__Analyze::Feed_Start_Child(parser, &host, host.Input_Size);
    host.Feed_Child_Bytes(parser, 0);
    // The child's conclusion may end this element when it reaches the file end: the
    // format is still being read.
    const std::uint64_t length = host.Element_Length;
    File__Analyze::Conclude_Child(&host, parser);
    host.Element_Length = length;
    // The codec identifier the container named stays the stream's "Codec".
    const WideText codec = host.Read_Field_Named(Stream_Audio, audio, "Codec");
    host.Absorb_Parser_Stream(0, parser, Stream_Audio, audio);
    if (!codec.empty())
        host.Put_Field_Named(Stream_Audio, audio, "Codec", codec, true);
}

void Riff_Read_Wave_Format_Extensible(File__Analyze& host, std::uint32_t audio,
                                      const std::function<File__Analyze*(const WideText& codec)>& make_pcm)
{
    host.Pass_Bytes(2); // valid bits per sample
    std::uint32_t mask;
    host.Take_U32_LE(mask);
    OrnLib::Unsigned128 guid;
    host.Take_Guid(guid);
    if (!host.Current_Element_Is_Sound())
        return;

    // Take_Guid reads the first 8 bytes little-endian: the first field is the low 32
    // bits; the text needs the bytes in file order.
    const std::uint32_t first = std::uint32_t(guid.High);
    const bool standard = guid.Low == Standard_Guid_Low && (guid.High >> 32) == (Standard_Guid_Middle >> 32)
                          && first < 0x10000;
    WideText text;
    text.Format_Guid(__builtin_bswap64(guid.High), guid.Low);
    if (standard) {
        WideText codec;
        codec.Format_U16(std::uint16_t(first), 16);
        host.Expand_Codec_Id(Stream_Audio, audio, CodecId_Riff, codec);
        host.Put_Field(Stream_Audio, audio, I(Field_Audio::CodecID), text, true);
        host.Put_Field(Stream_Audio, audio, I(Field_Audio::Codec), Global_Options().Lookup_Codec(codec, 1), true);
        if (Global_Options().Lookup_CodecId(CodecId_Riff, Stream_Audio, codec, 1) == u"PCM")
            Riff_Run_Temporary_Parser(host, make_pcm(codec), audio);
    } else {
        host.Expand_Codec_Id(Stream_Audio, audio, CodecId_Riff, text);
    }
    host.Put_Field(Stream_Audio, audio, I(Field_Audio::ChannelPositions),
                   WideText::Text_Of_Utf8(ChannelMask_PositionText(mask)));
    host.Put_Field(Stream_Audio, audio, I(Field_Audio::ChannelPositions_String2),
                   WideText::Text_Of_Utf8(ChannelMask_CountText(mask)));
}

} // namespace QuorvintaLib
