// File_Mpeg4: the sample entries of text tracks (QuickTime text, 3GPP timed text, 3GPP TS
// 26.245 5.16), of caption tracks (CEA-608 and CEA-708 in QuickTime) and of time-code
// tracks (QuickTime "tmcd"), with their child atoms.
#include <cmath>

#include "config/Options_Global.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/mpeg4/Mpeg4_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr float Caption_Display_Aspect_Ratio = 16.0f / 9.0f;

} // namespace

void File_Mpeg4::Read_Text_Sample_Entry()
{
    Pass_Bytes(8);  // reserved, data reference index
    Pass_Bytes(4);  // display flags
    Pass_Bytes(4);  // text justification
    Pass_Bytes(6);  // background colour
    Pass_Bytes(8);  // default text box
    Pass_Bytes(8);  // reserved
    Pass_Bytes(2);  // font number
    Pass_Bytes(2);  // font face
    Pass_Bytes(2);  // reserved
    Pass_Bytes(6);  // foreground colour
    std::uint8_t name_length;
    Take_U8(name_length);
    Pass_Bytes_Strict(name_length);
    if (!Current_Element_Is_Sound() || Last_Position < 0)
        return;
    if (Last_Kind == Stream_Text)
        Expand_Codec_Id(Stream_Text, Last_Stream_Position(), CodecId_Mpeg4, u"text");
    Put_Field_Named(Last_Kind, Last_Stream_Position(), "Codec", u"text", true);
}

void File_Mpeg4::Read_Timed_Text_Sample_Entry()
{
    // The default text box has 8-bit fields in some writers: the font table's code then
    // stands 4 bytes earlier.
    bool narrow_box = false;
    if (Element_Length >= 43) {
        const std::uint8_t* at_38 = Buffer + Parse_Offset + 38;
        narrow_box = at_38[0] == 'f' && at_38[1] == 't' && at_38[2] == 'a' && at_38[3] == 'b';
    }
    Pass_Bytes(8);  // reserved, data reference index
    Pass_Bytes(4);  // display flags
    Pass_Bytes(2);  // horizontal and vertical justification
    Pass_Bytes(4);  // background colour
    Pass_Bytes(narrow_box ? 4 : 8); // default text box: top, left, bottom, right
    Pass_Bytes(6);  // style record: start and end character, font id
    Pass_Bytes(2);  // face style, font size
    Pass_Bytes_Strict(4); // text colour
    if (!Current_Element_Is_Sound())
        return;
    if (Last_Position >= 0) {
        if (Last_Kind == Stream_Text)
            Expand_Codec_Id(Stream_Text, Last_Stream_Position(), CodecId_Mpeg4, u"tx3g");
        Put_Field_Named(Last_Kind, Last_Stream_Position(), "Codec", u"tx3g", true);
    }
    Mpeg4_Track& track = Track_Of_Header();
    if (!track.Parser && Demux_Mask != 0) {
        track.Parser = std::make_unique<File__Analyze>();
        Start_Track_Parser(*track.Parser);
    }
}

void File_Mpeg4::Read_Font_Table()
{
    if (Element_Length == 15) {
        // One entry of a 10-character name is the only 15-byte table read.
        const std::uint8_t* p = Buffer + Parse_Offset;
        if (!(p[0] == 0 && p[1] == 1 && p[4] == 0 && p[5] == 0x0A)) {
            Pass_Whole_Element();
            return;
        }
    }
    std::uint16_t count;
    Take_U16_BE(count);
    for (std::uint16_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        Pass_Bytes(2); // font id
        std::uint8_t name_length;
        Take_U8(name_length);
        Pass_Bytes_Strict(name_length);
    }
}

