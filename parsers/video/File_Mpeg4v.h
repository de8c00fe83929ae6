// File_Mpeg4v: MPEG-4 Visual video (ISO/IEC 14496-2), described as one Video stream.
// Its input is a raw stream between 00 00 01 start codes, or a container's track
// (often one frame per block, sometimes only the decoder configuration).
//
// The parser synchronises on start codes, reads the visual object sequence, visual
// object, video object layer, group of VOP and VOP headers and the user data, counts
// VOPs by type and field order, derives the duration from the group-of-VOP time codes,
// sends one picture record per VOP and, when asked, cuts the stream into frames. It
// decodes no picture. Its parts: synchronisation, dispatch, cutting and conclusion
// (File_Mpeg4v.cpp), the headers (File_Mpeg4v_Headers.cpp), the VOP
// (File_Mpeg4v_Vop.cpp), the user data and encoder detection
// (File_Mpeg4v_User_Data.cpp) and the stream description (File_Mpeg4v_Description.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "framework/File__Analyze.h"
#include "util/TextGrid.h"

namespace QuorvintaLib {

// The flags of the complexity estimation header of a video object layer (ISO/IEC
// 14496-2 6.2.3, define_vop_complexity_estimation_header), one bit each: a set flag
// means the VOP headers carry the matching dcecs_ counter.
enum class Mpeg4v_Complexity : std::uint8_t {
    Opaque,
    Transparent,
    Intra_Cae,
    Inter_Cae,
    No_Update,
    Upsampling,
    Intra_Blocks,
    Inter_Blocks,
    Inter4v_Blocks,
    Not_Coded_Blocks,
    Dct_Coefs,
    Dct_Lines,
    Vlc_Symbols,
    Vlc_Bits,
    Apm,
    Npm,
    Interpolate_Mc_Q,
    Forw_Back_Mc_Q,
    Halfpel2,
    Halfpel4,
    Sadct,
    Quarterpel,
};

// What the headers leave for the stream description and the VOP reader; the values
// after a first synchronisation are these defaults.
struct Mpeg4v_Header_Values {
    // Visual object sequence and visual object.
    std::uint8_t profile_and_level_indication = 0; // 0: none
    std::uint8_t colour_primaries = 0xFF;           // 0xFF: none
    std::uint8_t transfer_characteristics = 0xFF;
    std::uint8_t matrix_coefficients = 0xFF;
    // Video object layer.
    std::uint8_t aspect_ratio_info = 0;
    std::uint8_t par_width = 0;
    std::uint8_t par_height = 0;
    std::uint8_t chroma_format = 0xFF; // 0xFF: none
    bool low_delay = false;
    std::uint8_t video_object_layer_shape = 0; // 0 rectangular, 1 binary, 2 binary only, 3 grayscale
    std::uint16_t vop_time_increment_resolution = 0;
    std::uint32_t fixed_vop_time_increment = 0;
    std::uint16_t video_object_layer_width = 0; // 0: none
    std::uint16_t video_object_layer_height = 0;
    bool interlaced = false;
    std::uint8_t sprite_enable = 0; // 1 static, 2 GMC
    std::uint8_t no_of_sprite_warping_points = 0;
    std::uint8_t bits_per_pixel = 8;
    bool quant_type = false;
    bool load_intra_quant_mat = false;
    bool load_nonintra_quant_mat = false;
    bool load_intra_quant_mat_grayscale = false;
    bool load_nonintra_quant_mat_grayscale = false;
    bool quarter_sample = false;
    bool complexity_estimation_disable = false;
    std::uint8_t estimation_method = 0;
    std::uint32_t Complexity_Flags = 0; // bit n: Mpeg4v_Complexity n
    bool data_partitioned = false;
    bool reversible_vlc = false;
    bool newpred_enable = false;
    bool reduced_resolution_vop_enable = false;
    bool scalability = false;
    bool enhancement_type = false;

    bool Has(Mpeg4v_Complexity flag) const { return (Complexity_Flags >> unsigned(flag)) & 1; }
};

class File_Mpeg4v : public File__Analyze {
public:
    File_Mpeg4v();
    ~File_Mpeg4v() override;

    // ---- Creation members: set by a creator after construction, before the first feed --
    // Each input block ends on an element boundary: a buffer without a further start
    // code ends the element being opened.
    bool Whole_Buffer_Elements = false;
    // VOPs are counted up to the framework's Frame_Budget (30, or 2 below a parse speed
    // of 0.3) before the streams are described; creators may lower it.

    // ---- Framework operations -----------------------------------------------------------
    void On_Position_Reset() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    // Also run by the creators that hand over a stream already synchronised, before they
    // set wanted start codes of their own.
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;

    // ---- Synchronisation (File_Mpeg4v.cpp) ----------------------------------------------
    // Moves the buffer position over start codes whose wanted flag is clear; true when it
    // stands on one to read, false when more data is needed.
    bool Skip_Unwanted_Start_Codes();
    // After a header read without error: the start codes expected next, and the wanted
    // flags the header sets.
    enum class After : std::uint8_t {
        First_Sync, // adds to the expected set
        Visual_Object_Sequence_Start,
        Visual_Object_Sequence_End,
        Visual_Object,
        Video_Object_Layer,
        Group_Of_Vop,
        Vop,
        None, // the set is no header's
    };
    void Expect_After(After header);
    // A start code element without any reader; video_object_start_code has no payload,
    // system start codes are no part of the stream.
    void Read_Video_Object_Start();
    void Read_System_Start_Code();

