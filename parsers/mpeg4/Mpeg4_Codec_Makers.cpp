#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

#include <algorithm>
#include <array>

#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Adpcm.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/broadcast/File_Mxf.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/Framed_Video_Maker.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "parsers/image_archive/File_Png.h"
#include "parsers/text/File_Cdp.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_H263.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/File_ProRes.h"
#include "parsers/video/File_Vc1.h"
#include "parsers/video/File_Vc3.h"

namespace QuorvintaLib {

namespace {

File__Analyze* Make_DvDif(const Mpeg4_Codec_Settings&) { return new File_DvDif; }
// D-10 and XDCAM tracks: each sample is an MXF essence element (SMPTE 386M) holding one
// MPEG-2 frame, read by the MXF parser as a stream of elements.
File__Analyze* Make_Mxf(const Mpeg4_Codec_Settings&) { return new File_Mxf; }
File__Analyze* Make_Vc3(const Mpeg4_Codec_Settings&) { return new File_Vc3; }
File__Analyze* Make_Dirac(const Mpeg4_Codec_Settings&) { return new File_Dirac; }

File__Analyze* Make_Dts(const Mpeg4_Codec_Settings&) { return new File_Dts; }
File__Analyze* Make_Mpega(const Mpeg4_Codec_Settings&) { return new File_Mpega; }

// The sample entry's code alone describes these tracks.
template <class Parser> File__Analyze* Make_By_Codec_Id(const Mpeg4_Codec_Settings& settings)
{
    return New_For_Codec_Id<Parser>(settings.Codec_Id);
}

File__Analyze* Make_Amr(const Mpeg4_Codec_Settings& settings)
{
    auto* amr = new File_Amr;
    amr->Codec = settings.Codec_Id;
    return amr;
}

File__Analyze* Make_Aac(const Mpeg4_Codec_Settings& settings)
{
    // The decoder configurations hand an AudioSpecificConfig first; a sample entry
    // without one gives raw frames with the entry's object type and rate.
    auto* aac = new File_Aac;
    aac->Input_Mode = settings.Aac_Mode != 0 ? settings.Aac_Mode : 1;
    aac->Skip_Rest_After_Block = settings.Aac_Pass_After_Raw_Data;
    if (settings.Aac_Object_Type != 0)
        aac->Audio_Config_Fill(settings.Aac_Object_Type, std::uint32_t(std::min<std::uint64_t>(settings.Aac_Sampling_Rate, 0xFFFFFFFE)),
                               false, false, false, false);
    return aac;
}

File__Analyze* Make_Ac3(const Mpeg4_Codec_Settings& settings)
{
    auto* ac3 = new File_Ac3;
    ac3->Dac3_Mode = settings.Ac3_Dac3_Next;
    ac3->Dec3_Mode = settings.Ac3_Dec3_Next;
    if (settings.Frame_Budget != 0)
        ac3->Frame_Budget = settings.Frame_Budget;
    return ac3;
}

File__Analyze* Make_Mpeg4v(const Mpeg4_Codec_Settings& settings)
{
    // Every block holds whole elements: the decoder-specific information, then one
    // sample each. Made for a decoder configuration (objectTypeIndication 0x20), one VOP
    // is enough to describe the track; made for decoder-specific information met
    // without a configuration, which asks for whole frames only, the parser counts its
    // own budget.
    auto* mpeg4v = new File_Mpeg4v;
    mpeg4v->Whole_Buffer_Elements = true;
    if (!settings.Whole_Frames)
        mpeg4v->Frame_Budget = 1;
    return mpeg4v;
}

File__Analyze* Make_Mpegv(const Mpeg4_Codec_Settings& settings)
{
    auto* mpegv = new File_Mpegv;
    mpegv->Whole_Buffer_Elements = settings.Whole_Frames; // one sample, or the decoder configuration, per block
    return mpegv;
}

File__Analyze* Make_Jpeg(const Mpeg4_Codec_Settings& settings)
{
    auto* jpeg = new File_Jpeg;
    jpeg->Target_Kind = settings.Kind;
    return jpeg;
}

File__Analyze* Make_Png(const Mpeg4_Codec_Settings&) { return new File_Png; }

File__Analyze* Make_Avc(const Mpeg4_Codec_Settings& settings)
{
    auto* avc = new File_Avc;
    avc->Whole_Buffer_Elements = settings.Whole_Frames || settings.Avc_Configuration_Next;
    if (settings.Avc_Configuration_Next) {
        // The record comes first; NAL units behind their sizes follow, with no start code
        // to synchronise on. The 'avcC' box reads the record's version byte itself and
        // sets the length-prefixed form once the record is fed (Avc_Size_Prefixed_Nal).
        avc->Configuration_Record_First = true;
        avc->Needs_Sync = false;
        avc->Length_Prefixed = settings.Avc_Record_Versioned;
    }
    return avc;
}

void Set_Avc_Flag(File__Analyze& parser, Mpeg4_Codec_Flag flag, bool value)
{
    if (flag != Mpeg4_Codec_Flag::Avc_Size_Prefixed_Nal)
        return;
    if (auto* avc = dynamic_cast<File_Avc*>(&parser))
        avc->Length_Prefixed = value;
}

File__Analyze* Make_ProRes(const Mpeg4_Codec_Settings&) { return new File_ProRes; }

// Caption samples: each a CDP inside a "ccdp" atom.
File__Analyze* Make_Cdp(const Mpeg4_Codec_Settings& settings)
{
    auto* cdp = new File_Cdp;
    cdp->Final_Cut = settings.Cdp_Final_Cut ? 1 : 0;
    cdp->Aspect_Ratio = settings.Cdp_Display_Aspect_Ratio;
    return cdp;
}

File__Analyze* Make_Ogg(const Mpeg4_Codec_Settings&)
{
    // An MPEG-4 decoder configuration of Vorbis or Theora: packets each preceded by a
    // 16-bit big-endian size, not Ogg pages.
    auto* ogg = new File_Ogg;
    ogg->Sized_Packets = true;
    ogg->Needs_Sync = false;
    return ogg;
}

// One of a pair of mono PCM tracks; the second shares the group of the first. QuickTime
// gives no byte order for such a pair.
File__Analyze* Make_Channel_Grouping(const Mpeg4_Codec_Settings& settings)
{
    auto* grouping = new File_ChannelGrouping;
    grouping->Channel_Index = settings.Group_Channel_Position;
    grouping->Channel_Count = settings.Group_Channel_Count;
    grouping->Sample_Bytes = settings.Group_Bytes_Per_Sample;
    grouping->Sampling_Rate = settings.Group_Sampling_Rate;
    if (const auto* first = dynamic_cast<const File_ChannelGrouping*>(settings.Group_First))
        grouping->Group = first->Group;
    return grouping;
}

struct Maker_Row {
    Mpeg4_Codec_Maker Make;
    Mpeg4_Codec_Flag_Setter Set_Flag; // null: the class has none of the flags
};

// In Mpeg4_Codec order.
std::array<Maker_Row, std::size_t(Mpeg4_Codec::Count)> Rows = {{
    {Make_DvDif, nullptr}, // DvDif
    {Make_Mxf, nullptr},   // Mxf
    {Make_Avc, Set_Avc_Flag}, // Avc
    {Make_Framed_Video<File_H263, Mpeg4_Codec_Settings>, nullptr}, // H263
    {Make_Mpegv, nullptr}, // Mpegv
    {Make_Mpeg4v, nullptr}, // Mpeg4v
    {Make_ProRes, nullptr}, // ProRes
    {Make_Framed_Video<File_Vc1, Mpeg4_Codec_Settings>, nullptr}, // Vc1: sample entry whole, descriptor plain
    {Make_Vc3, nullptr},   // Vc3
    {Make_Dirac, nullptr}, // Dirac
    {Make_Jpeg, nullptr},  // Jpeg
    {Make_Png, nullptr},   // Png
    {Make_Aac, nullptr},   // Aac
    {Make_Mpega, nullptr}, // Mpega
    {Make_Ac3, nullptr},   // Ac3
    {Make_Dts, nullptr},   // Dts
    {Make_Amr, nullptr},   // Amr
    {Make_By_Codec_Id<File_Adpcm>, nullptr}, // Adpcm
    {Make_By_Codec_Id<File_Pcm>, nullptr},   // Pcm
    {Make_Channel_Grouping, nullptr}, // ChannelGrouping
    {Make_Cdp, nullptr},   // Cdp
    {Make_Ogg, nullptr},   // Ogg
}};

} // namespace

Mpeg4_Codec_Maker& Mpeg4_Codec_Maker_Slot(Mpeg4_Codec codec)
{
    static Mpeg4_Codec_Maker none = nullptr;
    const std::size_t index = std::size_t(codec);
    if (index >= Rows.size()) {
        none = nullptr;
        return none;
    }
    return Rows[index].Make;
}

File__Analyze* Make_Mpeg4_Codec_Parser(Mpeg4_Codec codec, const Mpeg4_Codec_Settings& settings)
{
    const Mpeg4_Codec_Maker make = Mpeg4_Codec_Maker_Slot(codec);
    return make ? make(settings) : nullptr;
}

File__Analyze* Make_Mpeg4_Codec_Parser(Mpeg4_Codec codec, StreamCategory kind)
{
    Mpeg4_Codec_Settings settings;
    settings.Kind = kind;
    return Make_Mpeg4_Codec_Parser(codec, settings);
}

void Set_Mpeg4_Codec_Flag(Mpeg4_Codec codec, File__Analyze& parser, Mpeg4_Codec_Flag flag, bool value)
{
    const std::size_t index = std::size_t(codec);
    if (index < Rows.size() && Rows[index].Set_Flag)
        Rows[index].Set_Flag(parser, flag, value);
}

} // namespace QuorvintaLib
