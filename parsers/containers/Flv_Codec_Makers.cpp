#include "parsers/containers/Flv_Codec_Makers.h"

#include <array>

#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/video/File_Avc.h"

namespace QuorvintaLib {

namespace {

File__Analyze* Make_Mpega() { return new File_Mpega; }

File__Analyze* Make_Aac()
{
    auto* aac = new File_Aac;
    aac->Input_Mode = 1; // an AudioSpecificConfig, then raw frames
    return aac;
}

File__Analyze* Make_Avc()
{
    // The configuration-record tag comes first, then NAL units behind their lengths; the
    // tag reader clears the sync need.
    auto* avc = new File_Avc;
    avc->Configuration_Record_First = true;
    avc->Length_Prefixed = true;
    return avc;
}

// In Flv_Codec order (the byte FLV sets on File_Mpega is never read, so it is left out).
std::array<Flv_Codec_Maker, std::size_t(Flv_Codec::Count)> Rows = {{
    Make_Avc,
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
