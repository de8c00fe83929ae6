#include "parsers/containers/Ogg_Codec_Makers.h"

#include <array>

#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/text/File_Cmml.h"
#include "parsers/text/File_Kate.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Theora.h"

namespace QuorvintaLib {

namespace {

template <class Parser> File__Analyze* Make()
{
    return new Parser;
}

template <StreamCategory Kind> File__Analyze* Stand_In()
{
    return new File_Codec_Stand_In(Kind);
}

File__Analyze* Make_Mpeg4v_Whole_Frames()
{
    auto* mpeg4v = new File_Mpeg4v;
    mpeg4v->Whole_Buffer_Elements = true; // one packet per block
    return mpeg4v;
}

File__Analyze* Make_Dirac_Continue_After_End()
{
    auto* dirac = new File_Dirac;
    dirac->Continue_After_Sequence_End = true; // a logical stream may hold several sequences
    return dirac;
}

File__Analyze* Make_Ac3_Two_Frames()
{
    auto* ac3 = new File_Ac3;
    ac3->Frame_Budget = 2;
    return ac3;
}

File__Analyze* Comment_Stand_In(StreamCategory, StreamCategory, StreamCategory)
{
    return new File_Codec_Stand_In(Stream_None);
}

// In Ogg_Codec order. Every parser here but File_Mpeg4v, File_Dirac, File_Cmml,
// File_Kate, File_Theora, File_Mpega and File_Ac3 (frame budget 2) is still a stand-in: File_Celt,
//   File_Flac (Ogg_Mapping_Header), File_Flac, File_Opus, File_Speex, File_Vorbis
//   and File_VorbisCom.
std::array<Ogg_Codec_Maker, std::size_t(Ogg_Codec::Count)> Makers = {
    nullptr,
    Stand_In<Stream_Audio>, // Celt
    Make<File_Cmml>,
    Make_Dirac_Continue_After_End,
    Stand_In<Stream_Audio>, // Flac_Ogg_Mapping
    Stand_In<Stream_Audio>, // Flac
    Make<File_Kate>,
    Stand_In<Stream_Audio>, // Opus
    Stand_In<Stream_Audio>, // Speex
    Make<File_Theora>,
    Stand_In<Stream_Audio>, // Vorbis
    Make_Mpeg4v_Whole_Frames,
    Make<File_Mpega>,
    Make_Ac3_Two_Frames,
};

Ogg_Comment_Maker Comment_Maker = Comment_Stand_In;

} // namespace

Ogg_Codec_Maker& Ogg_Codec_Maker_Slot(Ogg_Codec codec)
{
    static Ogg_Codec_Maker none = nullptr;
    const std::size_t index = std::size_t(codec);
    if (index == 0 || index >= Makers.size()) {
        none = nullptr;
        return none;
    }
    return Makers[index];
}

Ogg_Comment_Maker& Ogg_Comment_Maker_Slot() { return Comment_Maker; }

File__Analyze* Make_Ogg_Codec_Parser(Ogg_Codec codec)
{
    const Ogg_Codec_Maker make = Ogg_Codec_Maker_Slot(codec);
    return make ? make() : nullptr;
}

File__Analyze* Make_Ogg_Comment_Parser(StreamCategory specific, StreamCategory multiple, StreamCategory common)
{
    return Comment_Maker ? Comment_Maker(specific, multiple, common) : nullptr;
}

} // namespace QuorvintaLib
