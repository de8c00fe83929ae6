// File_Mpeg4v: the visual object sequence, visual object, video object layer and group
// of VOP headers (ISO/IEC 14496-2 6.2.2, 6.2.3, 6.2.4). Each keeps the values the stream
// description and the VOP reader need; a header cut short keeps what it read before.
#include "parsers/video/File_Mpeg4v.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

using Flag = Mpeg4v_Complexity;

// The groups of the complexity estimation header, each behind its own disable bit.
constexpr Flag Shape_Group[] = {Flag::Opaque,    Flag::Transparent, Flag::Intra_Cae,
                                Flag::Inter_Cae, Flag::No_Update,   Flag::Upsampling};
constexpr Flag Texture_Set_1_Group[] = {Flag::Intra_Blocks, Flag::Inter_Blocks, Flag::Inter4v_Blocks,
                                        Flag::Not_Coded_Blocks};
constexpr Flag Texture_Set_2_Group[] = {Flag::Dct_Coefs, Flag::Dct_Lines, Flag::Vlc_Symbols, Flag::Vlc_Bits};
constexpr Flag Motion_Group[] = {Flag::Apm,            Flag::Npm,      Flag::Interpolate_Mc_Q,
                                 Flag::Forw_Back_Mc_Q, Flag::Halfpel2, Flag::Halfpel4};
constexpr Flag Version2_Group[] = {Flag::Sadct, Flag::Quarterpel};

constexpr std::uint8_t Shape_Rectangular = 0;
constexpr std::uint8_t Shape_Binary = 1;
constexpr std::uint8_t Shape_Binary_Only = 2;
constexpr std::uint8_t Shape_Grayscale = 3;

// aux_comp_count by video_object_layer_shape_extension (ISO/IEC 14496-2 table V2-1).
constexpr std::uint8_t Aux_Comp_Counts[16] = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};

} // namespace

std::uint8_t File_Mpeg4v::Increment_Bits_Of(std::uint16_t vop_time_increment_resolution)
{
    if (vop_time_increment_resolution == 0)
        return 0;
    std::uint8_t bits = 1;
    while ((std::uint32_t(vop_time_increment_resolution) - 1) >> bits)
        ++bits;
    return bits;
}

std::uint8_t File_Mpeg4v::Aux_Comp_Count(std::uint8_t video_object_layer_shape_extension)
{
    return video_object_layer_shape_extension < std::size(Aux_Comp_Counts)
               ? Aux_Comp_Counts[video_object_layer_shape_extension]
               : 0;
}

void File_Mpeg4v::Skip_Bits(std::uint8_t count)
{
    // A skipped field cut by the element end distrusts it, as a field read does.
    std::uint32_t ignored;
    Take_Bits_U32(count, ignored);
}

// ---- Visual object sequence and visual object (6.2.2) ---------------------------------

void File_Mpeg4v::Read_Visual_Object_Sequence_Start()
{
    Take_U8(Header.profile_and_level_indication);
    if (Element_Length > 1) {
        Distrust_Current_Element();
        return;
    }
    if (Current_Element_Is_Sound())
        Expect_After(After::Visual_Object_Sequence_Start);
}

void File_Mpeg4v::Read_Visual_Object_Sequence_End()
{
    if (Current_Element_Is_Sound())
        Expect_After(After::Visual_Object_Sequence_End);
}

void File_Mpeg4v::Read_Visual_Object()
{
    Bits_Start();
    bool is_visual_object_identifier;
    Take_Bit(is_visual_object_identifier);
    if (is_visual_object_identifier) {
        Take_Bits_U8(4, Default_Verid); // visual_object_verid
        Skip_Bits(3);                   // visual_object_priority
    }
    std::uint8_t visual_object_type;
    Take_Bits_U8(4, visual_object_type);
    const bool video = visual_object_type == 1 || visual_object_type == 2; // video, still texture
    if (video) {
        bool video_signal_type;
        Take_Bit(video_signal_type);
        if (video_signal_type) {
            Skip_Bits(3); // video_format
            Skip_Bits(1); // video_range
            bool colour_description;
            Take_Bit(colour_description);
            if (colour_description) {
                Take_Bits_U8(8, Header.colour_primaries);
                Take_Bits_U8(8, Header.transfer_characteristics);
                Take_Bits_U8(8, Header.matrix_coefficients);
            }
        }
    }
    Bits_Stop();
    // The header ends at the byte boundary; a stuffing byte left (a header that ended
    // on the boundary itself) is not expected here.
    if (video && Element_Cursor < Element_Length)
        Distrust_Current_Element();
    if (Current_Element_Is_Sound())
        Expect_After(After::Visual_Object);
}

