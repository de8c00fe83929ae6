// File_Mpegv: MPEG-1 video (ISO/IEC 11172-2) and MPEG-2 video (ISO/IEC 13818-2)
// elementary streams, described as one Video stream. Input comes as a raw stream found by
// the parser selection, as the video track a container hands over, or as the
// decoder-specific data of an MPEG-4 systems descriptor.
//
// The parser synchronises on 00 00 01 start codes, reads the sequence header, its
// extensions and the group-of-pictures header, counts pictures from their headers and
// first slices (time codes, field order, pulldown), and describes the stream once a
// frame budget is reached; for large files it then reads only the file's tail for the
// last time code. It decodes no picture. Its parts: synchronisation, framing, dispatch
// and the parse budget (File_Mpegv.cpp), demux cutting (File_Mpegv_Cut.cpp), the sequence,
// extension and group-of-pictures headers (File_Mpegv_Sequence.cpp), pictures and slices
// (File_Mpegv_Picture.cpp), user data (File_Mpegv_User_Data.cpp), the macroblock walk
// (File_Mpegv_Macroblocks.cpp) and the stream description (File_Mpegv_Description.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/File__Analyze.h"
#include "parsers/video/Mpegv_Picture_Record.h"

namespace QuorvintaLib {

class File_AfdBarData;
class File_Ancillary;
struct Mpegv_Vlc_Set;

class File_Mpegv : public File__Analyze {
public:
    File_Mpegv();
    ~File_Mpegv() override;

    // ---- Creation members: set by a creator after construction, before the first feed --
    // 1 MPEG-1, 2 MPEG-2; any extension start code makes it 2.
    std::uint8_t Syntax_Version = 1;
    // Each block holds whole frames: when no further start code is in the buffer, the
    // element ends at the buffer end instead of waiting.
    bool Whole_Buffer_Elements = false;
    // No duration from the group-of-pictures time codes; also set when they prove unusable.
    bool Ignore_Time_Codes = false;
    // The container's ancillary-data parser slot (GXF, MXF): the slice handler creates a
    // File_Ancillary there when it is empty and has it process what it holds.
    std::shared_ptr<File__Analyze>* Container_Ancillary = nullptr;
    // The pictures counted before the description ("Frame_Budget") is the framework's
    // Frame_Budget: 40, or 2 below a parse speed of 0.3; creators may lower it.

    // ---- Framework operations -----------------------------------------------------------
    void On_Position_Reset() override;
    void On_Format_Confirmed() override;
    void On_Populate_Streams() override;
    void On_Refresh_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void Check_Parse_Budget() override;
    bool Cut_Demux_Frame() override;
    // Sets the presentation time of the unit about to be cut, up to `end`, when its
    // picture has no time stamp of its own.
    void Time_Unit_Picture(std::uint64_t end);

    // The body of On_Format_Confirmed, which the other start-code video parsers of the
    // same shape share: one Video stream, appended.
    static void Create_Video_Stream(File__Analyze& parser);

    // ---- Synchronisation and framing (File_Mpegv.cpp) -----------------------------------
    // Moves the buffer position over start codes that no flag wants; true when it stands
    // on one to read, false when more data is needed.
    bool Skip_Unwanted_Start_Codes();
    bool Find_Element_End();

    // ---- Sequence, extension and group-of-pictures headers (File_Mpegv_Sequence.cpp) ----
    void Read_Sequence_Header();
    void Read_Extension();
    void Read_Sequence_Extension();
    void Read_Sequence_Display_Extension();
    void Read_Sequence_Scalable_Extension();
    void Read_Picture_Coding_Extension();
    void Read_Group_Of_Pictures();
    // The duration the time codes give, in milliseconds (computed in 64-bit floating
    // point, see the definition).
    double Time_Code_Duration() const;

