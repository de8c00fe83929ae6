#include "parsers/mpeg_systems/MpegPs_Codec_Makers.h"

#include <array>

#include "framework/File_Unknown.h"
#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Aes3.h"
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/mpeg_systems/File_Ps2Audio.h"
#include "parsers/text/File_DvbSubtitle.h"
#include "parsers/text/File_Pgs.h"
#include "parsers/text/File_Rle.h"
#include "parsers/text/File_Teletext.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_AvsV.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/File_Vc1.h"

namespace QuorvintaLib {

namespace {

template <class Parser> File__Analyze* Make(const MpegPs_Codec_Context&)
{
    return new Parser;
}

File__Analyze* Make_Mpeg4v(const MpegPs_Codec_Context&)
{
    auto* mpeg4v = new File_Mpeg4v;
    mpeg4v->Frame_Budget = 1;
    return mpeg4v;
}

File__Analyze* Make_Mpegv(const MpegPs_Codec_Context& context)
{
    auto* mpegv = new File_Mpegv;
    // The MPEG version of the packets that carry it (MPEG-1 packets or MPEG-2 PES).
    if (context.Mpeg_Version == 1 || context.Mpeg_Version == 2)
        mpegv->Syntax_Version = context.Mpeg_Version;
    mpegv->Keep_Parsing = true;
    return mpegv;
}

// ADTS, LATM, or a carriage to be found (modes 4, 5 and 0).
template <std::uint32_t Mode> File__Analyze* Make_Aac(const MpegPs_Codec_Context&)
{
    auto* aac = new File_Aac;
    aac->Input_Mode = Mode;
    return aac;
}

File__Analyze* Make_Ac3(const MpegPs_Codec_Context&)
{
    auto* ac3 = new File_Ac3;
    ac3->Frame_Budget = 2;
    return ac3;
}

// SMPTE 302M: one AES3 frame, behind its 4-byte header, in each PES packet.
File__Analyze* Make_Aes3(const MpegPs_Codec_Context&)
{
    auto* aes3 = new File_Aes3;
    aes3->From_Smpte302 = true;
    return aes3;
}

File__Analyze* Make_Dts(const MpegPs_Codec_Context&)
{
    auto* dts = new File_Dts;
    dts->Frame_Budget = 2;
    return dts;
}

File__Analyze* Make_Mpega(const MpegPs_Codec_Context&)
{
    auto* mpega = new File_Mpega;
    mpega->Frame_Budget = 1;
    return mpega;
}

File__Analyze* Make_Pcm(const MpegPs_Codec_Context& context)
{
    // Each payload starts with an LPCM header, to be read before the format is known.
    auto* pcm = new File_Pcm;
    pcm->Codec_Id = context.Ts_Stream_Type == 0x80 ? u"M2TS" : context.Ts_Stream_Type == 0x83 ? u"EVOB" : u"VOB";
    pcm->Finish_At_Once = false;
    return pcm;
}

// In MpegPs_Codec order. A row without a maker is a class not built yet; its settings
// are in the comments of MpegPs_Codec.
std::array<MpegPs_Codec_Row, std::size_t(MpegPs_Codec::Count)> Rows = {{
    {"File_Mpegv", Stream_Video, true, Make_Mpegv},
    {"File_Mpeg4v", Stream_Video, true, Make_Mpeg4v},
    {"File_Avc", Stream_Video, true, Make<File_Avc>},
    {"File_AvsV", Stream_Video, false, Make<File_AvsV>},
    {"File_Vc1", Stream_Video, true, Make<File_Vc1>}, // its own frame budget of 30
    {"File_Dirac", Stream_Video, false, Make<File_Dirac>},
    {"File_Mpega", Stream_Audio, true, Make_Mpega},
    {"File_Aac", Stream_Audio, true, Make_Aac<4>},
    {"File_Aac", Stream_Audio, true, Make_Aac<5>},
    {"File_Aac", Stream_Audio, true, Make_Aac<0>},
    {"File_Ac3", Stream_Audio, true, Make_Ac3},
    {"File_Dts", Stream_Audio, true, Make_Dts},
    {"File_Pcm", Stream_Audio, true, Make_Pcm},
    {"File_Rle", Stream_Text, false, Make<File_Rle>},
    {"File_DvbSubtitle", Stream_Text, true, Make<File_DvbSubtitle>},
    {"File_Teletext", Stream_Text, false, Make<File_Teletext>},
    {"File_Aes3", Stream_Audio, true, Make_Aes3},
    {"File_Unknown", Stream_None, false, Make<File_Unknown>},
    {"File_Ps2Audio", Stream_Audio, false, Make<File_Ps2Audio>},
    {"File_Pgs", Stream_Text, false, Make<File_Pgs>},
}};

} // namespace

const MpegPs_Codec_Row& MpegPs_Codec_Row_Of(MpegPs_Codec codec)
{
    const std::size_t index = std::size_t(codec);
    return Rows[index < Rows.size() ? index : std::size_t(MpegPs_Codec::Unknown)];
}

MpegPs_Codec_Maker& MpegPs_Codec_Maker_Slot(MpegPs_Codec codec)
{
    const std::size_t index = std::size_t(codec);
    return Rows[index < Rows.size() ? index : std::size_t(MpegPs_Codec::Unknown)].Make;
}

MpegPs_New_Parser Make_MpegPs_Codec_Parser(MpegPs_Codec codec, const MpegPs_Codec_Context& context, bool candidate)
{
    const MpegPs_Codec_Row& row = MpegPs_Codec_Row_Of(codec);
    MpegPs_New_Parser made;
    made.Demux_Rule = row.Demux_Rule;
    if (row.Make) {
        made.Parser = row.Make(context);
        made.Real = made.Parser != nullptr;
        if (made.Real)
            return made;
    }
    // A stand-in: among candidates it consumes what it is fed and never recognises.
    made.Parser = candidate ? new File__Analyze : new File_Codec_Stand_In(row.Kind);
    return made;
}

} // namespace QuorvintaLib
