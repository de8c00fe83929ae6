// File_Avc: H.264/AVC video (ITU-T H.264 | ISO/IEC 14496-10), described as one Video
// stream. Three input forms: an Annex B byte stream (NAL units behind 00 00 01 or
// 00 00 00 01), NAL units behind a big-endian length field (the ISO/IEC 14496-15 sample
// form of MP4, Matroska, FLV and AVI), and the AVCDecoderConfigurationRecord those
// containers keep in their track headers.
//
// The parser synchronises on start codes, removes the emulation prevention bytes of
// each NAL unit, reads the parameter sets with their VUI and HRD values and describes
// the stream from them; it decodes no picture. Its parts: framing, synchronisation and
// dispatch (File_Avc.cpp), parameter sets (File_Avc_Parameter_Sets.cpp), slice headers
// (File_Avc_Slices.cpp), the picture order and the frame times
// (File_Avc_Picture_Order.cpp, File_Avc_Gop.cpp), SEI messages (File_Avc_Sei.cpp), the
// captions handed on in display order (File_Avc_Captions.cpp), the stream description
// (File_Avc_Description.cpp), and the configuration record with the duplicate output
// (File_Avc_Duplicate.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Duplicate.h"
#include "parsers/video/Avc_Parameter_Sets.h"
#include "parsers/video/Avc_Picture_Slot.h"
#include "parsers/video/Avc_Slice_Header.h"
#include "parsers/text/File_DtvccTransport.h"

namespace QuorvintaLib {

class File_Avc : public File__Duplicate {
public:
    File_Avc();
    ~File_Avc() override;

    // Captions were met in the pictures (their streams come at the conclusion).
    bool Has_Captions() const { return Captions_Seen || Caption_Parser != nullptr; }
    // Whether a feed now of `more` bytes in which no start code begins (nor one that goes
    // on into the bytes after them), ending at `end` in an input of `input_size` bytes,
    // would only be held: the unit whose end is searched goes on past them, and nothing
    // else changes but the count of bytes fed. A container may then hand such bytes
    // over later, in one feed made as the last of them would have been.
    bool Would_Only_Hold(std::uint64_t more, std::uint64_t end, std::uint64_t input_size) const;
    // The block of `length` bytes fed next is such bytes: no start code begins in it, nor
    // one in the bytes held before it that goes on into it. The search for the end of
    // the unit passes over it. Set just before the feed and cleared (0) after it.
    void Expect_Start_Code_Free(std::uint64_t length) { Free_Block_Length = length; }

    // ---- Creation members: set by a creator after construction, before the first feed --
    // Each input block ends on a NAL-unit boundary: a buffer without a further start
    // code ends the NAL unit (and the access unit the demux cutting searches).
    bool Whole_Buffer_Elements = false;
    // The next element is an AVCDecoderConfigurationRecord.
    bool Configuration_Record_First = false;
    // NAL units are behind a big-endian length of Length_Size_Minus_One + 1 bytes;
    // creators then also clear the framework's Needs_Sync.
    bool Length_Prefixed = false;
    // Frames are counted up to the framework's Frame_Budget ("Frame_Target") before the
    // streams are described; creators may lower it, and a regular GOP structure, 8
    // intra pictures or the end of the input lower it too.

    // ---- Framework operations -----------------------------------------------------------
    std::uint64_t Take_Duplicate_Bytes_At(std::uint32_t target) override;
    std::uint64_t Take_Duplicate_Bytes_Named(const WideText& target) override;
    void On_Position_Reset() override;
    void Apply_Duplicate_Requests() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;
    // A stream whose slices were never read (no sound picture parameter set came) is
    // still described from its sequence parameter set at the input end.
    void On_Input_End() override;
    bool Pass_Would_Wait() override;
    bool Take_Duplicate_Request(const WideText& request) override;

    // ---- NAL-unit framing and dispatch (File_Avc.cpp) -----------------------------------
    // Sets the size of the NAL unit being opened from the next start code; false when
    // its end is not in the buffer yet.
    bool Find_Nal_End();
    std::uint64_t Search_Nal_End() const;
    bool Nal_End_May_Follow() const;
    // Moves the buffer position over NAL units of types neither wanted nor duplicated;
    // true when it stands on one to read, false when more data is needed.
    bool Skip_Unwanted_Nal_Units();
    // The one-byte NAL unit header: forbidden_zero_bit, nal_ref_idc, nal_unit_type.
    void Read_Nal_Unit_Header(std::uint8_t& nal_unit_type);
    // The three bytes after the header of types 14 and 20 (H.264 7.3.1.1, G.7.3.1.1,
    // H.7.3.1.1); the flag tells the SVC form from the MVC form.
    void Read_Nal_Unit_Header_Extension(bool& svc_extension_flag);
    // The body of one NAL unit, its emulation prevention bytes already removed.
    void Read_Nal_Unit_Payload(std::uint8_t nal_unit_type, bool svc_extension_flag);
    // Types read by later stages, and types without a reader: the payload is passed over.
    void Pass_Nal_Unit();
    // Forgets the picture order, the counters of the pictures it placed and the timing
    // (at the first synchronisation and after a jump).
    void Reset_Picture_Order();

