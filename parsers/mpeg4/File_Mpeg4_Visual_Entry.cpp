// File_Mpeg4: the video sample entry (the QuickTime image description, which the ISO
// VisualSampleEntry shares, ISO/IEC 14496-12 12.1.3): the codec, the picture size, the
// aspect ratio and rotation from the track header, and the parser the track's samples go
// to.
#include <cmath>

#include "config/Options_Global.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

// The four codes of MPEG-2 video wrapped in MXF (D-10 and XDCAM): the video codec table
// names them MPEG video, but their samples are MXF.
bool Is_Mxf_Code(std::uint32_t code)
{
    return code == Code4("mx3n") || code == Code4("mx3p") || code == Code4("mx5n") || code == Code4("mx5p");
}

// A would-be atom code: four characters from "A" to "z", or digits.
bool Looks_Like_Code(const std::uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    return true;
}

// Codes of QuickTime MPEG-1 and MPEG-2 video that the video codec table does not list
// (a common encoder writes them): their samples are MPEG video all the same.
WideText Format_Of_Unlisted_Code(std::uint32_t code)
{
    return code == Code4("m1v ") || code == Code4("m2v1") ? WideText(u"MPEG Video") : WideText();
}

struct Video_Parser_Row {
    const char16_t* Format;
    Mpeg4_Codec Codec;
    bool Whole_Frames;
};

// By the format the video codec table gives the code.
constexpr Video_Parser_Row Video_Parsers[] = {
    {u"DV", Mpeg4_Codec::DvDif, false},     {u"AVC", Mpeg4_Codec::Avc, true},
    {u"H.263", Mpeg4_Codec::H263, true},    {u"MPEG Video", Mpeg4_Codec::Mpegv, true},
    {u"ProRes", Mpeg4_Codec::ProRes, false}, {u"VC-1", Mpeg4_Codec::Vc1, true},
    {u"VC-3", Mpeg4_Codec::Vc3, false},     {u"JPEG", Mpeg4_Codec::Jpeg, false},
};

} // namespace

void File_Mpeg4::Read_Visual_Sample_Entry()
{
    Pass_Bytes(2);  // version
    Pass_Bytes(2);  // revision level
    Pass_Bytes(4);  // vendor
    Pass_Bytes(4);  // temporal quality
    Pass_Bytes(4);  // spatial quality
    std::uint16_t width, height, colour_table_id;
    Take_U16_BE(width);
    Take_U16_BE(height);
    Pass_Bytes(8);  // horizontal and vertical resolution
    Pass_Bytes(4);  // data size
    Pass_Bytes(2);  // frame count
    Pass_Bytes(32); // compressor name: a length byte and up to 31 characters, padded
    Pass_Bytes(2);  // depth
    Take_U16_BE(colour_table_id);
    if (colour_table_id == 0 && width != 0 && height != 0)
        Pass_Bytes(32); // the colour table
    if (Sample_Description_Index != 0 || !Current_Element_Is_Sound())
        return;

    const auto code = std::uint32_t(Element_Id);
    const WideText code_text = WideText().Format_Code4(code);
    const std::uint32_t position = Last_Stream_Position();
    if (code != Code4("mp4v"))
        Expand_Codec_Id(Stream_Video, position, CodecId_Mpeg4, code_text);
    Put_Field_Named(Stream_Video, position, "Codec", code_text, true);
    Put_Field_Named(Stream_Video, position, "Codec/CC", code_text, true);
    if (code == Code4("drms"))
        Put_Field_Named(Stream_Video, position, "Encryption", u"iTunes");
    else if (code == Code4("encv"))
        Put_Field_Named(Stream_Video, position, "Encryption", u"Encrypted");
    if (width != 0)
        Put_Field_Named_U32(Stream_Video, position, "Width", width, true);
    if (height != 0)
        Put_Field_Named_U32(Stream_Video, position, "Height", height, true);

    // The track header's display size, when it gives another shape than the coded one.
    if (tkhd_DisplayAspectRatio != 0 && height != 0 && tkhd_DisplayAspectRatio != float(width) / float(height)) {
        Put_Field_Named(Stream_Video, position, "DisplayAspectRatio",
                        WideText::Text_Of_F32(tkhd_DisplayAspectRatio, 3), true);
        Put_Field_Named(Stream_Video, position, "PixelAspectRatio",
                        WideText::Text_Of_F32(tkhd_DisplayAspectRatio / float(width) * float(height), 3), true);
    }
    Put_Field_Named(Stream_Video, position, "Rotation", WideText::Text_Of_F32(tkhd_Rotation, 3));
    if (tkhd_Rotation != 0)
        Put_Field_Named(Stream_Video, position, "Rotation/String", WideText::Text_Of_F32(tkhd_Rotation, 0) + u"\u00B0");

    Mpeg4_Track& track = Track_Of_Header();
    bool started = false;
    bool nesting_refused = false;
    if (!track.Parser) {
        WideText format = Global_Options().Lookup_CodecId(CodecId_Mpeg4, Stream_Video, code_text, 1);
        if (format.empty())
            format = Format_Of_Unlisted_Code(code);
        Mpeg4_Codec_Settings settings;
        settings.Kind = Stream_Video;
        if (Is_Mxf_Code(code)) {
            Put_Field_Named(Stream_Video, position, "MuxingMode", u"MXF");
            track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Mxf, settings));
            track.Demux_Level = 4;
        } else if (format == u"JPEG 2000") {
            // A Motion JPEG 2000 sample is a set of JPEG 2000 boxes.
            track.Parser = Make_Nested_Mpeg4();
            nesting_refused = !track.Parser;
            track.Demux_Level = 4;
        } else {
            for (const Video_Parser_Row& row : Video_Parsers)
                if (format == row.Format) {
                    settings.Whole_Frames = row.Whole_Frames;
                    track.Parser.reset(Make_Mpeg4_Codec_Parser(row.Codec, settings));
                    if (row.Codec == Mpeg4_Codec::Vc1 && track.Parser) {
                        // The sequence header follows the fixed part: it goes to the parser
                        // now, and no child atom is read.
                        Start_Track_Parser(*track.Parser);
                        Feed_Child_Rest_Of_Element(track.Parser.get());
                        started = true;
                    }
                    break;
                }
        }
        if (!track.Parser && !nesting_refused && Demux_Mask != 0)
            track.Parser = std::make_unique<File__Analyze>();
    }
    if (!started && track.Parser && !track.Parser->Is_Recognised())
        Start_Track_Parser(*track.Parser);

    // What follows the fixed part: child atoms, or descriptors without an atom header.
    if (Element_Cursor >= Element_Length)
        return;
    const std::uint64_t rest = Element_Length - Element_Cursor;
    if (rest >= 8 && Looks_Like_Code(Buffer + Parse_Offset + Element_Cursor + 4))
        return;
    Read_Elementary_Stream_Descriptor();
}

} // namespace QuorvintaLib