    // ---- Pictures and slices (File_Mpegv_Picture.cpp) ------------------------------------
    void Read_Picture_Header();
    void Read_Slice();
    void Count_Picture();
    // True while the frame times are still the ones this parser advanced to after its
    // last picture: the container gave none since.
    bool Times_Are_Own() const;
    // The presentation time of a picture of this type and temporal_reference whose
    // container gave it no time stamp, from the decoding time (an I picture) or from the
    // last I picture's (the others); all ones when it cannot be told, or for the second
    // field of a picture.
    std::uint64_t Own_Show_Time(std::uint8_t picture_coding_type, std::uint16_t temporal_reference,
                                std::uint64_t frame) const;
    // The presentation time of a picture of this temporal_reference, in display order
    // from the last I picture's.
    std::uint64_t Show_Time_From_I(std::uint16_t temporal_reference, std::uint64_t frame) const;
    // The frame duration of a frame_rate_code, in nanoseconds; 0 for the reserved codes.
    static std::uint64_t Frame_Duration_Of(std::uint8_t frame_rate_code);
    // A picture passed over before counting starts: its container's times are used up.
    void Pass_Uncounted_Picture();
    // Moves the frame times past the pictures passed over, once the frame duration
    // `frame` is known.
    void Settle_Passed_Pictures(std::uint64_t frame);
    void Take_Time_Codes();
    void Feed_Container_Ancillary();
    // The picture record of a temporal_reference in the current sequence, created (and the
    // list grown) when missing.
    Mpegv_Picture_Record& Record_At(std::uint32_t temporal_reference);

    // ---- User data (File_Mpegv_User_Data.cpp) ---------------------------------------------
    // Dispatches by the first four bytes (User_Data_Readers); other user data, and any of
    // fewer than four bytes, is read for an encoder text.
    void Read_User_Data();
    void Read_Dvd_Captions();
    void Read_Dtg1_Active_Format();
    void Read_Atsc_User_Data();
    void Read_Atsc_Cc_Data();
    void Read_Atsc_Bar_Data();
    void Read_Scte20_Captions();
    void Read_Encoder_Text();
    // The display aspect ratio of the coded picture that the active-format parser is
    // given: 0 when the headers give none.
    double Coded_Display_Aspect() const;
    // The next record to hand over after a lag: past the last record before `index` that
    // `complete` does not accept (1 when all are).
    std::uint32_t Caption_Restart(std::size_t index, bool (*complete)(const Mpegv_Picture_Record*)) const;
    // `time` moved back by `frames_back` frames (saturating; a time not set stays so).
    std::uint64_t Frames_Earlier(std::uint64_t time, std::uint64_t frames_back) const;
    // When the child takes container times: this parser's, `frames_back` frames earlier.
    void Copy_Times_To(File__Analyze& child, std::uint64_t frames_back);
    // One caption block: a demux payload with its picture's time, then fed to the child.
    void Hand_Over_Chunk(File__Analyze& child, const std::vector<std::uint8_t>& chunk, std::uint64_t frames_back);
    // The display name of the "MPEG Encoder v" texts.
    static WideText Author_Named(const WideText& library);
    // sequence_end_code: a stream of headers only is described at once.
    void Read_Sequence_End();

    // ---- Macroblock walk, "file_macroblocks_parse" (File_Mpegv_Macroblocks.cpp) ---------
    void Read_Slice_Macroblocks();
    void Read_Macroblock();
    void Read_Motion_Vectors(std::uint8_t s, std::uint8_t motion_vector_count, bool field_select, bool dual_prime);
    void Read_Motion_Vector(std::uint8_t s, bool dual_prime);
    void Read_Coded_Block_Pattern(std::uint32_t& pattern);
    void Read_Block(std::uint8_t index, bool intra);

    // ---- Stream description (File_Mpegv_Description.cpp) --------------------------------
    void Describe_Scan_And_Structure();
    void Describe_Pulldown_And_Gop();
    void Describe_Commercial_Name();
    void Set_Wanted_After_Population();

    // ---- Small helpers ------------------------------------------------------------------
    // After the last field, with the bit reader stopped: zero bytes up to the element end
    // are skipped; any other byte distrusts the element. True when the element ended
    // there and is sound.
    bool Element_Ends_Exactly();
    std::uint32_t Width() const { return std::uint32_t(Horizontal_Size_Value) + Horizontal_Size_Extension * 4096u; }
    std::uint32_t Height() const { return std::uint32_t(Vertical_Size_Value) + Vertical_Size_Extension * 4096u; }
    // Frame rate with the sequence extension's factor.
    float Frame_Rate() const;
    // The aspect value a caption or ancillary parser is given: the MPEG-1 pixel aspect or
    // the MPEG-2 display aspect of aspect_ratio_information.
    float Aspect_Table_Value() const;

    // =====================================================================================
    // State
    // =====================================================================================

