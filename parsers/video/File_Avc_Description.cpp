// File_Avc: the description of the Video stream from the parameter sets (and, as the
// parser fills them, the picture counters and the encoder texts).
#include <iterator>

#include "config/Field_Index.h"
#include "parsers/video/AvcProfile_Name.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/VideoColour_Fields.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// Sample aspect ratio by aspect_ratio_idc 0 to 16 (ITU-T H.264 Table E-1; 0 is
// unspecified, taken as square).
constexpr float Pixel_Aspect[17] = {
    1.0f,          1.0f,         12.0f / 11,    10.0f / 11, 16.0f / 11, 40.0f / 33, 24.0f / 11, 20.0f / 11, 32.0f / 11,
    80.0f / 33,    18.0f / 11,   15.0f / 11,    64.0f / 33, 160.0f / 99, 4.0f / 3,  3.0f / 2,   2.0f,
};

// video_format (Table E-2).
constexpr const char16_t* Video_Format_Names[8] = {u"Component", u"PAL", u"NTSC", u"SECAM",
                                                   u"MAC",       u"",    u"Reserved", u"Reserved"};

// chroma_format_idc (Table 6-1); values past the table have no name.
constexpr const char16_t* Chroma_Format_Names[6] = {u"monochrome", u"4:2:0", u"4:2:2", u"4:4:4", u"", u"Reserved"};

// CropUnitX and the base of CropUnitY by ChromaArrayType 0 to 3 (H.264 7.4.2.1.1).
constexpr std::uint32_t Crop_Unit_X[4] = {1, 2, 2, 1};
constexpr std::uint32_t Crop_Unit_Y[4] = {1, 2, 1, 1};

template <std::size_t N> const char16_t* Name_At(const char16_t* const (&table)[N], std::size_t index)
{
    return index < N ? table[index] : u"";
}

bool Is_Multiview_Profile(std::uint8_t profile_idc) { return profile_idc == 118 || profile_idc == 128; }

} // namespace

WideText File_Avc::Profile_Text(const Avc_Seq_Parameter_Set& set)
{
    // level_idc is ten times the level number: 31 is level 3.1, 9 is level 0.9.
    return WideText::Text_Of_Utf8(AvcProfile_Name(set.profile_idc)) + u"@L"
           + WideText::Text_Of_U32(set.level_idc / 10u) + u"." + WideText::Text_Of_U32(set.level_idc % 10u);
}

float File_Avc::Pixel_Aspect_Ratio(const Avc_Seq_Parameter_Set& set)
{
    const Avc_Vui_Parameters* vui = set.Vui.get();
    if (!vui)
        return 1.0f;
    if (vui->aspect_ratio_idc < std::size(Pixel_Aspect))
        return Pixel_Aspect[vui->aspect_ratio_idc];
    if (vui->aspect_ratio_idc == 255 && vui->sar_height != 0) // Extended_SAR
        return float(vui->sar_width) / float(vui->sar_height);
    return 1.0f;
}

void File_Avc::Read_Slot_Texts()
{
    // Both texts in display order: top or bottom of every slot; picture types of the
    // slots at even indexes.
    std::string fields;
    // An empty slot is a gap once the GOP text has begun.
    bool gop_begun = !Gop_Pattern.empty();
    // Empty slots past the last occupied one would only add trailing gaps, which change
    // neither text.
    const std::size_t end = Occupied_Slots_End();
    for (std::size_t index = 0; index < end; ++index) {
        if (Picture_Slots[index]) {
            fields += Picture_Slots[index]->Top ? 'T' : 'B';
            gop_begun = gop_begun || index % 2 == 0;
        } else if (gop_begun) {
            fields += ' ';
        }
    }
    Slot_Texts.Scan_Order = Field_Order_Text(fields);
    Slot_Texts.Gop = Gop_Structure_Text(Slot_Letters());
}