void File_Mpeg4::Read_TimeCode_Sample_Entry()
{
    Pass_Bytes(8); // reserved, data reference index
    Pass_Bytes(4); // reserved
    std::uint32_t flags;
    auto info = std::make_unique<Mpeg4_TimeCode_Info>();
    Take_U32_BE(flags);
    Take_U32_BE(info->TimeScale);
    Take_U32_BE(info->FrameDuration);
    Pass_Bytes(1); // number of frames
    info->DropFrame = flags & 0x1;
    info->H24_Max = flags & 0x2;
    info->NegativeTimes = flags & 0x4;
    // Writers put 1 or 3 reserved bytes after the number of frames: 3 when the entry
    // ends there, or when an atom size that fits stands after 3 bytes.
    std::uint64_t reserved = 1;
    if (Element_Cursor <= Element_Length) {
        const std::uint64_t left = Element_Length - Element_Cursor;
        if (left == 3) {
            reserved = 3;
        } else if (left >= 7) {
            const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor + 3;
            const std::uint64_t size = std::uint64_t(p[0]) << 24 | std::uint64_t(p[1]) << 16 | p[2] << 8 | p[3];
            if (size + 7 <= left)
                reserved = 3;
        }
    }
    Pass_Bytes(reserved);
    if (!Current_Element_Is_Sound())
        return;

    if (info->TimeScale == 25 && info->FrameDuration == 100)
        info->TimeScale = 2500;
    const double rate = info->FrameDuration ? double(info->TimeScale) / double(info->FrameDuration) : 0;
    auto parser = std::make_unique<File_Mpeg4_TimeCode>();
    parser->FrameRate = info->DropFrame ? rate : std::floor(rate + 0.5);
    parser->NegativeTimes = info->NegativeTimes;

    Mpeg4_Track& track = Track_Of_Header();
    track.TimeCode = std::move(info);
    // The time code's stream id is the code of its entry, not the track id.
    Start_Track_Parser(*parser, false);
    track.Parser = std::move(parser);
    Priority_TrackIDs.push_back(moov_trak_tkhd_TrackID);
    track.IsTimeCode = true;
}

void File_Mpeg4::Read_TimeCode_Name()
{
    std::uint16_t length;
    Take_U16_BE(length);
    Pass_Bytes(2); // language
    if (length > 0 && Element_Cursor < Element_Length && Buffer[Parse_Offset + Element_Cursor] < 32) {
        Pass_Bytes(1); // a length byte in front of the text
        --length;
    }
    WideText name;
    Take_Text_Local(length, name);
    if (Current_Element_Is_Sound())
        Put_Field_Named(Stream_General, 0, "OriginalSourceMedium", name);
}

void File_Mpeg4::Read_Caption_Sample_Entry()
{
    if (Sample_Description_Index != 0 || !Current_Element_Is_Sound())
        return;
    const auto code = std::uint32_t(Element_Id);
    const WideText code_text = WideText().Format_Code4(code);
    Expand_Codec_Id(Stream_Text, Last_Stream_Position(), CodecId_Mpeg4, code_text);

    Mpeg4_Track& track = Track_Of_Header();
    const WideText format = Global_Options().Lookup_CodecId(CodecId_Mpeg4, Stream_Text, code_text, 1);
    bool nesting_refused = false;
    if (format == u"EIA-608") {
        // The samples are caption atoms, which a File_Mpeg4 reads at its top level.
        track.Parser = Make_Nested_Mpeg4();
        nesting_refused = !track.Parser;
    } else if (format == u"EIA-708") {
        Mpeg4_Codec_Settings settings;
        settings.Kind = Stream_Text;
        settings.Cdp_Final_Cut = true;
        settings.Cdp_Display_Aspect_Ratio = Caption_Display_Aspect_Ratio;
        track.Parser.reset(Make_Mpeg4_Codec_Parser(Mpeg4_Codec::Cdp, settings));
    }
    if (!track.Parser && !nesting_refused && Demux_Mask != 0)
        track.Parser = std::make_unique<File__Analyze>();
    if (track.Parser)
        Start_Track_Parser(*track.Parser);
}

} // namespace QuorvintaLib
