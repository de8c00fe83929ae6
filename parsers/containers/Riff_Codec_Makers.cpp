#include "parsers/containers/Riff_Codec_Makers.h"

#include <array>

#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Adpcm.h"
#include "parsers/audio/File_Aes3.h"
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/File_Id3.h"
#include "parsers/audio/File_Id3v2.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/containers/Framed_Video_Maker.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/File_Ogg_SubElement.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "parsers/text/File_OtherText.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Fraps.h"
#include "parsers/video/File_Lagarith.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

namespace {

template <class Parser> File__Analyze* Make(const Riff_Codec_Settings&) { return new Parser; }

File__Analyze* Make_Avc(const Riff_Codec_Settings& settings)
{
    auto* avc = new File_Avc;
    avc->Whole_Buffer_Elements = settings.Whole_Frames;
    avc->Configuration_Record_First = settings.Config_Record_First;
    avc->Length_Prefixed = settings.Length_Prefixed;
    // NAL units behind length fields have no start code to synchronise on.
    avc->Needs_Sync = !settings.Length_Prefixed;
    return avc;
}

File__Analyze* Make_DvDif(const Riff_Codec_Settings& settings)
{
    auto* dv = new File_DvDif;
    dv->Ignore_Audio = settings.Ignore_Audio ? 1 : 0;
    return dv;
}

File__Analyze* Make_Aac(const Riff_Codec_Settings& settings)
{
    auto* aac = new File_Aac;
    aac->Input_Mode = settings.Aac_Mode;
    if (settings.Aac_Mode == 4) {
        // ADTS in the data chunk: one frame tells enough, the container reads on.
        aac->Frame_Budget = 1;
        aac->Keep_Parsing = true;
    }
    return aac;
}

File__Analyze* Make_Ac3(const Riff_Codec_Settings& settings)
{
    auto* ac3 = new File_Ac3;
    ac3->From_Wave = settings.Delay_From_Leading_Bytes;
    return ac3;
}

// PCM samples that may carry SMPTE 337M bursts: the format chunk's rate, sample frame
// and bits per sample.
File__Analyze* Make_Aes3(const Riff_Codec_Settings& settings)
{
    auto* aes3 = new File_Aes3;
    aes3->Sampling_Rate = settings.Container_Sampling_Rate;
    aes3->Block_Align = settings.Container_Frame_Size;
    aes3->Quantization_Bits = settings.Container_Bits_Per_Sample;
    return aes3;
}

File__Analyze* Make_Dts(const Riff_Codec_Settings&)
{
    auto* dts = new File_Dts;
    dts->Frame_Budget = 2;
    dts->Keep_Parsing = true;
    return dts;
}

// The bytes before the first frame are the track's delay.
File__Analyze* Make_Mpega(const Riff_Codec_Settings&)
{
    auto* mpega = new File_Mpega;
    mpega->Delay_From_Leading_Bytes = true;
    mpega->Keep_Parsing = true;
    return mpega;
}

File__Analyze* Make_Pcm(const Riff_Codec_Settings& settings)
{
    File_Pcm* pcm = New_For_Codec_Id<File_Pcm>(settings.Codec_Id);
    pcm->Bit_Depth = settings.Bit_Depth;
    return pcm;
}

File__Analyze* Make_Adpcm(const Riff_Codec_Settings& settings) { return New_For_Codec_Id<File_Adpcm>(settings.Codec_Id); }

File__Analyze* Make_Jpeg(const Riff_Codec_Settings& settings)
{
    auto* jpeg = new File_Jpeg;
    jpeg->Target_Kind = settings.Video_Kind ? Stream_Video : Stream_Image;
    return jpeg;
}

// In Riff_Codec order. Every row makes its real parser: File_Aes3, File_Mpega, File_Aac, File_Avc, File_Fraps, File_Lagarith, File_DvDif, File_Ac3,
// File_Dts, File_Jpeg, File_Mpegv, File_Mpeg4v, File_Pcm, File_Adpcm, File_Id3v2,
// File_Id3 and File_OtherText are the real parsers (MPEG video takes no duration setting
// of its own: Duration_From_Frame_Count is not read).
std::array<Riff_Codec_Maker, std::size_t(Riff_Codec::Count)> Makers = {
    Make_Mpega,
    Make_Ac3,
    Make_Dts,
    Make_Aes3,
    Make_Aac,
    Make_Pcm,
    Make_Adpcm,
    Make<File_Id3v2>,
    Make<File_Ogg>,
    Make<File_Ogg_SubElement>,
    Make_Framed_Video<File_Mpegv, Riff_Codec_Settings>,
    Make_Framed_Video<File_Mpeg4v, Riff_Codec_Settings>,
    Make_Avc,
    Make_Jpeg,
    Make<File_Fraps>,
    Make<File_Lagarith>,
    Make_DvDif,
    Make<File_OtherText>,
    Make<File_Id3>,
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
