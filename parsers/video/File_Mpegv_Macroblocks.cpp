// File_Mpegv: the walk of an MPEG-2 slice down to its macroblocks and blocks (ISO/IEC
// 13818-2 6.2.4 to 6.2.6), with the per-file option "file_macroblocks_parse". Nothing read
// here reaches a field: the walk checks that each slice ends exactly where its
// macroblocks do.
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Mpegv_Vlc_Tables.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

namespace {

// 23 zero bits after the last macroblock: the start of the next start code.
constexpr std::uint32_t Slice_End_Zeros = 23;

} // namespace

void File_Mpegv::Read_Slice_Macroblocks()
{
    if (!Vlc_Tables) {
        Pass_Rest_Of_Element();
        return;
    }
    Bits_Start();
    if (Height() > 2800)
        Pass_Bits(3); // slice_vertical_position_extension
    if (Sequence_Scalable)
        Pass_Bits(7); // priority_breakpoint
    Pass_Bits(5);     // quantiser_scale_code
    bool extra_bit_slice = false;
    Look_Bit(extra_bit_slice);
    if (extra_bit_slice) {
        Pass_Bits(9); // intra_slice_flag, intra_slice, reserved_bits
        for (;;) {
            Look_Bit(extra_bit_slice);
            if (!extra_bit_slice || !Current_Element_Is_Sound())
                break;
            Pass_Bits(9); // extra_bit_slice, extra_information_slice
        }
    }
    Pass_Bit(); // extra_bit_slice, 0

    for (;;) {
        if (Bits->Exhausted)
            Distrust_Current_Element();
        if (!Current_Element_Is_Sound())
            return;
        Read_Macroblock();
        if (Bits->Exhausted)
            Distrust_Current_Element();
        if (!Current_Element_Is_Sound())
            return;
        const std::uint32_t left = Bits->Bits_Left;
        if (left == 0 || Bits->Look_Bits32(left < Slice_End_Zeros ? left : Slice_End_Zeros) == 0)
            break;
    }
    Bits_Stop();
}

void File_Mpegv::Read_Macroblock()
{
    const Mpegv_Vlc_Set& tables = *Vlc_Tables;
    std::uint32_t row = 0;
    do { // macroblock_escape codes, then macroblock_address_increment
        Take_Vlc(row, tables.Address_Increment.Table);
        if (!Current_Element_Is_Sound())
            return;
    } while (tables.Address_Increment.Values[row] == Mpegv_Mb_Escape);

    // macroblock_modes (6.2.5.1). Only I, P and B pictures have macroblock types here: a
    // damaged picture_coding_type makes the slice unreadable.
    if (Picture_Coding_Type < 1 || Picture_Coding_Type > 3) {
        Distrust_Current_Element();
        return;
    }
    const Mpegv_Vlc& types = tables.Macroblock_Type[Picture_Coding_Type - 1];
    Take_Vlc(row, types.Table);
    if (!Current_Element_Is_Sound())
        return;
    const std::int32_t type = types.Values[row];
    const bool quant = type & Mpegv_Mb_Quant;
    const bool forward = type & Mpegv_Mb_Forward;
    const bool backward = type & Mpegv_Mb_Backward;
    const bool pattern = type & Mpegv_Mb_Pattern;
    const bool intra = type & Mpegv_Mb_Intra;
    const bool frame_picture = Picture_Structure == 3;

    // frame_motion_type or field_motion_type; a frame picture with frame_pred_frame_dct
    // predicts by frames, intra concealment vectors by frames or fields as the picture.
    std::uint8_t motion_type = frame_picture ? 2 : 1;
    if ((forward || backward) && (!frame_picture || !Frame_Pred_Frame_Dct))
        Take_Bits_U8(2, motion_type);
    if (frame_picture && !Frame_Pred_Frame_Dct && (intra || pattern))
        Pass_Bit(); // dct_type
    if (quant)
        Pass_Bits(5); // quantiser_scale_code

    // Tables 6-17 and 6-18: motion_vector_count, mv_format field, dmv.
    std::uint8_t motion_vector_count = 1;
    bool field_format = !frame_picture;
    bool dual_prime = false;
    if (motion_type == 0) {
        if (forward || backward) {
            Distrust_Current_Element(); // reserved
            return;
        }
    } else if (frame_picture) {
        motion_vector_count = motion_type == 1 ? 2 : 1;
        field_format = motion_type != 2;
        dual_prime = motion_type == 3;
    } else {
        motion_vector_count = motion_type == 2 ? 2 : 1;
        dual_prime = motion_type == 3;
    }
    const bool concealment = intra && Concealment_Motion_Vectors;
    if (concealment) {
        motion_vector_count = 1;
        field_format = !frame_picture;
        dual_prime = false;
    }
    if (forward || concealment)
        Read_Motion_Vectors(0, motion_vector_count, field_format, dual_prime);
    if (backward)
        Read_Motion_Vectors(1, motion_vector_count, field_format, dual_prime);
    if (concealment)
        Pass_Bit(); // marker_bit

    std::uint32_t coded = 0;
    if (pattern)
        Read_Coded_Block_Pattern(coded);
    else if (intra)
        coded = ~0u;
    for (std::uint8_t block = 0; block < Block_Count && Current_Element_Is_Sound(); ++block)
        if (coded >> (Block_Count - 1 - block) & 1)
            Read_Block(block, intra);
}