void File_Avc::On_Populate_Streams()
{
    Read_Slot_Texts();
    for (std::size_t id = 0; id < Seq_Parameter_Sets.size(); ++id)
        if (Seq_Parameter_Sets[id])
            Describe_Seq_Parameter_Set(*Seq_Parameter_Sets[id], id);
    for (std::size_t id = 0; id < Subset_Seq_Parameter_Sets.size(); ++id) {
        const Avc_Seq_Parameter_Set* set = Subset_Seq_Parameter_Sets[id].get();
        if (!set)
            continue;
        if (Seq_Parameter_Sets.empty())
            Describe_Seq_Parameter_Set(*set, id);
        else
            Prefix_Subset_Profile(*set);
        if (Is_Multiview_Profile(set->profile_idc))
            Put_Field_U32(Stream_Video, 0, I(Field_Video::MultiView_Count), std::uint32_t(set->num_views_minus1) + 1);
    }
}

void File_Avc::Prefix_Subset_Profile(const Avc_Seq_Parameter_Set& set)
{
    const WideText previous = Read_Field(Stream_Video, 0, I(Field_Video::Format_Profile));
    Put_Field(Stream_Video, 0, I(Field_Video::Format_Profile), Profile_Text(set), true);
    if (!previous.empty())
        Put_Field(Stream_Video, 0, I(Field_Video::Format_Profile), previous);
}

