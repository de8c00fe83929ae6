#include "parsers/containers/Wm_Codec_Makers.h"

#include <array>

#include "parsers/audio/File_Mpega.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/File_Vc1.h"

namespace QuorvintaLib {

namespace {

template <class Parser> File__Analyze* Make(const Wm_Codec_Settings&) { return new Parser; }

File__Analyze* Make_Vc1(const Wm_Codec_Settings& settings)
{
    auto* vc1 = new File_Vc1;
    vc1->Whole_Buffer_Elements = settings.Frame_Per_Block;
    vc1->Wmv3_Header_Mode = settings.Wmv3_Mode; // the container turns synchronisation off
    return vc1;
}

void Set_Vc1_Frame_Per_Block(File__Analyze& parser, bool value)
{
    static_cast<File_Vc1&>(parser).Whole_Buffer_Elements = value;
}

void Set_Vc1_Raw_Frames(File__Analyze& parser) { static_cast<File_Vc1&>(parser).Raw_Frames = true; }

// In Wm_Codec order (the creators set File_Mpega's frame budget). File_Vc1 takes Wmv3_Mode and
// Frame_Per_Block at creation, Frame_Per_Block while fed, and the raw-frame mode after its
// codec private data.
std::array<Wm_Codec_Row, std::size_t(Wm_Codec::Count)> Rows = {{
    {Make<File_Mpega>, nullptr, nullptr},                        // Mpega
    {Make_Vc1, Set_Vc1_Frame_Per_Block, Set_Vc1_Raw_Frames},     // Vc1
    {Make<File_Mpegv>, nullptr, nullptr},                        // Mpegv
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
