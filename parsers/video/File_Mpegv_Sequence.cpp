// File_Mpegv: the sequence header (start code B3), the extensions (B5) and the group of
// pictures header (B8) of ISO/IEC 11172-2 and 13818-2, with the duration the group time
// codes give.
#include <algorithm>

#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Mpegv_Names.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Picture_Start = 0x00;
constexpr std::uint8_t User_Data_Start = 0xB2;
constexpr std::uint8_t Extension_Start = 0xB5;
constexpr std::uint8_t Group_Start = 0xB8;

// Above this many records (8191 bytes of pointers) the oldest 1024 are dropped.
constexpr std::size_t Records_Trim_Above = 2047;
constexpr std::uint32_t Records_Trimmed = 1024;

// The readers of extension_start_code_identifier (13818-2 Table 6-2), as data.
struct Extension_Row {
    std::uint8_t Identifier;
    void (File_Mpegv::*Read)();
};
constexpr Extension_Row Extension_Readers[] = {
    {1, &File_Mpegv::Read_Sequence_Extension},
    {2, &File_Mpegv::Read_Sequence_Display_Extension},
    {5, &File_Mpegv::Read_Sequence_Scalable_Extension},
    {8, &File_Mpegv::Read_Picture_Coding_Extension},
};

} // namespace

// ---- Sequence header ------------------------------------------------------------------------

void File_Mpegv::Read_Sequence_Header()
{
    std::uint16_t horizontal_size_value = 0;
    std::uint16_t vertical_size_value = 0;
    std::uint8_t aspect_ratio_information = 0;
    std::uint8_t frame_rate_code = 0;
    std::uint32_t bit_rate_value = 0;
    std::uint16_t vbv_buffer_size_value = 0;
    bool load_intra_quantiser_matrix = false;
    bool load_non_intra_quantiser_matrix = false;
    WideText matrices[2];

    Bits_Start();
    Take_Bits_U16(12, horizontal_size_value);
    Take_Bits_U16(12, vertical_size_value);
    Take_Bits_U8(4, aspect_ratio_information);
    Take_Bits_U8(4, frame_rate_code);
    Take_Bits_U32(18, bit_rate_value);
    Expect_Bit_One(); // marker_bit
    Take_Bits_U16(10, vbv_buffer_size_value);
    Pass_Bit(); // constrained_parameters_flag
    for (int matrix = 0; matrix < 2; ++matrix) {
        bool& loaded = matrix == 0 ? load_intra_quantiser_matrix : load_non_intra_quantiser_matrix;
        Take_Bit(loaded);
        if (!loaded)
            continue;
        // The 64 values in stream (zigzag) order, two upper-case hexadecimal digits each.
        for (int i = 0; i < 64; ++i) {
            std::uint8_t value = 0;
            Take_Bits_U8(8, value);
            static constexpr char16_t Hex[] = u"0123456789ABCDEF";
            matrices[matrix] += Hex[value >> 4];
            matrices[matrix] += Hex[value & 15];
        }
    }
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return;

    Horizontal_Size_Value = horizontal_size_value;
    Vertical_Size_Value = vertical_size_value;
    Aspect_Ratio_Information = aspect_ratio_information;
    Frame_Rate_Code = frame_rate_code;
    Vbv_Buffer_Size_Value = vbv_buffer_size_value;
    Load_Intra_Matrix = load_intra_quantiser_matrix;
    Load_Non_Intra_Matrix = load_non_intra_quantiser_matrix;
    // Only the first sequence header that loads a matrix gives its text.
    if (load_intra_quantiser_matrix && Intra_Matrix_Text.empty())
        Intra_Matrix_Text = matrices[0];
    if (load_non_intra_quantiser_matrix && Non_Intra_Matrix_Text.empty())
        Non_Intra_Matrix_Text = matrices[1];

    if (!Element_Ends_Exactly())
        return;

    // A new sequence: its pictures' records start after the ones kept.
    if (Picture_Records.size() > Records_Trim_Above) {
        Picture_Records.erase(Picture_Records.begin(), Picture_Records.begin() + Records_Trimmed);
        for (std::uint32_t* index : {&Atsc_Next_Record, &Scte20_Next_Record})
            *index = *index > Records_Trimmed ? *index - Records_Trimmed : 0;
    }
    Records_Base = std::uint32_t(Picture_Records.size());

    if (Bit_Rate_Value_Constant && bit_rate_value != Bit_Rate_Value) {
        Bit_Rate_Value_Constant = false;
    } else if (Bit_Rate_Value == 0) {
        Bit_Rate_Value = bit_rate_value;
        Bit_Rate_Value_Constant = true;
    }

    if (!Is_Recognised())
        Known_Ids = {Picture_Start, User_Data_Start, Extension_Start, Group_Start};

    Set_Wanted(Picture_Start, Want_0);
    Set_Wanted(User_Data_Start, Want_0);
    Set_Wanted(Extension_Start, Want_0);
    if (Frame_Count == 0)
        Set_Wanted(Group_Start, Want_1);
    Set_Wanted(Group_Start, Want_2);

    const float rate = Mpegv_Frame_Rate_Value(frame_rate_code);
    if (rate != 0)
        Frame_Duration_Ns = Frame_Duration_Of(frame_rate_code);
    if (Frame_Count < Frame_Budget) {
        Header_Frame_Rate = rate;
        // About two seconds of the stream: bit_rate_value counts 400 bit/s. A value of 0
        // (the rate is all in the sequence extension's bit_rate_extension) would make
        // both spans empty and end the parse at the first header: the spans stay.
        if (Bit_Rate_Value != 0)
            Head_Size = Tail_Size = std::uint64_t(Bit_Rate_Value) * 100;
    }
    if (Macroblocks_Mode)
        Block_Count = 6;
    Sequence_Header_Seen = true;
    if (Frame_Count == 0 && Frame_Info.Decode_Time == All_Ones)
        Frame_Info.Decode_Time = 0;
}