// ---- Video object layer (6.2.3) ---------------------------------------------------------

void File_Mpeg4v::Read_Quant_Matrix(WideText& text)
{
    // The values in zigzag order up to a 0, which repeats the last one to the end.
    text.clear();
    WideText last;
    std::uint32_t count = 0;
    for (; count < 64; ++count) {
        std::uint8_t value;
        Take_Bits_U8(8, value);
        if (value == 0)
            break;
        last.Format_Hex2(value);
        text += last;
    }
    if (count == 0)
        return;
    for (; count < 64; ++count)
        text += last;
}

void File_Mpeg4v::Skip_Quant_Matrix()
{
    for (std::uint32_t count = 0; count < 64; ++count) {
        std::uint8_t value;
        Take_Bits_U8(8, value);
        if (value == 0)
            break;
    }
}

void File_Mpeg4v::Read_Complexity_Estimation_Header()
{
    // define_vop_complexity_estimation_header: a group whose disable bit is set carries
    // no counters in the VOP headers.
    Mpeg4v_Header_Values& h = Header;
    h.Complexity_Flags = 0;
    auto read_group = [this, &h](const auto& group) {
        bool disable;
        Take_Bit(disable);
        if (disable)
            return;
        for (const Flag flag : group) {
            bool set;
            Take_Bit(set);
            if (set)
                h.Complexity_Flags |= 1u << unsigned(flag);
        }
    };
    Take_Bits_U8(2, h.estimation_method);
    if (h.estimation_method != 0 && h.estimation_method != 1)
        return;
    read_group(Shape_Group);
    read_group(Texture_Set_1_Group);
    Skip_Bits(1); // marker_bit
    read_group(Texture_Set_2_Group);
    read_group(Motion_Group);
    Skip_Bits(1); // marker_bit
    if (h.estimation_method == 1)
        read_group(Version2_Group);
}

