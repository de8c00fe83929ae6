#include "parsers/containers/Wm_Codec_Makers.h"

#include <array>

#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

namespace {

template <StreamCategory Kind> File__Analyze* Stand_In(const Wm_Codec_Settings&)
{
    return new File_Codec_Stand_In(Kind);
}

template <class Parser> File__Analyze* Make(const Wm_Codec_Settings&) { return new Parser; }

// In Wm_Codec order. Still stand-ins: File_Mpega and File_Vc1 (Wmv3_Mode and
// Frame_Per_Block at creation, Frame_Per_Block and Raw_Frames while fed).
std::array<Wm_Codec_Row, std::size_t(Wm_Codec::Count)> Rows = {{
    {Stand_In<Stream_Audio>, nullptr, nullptr}, // Mpega
    {Stand_In<Stream_Video>, nullptr, nullptr}, // Vc1
    {Make<File_Mpegv>, nullptr, nullptr},       // Mpegv
}};

} // namespace

Wm_Codec_Row& Wm_Codec_Row_Slot(Wm_Codec codec)
{
    static Wm_Codec_Row none;
    const std::size_t index = std::size_t(codec);
    if (index >= Rows.size()) {
        none = Wm_Codec_Row{};
        return none;
    }
    return Rows[index];
}

File__Analyze* Make_Wm_Codec_Parser(Wm_Codec codec, const Wm_Codec_Settings& settings)
{
    const Wm_Codec_Row& row = Wm_Codec_Row_Slot(codec);
    return row.Make ? row.Make(settings) : nullptr;
}

} // namespace QuorvintaLib