    // ---- Headers (File_Mpeg4v_Headers.cpp) ----------------------------------------------
    void Read_Visual_Object_Sequence_Start();
    void Read_Visual_Object_Sequence_End();
    void Read_Visual_Object();
    void Read_Video_Object_Layer();
    // The layer after its time base, for the shapes other than binary only.
    void Read_Video_Object_Layer_Tools(std::uint8_t verid, std::uint8_t aux_comp_count);
    void Read_Group_Of_Vop();
    // The parts of the layer: the quantisation matrices and the complexity estimation
    // header (ISO/IEC 14496-2 6.2.3).
    void Read_Quant_Matrix(WideText& text);
    void Skip_Quant_Matrix();
    void Read_Complexity_Estimation_Header();
    // Bits needed to write vop_time_increment_resolution - 1, at least 1; 0 for 0.
    static std::uint8_t Increment_Bits_Of(std::uint16_t vop_time_increment_resolution);
    // auxiliary components of a grayscale layer by video_object_layer_shape_extension
    // (ISO/IEC 14496-2 table V2-1).
    static std::uint8_t Aux_Comp_Count(std::uint8_t video_object_layer_shape_extension);
    // Passes over a field; one cut by the element end distrusts it.
    void Skip_Bits(std::uint8_t count);

    // ---- VOP (File_Mpeg4v_Vop.cpp) ------------------------------------------------------
    void Read_Vop();
    // The rest of a coded VOP header with the layer's values (ISO/IEC 14496-2 6.2.5).
    void Read_Vop_Coding_Fields(std::uint8_t vop_coding_type);
    // The VOP's time in milliseconds, counted on across wraps at the second, and in
    // ticks of the resolution, which the VOP step is measured in.
    void Time_Vop(std::uint8_t vop_coding_type, std::uint32_t modulo_time_base, std::uint32_t vop_time_increment);
    void Tick_Vop(std::uint8_t vop_coding_type, std::uint32_t modulo_time_base, std::uint32_t vop_time_increment);
    // The VOP times start again from a group of VOP's time code (or after a jump).
    void Restart_Vop_Times();
    void Check_Vop_Budget();

    // ---- User data (File_Mpeg4v_User_Data.cpp) ------------------------------------------
    void Read_User_Data();
    void Read_Camera_Metadata();
    // The version and date of a DivX 5 or XviD build from the encoder text.
    void Look_Up_Library_Build();

    // ---- Stream description (File_Mpeg4v_Description.cpp) -------------------------------
    void Describe_Picture();
    void Describe_Coding_Tools();
    void Describe_Camera_Metadata();
    // Display flags of an extra field of the Video stream ("N NT": kept out of the
    // default report).
    void Hide_Extra_Field(const char16_t* name);

    // =====================================================================================
    // State
    // =====================================================================================
    // By start-code value: read while the parser walks the stream; flags are only ever set.
    std::array<bool, 256> Wanted_Start_Codes{};
    After Listed_After = After::None; // the header whose expected set Known_Ids holds

    // VOP counters.
    std::uint32_t I_Vops = 0;
    std::uint32_t P_Vops = 0;        // since the last I-VOP
    std::uint32_t B_Vops_In_Row = 0; // since the last VOP that is not a B-VOP
    std::uint32_t Max_B_Vops_In_Row = 0;
    std::uint32_t S_Vops = 0;
    std::uint32_t Uncoded_Vops = 0;
    std::uint32_t Top_Field_First_Count = 0;
    std::uint32_t Bottom_Field_First_Count = 0;
    std::uint64_t Max_Vops_In_Block = 0;

    // Time codes: group-of-VOP seconds (-1: none) and VOP milliseconds (0xFFFF: none).
    std::int32_t First_Gov_Seconds = -1;
    std::int32_t Last_Gov_Seconds = -1;
    std::uint16_t First_Vop_Ms = 0xFFFF;
    std::uint16_t Last_Vop_Ms = 0xFFFF;
    // The latest time shown since the group of VOP: B-VOPs come after the later
    // reference VOP they are shown before, so the last one read is not the last shown.
    std::uint16_t Highest_Vop_Ms = 0xFFFF;

    // VOP times in ticks of vop_time_increment_resolution (ISO/IEC 14496-2 6.3.5): the
    // seconds of the last I-, P- or S-VOP (modulo_time_base counts from the one before),
    // and of the one before it, which a B-VOP counts from; the times of the VOP read last,
    // of the latest shown since the group of VOP and of the stream's first (all ones:
    // none).
    struct {
        std::uint64_t Time_Base = 0;
        std::uint64_t Previous_Time_Base = 0;
        std::uint64_t Last = 0xFFFFFFFFFFFFFFFFull;
        std::uint64_t Highest = 0xFFFFFFFFFFFFFFFFull;
        std::uint64_t First = 0xFFFFFFFFFFFFFFFFull;
    } Vop_Ticks;
    // Without a fixed VOP rate: the smallest difference between the times of VOPs read
    // one after the other (0: none yet), and the greatest common divisor of them all;
    // the VOP step is the smallest when both are equal.
    std::uint64_t Vop_Step = 0;
    std::uint64_t Vop_Step_Divisor = 0;

    // Header values.
    Mpeg4v_Header_Values Header;
    std::uint8_t Default_Verid = 1;       // visual_object_verid, the layer's default
    std::uint8_t Time_Increment_Bits = 0; // width of vop_time_increment
    WideText Intra_Matrix_Text;
    WideText Non_Intra_Matrix_Text;
    bool Vol_Seen = false;

    // Encoder texts and the camera block; kept across synchronisations.
    WideText Library_Text;
    WideText Library_Name;
    WideText Library_Version;
    WideText Library_Date;
    OrnLib::TextGrid Camera_Metadata; // rows (key, value)
};

} // namespace QuorvintaLib