void File_Avc::Describe_Seq_Parameter_Set(const Avc_Seq_Parameter_Set& set, std::size_t index)
{
    // Picture size (H.264 7.4.2.1.1), in 64 bits: every term comes from an Exp-Golomb
    // value of up to 32 bits. Without a crop unit (chroma_format_idc above 3) the crop is
    // not applied; a crop that leaves nothing, or a size beyond 32 bits, gives no size.
    const std::uint64_t field_factor = set.frame_mbs_only_flag ? 1 : 2;
    const std::uint64_t coded_width = (std::uint64_t(set.pic_width_in_mbs_minus1) + 1) * 16;
    const std::uint64_t coded_height = (std::uint64_t(set.pic_height_in_map_units_minus1) + 1) * field_factor * 16;
    const std::uint32_t chroma_array_type = set.separate_colour_plane_flag ? 0 : set.chroma_format_idc;
    std::uint64_t crop_width = 0;
    std::uint64_t crop_height = 0;
    if (chroma_array_type < std::size(Crop_Unit_X)) {
        crop_width = (std::uint64_t(set.frame_crop_left_offset) + set.frame_crop_right_offset)
                     * Crop_Unit_X[chroma_array_type];
        crop_height = (std::uint64_t(set.frame_crop_top_offset) + set.frame_crop_bottom_offset)
                      * Crop_Unit_Y[chroma_array_type] * field_factor;
    }
    const bool size_known = crop_width < coded_width && crop_height < coded_height
                            && coded_width - crop_width <= 0xFFFFFFFF && coded_height - crop_height <= 0xFFFFFFFF;
    const std::uint64_t width = size_known ? coded_width - crop_width : 0;
    const std::uint64_t height = size_known ? coded_height - crop_height : 0;
    const float pixel_aspect = Pixel_Aspect_Ratio(set);

    if (const Avc_Vui_Parameters* vui = set.Vui.get()) {
        if (vui->timing_info_present_flag) {
            // Two ticks per frame unless frame numbers count fields of frames only.
            const double ticks_per_frame = set.frame_mbs_only_flag ? 2 : set.pic_order_cnt_type == 2 ? 1 : 2;
            const double frame_rate = vui->time_scale != 0 && vui->num_units_in_tick != 0
                                          ? double(vui->time_scale) / vui->num_units_in_tick / ticks_per_frame
                                                / Frame_Repeat
                                          : 0;
            if (!vui->fixed_frame_rate_flag) {
                Put_Field(Stream_Video, 0, I(Field_Video::FrameRate_Mode), u"VFR");
                // Without the fixed rate the tick still gives the nominal rate, which
                // encoders that do not promise a constant rate (x264 by default) keep.
                // A rate above any video's is a clock (90 kHz and the like), no rate.
                if (frame_rate != 0 && frame_rate <= Highest_Nominal_Frame_Rate)
                    Put_Field_F64(Stream_Video, 0, I(Field_Video::FrameRate), frame_rate, 3);
            } else if (frame_rate != 0) {
                Put_Field_F64(Stream_Video, 0, I(Field_Video::FrameRate), frame_rate, 3);
            }
        }

        if (vui->video_signal_type_present_flag) {
            Put_Field(Stream_Video, 0, I(Field_Video::Standard), Name_At(Video_Format_Names, vui->video_format));
            if (vui->colour_description_present_flag) {
                Put_VideoColour_Fields(*this, 0, vui->colour_primaries, vui->transfer_characteristics,
                                       vui->matrix_coefficients);
            }
        }

        // Buffer sizes and the bit-rate mode from the schedules of both HRDs.
        bool any_schedule = false;
        bool rates_equal = true;
        bool cbr_flags_equal = true;
        std::uint32_t first_rate = 0;
        bool first_cbr_flag = false;
        for (const Avc_Hrd_Parameters* hrd : {vui->Nal_Hrd.get(), vui->Vcl_Hrd.get()}) {
            if (!hrd)
                continue;
            for (const Avc_Hrd_Schedule& schedule : hrd->Schedules) {
                Put_Field_U32(Stream_Video, 0, I(Field_Video::BufferSize), schedule.Cpb_Size);
                if (!any_schedule) {
                    any_schedule = true;
                    first_rate = schedule.Bit_Rate;
                    first_cbr_flag = schedule.cbr_flag;
                } else {
                    rates_equal = rates_equal && schedule.Bit_Rate == first_rate;
                    cbr_flags_equal = cbr_flags_equal && schedule.cbr_flag == first_cbr_flag;
                }
            }
        }
        if (any_schedule && cbr_flags_equal) {
            Put_Field(Stream_Video, 0, I(Field_Video::BitRate_Mode), first_cbr_flag ? u"CBR" : u"VBR");
            if (rates_equal)
                Put_Field_U32(Stream_Video, 0,
                              first_cbr_flag ? I(Field_Video::BitRate_Nominal) : I(Field_Video::BitRate_Maximum),
                              first_rate);
        }
    }

    if (Count_Items(Stream_Video) == 0)
        Create_Stream(Stream_Video);

    const WideText profile = Profile_Text(set);
    Put_Field(Stream_Video, 0, I(Field_Video::Format), u"AVC");
    Put_Field(Stream_Video, 0, I(Field_Video::Codec), u"AVC");
    Put_Field(Stream_Video, 0, I(Field_Video::Format_Profile), profile);
    Put_Field(Stream_Video, 0, I(Field_Video::Codec_Profile), profile);
    if (size_known) {
        Put_Field_U64(Stream_Video, 0, I(Field_Video::Width), width);
        Put_Field_U64(Stream_Video, 0, I(Field_Video::Height), height);
    }
    Put_Field_F32(Stream_Video, 0, I(Field_Video::PixelAspectRatio), pixel_aspect, 3, true);
    if (size_known)
        Put_Field_F32(Stream_Video, 0, I(Field_Video::DisplayAspectRatio),
                      float(double(width) * pixel_aspect / double(height)), 3, true);

    if (Frame_Repeat == 2 || Frame_Repeat == 3) {
        const char16_t* mode = Frame_Repeat == 2 ? u"Frame doubling" : u"Frame tripling";
        Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings_FrameMode), mode);
        Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings), mode);
    }

    if (set.mb_adaptive_frame_field_flag && Frame_Picture_Count > 0) {
        Put_Field(Stream_Video, 0, I(Field_Video::ScanType), u"MBAFF", true);
        Put_Field(Stream_Video, 0, I(Field_Video::Interlacement), u"MBAFF", true);
    } else if (set.frame_mbs_only_flag || (Frame_Picture_Count > 0 && Field_Picture_Count == 0)) {
        Put_Field(Stream_Video, 0, I(Field_Video::ScanType), u"Progressive");
        Put_Field(Stream_Video, 0, I(Field_Video::Interlacement), u"PPF", true);
    } else if (Field_Picture_Count > 0) {
        Put_Field(Stream_Video, 0, I(Field_Video::ScanType), u"Interlaced", true);
        Put_Field(Stream_Video, 0, I(Field_Video::Interlacement), u"Interlaced", true);
    }

    // Field order and GOP structure from the slots (the same for every set described).
    Put_Field_Std_Text(Stream_Video, 0, I(Field_Video::ScanOrder), Slot_Texts.Scan_Order, true, true);
    if (!Slot_Texts.Scan_Order.empty()) {
        Put_Field_Std_Text(Stream_Video, 0, I(Field_Video::Interlacement), Slot_Texts.Scan_Order, true, true);
    } else if (!set.frame_mbs_only_flag && Frame_Picture_Count > 0
               && (Top_First_Pic_Structs == 0) != (Bottom_First_Pic_Structs == 0)) {
        // Interlaced frames (MBAFF among them) give their field order in pic_struct only,
        // when all the pictures agree.
        Put_Field(Stream_Video, 0, I(Field_Video::ScanOrder), Top_First_Pic_Structs ? u"TFF" : u"BFF", true);
    }
    Put_Field_Std_Text(Stream_Video, 0, I(Field_Video::Format_Settings_GOP), Slot_Texts.Gop, true, true);

    Put_Field(Stream_Video, 0, I(Field_Video::Encoded_Library), Encoded_Library);
    Put_Field(Stream_Video, 0, I(Field_Video::Encoded_Library_Name), Encoded_Library_Name);
    Put_Field(Stream_Video, 0, I(Field_Video::Encoded_Library_Version), Encoded_Library_Version);
    Put_Field(Stream_Video, 0, I(Field_Video::Encoded_Library_Date), Encoded_Library_Date);
    Put_Field(Stream_Video, 0, I(Field_Video::Encoded_Library_Settings), Encoded_Library_Settings);
    Put_Field(Stream_Video, 0, I(Field_Video::BitRate_Nominal), Nominal_Bit_Rate);
    Put_Field(Stream_Video, 0, I(Field_Video::MuxingMode), Muxing_Mode);

    // Entropy coding, from the first picture parameter set that refers to this set.
    for (const auto& picture_set : Pic_Parameter_Sets) {
        if (!picture_set || picture_set->seq_parameter_set_id != index)
            continue;
        if (!picture_set->entropy_coding_mode_flag) {
            Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings_CABAC), u"No", true);
            Put_Field(Stream_Video, 0, I(Field_Video::Codec_Settings_CABAC), u"No", true);
        } else {
            Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings), u"CABAC");
            Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings_CABAC), u"Yes", true);
            Put_Field(Stream_Video, 0, I(Field_Video::Codec_Settings), u"CABAC", true);
            Put_Field(Stream_Video, 0, I(Field_Video::Codec_Settings_CABAC), u"Yes", true);
        }
        break;
    }

    if (set.max_num_ref_frames > 0) {
        const WideText count = WideText::Text_Of_U8(set.max_num_ref_frames);
        Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings), count + u" Ref Frames");
        Put_Field(Stream_Video, 0, I(Field_Video::Codec_Settings), count + u" Ref Frames");
        Put_Field(Stream_Video, 0, I(Field_Video::Format_Settings_RefFrames), count);
        Put_Field(Stream_Video, 0, I(Field_Video::Codec_Settings_RefFrames), count);
    }

    Put_Field(Stream_Video, 0, I(Field_Video::ColorSpace), u"YUV", true);
    Put_Field(Stream_Video, 0, I(Field_Video::Colorimetry), Name_At(Chroma_Format_Names, set.chroma_format_idc), true);
    if (set.bit_depth_luma_minus8 == set.bit_depth_chroma_minus8)
        Put_Field_U32(Stream_Video, 0, I(Field_Video::BitDepth), std::uint32_t(set.bit_depth_luma_minus8) + 8);
}

} // namespace QuorvintaLib
