#include "parsers/containers/Flv_Codec_Makers.h"

#include <array>

#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/containers/File_Codec_Stand_In.h"

namespace QuorvintaLib {

namespace {

template <StreamCategory Kind> File__Analyze* Stand_In() { return new File_Codec_Stand_In(Kind); }
File__Analyze* Make_Mpega() { return new File_Mpega; }

File__Analyze* Make_Aac()
{
    auto* aac = new File_Aac;
    aac->Input_Mode = 1; // an AudioSpecificConfig, then raw frames
    return aac;
}

// In Flv_Codec order. File_Mpega and File_Aac are the real parsers (the byte FLV sets on
// File_Mpega is never read, so it is left out). A stand-in still:
// - File_Avc, to be made with Configuration_Record_First and Length_Prefixed set: it
//   passes the configuration record over without reading its length size, so the
//   length-prefixed NAL units that follow cannot be read yet.
std::array<Flv_Codec_Maker, std::size_t(Flv_Codec::Count)> Rows = {{
    Stand_In<Stream_Video>, // Avc
    Make_Mpega,
    Make_Aac,
}};

} // namespace

Flv_Codec_Maker& Flv_Codec_Maker_Slot(Flv_Codec codec)
{
    static Flv_Codec_Maker none = nullptr;
    const std::size_t index = std::size_t(codec);
    if (index >= Rows.size()) {
        none = nullptr;
        return none;
    }
    return Rows[index];
}

File__Analyze* Make_Flv_Codec_Parser(Flv_Codec codec)
{
    const Flv_Codec_Maker make = Flv_Codec_Maker_Slot(codec);
    return make ? make() : nullptr;
}

} // namespace QuorvintaLib