    // ---- Parameter sets (File_Avc_Parameter_Sets.cpp) -----------------------------------
    using Seq_Parameter_Set_List = std::vector<std::unique_ptr<Avc_Seq_Parameter_Set>>;
    // seq_parameter_set_data into `list`; false when nothing usable was stored.
    bool Read_Seq_Parameter_Set_Data(Seq_Parameter_Set_List& list, std::uint32_t& seq_parameter_set_id);
    std::unique_ptr<Avc_Vui_Parameters> Read_Vui_Parameters();
    std::unique_ptr<Avc_Hrd_Parameters> Read_Hrd_Parameters();
    void Skip_Scaling_List(std::uint32_t entries);
    void Read_Seq_Parameter_Set();
    void Read_Subset_Seq_Parameter_Set();
    void Skip_Svc_Extension();
    void Read_Mvc_Extension(std::uint32_t seq_parameter_set_id);
    void Read_Pic_Parameter_Set();
    void Read_Access_Unit_Delimiter();
    void Read_Filler_Data();
    // After a sound sequence or subset sequence parameter set: picture parameter sets
    // and the end-of-sequence and end-of-stream units are read from now on.
    void Want_After_Seq_Parameter_Set(std::uint8_t nal_unit_type);
    // Grows the picture slots to hold the order span of a new sequence parameter set.
    void Size_Picture_Slots(std::uint32_t span);
    // The valid set of this id, from the sequence parameter sets, else the subset ones.
    const Avc_Seq_Parameter_Set* Active_Seq_Parameter_Set(std::uint32_t seq_parameter_set_id) const;

    // ---- Slice headers (File_Avc_Slices.cpp) ---------------------------------------------
    // Types 1 and 20 (multiview form); type 5, which must be read to its end.
    void Read_Slice_Header();
    void Read_Idr_Slice();
    void Skip_Ref_Pic_List_Modification(std::uint32_t slice_type, bool multiview);
    void Skip_Pred_Weight_Table(std::uint32_t chroma_array_type, std::uint32_t num_ref_idx_l0_active_minus1,
                                std::uint32_t num_ref_idx_l1_active_minus1, bool bidirectional);
    // The memory_management_control_operation values, in order.
    std::vector<std::uint32_t> Read_Dec_Ref_Pic_Marking(bool idr);

    // ---- Picture order, counting and times (File_Avc_Picture_Order.cpp) -----------------
    // What a sound slice changes, in order: the intra count, the picture's slot, the
    // frame duration and times, the frame counters and the population.
    void Count_Slice(const Avc_Slice_Header& slice, const Avc_Seq_Parameter_Set& set,
                     const Avc_Pic_Parameter_Set& picture_set);
    // The picture order count of a slice opening a picture, and its slot; `delta` is the
    // move of the current slot. False when the picture cannot be placed (distrusted).
    bool Place_Picture(const Avc_Slice_Header& slice, const Avc_Seq_Parameter_Set& set,
                       const Avc_Pic_Parameter_Set& picture_set, std::int64_t& delta);
    // Takes the first Slot_Span slots out of the list, their letters into Gop_Pattern.
    void Flush_Slot_Span();
    static void Free_Picture_Slot(std::unique_ptr<Avc_Picture_Slot>& slot);
    // Gop_Pattern followed by the letters of the slots at even indexes.
    std::string Slot_Letters() const;

    // ---- GOP and field-order texts (File_Avc_Gop.cpp) -----------------------------------
    // "M=3, N=12" from picture-type letters in display order; empty when the groups
    // between I pictures are not regular.
    std::string Gop_Structure_Text(const std::string& text) const;
    // "TFF" or "BFF" from top/bottom letters in display order.
    static std::string Field_Order_Text(const std::string& text);