    // Wanted start codes: three flags per start-code value, a start code is parsed while
    // any of them is set. The handlers set and clear them for different reasons.
    static constexpr std::uint8_t Want_0 = 1, Want_1 = 2, Want_2 = 4;
    std::array<std::uint8_t, 256> Wanted_Start_Codes{};
    void Set_Wanted(std::uint8_t code, std::uint8_t flag) { Wanted_Start_Codes[code] |= flag; }
    void Clear_Wanted(std::uint8_t code, std::uint8_t flag) { Wanted_Start_Codes[code] &= std::uint8_t(~flag); }
    void Put_Wanted(std::uint8_t code, std::uint8_t flag, bool on) { on ? Set_Wanted(code, flag) : Clear_Wanted(code, flag); }
    void Set_Slices_Wanted(bool on);

    // Picture records, by Records_Base + temporal_reference.
    std::vector<std::unique_ptr<Mpegv_Picture_Record>> Picture_Records;
    std::uint32_t Records_Base = 0;

    // Caption and active-format children, made by the user-data handler on first use
    // (File_DtvccTransport for A/53 and DVD captions, File_Scte20).
    std::unique_ptr<File__Analyze> Atsc_Caption_Parser;
    std::unique_ptr<File__Analyze> Dvd_Caption_Parser;
    std::unique_ptr<File__Analyze> Scte20_Parser;
    std::uint32_t Atsc_Next_Record = 0;
    std::uint32_t Scte20_Next_Record = 0;
    bool Atsc_Captions_Seen = false;
    bool Dvd_Captions_Seen = false;
    bool Scte20_Captions_Seen = false;
    std::unique_ptr<File_AfdBarData> Dtg1_Afd_Parser;
    std::unique_ptr<File_AfdBarData> Atsc_Bar_Parser;
    std::unique_ptr<File_AfdBarData> Ancillary_Afd_Parser;
    bool Ancillary_Seen = false;
    // The caption children whose Text streams On_Refresh_Streams merges, with the position
    // of each child's first Text stream in this parser.
    struct Text_Child {
        std::unique_ptr<File__Analyze> File_Mpegv::*Parser;
        std::uint32_t First_Text;
    };
    std::array<Text_Child, 3> Text_Children = {{{&File_Mpegv::Atsc_Caption_Parser, 0},
                                                {&File_Mpegv::Dvd_Caption_Parser, 0},
                                                {&File_Mpegv::Scte20_Parser, 0}}};

    // Encoder text found in user data.
    WideText Encoded_Library;
    WideText Encoded_Library_Name;
    WideText Encoded_Library_Version;

    // Quantiser matrices of the first sequence header that loads them, as hexadecimal.
    WideText Intra_Matrix_Text;
    WideText Non_Intra_Matrix_Text;

    // Bytes always parsed at the start and at the end of a file.
    std::uint64_t Head_Size = 1048576;
    std::uint64_t Tail_Size = 1048576;
    // The next start code met at a sync check may add a frame-index entry.
    bool Index_Entry_Pending = true;
    // "file_macroblocks_parse", taken at the first synchronisation.
    bool Macroblocks_Mode = false;
    // Slices that did not end exactly where their last field or macroblock did: in
    // macroblocks mode, a walk that went astray.
    std::uint32_t Slices_Distrusted = 0;
    // The parse-budget stop was made ("Budget_Checked"). The framework's own flag also
    // ends the pass, which must go on when no jump follows.
    bool Budget_Stop_Made = false;

    // ---- Sequence header and extensions --------------------------------------------------
    std::uint16_t Horizontal_Size_Value = 0;
    std::uint16_t Vertical_Size_Value = 0;
    std::uint8_t Aspect_Ratio_Information = 0;
    std::uint8_t Frame_Rate_Code = 0;
    std::uint32_t Bit_Rate_Value = 0;
    bool Bit_Rate_Value_Constant = false;
    std::uint16_t Vbv_Buffer_Size_Value = 0;
    bool Load_Intra_Matrix = false;
    bool Load_Non_Intra_Matrix = false;
    std::uint8_t Profile_And_Level = 0;
    bool Profile_Escape = false;
    std::uint8_t Profile = 255;
    std::uint8_t Level = 255;
    bool Progressive_Sequence = true;
    std::uint8_t Chroma_Format = 0;
    std::uint8_t Horizontal_Size_Extension = 0;
    std::uint8_t Vertical_Size_Extension = 0;
    std::uint16_t Bit_Rate_Extension = 0;
    std::uint8_t Vbv_Buffer_Size_Extension = 0;
    std::uint8_t Frame_Rate_Extension_N = 0;
    std::uint8_t Frame_Rate_Extension_D = 0;
    std::uint8_t Video_Format = 5;
    std::uint8_t Colour_Primaries = 255;
    std::uint8_t Transfer_Characteristics = 255;
    std::uint8_t Matrix_Coefficients = 255;
    std::uint16_t Display_Horizontal_Size = 0;
    std::uint16_t Display_Vertical_Size = 0;