// ---- Extensions --------------------------------------------------------------------------------

void File_Mpegv::Read_Extension()
{
    // Extension start codes exist in MPEG-2 only.
    Syntax_Version = 2;
    std::uint8_t extension_start_code_identifier = 0;
    Bits_Start();
    Take_Bits_U8(4, extension_start_code_identifier);
    for (const Extension_Row& row : Extension_Readers)
        if (row.Identifier == extension_start_code_identifier) {
            (this->*row.Read)();
            return;
        }
    if (extension_start_code_identifier == 9 || extension_start_code_identifier == 10) {
        // Picture spatial or temporal scalable extension: 4 bits, then nothing read.
        Pass_Bits(4);
        Bits_Stop();
    } else {
        Bits_Stop();
    }
    Pass_Rest_Of_Element();
}

void File_Mpegv::Read_Sequence_Extension()
{
    bool escape = false;
    std::uint8_t profile_and_level_indication = 0;
    std::uint8_t profile = 255;
    std::uint8_t level = 255;
    bool progressive_sequence = false;
    std::uint8_t chroma_format = 0;
    std::uint8_t horizontal_size_extension = 0;
    std::uint8_t vertical_size_extension = 0;
    std::uint16_t bit_rate_extension = 0;
    std::uint8_t vbv_buffer_size_extension = 0;
    std::uint8_t frame_rate_extension_n = 0;
    std::uint8_t frame_rate_extension_d = 0;
    bool low_delay = false;

    // profile_and_level_indication: with the escape bit set the whole byte names the
    // profile (Table 8-1); otherwise 3 bits of profile and 4 of level.
    Look_Bit(escape);
    if (escape) {
        Take_Bits_U8(8, profile_and_level_indication);
    } else {
        Pass_Bit();
        Take_Bits_U8(3, profile);
        Take_Bits_U8(4, level);
    }
    Take_Bit(progressive_sequence);
    Take_Bits_U8(2, chroma_format);
    Take_Bits_U8(2, horizontal_size_extension);
    Take_Bits_U8(2, vertical_size_extension);
    Take_Bits_U16(12, bit_rate_extension);
    Expect_Bit_One(); // marker_bit
    Take_Bits_U8(8, vbv_buffer_size_extension);
    Take_Bit(low_delay);
    Take_Bits_U8(2, frame_rate_extension_n);
    Take_Bits_U8(5, frame_rate_extension_d);
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return;

    Profile_Escape = escape;
    if (escape) {
        Profile_And_Level = profile_and_level_indication;
    } else {
        Profile = profile;
        Level = level;
    }
    Progressive_Sequence = progressive_sequence;
    Chroma_Format = chroma_format;
    Horizontal_Size_Extension = horizontal_size_extension;
    Vertical_Size_Extension = vertical_size_extension;
    Bit_Rate_Extension = bit_rate_extension;
    Vbv_Buffer_Size_Extension = vbv_buffer_size_extension;
    Frame_Rate_Extension_N = frame_rate_extension_n;
    Frame_Rate_Extension_D = frame_rate_extension_d;
    Low_Delay = low_delay;

    if (!Element_Ends_Exactly())
        return;
    Header_Frame_Rate = Frame_Rate();
    if (Macroblocks_Mode) {
        static constexpr std::uint8_t Blocks_By_Chroma_Format[4] = {0, 6, 8, 12};
        Block_Count = Blocks_By_Chroma_Format[chroma_format & 3];
    }
}