void File_Mpeg4v::Read_Video_Object_Layer()
{
    Mpeg4v_Header_Values& h = Header;
    Intra_Matrix_Text.clear();
    Non_Intra_Matrix_Text.clear();
    std::uint8_t verid = Default_Verid;

    Bits_Start();
    Skip_Bits(1); // random_accessible_vol
    Skip_Bits(8); // video_object_type_indication
    bool is_object_layer_identifier;
    Take_Bit(is_object_layer_identifier);
    if (is_object_layer_identifier) {
        Take_Bits_U8(4, verid); // video_object_layer_verid
        Skip_Bits(3);           // video_object_layer_priority
    }
    Take_Bits_U8(4, h.aspect_ratio_info);
    if (h.aspect_ratio_info == 15) { // extended_PAR
        Take_Bits_U8(8, h.par_width);
        Take_Bits_U8(8, h.par_height);
    }
    bool vol_control_parameters;
    Take_Bit(vol_control_parameters);
    if (vol_control_parameters) {
        Take_Bits_U8(2, h.chroma_format);
        Take_Bit(h.low_delay);
        bool vbv_parameters;
        Take_Bit(vbv_parameters);
        if (vbv_parameters) {
            Skip_Bits(15); // first_half_bit_rate
            Expect_Bit_One();
            Skip_Bits(15); // latter_half_bit_rate
            Expect_Bit_One();
            Skip_Bits(15); // first_half_vbv_buffer_size
            Expect_Bit_One();
            Skip_Bits(3);  // latter_half_vbv_buffer_size
            Skip_Bits(11); // first_half_vbv_occupancy
            Expect_Bit_One();
            Skip_Bits(15); // latter_half_vbv_occupancy
            Expect_Bit_One();
        }
    }
    Take_Bits_U8(2, h.video_object_layer_shape);
    std::uint8_t video_object_layer_shape_extension = 0;
    if (h.video_object_layer_shape == Shape_Grayscale && verid != 1)
        Take_Bits_U8(4, video_object_layer_shape_extension);
    const std::uint8_t aux_comp_count = Aux_Comp_Count(video_object_layer_shape_extension);
    // Every marker_bit of the layer is 1. Start codes 0x20 to 0x2F are slice start codes
    // in MPEG-1/2 video: a slice taken for a layer fails here instead of claiming the
    // stream.
    Expect_Bit_One(); // marker_bit
    Take_Bits_U16(16, h.vop_time_increment_resolution);
    Time_Increment_Bits = Increment_Bits_Of(h.vop_time_increment_resolution);
    Expect_Bit_One(); // marker_bit
    bool fixed_vop_rate;
    Take_Bit(fixed_vop_rate);
    if (fixed_vop_rate)
        Take_Bits_U32(Time_Increment_Bits, h.fixed_vop_time_increment);

    if (h.video_object_layer_shape == Shape_Binary_Only) {
        if (verid != 1) {
            bool scalability;
            Take_Bit(scalability);
            if (scalability) {
                Skip_Bits(4);  // ref_layer_id
                Skip_Bits(20); // shape_hor_sampling_factor_n, _m, shape_vert_sampling_factor_n, _m
            }
        }
        Skip_Bits(1); // resync_marker_disable
    } else {
        Read_Video_Object_Layer_Tools(verid, aux_comp_count);
    }

    // The end of the layer: the next byte boundary, then the plausibility of the
    // picture (a layer that is not rectangular keeps the size of an earlier one).
    Bits_Stop();
    const std::uint16_t width = h.video_object_layer_width;
    const std::uint16_t height = h.video_object_layer_height;
    if (width == 0 || height == 0 || double(width) / height < 0.1 || double(width) / height > 10)
        Distrust_Current_Element();
    if (!Current_Element_Is_Sound())
        return;
    Distrust_If_Id_Unlisted();
    Expect_After(After::Video_Object_Layer);
    Vol_Seen = true;
    // Inside a container the layer is the stream's configuration, often all there is of
    // it. A stream of its own is taken at its first VOP after the layer: a lone layer is
    // a few bits after a start code, which other formats' data holds by chance (the
    // frames of a DTS stream, for one).
    if (!Is_Recognised() && Is_Child)
        Confirm_Format();
}

