/*
 * Builds the sub-parsers for the codecs carried in Ogg streams. Each codec value indexes a table
 * of maker functions, and most makers only allocate a parser, while a few also set a flag or a
 * frame budget before returning it. The parser for comment headers has its own maker, because it
 * needs three stream kinds. Both kinds of maker sit in writable variables reached through slot
 * functions, so a replaced maker takes effect at the next creation.
 */
#include "parsers/containers/Ogg_Codec_Makers.h"

#include <array>

#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Celt.h"
#include "parsers/audio/File_Flac.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/File_Opus.h"
#include "parsers/audio/File_Speex.h"
#include "parsers/audio/File_Vorbis.h"
#include "parsers/audio/File_VorbisCom.h"
#include "parsers/text/File_Cmml.h"
#include "parsers/text/File_Kate.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Theora.h"

namespace QuorvintaLib {

namespace {

// Each instance has the signature of Ogg_Codec_Maker, so it can stand in the table directly. The
// parser keeps its default settings.
template <class Parser> File__Analyze* Make()
{
    return new Parser;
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

File__Analyze* Make_Flac_Ogg_Mapping()
{
    auto* flac = new File_Flac;
    flac->Ogg_Header_Packet = true; // 0x7F "FLAC", the mapping version and header count first
    return flac;
}

// The three kinds share one type, so the compiler does not catch swapped arguments; the order must
// match Ogg_Comment_Maker.
File__Analyze* Make_Vorbis_Comment(StreamCategory specific, StreamCategory multiple, StreamCategory common)
{
    auto* comment = new File_VorbisCom;
    comment->Codec_Kind = specific;
    comment->Tag_Kind = multiple;
    comment->Track_Kind = common;
    return comment;
}

// In Ogg_Codec order. Every row is a real parser.
std::array<Ogg_Codec_Maker, std::size_t(Ogg_Codec::Count)> Makers = {
    nullptr,
    Make<File_Celt>,
    Make<File_Cmml>,
    Make_Dirac_Continue_After_End,
    Make_Flac_Ogg_Mapping,
    Make<File_Flac>,
    Make<File_Kate>,
    Make<File_Opus>,
    Make<File_Speex>,
    Make<File_Theora>,
    Make<File_Vorbis>,
    Make_Mpeg4v_Whole_Frames,
    Make<File_Mpega>,
    Make_Ac3_Two_Frames,
};

Ogg_Comment_Maker Comment_Maker = Make_Vorbis_Comment;

} // namespace

// Hands out a reference into the table, so assigning to it changes what Make_Ogg_Codec_Parser
// builds.
Ogg_Codec_Maker& Ogg_Codec_Maker_Slot(Ogg_Codec codec)
{
    static Ogg_Codec_Maker none = nullptr;
    const std::size_t index = std::size_t(codec);
    if (index == 0 || index >= Makers.size()) {
        // The shared fallback is cleared on each such call, so a maker assigned through an earlier
        // reference does not survive to the next lookup.
        none = nullptr;
        return none;
    }
    return Makers[index];
}

Ogg_Comment_Maker& Ogg_Comment_Maker_Slot() { return Comment_Maker; }

// The new parser is kept nowhere here: the caller owns it.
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
