#include "parsers/containers/Riff_Codec_Makers.h"

#include <array>

#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/File_Ogg_SubElement.h"

namespace QuorvintaLib {

namespace {

template <StreamCategory Kind> File__Analyze* Stand_In(const Riff_Codec_Settings&)
{
    return new File_Codec_Stand_In(Kind);
}

template <class Parser> File__Analyze* Make(const Riff_Codec_Settings&) { return new Parser; }

// In Riff_Codec order. Every parser here is still a stand-in: File_Mpega
// (Delay_From_Leading_Bytes), File_Ac3 (Delay_From_Leading_Bytes), File_Dts, File_Aes3
// (the container's sampling rate, frame size and bits per sample), File_Aac (Aac_Mode),
// File_Pcm (Codec_Id, Bit_Depth), File_Adpcm (Codec_Id) and File_Id3v2, whose stand-in
// describes nothing.
std::array<Riff_Codec_Maker, std::size_t(Riff_Codec::Count)> Makers = {
    Stand_In<Stream_Audio>, // Mpega
    Stand_In<Stream_Audio>, // Ac3
    Stand_In<Stream_Audio>, // Dts
    Stand_In<Stream_Audio>, // Aes3
    Stand_In<Stream_Audio>, // Aac
    Stand_In<Stream_Audio>, // Pcm
    Stand_In<Stream_Audio>, // Adpcm
    Stand_In<Stream_None>,  // Id3v2
    Make<File_Ogg>,
    Make<File_Ogg_SubElement>,
};

} // namespace

Riff_Codec_Maker& Riff_Codec_Maker_Slot(Riff_Codec codec)
{
    static Riff_Codec_Maker none = nullptr;
    const std::size_t index = std::size_t(codec);
    if (index >= Makers.size()) {
        none = nullptr;
        return none;
    }
    return Makers[index];
}

File__Analyze* Make_Riff_Codec_Parser(Riff_Codec codec, const Riff_Codec_Settings& settings)
{
    const Riff_Codec_Maker make = Riff_Codec_Maker_Slot(codec);
    return make ? make(settings) : nullptr;
}

} // namespace QuorvintaLib
