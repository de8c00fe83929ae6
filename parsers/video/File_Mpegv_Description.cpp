// File_Mpegv: the description of the Video stream from the header values, the picture
// counters and the picture records, written when the streams are populated; the start
// codes that stay wanted afterwards.
#include <algorithm>
#include <string>
#include <vector>

#include "config/Field_Index.h"
#include "parsers/text/File_AfdBarData.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Mpegv_Names.h"
#include "parsers/video/VideoColour_Names.h"

namespace QuorvintaLib {

namespace {

// Turns what the parser has gathered into report fields of the video stream and, in part, the
// general one. On_Populate_Streams writes the values taken straight from the headers, then
// Describe_Scan_And_Structure judges scan type and field order from the picture counters and,
// unless it returns early, passes on to Describe_Pulldown_And_Gop, which reads the picture
// records. Set_Wanted_After_Population then sets which start codes are still wanted.
// Describe_Commercial_Name comes last because it works on the text of fields written before it, so
// the order of these steps matters.
constexpr std::int32_t V(std::size_t field) { return std::int32_t(field); }

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t User_Data_Start = 0xB2;
constexpr std::uint8_t Sequence_Header_Code = 0xB3;
constexpr std::uint8_t Extension_Start = 0xB5;
constexpr std::uint8_t Group_Start = 0xB8;

// Field orders of repeated fields that make pulldown (13818-2 6.3.10): 3:2 from 24 to
// 30 frames a second, and one repeated field in 12 frames from 24 to 25.
constexpr const char* Pulldown_23[] = {"T2T3B2B3T2T3B2B3", "B2B3T2T3B2B3T2T3"};
// Each pair is one picture: the field shown first, and how many fields it lasts. Eleven pictures
// of 2 fields and one of 3 make 25 fields, an odd number, so the next twelve begin with the
// opposite field. The whole pattern is 24 pictures in 50 fields, or 25 frames. The second string
// is the same cadence begun on the bottom field.
constexpr const char* Pulldown_2_12_3[] = {"T2T2T2T2T2T2T2T2T2T2T2T3B2B2B2B2B2B2B2B2B2B2B2B3",
                                           "B2B2B2B2B2B2B2B2B2B2B2B3T2T2T2T2T2T2T2T2T2T2T2T3"};

// The cadence may begin anywhere in the text. Letters and digits alternate there, so a match
// cannot start in the middle of a picture's pair.
bool Contains_Any(const std::string& text, const char* const (&patterns)[2])
{
    return text.find(patterns[0]) != std::string::npos || text.find(patterns[1]) != std::string::npos;
}

// Compares whole texts, so a rate has to be listed with its three decimals: "25.000" matches where
// "25" would not.
bool One_Of(const WideText& value, std::initializer_list<const char16_t*> texts)
{
    for (const char16_t* text : texts)
        if (value == text)
            return true;
    return false;
}

} // namespace

void File_Mpegv::On_Populate_Streams()
{
    // Any value other than 2 is described as MPEG-1.
    const bool mpeg2 = Syntax_Version == 2;
    Put_Field(Stream_General, 0, V(Field_General::Format_Version), mpeg2 ? u"Version 2" : u"Version 1");
    Put_Field(Stream_Video, 0, V(Field_Video::Format), u"MPEG Video");
    Put_Field(Stream_Video, 0, V(Field_Video::Format_Version), mpeg2 ? u"Version 2" : u"Version 1");
    Put_Field(Stream_Video, 0, V(Field_Video::Format_Commercial), mpeg2 ? u"MPEG-2 Video" : u"MPEG-1 Video");
    Put_Field(Stream_Video, 0, V(Field_Video::Codec), mpeg2 ? u"MPEG-2V" : u"MPEG-1V");
    Put_Field(Stream_Video, 0, V(Field_Video::Codec_String), mpeg2 ? u"MPEG-2 Video" : u"MPEG-1 Video", true);

    const std::uint32_t width = Width();
    const std::uint32_t height = Height();
    Put_Field_U32(Stream_Video, 0, V(Field_Video::Width), width);
    Put_Field_U32(Stream_Video, 0, V(Field_Video::Height), height);
    Put_Field(Stream_Video, 0, V(Field_Video::Colorimetry), Mpegv_Chroma_Format_Name(Chroma_Format));
    Put_Field(Stream_Video, 0, V(Field_Video::ColorSpace), u"YUV");
    Put_Field_U32(Stream_Video, 0, V(Field_Video::BitDepth), 8);

    // Aspect ratio: MPEG-1 codes the pixel's, MPEG-2 the display's (with the display
    // extension's size, the displayed part's).
    if (mpeg2 && Aspect_Ratio_Information == 1)
        Put_Field_F32(Stream_Video, 0, V(Field_Video::PixelAspectRatio), 1.0f, 3, true);
    else if (const double ratio = Coded_Display_Aspect(); ratio != 0)
        Put_Field_F32(Stream_Video, 0, V(Field_Video::DisplayAspectRatio), float(ratio), 3, true);

    // A reserved frame_rate_code gives no rate (rather than a rate of 0).
    if (const float rate = Frame_Rate(); rate > 0)
        Put_Field_F32(Stream_Video, 0, V(Field_Video::FrameRate), rate, 3);

    // A vbv_delay of all ones marks variable bit rate; MPEG-1 can also say so with a bit_rate of
    // all ones. Vbv_Delay is overwritten by each picture header that is read, so the latest one
    // decides here.
    if (Vbv_Delay == 0xFFFF || (!mpeg2 && Bit_Rate_Value == 0x3FFFF))
        Put_Field(Stream_Video, 0, V(Field_Video::BitRate_Mode), u"VBR");
    // The rate counts units of 400 bit/s, with the extension above the 18 bits of the base value:
    // 37500 with extension 0 gives 15000000 bit/s. All 18 bits set with no extension is no real
    // rate and is left out.
    if (Bit_Rate_Value_Constant && !(Bit_Rate_Extension == 0 && Bit_Rate_Value == 0x3FFFF))
        Put_Field_U64(Stream_Video, 0, V(Field_Video::BitRate_Maximum),
                      ((std::uint64_t(Bit_Rate_Extension) << 18) + Bit_Rate_Value) * 400);

    // Has to follow the frame rate above, since a pulldown found in there puts its own rate in the
    // same field.
    Describe_Scan_And_Structure();

    // With the escape, the whole profile and level byte selects one name. Otherwise the two parts
    // are named separately, and 255 in either means it was not read, so no half name such as
    // "Main@" is written.
    if (Profile_Escape) {
        const char16_t* name = Mpegv_Profile_Escape_Name(Profile_And_Level);
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Profile), name);
        Put_Field(Stream_Video, 0, V(Field_Video::Codec_Profile), name);
    } else if (Profile != 255 && Level != 255) {
        const WideText name = WideText(Mpegv_Profile_Name(Profile)) + u"@" + Mpegv_Level_Name(Level);
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Profile), name);
        Put_Field(Stream_Video, 0, V(Field_Video::Codec_Profile), name);
    }

    Put_Field(Stream_Video, 0, V(Field_Video::Standard), Mpegv_Video_Format_Name(Video_Format));
    // The name tables start at the coded value 1, hence the subtraction; 0 and values past the
    // range give an empty text instead of an index outside the table.
    Put_Field_Named_Utf8(Stream_Video, 0, "colour_primaries",
                         Colour_Primaries >= 1 && Colour_Primaries <= 8 ? VideoColour_PrimariesName(Colour_Primaries - 1)
                                                                         : "");
    Put_Field_Named_Utf8(Stream_Video, 0, "transfer_characteristics",
                         Transfer_Characteristics >= 1 && Transfer_Characteristics <= 12
                             ? VideoColour_TransferName(Transfer_Characteristics - 1)
                             : "");
    // Unlike the two above, this lookup takes the coded value unshifted.
    Put_Field_Named_Utf8(Stream_Video, 0, "matrix_coefficients", VideoColour_MatrixName(Matrix_Coefficients));

    // One loaded matrix is enough to call the settings custom. Both texts then go to the same data
    // field, intra first.
    if (Load_Intra_Matrix || Load_Non_Intra_Matrix) {
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings), u"CustomMatrix");
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_Matrix), u"Custom");
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_Matrix_Data), Intra_Matrix_Text);
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_Matrix_Data), Non_Intra_Matrix_Text);
        Put_Field(Stream_Video, 0, V(Field_Video::Codec_Settings), u"CustomMatrix");
        Put_Field(Stream_Video, 0, V(Field_Video::Codec_Settings_Matrix), u"Custom");
    } else {
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_Matrix), u"Default");
        Put_Field(Stream_Video, 0, V(Field_Video::Codec_Settings_Matrix), u"Default");
    }

    if (Encoded_Library.size() >= 8) {
        Put_Field(Stream_Video, 0, V(Field_Video::Encoded_Library), Encoded_Library);
        Put_Field(Stream_Video, 0, V(Field_Video::Encoded_Library_Name), Encoded_Library_Name);
        Put_Field(Stream_Video, 0, V(Field_Video::Encoded_Library_Version), Encoded_Library_Version);
        Put_Field(Stream_General, 0, V(Field_General::Encoded_Library), Encoded_Library);
        Put_Field(Stream_General, 0, V(Field_General::Encoded_Library_Name), Encoded_Library_Name);
        Put_Field(Stream_General, 0, V(Field_General::Encoded_Library_Version), Encoded_Library_Version);
    }

    if (Gop_Seen && First_Time_Code != No_Time_Code) {
        // In milliseconds: the time code's whole seconds plus its frames at the header's rate.
        // 3600 s and 12 frames at 25 frames a second give 3600000 + 480 = 3600480. With a rate of
        // 0 the frames are left out, which avoids the division.
        double delay = double(First_Time_Code) * 1000;
        if (Header_Frame_Rate != 0)
            delay += double(First_Time_Code_Frames) * 1000 / double(Header_Frame_Rate);
        Put_Field_F64(Stream_Video, 0, V(Field_Video::Delay), delay, 0);
        Put_Field(Stream_Video, 0, V(Field_Video::Delay_Settings), Drop_Frame_Flag ? u"drop_frame_flag=1" : u"drop_frame_flag=0");
        Put_Field(Stream_Video, 0, V(Field_Video::Delay_Settings), Closed_Gop ? u"closed_gop=1" : u"closed_gop=0");
        Put_Field(Stream_Video, 0, V(Field_Video::Delay_Settings), Broken_Link ? u"broken_link=1" : u"broken_link=0");
        Put_Field(Stream_Video, 0, V(Field_Video::Delay_Source), u"Stream");
    }

    // Count_Picture raises this counter at a picture's first sound slice, so a B picture header
    // without such a slice does not count.
    if (B_Picture_Count != 0) {
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings), u"BVOP");
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_BVOP), u"Yes");
    } else {
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_BVOP), u"No");
    }

    // vbv_buffer_size counts 16 kbit (2048 bytes).
    Put_Field_U32(Stream_Video, 0, V(Field_Video::BufferSize),
                  std::uint32_t((std::uint32_t(Vbv_Buffer_Size_Extension) * 1024 + Vbv_Buffer_Size_Value) * 2048));

    Set_Wanted_After_Population();

    for (File_AfdBarData* child : {Dtg1_Afd_Parser.get(), Atsc_Bar_Parser.get(), Ancillary_Afd_Parser.get()})
        if (child)
            Absorb_Parser_Stream(0, child, Stream_Video, 0);

    // 255 means no value was read. The coded 0 to 3 stand for 8 to 11 bits, hence the 8 added.
    if (Intra_Dc_Precision != 255) {
        Put_Field_Named_S32(Stream_Video, 0, "intra_dc_precision", std::int32_t(Intra_Dc_Precision) + 8);
        // Kept out of the default report.
        if (Stream_Extras && !Stream_Extras->Kinds[Stream_Video].empty())
            for (auto& row : Stream_Extras->Kinds[Stream_Video][0])
                if (!row.empty() && row[0] == u"intra_dc_precision") {
                    // The option text is the fourth cell, so a shorter row is widened before that
                    // cell is written.
                    if (row.size() < 4)
                        row.resize(4);
                    row[3] = u"N NT";
                }
    }

    Describe_Commercial_Name();
}