    // ---- SEI messages (File_Avc_Sei.cpp) ------------------------------------------------
    void Read_Sei();
    void Read_Sei_Message();
    void Read_Buffering_Period(std::uint64_t payload_size);
    void Read_Initial_Cpb_Delays(Avc_Hrd_Parameters& hrd);
    void Read_Pic_Timing(std::uint64_t payload_size);
    void Read_User_Data_Registered(std::uint64_t payload_size);
    void Read_Atsc_User_Data();
    void Keep_Cc_Data();
    void Read_User_Data_Unregistered(std::uint64_t payload_size);
    void Read_Encoder_Text(std::uint64_t length);
    void Read_Recovery_Point(std::uint64_t payload_size);
    void Read_Encoder_Banner(std::uint64_t payload_size);
    static bool Sps_Has_Hrd(const Avc_Seq_Parameter_Set& set);

    // ---- Captions (File_Avc_Captions.cpp) ------------------------------------------------
    // Hands the captions of the slots that no picture still to come can precede to the
    // caption parser, in display order.
    void Emit_Captions(std::uint32_t seq_parameter_set_id);
    // At the end of the input: the captions of every slot left, in display order.
    void Emit_Remaining_Captions();
    // The captions of the slot at `index`: a demux payload, then to the caption parser,
    // both at input position `position`.
    void Hand_Over_Captions(std::uint32_t index, std::uint64_t position);

    // ---- Configuration record and duplicate output (File_Avc_Duplicate.cpp) ------------
    // AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.2.4.1): its parameter sets go
    // through the NAL dispatch; a profile or level that differs from the first sequence
    // parameter set's is kept as the muxing text.
    void Read_Configuration_Record();
    // One parameter-set entry of the record (`nal_unit_type` 7 or 8); false when it
    // reaches past the record (the entry is not read).
    bool Read_Record_Entry(std::uint8_t nal_unit_type);
    // Called for each duplicated NAL unit (`picture` all ones) and each duplicated slice
    // (`picture`: pic_order_cnt_lsb or frame_num), with the unit being read.
    void Write_Duplicate(std::uint8_t nal_unit_type, std::uint32_t upper_id, std::uint32_t picture);
    // A block of the duplicate output: its 32-byte header, then `length` bytes.
    void Emit_Duplicate_Block(bool configuration, const std::uint8_t* payload, std::size_t length);
    // Room for `more` bytes after Duplicate_Length, the buffer grown up to its limit;
    // false when that would pass the limit.
    bool Make_Duplicate_Room(std::size_t more);
    // Writes the access unit collected so far, unless it was dropped.
    void Flush_Duplicate_Access_Unit();

    // ---- Stream description (File_Avc_Description.cpp) ----------------------------------
    void Describe_Seq_Parameter_Set(const Avc_Seq_Parameter_Set& set, std::size_t index);
    void Prefix_Subset_Profile(const Avc_Seq_Parameter_Set& set);
    // profile_idc name, "@L", level_idc / 10 with one decimal.
    static WideText Profile_Text(const Avc_Seq_Parameter_Set& set);
    // From aspect_ratio_idc or sar_width / sar_height; 1 without VUI values.
    static float Pixel_Aspect_Ratio(const Avc_Seq_Parameter_Set& set);
    // The field order and GOP texts of the slots, into Slot_Texts.
    void Read_Slot_Texts();

    // =====================================================================================
    // State
    // =====================================================================================
    struct Nal_Type_Flag {
        bool Wanted = false;     // read while the parser searches start codes
        bool Duplicated = false; // copied to the duplicate output
    };
    // By nal_unit_type; flags are only ever set.
    std::array<Nal_Type_Flag, 256> Nal_Type_Flags{};

    Seq_Parameter_Set_List Seq_Parameter_Sets;        // by seq_parameter_set_id
    Seq_Parameter_Set_List Subset_Seq_Parameter_Sets; // by seq_parameter_set_id
    std::vector<std::unique_ptr<Avc_Pic_Parameter_Set>> Pic_Parameter_Sets; // by pic_parameter_set_id

    // Picture-order model: slots indexed by Base_Index + picture order count.
    std::vector<std::unique_ptr<Avc_Picture_Slot>> Picture_Slots;
    std::uint32_t Slot_Span = 0;
    std::uint32_t Base_Index = 0;
    std::uint32_t Current_Index = 0;
    std::uint32_t Highest_Index = 0;
    // No slot at or past this one is occupied. Highest_Index is no such bound: a new
    // start of the order lowers it over the slots it keeps.
    std::size_t Slots_End = 0;
    std::size_t Occupied_Slots_End() const { return std::min(Slots_End, Picture_Slots.size()); }
    std::uint32_t Output_Index = 0;
    std::int64_t Lowest_Poc = 0;
    std::uint32_t Prev_Poc_Msb = 0;
    std::uint32_t Prev_Poc_Lsb = 0xFFFFFFFF;
    std::uint32_t Prev_Top_Poc = 0xFFFFFFFF;
    std::uint32_t Prev_Frame_Num = 0xFFFFFFFF;
    std::uint32_t Prev_Frame_Num_Offset = 0xFFFFFFFF;
    std::string Gop_Pattern; // picture-type letters of the pictures that left the slots

