// A container's codec identifier for a track, expanded from the built-in codec
// identifier table of the container family.
#include "framework/Stream_Fields.h"

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "framework/Common_Fields.h"

namespace QuorvintaLib {

// Works through Put_Field and Put_Named, so each write gets the usual value rules. The identifier
// itself is added without replacing. The table columns that follow replace, and an empty cell
// written that way erases what the field held, so columns 2 to 8 leave no remains of an earlier
// identifier.
void Stream_Fields::Expand_Codec_Id(std::uint32_t kind, std::uint32_t position, std::uint32_t family,
                                    const WideText& codec_id)
{
    Options_Global& options = Global_Options();
    auto column = [&](std::size_t c) { return WideText(options.Lookup_CodecId(family, kind, codec_id, c)); };
    auto at = [kind](std::uint32_t identity) { return Locate_Common_Field(identity, kind); };

    Put_Field(kind, position, at(Common_CodecID), codec_id, false);
    const WideText format = column(1);
    // Format is not left empty for want of a table entry: when column 1 is empty, the identifier
    // itself becomes the format.
    Put_Field(kind, position, at(Common_Format), format.empty() ? codec_id : format, true);
    Put_Field(kind, position, at(Common_CodecID_Info), column(3), true);
    Put_Named(kind, position, u"CodecID/Hint", column(2), true);
    Put_Field(kind, position, at(Common_CodecID_Url), column(4), true);
    Put_Field(kind, position, at(Common_Format_Version), column(6), true);
    Put_Field(kind, position, at(Common_Format_Profile), column(5), true);
    if (kind == Stream_Video || kind == Stream_Text || kind == Stream_Image) {
        Put_Field(kind, position, at(Common_ColorSpace), column(7), true);
        Put_Field(kind, position, at(Common_ChromaSubsampling), column(8), true);
    }
    if (kind == Stream_Video || kind == Stream_Audio || kind == Stream_Text || kind == Stream_Image) {
        // What the parser found itself stays.
        if (Stored(kind, position, at(Common_BitDepth)).empty())
            Put_Field(kind, position, at(Common_BitDepth), column(9), true);
        // The emptiness test is needed because this write replaces: without it a table cell would
        // overwrite, or an empty cell erase, the mode stored earlier.
        if (Stored(kind, position, at(Common_Compression_Mode)).empty())
            Put_Field(kind, position, at(Common_Compression_Mode), column(10), true);
    }
    // 10-bit 4:2:2 video, whatever the table says.
    if (codec_id == u"v210" || codec_id == u"V210")
        Put_Field(Stream_Video, position, std::int32_t(Field_Video::BitDepth), u"10", false);
}

} // namespace QuorvintaLib