void File_Mpegv::Describe_Scan_And_Structure()
{
    // MPEG-1 codes progressive frames, so the counters are not consulted. The return also skips
    // the pulldown and group description.
    if (Syntax_Version != 2) {
        Put_Field(Stream_Video, 0, V(Field_Video::ScanType), u"Progressive");
        Put_Field(Stream_Video, 0, V(Field_Video::Interlacement), u"PPF");
        return;
    }
    const std::uint64_t frames = Frame_Count;
    const std::uint64_t progressive = Progressive_Frame_Count;
    // Only one field order seen.
    const bool one_order = (Top_Field_First_Count != 0) != (Bottom_Field_First_Count != 0);
    // Meaningful only together with one_order; with both orders or neither seen, it is not used.
    const char16_t* order = Top_Field_First_Count != 0 ? u"TFF" : u"BFF";
    // Without frames, the comparison of progressive with frames below would hold as 0 == 0 and
    // report a progressive stream. Leaving here also skips pulldown and group structure.
    if (frames == 0 || (progressive != 0 && progressive != frames))
        return; // a mix of progressive and interlaced frames
    // Past the check above, progressive is either 0 or equal to frames. The sequence's own flag
    // wins even when no frame was counted as progressive.
    if (Progressive_Sequence || progressive == frames) {
        Put_Field(Stream_Video, 0, V(Field_Video::ScanType), u"Progressive");
        Put_Field(Stream_Video, 0, V(Field_Video::Interlacement), u"PPF");
        // Progressive frames in a sequence not flagged progressive may still be output as fields,
        // so their order is worth reporting.
        if (!Progressive_Sequence && one_order)
            Put_Field(Stream_Video, 0, V(Field_Video::ScanOrder), order);
    } else {
        Put_Field(Stream_Video, 0, V(Field_Video::ScanType), u"Interlaced");
        if (one_order) {
            Put_Field(Stream_Video, 0, V(Field_Video::ScanOrder), order);
            Put_Field(Stream_Video, 0, V(Field_Video::Interlacement), order);
        } else {
            Put_Field(Stream_Video, 0, V(Field_Video::Interlacement), u"Interlaced");
        }
    }
    Describe_Pulldown_And_Gop();
}