void File_Mpeg4v::Read_Video_Object_Layer_Tools(std::uint8_t verid, std::uint8_t aux_comp_count)
{
    Mpeg4v_Header_Values& h = Header;
    if (h.video_object_layer_shape == Shape_Rectangular) {
        Expect_Bit_One(); // marker_bit
        Take_Bits_U16(13, h.video_object_layer_width);
        Expect_Bit_One(); // marker_bit
        Take_Bits_U16(13, h.video_object_layer_height);
        Expect_Bit_One(); // marker_bit
    }
    Take_Bit(h.interlaced);
    Skip_Bits(1); // obmc_disable
    Take_Bits_U8(verid == 1 ? 1 : 2, h.sprite_enable);
    if (h.sprite_enable == 1) { // static
        // sprite_width, sprite_height, sprite_left_coordinate, sprite_top_coordinate,
        // each behind its marker_bit.
        for (int i = 0; i < 4; ++i) {
            Skip_Bits(13);
            Skip_Bits(1);
        }
    }
    if (h.sprite_enable == 1 || h.sprite_enable == 2) {
        Take_Bits_U8(6, h.no_of_sprite_warping_points);
        Skip_Bits(2); // sprite_warping_accuracy
        Skip_Bits(1); // sprite_brightness_change
        if (h.sprite_enable == 1)
            Skip_Bits(1); // low_latency_sprite_enable
    }
    if (verid != 1 && h.video_object_layer_shape != Shape_Rectangular)
        Skip_Bits(1); // sadct_disable
    bool not_8_bit;
    Take_Bit(not_8_bit);
    if (not_8_bit) {
        Skip_Bits(4); // quant_precision
        Take_Bits_U8(4, h.bits_per_pixel);
    }
    if (h.video_object_layer_shape == Shape_Grayscale)
        Skip_Bits(3); // no_gray_quant_update, composition_method, linear_composition
    Take_Bit(h.quant_type);
    if (h.quant_type) {
        Take_Bit(h.load_intra_quant_mat);
        if (h.load_intra_quant_mat)
            Read_Quant_Matrix(Intra_Matrix_Text);
        else
            Intra_Matrix_Text = u"Default";
        Take_Bit(h.load_nonintra_quant_mat);
        if (h.load_nonintra_quant_mat)
            Read_Quant_Matrix(Non_Intra_Matrix_Text);
        else
            Non_Intra_Matrix_Text = u"Default";
        if (h.video_object_layer_shape == Shape_Grayscale)
            for (std::uint8_t component = 0; component < aux_comp_count; ++component) {
                Take_Bit(h.load_intra_quant_mat_grayscale);
                if (h.load_intra_quant_mat_grayscale)
                    Skip_Quant_Matrix();
                Take_Bit(h.load_nonintra_quant_mat_grayscale);
                if (h.load_nonintra_quant_mat_grayscale)
                    Skip_Quant_Matrix();
            }
    }
    h.quarter_sample = false;
    if (verid != 1)
        Take_Bit(h.quarter_sample);
    Take_Bit(h.complexity_estimation_disable);
    if (!h.complexity_estimation_disable)
        Read_Complexity_Estimation_Header();
    Skip_Bits(1); // resync_marker_disable
    Take_Bit(h.data_partitioned);
    h.reversible_vlc = false;
    if (h.data_partitioned)
        Take_Bit(h.reversible_vlc);
    h.newpred_enable = false;
    h.reduced_resolution_vop_enable = false;
    if (verid != 1) {
        Take_Bit(h.newpred_enable);
        if (h.newpred_enable) {
            Skip_Bits(2); // requested_upstream_message_type
            Skip_Bits(1); // newpred_segment_type
        }
        Take_Bit(h.reduced_resolution_vop_enable);
    }
    Take_Bit(h.scalability);
    h.enhancement_type = false;
    if (h.scalability) {
        bool hierarchy_type;
        Take_Bit(hierarchy_type);
        Skip_Bits(4);  // ref_layer_id
        Skip_Bits(1);  // ref_layer_sampling_direc
        Skip_Bits(20); // hor_sampling_factor_n, _m, vert_sampling_factor_n, _m
        Take_Bit(h.enhancement_type);
        if (h.video_object_layer_shape == Shape_Binary && !hierarchy_type) {
            Skip_Bits(2);  // use_ref_shape, use_ref_texture
            Skip_Bits(20); // shape_hor_sampling_factor_n, _m, shape_vert_sampling_factor_n, _m
        }
    }
}

// ---- Group of VOP (6.2.4) ---------------------------------------------------------------

void File_Mpeg4v::Read_Group_Of_Vop()
{
    std::uint8_t time_code_hours, time_code_minutes, time_code_seconds;
    Bits_Start();
    Take_Bits_U8(5, time_code_hours);
    Take_Bits_U8(6, time_code_minutes);
    Skip_Bits(1); // marker_bit
    Take_Bits_U8(6, time_code_seconds);
    Skip_Bits(1); // closed_gov
    Skip_Bits(1); // broken_link
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return;
    const std::int32_t seconds = time_code_hours * 3600 + time_code_minutes * 60 + time_code_seconds;
    if (First_Gov_Seconds == -1)
        First_Gov_Seconds = seconds;
    Last_Gov_Seconds = seconds;
    Restart_Vop_Times(); // the VOPs that follow count from this time code
    Distrust_If_Id_Unlisted();
    Expect_After(After::Group_Of_Vop);
}

} // namespace QuorvintaLib