void File_Mpegv::Read_Sequence_Display_Extension()
{
    std::uint8_t video_format = 0;
    bool colour_description = false;
    std::uint8_t colour_primaries = 0;
    std::uint8_t transfer_characteristics = 0;
    std::uint8_t matrix_coefficients = 0;
    std::uint16_t display_horizontal_size = 0;
    std::uint16_t display_vertical_size = 0;
    Take_Bits_U8(3, video_format);
    Take_Bit(colour_description);
    if (colour_description) {
        Take_Bits_U8(8, colour_primaries);
        Take_Bits_U8(8, transfer_characteristics);
        Take_Bits_U8(8, matrix_coefficients);
    }
    Take_Bits_U16(14, display_horizontal_size);
    Pass_Bit(); // marker_bit
    Take_Bits_U16(14, display_vertical_size);
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return;
    Video_Format = video_format;
    if (colour_description) {
        Colour_Primaries = colour_primaries;
        Transfer_Characteristics = transfer_characteristics;
        Matrix_Coefficients = matrix_coefficients;
    }
    Display_Horizontal_Size = display_horizontal_size;
    Display_Vertical_Size = display_vertical_size;
}

void File_Mpegv::Read_Sequence_Scalable_Extension()
{
    std::uint8_t scalable_mode = 0;
    Pass_Bits(10);
    Pass_Bit(); // marker_bit
    Pass_Bits(15);
    Pass_Bit(); // marker_bit
    Pass_Bits(15);
    Take_Bits_U8(2, scalable_mode);
    Pass_Bit();
    Pass_Bit();
    const bool exhausted = Bits->Exhausted;
    Bits_Stop();
    if (Macroblocks_Mode && Current_Element_Is_Sound() && !exhausted) {
        Scalable_Mode = scalable_mode;
        Sequence_Scalable = true;
    }
}

void File_Mpegv::Read_Picture_Coding_Extension()
{
    std::uint8_t f_code[2][2] = {};
    std::uint8_t intra_dc_precision = 0;
    std::uint8_t picture_structure = 0;
    bool top_field_first = false;
    bool frame_pred_frame_dct = false;
    bool concealment_motion_vectors = false;
    bool intra_vlc_format = false;
    bool repeat_first_field = false;
    bool progressive_frame = false;
    bool composite_display_flag = false;
    for (auto& direction : f_code)
        for (std::uint8_t& code : direction)
            Take_Bits_U8(4, code);
    Take_Bits_U8(2, intra_dc_precision);
    Take_Bits_U8(2, picture_structure);
    Take_Bit(top_field_first);
    Take_Bit(frame_pred_frame_dct);
    Take_Bit(concealment_motion_vectors);
    Pass_Bit(); // q_scale_type
    Take_Bit(intra_vlc_format);
    Pass_Bit(); // alternate_scan
    Take_Bit(repeat_first_field);
    Pass_Bit(); // chroma_420_type
    Take_Bit(progressive_frame);
    Take_Bit(composite_display_flag);
    if (composite_display_flag)
        Pass_Bits(20); // v_axis, field_sequence, sub_carrier, burst_amplitude, sub_carrier_phase
    const bool exhausted = Bits->Exhausted;
    Bits_Stop();
    if (exhausted)
        Distrust_Current_Element();
    if (!Current_Element_Is_Sound())
        return;

    // The macroblock layer's values, used in macroblocks mode only.
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            F_Code[s][t] = f_code[s][t];
    Frame_Pred_Frame_Dct = frame_pred_frame_dct;
    Concealment_Motion_Vectors = concealment_motion_vectors;
    Intra_Vlc_Format = intra_vlc_format;

    Intra_Dc_Precision = intra_dc_precision;
    Picture_Structure = picture_structure;
    Top_Field_First = top_field_first;
    Repeat_First_Field = repeat_first_field;
    Progressive_Frame = progressive_frame;

    if (!Element_Ends_Exactly())
        return;

    // Field order (13818-2 6.3.10): a frame counts once by its first field; of a field
    // pair only the first picture counts.
    bool fill_record = false;
    if (progressive_frame) {
        ++Progressive_Frame_Count;
        ++(top_field_first ? Top_Field_First_Count : Bottom_Field_First_Count);
        fill_record = picture_structure == 3;
    } else if (picture_structure == 3) {
        ++(top_field_first ? Top_Field_First_Count : Bottom_Field_First_Count);
        Field_Pair_Open = false;
        fill_record = true;
    } else if (picture_structure == 1 || picture_structure == 2) {
        if (!Field_Pair_Open)
            ++(picture_structure == 1 ? Top_Field_First_Count : Bottom_Field_First_Count);
        Field_Pair_Open = !Field_Pair_Open;
    }
    if (fill_record) {
        Mpegv_Picture_Record& record = Record_At(Temporal_Reference);
        record.Picture_Coding_Type = Picture_Coding_Type;
        record.Progressive_Frame = progressive_frame;
        record.Picture_Structure = picture_structure;
        record.Top_Field_First = top_field_first;
        record.Repeat_First_Field = repeat_first_field;
        record.Field_Info_Set = true;
    }
}