void File_Mpegv::Describe_Pulldown_And_Gop()
{
    // The records in display order: field order and repeat of the frame pictures, and
    // the picture types.
    std::string fields;
    std::string types;
    std::size_t records = 0;
    for (const auto& record : Picture_Records) {
        // Record_At widens the list up to the temporal_reference it is given, so numbers not met
        // leave empty entries.
        if (!record)
            continue;
        // Counted before the next check, so that the intra-only case at the end also sees records
        // that add nothing to the texts.
        ++records;
        if (!record->Field_Info_Set)
            continue;
        fields += record->Top_Field_First ? 'T' : 'B';
        fields += record->Repeat_First_Field ? '3' : '2';
        const WideText letter = Mpegv_Picture_Type_Letter(record->Picture_Coding_Type);
        if (!letter.empty())
            types += char(letter[0]);
    }

    if (fields.find('3') != std::string::npos) {
        if (Contains_Any(fields, Pulldown_23)) {
            Put_Field(Stream_Video, 0, V(Field_Video::ScanOrder), u"2:3 Pulldown", true);
            // In 3:2 pulldown, 4 coded pictures fill 10 fields, or 5 frames, so the coded rate is
            // 24/30 of the header's: 29.970 becomes 23.976. The scan fields written earlier from
            // the counters are put again to match.
            Put_Field_F32(Stream_Video, 0, V(Field_Video::FrameRate), Header_Frame_Rate * 24 / 30, 3, true);
            Put_Field(Stream_Video, 0, V(Field_Video::ScanType), u"Progressive", true);
            Put_Field(Stream_Video, 0, V(Field_Video::Interlacement), u"PPF", true);
        }
        if (Contains_Any(fields, Pulldown_2_12_3)) {
            Put_Field(Stream_Video, 0, V(Field_Video::ScanOrder), u"2:2:2:2:2:2:2:2:2:2:2:3 Pulldown", true);
            // 24 coded pictures fill 25 frames, so a header rate of 25 becomes 24.
            Put_Field_F32(Stream_Video, 0, V(Field_Video::FrameRate), Header_Frame_Rate * 24 / 25, 3, true);
            Put_Field(Stream_Video, 0, V(Field_Video::ScanType), u"Progressive", true);
            Put_Field(Stream_Video, 0, V(Field_Video::Interlacement), u"PPF", true);
        }
    }

    // Group structure: from each I picture to the next, N pictures, and M from the I to
    // the first P picture.
    std::vector<std::string> groups;
    std::uint64_t sum_n = 0;
    std::uint64_t largest_m = 0;
    for (std::size_t i = types.find('I'); i != std::string::npos;) {
        const std::size_t next = types.find('I', i + 1);
        if (next == std::string::npos)
            break;
        std::string text;
        const std::size_t p = types.find('P', i + 1);
        if (p != std::string::npos && p < next) {
            text = "M=" + std::to_string(p - i) + ", ";
            largest_m = std::max<std::uint64_t>(largest_m, p - i);
        }
        text += "N=" + std::to_string(next - i);
        groups.push_back(text);
        sum_n += next - i;
        i = next;
    }
    // The last group may be cut by where counting stopped.
    if (!groups.empty() && Frame_Count <= sum_n + largest_m)
        groups.pop_back();
    // Noted before the groups may be cleared for irregularity, so that an irregular stream is not
    // taken for the intra-only case below.
    const bool listed = !groups.empty();
    if (listed) {
        const auto differing = std::count_if(groups.begin() + 1, groups.end(),
                                             [&](const std::string& text) { return text != groups.front(); });
        // Below ten times the frame budget, one group unlike the first is enough to report no
        // structure; from there on, up to two are tolerated. With a budget of 30 the limit is 300
        // frames. The comparison with All_Ones / 10 keeps the product from overflowing.
        const bool few_frames = Frame_Count < (Frame_Budget > All_Ones / 10 ? All_Ones : Frame_Budget * 10);
        if ((few_frames && differing > 0) || differing >= 3)
            groups.clear();
    }
    if (!listed && records == 1 && types == "I" && Frame_Count >= 2)
        groups = {"N=1"};
    if (!groups.empty())
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Settings_GOP), WideText::Text_Of_Utf8(groups.front()));
}