    // ---- Picture coding extension and field order ----------------------------------------
    std::uint8_t Intra_Dc_Precision = 255;
    std::uint8_t Picture_Structure = 0;
    bool Top_Field_First = false;
    bool Repeat_First_Field = false;
    bool Progressive_Frame = false;
    bool Low_Delay = false; // of the sequence extension: no B pictures, no reordering
    bool Field_Pair_Open = false;
    std::uint32_t Progressive_Frame_Count = 0;
    std::uint32_t Top_Field_First_Count = 0;
    std::uint32_t Bottom_Field_First_Count = 0;

    // ---- Rates and group of pictures -----------------------------------------------------
    float Header_Frame_Rate = 0;       // frame rate of the time-code arithmetic
    std::uint64_t Frame_Duration_Ns = 0;
    bool Sequence_Header_Seen = false; // since the last position reset
    bool Gop_Seen = false;             // the first group of pictures was read
    bool Drop_Frame_Flag = false;      // of the first group of pictures
    bool Closed_Gop = false;
    bool Broken_Link = false;
    bool Gop_Counted = false;          // since the last reset of the wanted start codes
    static constexpr std::uint32_t No_Time_Code = 0xFFFFFFFF;
    std::uint32_t Gop_Time_Code = No_Time_Code; // seconds of the latest group of pictures
    std::uint8_t Gop_Pictures = 255;
    std::uint32_t First_Time_Code = No_Time_Code;
    std::uint8_t First_Time_Code_Frames = 255;
    std::uint32_t Last_Time_Code = No_Time_Code;
    std::uint8_t Last_Time_Code_Frames = 255;
    std::uint8_t Reference_Pictures_Seen = 0; // I and P pictures since the last group, up to 2

    // ---- Pictures --------------------------------------------------------------------------
    std::uint16_t Temporal_Reference = 0;
    std::uint8_t Picture_Coding_Type = 255;
    std::uint16_t Vbv_Delay = 0;
    static constexpr std::uint16_t No_Temporal_Reference = 0xFFFF;
    std::uint16_t Last_Temporal_Reference = No_Temporal_Reference;
    bool Counting_Started = false; // an I or D picture was met since the last position reset
    std::uint16_t I_Temporal_Reference = 0;
    std::uint64_t I_Show_Time = All_Ones;
    std::uint32_t B_Picture_Count = 0;
    // The frame times as the last counted picture left them (all ones: none yet).
    std::uint64_t Own_Show = All_Ones;
    std::uint64_t Own_Decode = All_Ones;
    // How long an I picture of temporal_reference 0 waits after its decoding before it
    // is shown, as the last I picture with time stamps of its own gave it; all ones
    // until one did (one frame then, none in a low-delay sequence).
    std::uint64_t Reorder_Delay = All_Ones;
    // Pictures passed over since the container's decoding time Passed_Decode, still to
    // be added to the times.
    std::uint32_t Passed_Pictures = 0;
    std::uint64_t Passed_Decode = All_Ones;
    // The picture whose header was read last is still to be counted by its first slice
    // (in macroblocks mode every slice is read, and only the first one counts it).
    bool Picture_Count_Pending = false;

    // ---- Macroblock layer (macroblocks mode) -------------------------------------------------
    std::uint8_t F_Code[2][2] = {{15, 15}, {15, 15}};
    bool Frame_Pred_Frame_Dct = false;
    bool Concealment_Motion_Vectors = false;
    bool Intra_Vlc_Format = false;
    std::uint8_t Scalable_Mode = 0;
    bool Sequence_Scalable = false;
    std::uint8_t Block_Count = 6;
    const Mpegv_Vlc_Set* Vlc_Tables = nullptr;
};

} // namespace QuorvintaLib
