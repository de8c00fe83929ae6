// File_DvDif: DV streams made of DIF blocks (IEC 61834 consumer DV, SMPTE 314M DVCPRO
// and DVCPRO 50, and the 100 Mbit/s variant of the same block structure).
//
// A DIF block is 80 bytes (3 ID bytes, 77 data bytes); 150 blocks make a DIF sequence,
// 10 (525/60) or 12 (625/50) sequences make one channel of a frame, and a frame holds
// one channel (25 Mbit/s), two (50 Mbit/s, FSC 0 then 1) or four (100 Mbit/s, FSC and
// FSP). The parser recognises the stream at its first frame start, checks the order of
// the blocks, reads the header, subcode, VAUX and AAUX packs, describes the streams
// after its first whole frames and, with frame cutting on, delivers every frame.
//
// Containers create it as a sub-parser for DV essence; see the construction interface
// below. The parser reads its file again for its first seek (File_DvDif_Seek.cpp).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Eia608;

// The parser's own state, in a base without virtual functions. The block-order check,
// the element header and the block readers read and write it at every 80-byte DIF block;
// UndefinedBehaviorSanitizer's type check, which a fuzzing build makes at each access to a
// member of a class with virtual functions, is not made on members of this one, and at a
// few dozen accesses per block it cost more than the parse itself.
struct DvDif_State {
    // ---- Construction interface for containers -------------------------------------------
    // Not 0: every 4-byte element is the data of one pack with this id (set it before each
    // 4-byte feed); the AVI DV stream information is read this way.
    std::uint8_t Pack_Only_Id = 0;
    // Set: AAUX source packs create no audio stream.
    std::uint8_t Ignore_Audio = 0;
    // Containers may also set the framework's frame cutting and demux level, and its
    // container bit rate (Container_Bit_Rate), before feeding.

    // =====================================================================================
    // State, in the order of the format's description.
    // =====================================================================================
    // One audio stream: its field names and values, in the order first written.
    struct Audio_Record {
        std::vector<std::pair<std::string, WideText>> Fields;
        void Set(const char* name, const WideText& value);
    };
    std::vector<Audio_Record> Audio_Streams;
    // STYPE, SMP and QU of the AAUX source pack Audio_Streams were last written from
    // (1 << 16 | STYPE << 8 | SMP << 3 | QU); 0: none yet.
    std::uint32_t Audio_Source_Written = 0;
    std::vector<std::unique_ptr<File_Eia608>> Caption_Parsers;
    WideText Recorded_Date_Text;
    WideText Recorded_Time_Text;
    WideText Camera_Text;
    std::uint64_t First_Time_Code_Ms = All_Ones;
    std::uint64_t Channel_Frame_Bytes = 0;       // 120000 or 144000 from the last header block
    std::uint8_t Current_Sct = 0xFF;             // 0xFF: none
    std::uint8_t Previous_Sct = 4;
    std::uint8_t Current_Dseq = 0;
    std::uint8_t Previous_Dseq = 0;
    std::uint8_t Current_Dbn = 0;
    std::array<std::uint8_t, 8> Last_Dbn{0, 1, 2, 8, 134, 0, 0, 0};
    std::uint8_t Video_Stype = 0xFF;             // 0xFF: no VAUX source pack yet
    std::uint8_t Audio_Stype = 0xFF;             // 0xFF: no AAUX source pack yet
    std::uint8_t Fsc = 0;
    std::uint8_t Id1_Bit2 = 0;
    std::uint8_t Dsf = 0;                        // 0: 525/60, 1: 625/50
    std::uint8_t Header_Seen = 0;
    std::uint8_t Apt = 0xFF;
    std::uint8_t Tf1 = 0;                        // transmitting flags: 1 = not to be read
    std::uint8_t Tf2 = 0;
    std::uint8_t Tf3 = 0;
    std::uint8_t Display_Code = 0;
    std::uint8_t Subcode_Ap3 = 0xFF;
    std::uint8_t Field_Flag_Ff = 0;
    std::uint8_t Field_Flag_Fs = 0;
    std::uint8_t Interlace_Flag = 0;
    std::uint8_t Video_50Hz = 0;
    std::uint8_t Fsc_Seen = 0;                   // two channels (50 Mbit/s or more)
    std::uint8_t Id1_Bit2_Clear_Seen = 0;        // four channels (100 Mbit/s)
    std::uint8_t Vaux_Control_Seen = 0;
    std::uint8_t Aaux_Lf = 0;
    std::uint8_t Seek_Info_Ready = 0;

