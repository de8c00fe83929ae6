#include "parsers/containers/Mk_Codec_Makers.h"

#include <algorithm>
#include <array>

#include "parsers/containers/Framed_Video_Maker.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/File_Rm.h"
#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/File_Flac.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/File_Opus.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/File_Wvpk.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/File_ProRes.h"
#include "parsers/video/File_Vc1.h"
#include "parsers/video/File_Vp8.h"

namespace QuorvintaLib {

namespace {


File__Analyze* Make_Dirac(const Mk_Codec_Settings&)
{
    auto* dirac = new File_Dirac;
    dirac->Frame_Budget = 1;
    return dirac;
}

File__Analyze* Make_Avc(const Mk_Codec_Settings& settings)
{
    auto* avc = new File_Avc;
    avc->Whole_Buffer_Elements = settings.Whole_Frames;
    if (settings.Avc_Length_Prefixed) {
        // An AVCDecoderConfigurationRecord in CodecPrivate, then NAL units behind their
        // sizes: there is no start code to synchronise on.
        avc->Configuration_Record_First = true;
        avc->Length_Prefixed = true;
        avc->Needs_Sync = false;
    }
    return avc;
}

template <class Parser> File__Analyze* Make(const Mk_Codec_Settings&) { return new Parser; }

File__Analyze* Make_Ogg(const Mk_Codec_Settings&)
{
    // Vorbis and Theora headers in CodecPrivate: one block of Xiph-laced packets.
    auto* ogg = new File_Ogg;
    ogg->Xiph_Laced = true;
    ogg->Needs_Sync = false;
    return ogg;
}

File__Analyze* Make_Pcm(const Mk_Codec_Settings& settings) { return New_For_Codec_Id<File_Pcm>(settings.Codec_Id); }

File__Analyze* Make_Wvpk(const Mk_Codec_Settings&)
{
    // The codec data, then blocks without their "wvpk" headers.
    auto* wvpk = new File_Wvpk;
    wvpk->Headerless_Blocks = true;
    return wvpk;
}

File__Analyze* Make_ProRes(const Mk_Codec_Settings&)
{
    // Matroska stores ProRes frames without their size and "icpf" (V_PRORES).
    auto* prores = new File_ProRes;
    prores->Frame_Head_Stripped = true;
    return prores;
}

File__Analyze* Make_Rm(const Mk_Codec_Settings& settings)
{
    auto* rm = new File_Rm;
    rm->Codec_Private_Kind = settings.Rm_Codec_Private_Kind;
    return rm;
}

File__Analyze* Make_Aac(const Mk_Codec_Settings& settings)
{
    auto* aac = new File_Aac;
    aac->Input_Mode = settings.Aac_Mode;
    return aac;
}

void Set_Aac_Mode(File__Analyze& parser, std::uint8_t mode)
{
    if (auto* aac = dynamic_cast<File_Aac*>(&parser))
        aac->Input_Mode = mode;
}

// The codec id's SBR and PS say both that they are signalled and that they are present.
void Aac_Config_Fill(File__Analyze& parser, std::uint8_t object_type, std::uint64_t sampling_rate, bool sbr, bool ps)
{
    auto* aac = dynamic_cast<File_Aac*>(&parser);
    if (aac && object_type != 0) // 0: a codec id of no known profile
        aac->Audio_Config_Fill(object_type, std::uint32_t(std::min<std::uint64_t>(sampling_rate, 0xFFFFFFFE)), sbr, ps,
                               sbr, ps);
}

// In Mk_Codec order. Every row is a real parser: File_Avc, File_Dirac, File_Mpeg4v,
// File_Mpegv, File_Vc1, File_Vp8, File_Ac3, File_Dts, File_Aac, File_Mpega, File_Flac,
// File_Opus, File_Ogg, File_Rm, File_Pcm, File_Wvpk and File_ProRes.
std::array<Mk_Codec_Row, std::size_t(Mk_Codec::Count)> Rows = {{
    {Make_Framed_Video<File_Mpeg4v, Mk_Codec_Settings>, nullptr, nullptr}, // Mpeg4v
    {Make_Avc, nullptr, nullptr}, // Avc
    {Make_Framed_Video<File_Vc1, Mk_Codec_Settings>, nullptr, nullptr}, // Vc1
    {Make_Dirac, nullptr, nullptr}, // Dirac
    {Make_Framed_Video<File_Mpegv, Mk_Codec_Settings>, nullptr, nullptr}, // Mpegv
    {Make<File_Vp8>, nullptr, nullptr}, // Vp8
    {Make_Ogg, nullptr, nullptr}, // Ogg
    {Make_Rm, nullptr, nullptr},  // Rm
    {Make<File_Ac3>, nullptr, nullptr}, // Ac3
    {Make<File_Dts>, nullptr, nullptr}, // Dts
    {Make_Aac, Set_Aac_Mode, Aac_Config_Fill}, // Aac
    {Make<File_Mpega>, nullptr, nullptr}, // Mpega
    {Make<File_Flac>, nullptr, nullptr}, // Flac
    {Make<File_Opus>, nullptr, nullptr}, // Opus
    {Make_Wvpk, nullptr, nullptr}, // Wvpk
    {Make_Pcm, nullptr, nullptr}, // Pcm
    {Make_ProRes, nullptr, nullptr}, // ProRes
}};

} // namespace

Mk_Codec_Row& Mk_Codec_Row_Slot(Mk_Codec codec)
{
    static Mk_Codec_Row none;
    const std::size_t index = std::size_t(codec);
    if (index >= Rows.size()) {
        none = Mk_Codec_Row{};
        return none;
    }
    return Rows[index];
}

File__Analyze* Make_Mk_Codec_Parser(Mk_Codec codec, const Mk_Codec_Settings& settings)
{
    const Mk_Codec_Row& row = Mk_Codec_Row_Slot(codec);
    return row.Make ? row.Make(settings) : nullptr;
}

} // namespace QuorvintaLib