// ---- Group of pictures ---------------------------------------------------------------------

void File_Mpegv::Read_Group_Of_Pictures()
{
    if (!Is_Recognised() && !Distrust_If_Id_Unlisted())
        return;
    // 27 bits (13818-2 6.2.2.6), read at once from 4 bytes, bit 31 first.
    std::uint32_t bits = 0;
    Take_U32_BE(bits);
    if (!Element_Ends_Exactly())
        return;
    const bool drop_frame_flag = bits >> 31;
    const std::uint32_t hours = bits >> 26 & 0x1F;
    const std::uint32_t minutes = bits >> 20 & 0x3F;
    // bit 19: marker_bit, not checked
    const std::uint32_t seconds = bits >> 13 & 0x3F;
    const std::uint8_t pictures = bits >> 7 & 0x3F;
    const bool closed_gop = bits >> 6 & 1;
    const bool broken_link = bits >> 5 & 1;

    if (!Is_Recognised())
        Known_Ids = {Picture_Start, User_Data_Start, Extension_Start, Group_Start};
    // temporal_reference counts again from the group's first picture (13818-2 6.3.9): an
    // equal number after the group header is a new frame, not the second field of the
    // last picture before it.
    Last_Temporal_Reference = No_Temporal_Reference;
    if (Ignore_Time_Codes)
        return;
    // Encoders that write no time code write 00:00:00:00 in every group: a second such
    // group makes the time codes useless for a duration.
    if (Gop_Time_Code == 0 && Gop_Pictures == 0 && hours == 0 && minutes == 0 && seconds == 0 && pictures == 0) {
        Ignore_Time_Codes = true;
        Last_Time_Code = No_Time_Code;
        Last_Time_Code_Frames = 255;
        return;
    }
    Gop_Time_Code = (hours * 60 + minutes) * 60 + seconds;
    Gop_Pictures = pictures;
    if (!Gop_Seen) {
        Gop_Seen = true;
        Drop_Frame_Flag = drop_frame_flag;
        Closed_Gop = closed_gop;
        Broken_Link = broken_link;
    }
    Reference_Pictures_Seen = 0;
    if (Gop_Counted)
        Clear_Wanted(Group_Start, Want_1);
    else
        Gop_Counted = true;
    Set_Wanted(Picture_Start, Want_2);
}

double File_Mpegv::Time_Code_Duration() const
{
    // In 64-bit floating point: a 32-bit float holds only every second to eighth
    // millisecond above 2^24 ms (4 h 40 min), and broadcast time codes start at 10:00:00:00.
    const double rate = Header_Frame_Rate;
    // NTSC time codes without drop frame count 30 frames a second of 1001/1000 s.
    const bool ntsc_without_drop = rate >= 29.97 && rate < 29.971 && !Drop_Frame_Flag;
    double start = double(First_Time_Code) * 1000;
    double end = double(Last_Time_Code) * 1000;
    if (rate != 0) {
        const double counted_rate = ntsc_without_drop ? 30 : rate;
        start += double(First_Time_Code_Frames) * 1000 / counted_rate;
        end += double(Last_Time_Code_Frames) * 1000 / counted_rate;
    }
    double duration = end - start;
    if (ntsc_without_drop)
        duration = duration * 1001 / 1000;
    return duration;
}

} // namespace QuorvintaLib