    // Frame bookkeeping. A frame is open from one frame start to the next; the channels it
    // carried count once it is whole, so that one stray block cannot change the class.
    std::uint64_t Verified_Position = All_Ones;  // block whose continuity was last recorded
    bool Frame_Start_Here = false;               // that block opens a frame
    bool Frame_Open = false;
    std::uint64_t Whole_Frames = 0;
    // Sound header blocks of the open frame per channel: index FSC | (FSP clear) << 1.
    std::array<std::uint32_t, 4> Frame_Channel_Headers{};
    // Input position of the last frame start whose header block was read; all ones after
    // a jump. The read size follows the grid of frames it sets.
    std::uint64_t Last_Frame_Start = All_Ones;
    // Frames taken as one step (the tests check that regular frames are).
    std::uint64_t Frame_Steps_Taken = 0;

    // Frame cutting: the next cut window does not start at a frame start (no frame start
    // followed the frame before within twice its nominal length, so it was cut at that
    // length or at its first block out of place); its bytes go out in pieces of at most
    // Cut_Gap_Piece bytes, one block less than that frame, up to the next frame start.
    bool Cut_Gap = false;
    std::uint64_t Cut_Gap_Piece = 0;
};

class File_DvDif : public File__Analyze, public DvDif_State {
public:
    File_DvDif();
    ~File_DvDif() override;

    // ---- Framework operations ------------------------------------------------------------
    void On_Position_Reset() override;
    void On_Populate_Streams() override;
    void On_Conclude() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Check_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Cut_Demux_Frame() override;
    void On_Pass_Done() override;

    // ---- Block and pack readers (File_DvDif_Packs.cpp) -----------------------------------
    void Read_Header_Block();
    void Read_Subcode_Block();
    void Read_Vaux_Block();
    void Read_Audio_Block();
    void Read_Video_Block();
    void Read_Pack();
    // The pack of row `row_number` (1-based) of the pack table, unless a transmitting
    // flag hides it or its data says "no information".
    void Dispatch_Pack(std::uint8_t row_number, std::uint32_t data);
    // `bytes` more bytes of the element are in the window and the stack has room for a
    // child element: such a child is read where it lies, without opening it.
    bool Whole_In_Element(std::uint64_t bytes) const
    {
        return Element_Cursor <= Element_Length && Element_Length - Element_Cursor >= bytes
               && Level + 1 < Element_Stack_Size && Overflow_Depth == 0;
    }
    void Read_Time_Code_Pack(std::uint32_t data);
    void Read_Binary_Group_Pack(std::uint32_t data);
    void Read_Aaux_Source_Pack(std::uint32_t data);
    void Read_Aaux_Source_Control_Pack(std::uint32_t data);
    void Read_Aaux_Rec_Date_Pack(std::uint32_t data);
    void Read_Aaux_Rec_Time_Pack(std::uint32_t data);
    void Read_Vaux_Source_Pack(std::uint32_t data);
    void Read_Vaux_Source_Control_Pack(std::uint32_t data);
    void Read_Vaux_Rec_Date_Pack(std::uint32_t data);
    void Read_Vaux_Rec_Time_Pack(std::uint32_t data);
    void Read_Closed_Caption_Pack(std::uint32_t data);
    void Read_Camera1_Pack(std::uint32_t data);
    void Read_Camera2_Pack(std::uint32_t data);
    // Texts of a recording date pack (YYYY-MM-DD) and of a recording time pack
    // (HH:MM:SS.mmm); empty when the pack holds no valid value.
    static WideText Rec_Date_Text(std::uint32_t data);
    WideText Rec_Time_Text(std::uint32_t data);

    // ---- Stream description (File_DvDif_Streams.cpp) ------------------------------------
    void Describe_Video();
    void Describe_Bit_Rate(bool hd_size);
    void Describe_Audio();
    void Describe_Container_Bit_Rate();
    void Describe_Commercial_Name(bool hd_size);
    void Describe_Time_Code();
    void Describe_Captions();