    // Counters.
    std::uint32_t Intra_Picture_Count = 0;
    std::uint32_t Top_Field_Count = 0;
    std::uint32_t Bottom_Field_Count = 0;
    std::uint32_t Field_Picture_Count = 0;
    std::uint32_t Frame_Picture_Count = 0;
    // Pictures whose pic_struct shows both fields, top first (3, 5) or bottom first (4,
    // 6): the field order of interlaced frames, which the slots of frames do not give.
    std::uint32_t Top_First_Pic_Structs = 0;
    std::uint32_t Bottom_First_Pic_Structs = 0;

    // Timing. Without fixed_frame_rate_flag, a tick giving more frames a second than this
    // is a clock (90 kHz and the like), not a field's or a frame's duration.
    static constexpr double Highest_Nominal_Frame_Rate = 300;
    std::uint64_t Frame_Duration_Ns = 0;
    std::uint8_t Frame_Repeat = 1; // 2 or 3 for frame doubling or tripling (pic_struct 7, 8)
    std::uint8_t Nal_Ref_Idc = 0;  // of the NAL unit being read
    std::uint8_t Searched_Nal_Type = 0; // of the unit whose end is being searched (Scan_Offset set)
    std::uint64_t Free_Block_Length = 0; // Expect_Start_Code_Free
    bool Gop_Checked = false;

    // Captions: the cc_data met since the last picture, and their parser.
    std::unique_ptr<Avc_Picture_Slot> Pending_Captions;
    std::unique_ptr<File_DtvccTransport> Caption_Parser;
    bool Captions_Seen = false;
    // seq_parameter_set_id shared by the messages of the SEI NAL unit being read; all
    // ones until a buffering period names one.
    std::uint32_t Sei_Seq_Parameter_Set_Id = 0xFFFFFFFF;

    // Encoder and container texts, written as they are found.
    WideText Encoded_Library;
    WideText Encoded_Library_Name;
    WideText Encoded_Library_Version;
    WideText Encoded_Library_Date;
    WideText Encoded_Library_Settings;
    WideText Nominal_Bit_Rate;
    WideText Muxing_Mode;

    // lengthSizeMinusOne of the configuration record; 255 until one is read.
    std::uint8_t Length_Size_Minus_One = 255;

    // Duplicate output. The buffer is sized when the first output starts
    // (Duplicate_Buffer_Size bytes) and is not allocated per frame; an access unit that
    // needs more makes it grow, up to Duplicate_Buffer_Limit. An access unit larger than
    // that is dropped whole.
    static constexpr std::size_t Duplicate_Buffer_Size = 1048576;
    static constexpr std::size_t Duplicate_Buffer_Limit = 64u * 1024 * 1024;
    Duplicate_Target Duplicate_Output;
    std::vector<std::uint8_t> Duplicate_Buffer;
    std::uint32_t Duplicate_Length = 0;
    std::uint32_t Duplicate_Picture = 0xFFFFFFFF;
    bool Duplicate_Started = false;
    bool Duplicate_Flv_Form = false;
    bool Duplicate_Dropping = false; // the access unit being collected is too large
    // The NAL unit being read, from its header byte to its end (escapes included, no
    // trailing zeros), for the writer; null outside Read_Element_Body.
    const std::uint8_t* Duplicate_Unit = nullptr;
    std::size_t Duplicate_Unit_Size = 0;
    // Set by the parameter-set readers when the unit being read was stored.
    bool Parameter_Set_Stored = false;
    // Slice NAL units were passed over, unread, after a sound sequence parameter set.
    bool Slices_Without_Pps = false;

    // "ScanOrder" and "Format_Settings_GOP" of the description being written.
    struct {
        std::string Scan_Order;
        std::string Gop;
    } Slot_Texts;

    // Input position where the NAL unit being read ends (its emulation prevention bytes
    // and trailing zeros included).
    std::uint64_t Nal_End = All_Ones;
    // Input position of its start code.
    std::uint64_t Nal_Start = All_Ones;

private:
    // The payload of a NAL unit without its emulation prevention bytes, when it had any;
    // kept between units so that copies do not allocate.
    std::vector<std::uint8_t> Unescaped_Payload;
    std::vector<std::uint64_t> Escape_Positions;
};

} // namespace QuorvintaLib