void File_Mpegv::Set_Wanted_After_Population()
{
    // Walking the macroblocks needs the slices. Otherwise they are dropped here, and the next
    // picture header that is read asks for them again.
    if (!Macroblocks_Mode)
        Set_Slices_Wanted(false);
    // Group headers carry the time codes, and the last one is what Count_Picture jumps to the tail
    // for.
    Set_Wanted(Group_Start, Want_2);
    if (Is_Child)
        Set_Wanted(Picture_Start, Want_2);
    // Ancillary data is handed over in Count_Picture, which waits for a picture header to be read
    // first, so these headers must stay wanted once such data was seen.
    const bool pictures = Atsc_Captions_Seen || Ancillary_Seen;
    Put_Wanted(Picture_Start, Want_0, pictures);
    Put_Wanted(Sequence_Header_Code, Want_0, pictures);
    Put_Wanted(User_Data_Start, Want_0, Atsc_Captions_Seen || Dvd_Captions_Seen || Scte20_Captions_Seen);
    // At full speed Count_Picture does not jump to the tail, and the headers are read through to
    // the end.
    if (Parse_Speed >= 1.0f)
        for (std::uint8_t code : {Picture_Start, User_Data_Start, Sequence_Header_Code, Extension_Start})
            Set_Wanted(code, Want_0);
}