    // ---- Seeking (File_DvDif_Seek.cpp) --------------------------------------------------
    // Reads this parser's file again, alone, to learn the bit-rate class and the frame
    // rate before the first seek: 1 when it is DV, 0 when not (or it does not open).
    int Learn_Seek_Info();
    std::uint64_t Seek_Frame_Bytes() const;
    // The frame clock: the whole nanoseconds a frame steps the times by, and the time of
    // a frame counted from the start.
    std::uint64_t Frame_Clock_Step() const;
    std::uint64_t Frame_Clock_Time(std::uint64_t frame) const;

    // ---- Frame starts and continuity (File_DvDif.cpp) -----------------------------------
    // The eight block IDs at `p` (640 bytes) open a frame: DIF sequence 0 of channel 0.
    // With `weak_header`, only the sequence number of the header block is tested.
    static bool Is_Frame_Start(const std::uint8_t* p, bool weak_header);
    // The nominal length of the frame that starts at `p`, as far as `available` bytes
    // show it: one channel of 10 or 12 DIF sequences by the header's DSF bit, and one
    // channel more for each DIF sequence 0 of another channel where the one before ends.
    static std::uint64_t Nominal_Frame_Bytes(const std::uint8_t* p, std::uint64_t available);
    // The `length` bytes at `p` are one frame by its own header: a frame start whose
    // nominal length, as those bytes show it, is `length`.
    static bool Is_One_Frame(const std::uint8_t* p, std::uint64_t length);
    // Offset of the first DIF block among the first `length` bytes (at least a block)
    // of the frame at `p` that does not carry the IDs the frame's structure gives its
    // place (section type, block number, DIF sequence number and channel); `length`
    // when every whole block is in place.
    static std::uint64_t First_Block_Out_Of_Place(const std::uint8_t* p, std::uint64_t length);
    void Reset_Continuity();
    // Frames (DIF frames) per second: 25 or 29.97 by the header's DSF, twice that for
    // 720-line HD, whose DIF frame holds one progressive picture of a 50 or 59.94 Hz
    // system (SMPTE 370M).
    double Frame_Rate() const;
    // A sound header block that opens a frame: the frame before it is whole; the frame
    // clock advances and the streams are described once enough frames were seen.
    void On_Frame_Start();
    // ---- Whole frames as one step (File_DvDif_Frame_Step.cpp) ---------------------------
    // The element id of a frame taken as one step; section types are 0 to 7.
    static constexpr std::uint64_t Whole_Frame_Id = 0x100;
    // The bytes of the regular frame at the parse offset that one step takes: every block
    // whole in the buffer, in its place, before the next cut window, and nothing of the
    // per-block way (a wait, a distrust, a jump, frame times to roll, population) that
    // could happen in between; 0 when the frame goes the per-block way.
    std::uint64_t Frame_Step_Bytes() const;
    // The frame step: the blocks whose content is read go through the block readers
    // with the state the per-block way gives them; the others only had their IDs
    // checked. Ends, as the per-block way would, after a block that lost sync or ended
    // the parse.
    void Read_Frame_Step();
    // Current_Sct, Current_Dseq, Fsc, Id1_Bit2 and Current_Dbn from the IDs of `block`.
    void Take_Block_Ids(const std::uint8_t* block);
    // The state the per-block way leaves after block `last` of the frame step.
    void Finish_Frame_Step(std::uint64_t frame_offset, std::uint64_t frame_position, std::uint64_t last);
    // The read size for the next block once the whole file is being parsed: several
    // frames, ending where a frame start and its eight blocks are complete.
    void Ask_For_Frames();
    // Tests compare the frame step with the per-block way, which stays the reference;
    // nothing else turns it off.
    static void Use_Frame_Steps(bool on) { Frame_Steps.store(on, std::memory_order_relaxed); }
    static inline std::atomic<bool> Frame_Steps{true};

    // Folds the channels of the open frame into Fsc_Seen and Id1_Bit2_Clear_Seen.
    void Fold_Frame_Channels();
    // Buffer offset from which the bytes after a frame cut at its nominal length are
    // still to be delivered; all ones when none are.
    std::uint64_t Cut_Gap_Offset();
};

} // namespace QuorvintaLib