void File_Mpegv::Read_Motion_Vectors(std::uint8_t s, std::uint8_t motion_vector_count, bool field_select,
                                     bool dual_prime)
{
    if (motion_vector_count == 1) {
        if (field_select && !dual_prime)
            Pass_Bit(); // motion_vertical_field_select[0][s]
        Read_Motion_Vector(s, dual_prime);
        return;
    }
    for (int r = 0; r < 2; ++r) {
        Pass_Bit(); // motion_vertical_field_select[r][s]
        Read_Motion_Vector(s, dual_prime);
    }
}

void File_Mpegv::Read_Motion_Vector(std::uint8_t s, bool dual_prime)
{
    const Mpegv_Vlc_Set& tables = *Vlc_Tables;
    for (int t = 0; t < 2 && Current_Element_Is_Sound(); ++t) {
        std::uint32_t row = 0;
        Take_Vlc(row, tables.Motion_Code.Table);
        if (!Current_Element_Is_Sound())
            return;
        // f_code 0 is forbidden; 15 ("not used") cannot code a vector.
        const std::uint8_t f_code = F_Code[s][t];
        if (f_code == 0 || f_code == 15) {
            Distrust_Current_Element();
            return;
        }
        if (f_code != 1 && tables.Motion_Code.Values[row] != 0)
            Pass_Bits(std::uint8_t(f_code - 1)); // motion_residual
        if (dual_prime)
            Pass_Vlc(tables.Dm_Vector.Table);
    }
}

void File_Mpegv::Read_Coded_Block_Pattern(std::uint32_t& pattern)
{
    const Mpegv_Vlc_Set& tables = *Vlc_Tables;
    std::uint32_t row = 0;
    Take_Vlc(row, tables.Coded_Block_Pattern.Table);
    if (!Current_Element_Is_Sound())
        return;
    pattern = std::uint32_t(tables.Coded_Block_Pattern.Values[row]);
    // coded_block_pattern_1 (4:2:2) and coded_block_pattern_2 (4:4:4): one bit per
    // further chroma block.
    if (Block_Count > 6) {
        std::uint8_t extension = 0;
        Take_Bits_U8(std::uint8_t(Block_Count - 6), extension);
        pattern = pattern << (Block_Count - 6) | extension;
    }
}

void File_Mpegv::Read_Block(std::uint8_t index, bool intra)
{
    const Mpegv_Vlc_Set& tables = *Vlc_Tables;
    std::uint32_t row = 0;
    int table = 0;
    if (intra) {
        const Mpegv_Vlc& sizes = index < 4 ? tables.Dc_Size_Luminance : tables.Dc_Size_Chrominance;
        Take_Vlc(row, sizes.Table);
        if (!Current_Element_Is_Sound())
            return;
        if (sizes.Values[row] != 0)
            Pass_Bits(std::uint8_t(sizes.Values[row])); // dct_dc_differential
        table = Intra_Vlc_Format ? 1 : 0;
    } else {
        // The first coefficient of a non-intra block codes run 0, level 1 as "1s".
        bool first_is_one = false;
        Look_Bit(first_is_one);
        if (first_is_one) {
            Pass_Bits(2);
        } else {
            Take_Vlc(row, tables.Dct_Coefficients[0].Table);
            if (!Current_Element_Is_Sound())
                return;
            const std::int32_t value = tables.Dct_Coefficients[0].Values[row];
            if (value == Mpegv_Dct_Escape)
                Pass_Bits(18); // run 6, level 12
            else
                Pass_Bit(); // sign
        }
    }
    const Mpegv_Vlc& coefficients = tables.Dct_Coefficients[table];
    for (;;) {
        if (Bits->Exhausted)
            Distrust_Current_Element();
        if (!Current_Element_Is_Sound())
            return;
        Take_Vlc(row, coefficients.Table);
        if (!Current_Element_Is_Sound())
            return;
        const std::int32_t value = coefficients.Values[row];
        if (value == Mpegv_Dct_End_Of_Block)
            return;
        if (value == Mpegv_Dct_Escape)
            Pass_Bits(18); // run 6, level 12
        else
            Pass_Bit(); // sign
    }
}

} // namespace QuorvintaLib