// Judges by the written texts, not the parser's values, so a rate and scan type changed by
// pulldown count as reported. Each condition needs an exact text: 16:9 is "1.778".
void File_Mpegv::Describe_Commercial_Name()
{
    auto field = [this](std::size_t index) { return Read_Field(Stream_Video, 0, V(index)); };
    auto number = [&](std::size_t index) { return field(index).Parse_F64(); };
    if (field(Field_Video::Format_Version) != u"Version 2" || field(Field_Video::DisplayAspectRatio) != u"1.778"
        || field(Field_Video::BitDepth) != u"8" || field(Field_Video::ChromaSubsampling) != u"4:2:0")
        return;
    const WideText width = field(Field_Video::Width);
    const WideText height = field(Field_Video::Height);
    const WideText scan = field(Field_Video::ScanType);
    const WideText rate = field(Field_Video::FrameRate);
    const WideText profile = field(Field_Video::Format_Profile);
    const double bit_rate = number(Field_Video::BitRate);
    const double maximum = number(Field_Video::BitRate_Maximum);
    // Stays null when the size fits but the scan type or rate does not, and then no name is
    // written.
    const char16_t* name = nullptr;
    if (width == u"1280" && height == u"720" && scan == u"Progressive"
        && One_Of(rate, {u"60.000", u"59.940", u"30.000", u"29.970", u"24.000", u"23.976", u"50.000", u"25.000"})
        && One_Of(profile, {u"Main@High", u"Main@High 1440"}) && bit_rate < 20000000 && maximum < 20000000) {
        name = u"HDV 720p";
    } else if (width == u"1440" && height == u"1080" && profile == u"Main@High 1440" && bit_rate < 27000000
               && maximum < 27000000) {
        if (scan == u"Interlaced" && One_Of(rate, {u"30.000", u"29.970", u"50.000", u"25.000"}))
            name = u"HDV 1080i";
        else if (scan == u"Progressive"
                 && One_Of(rate, {u"30.000", u"29.970", u"24.000", u"23.976", u"50.000", u"25.000"}))
            name = u"HDV 1080p";
    }
    if (name)
        Put_Field(Stream_Video, 0, V(Field_Video::Format_Commercial_IfAny), name);
}

} // namespace QuorvintaLib
