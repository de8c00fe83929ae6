// File__Analyze: the base of every format parser. It buffers the input a parser has not
// used yet, runs the parse pass over it (file header, synchronisation, element header,
// element body) through the virtual operations a concrete parser overrides, keeps the
// element stack, the trust budget and the recognised/populated/done states, drives
// child parsers, delivers demux events, serves jumps and seeks, and offers the readers
// through which a parser reads its element.
//
// Positions from the file are 64-bit; the value with all bits set stands for "none".
// Every reader is bounds-checked against the element window, which the framework keeps
// inside the buffer; a short read distrusts the element (see Distrust_Current_Element).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/Options_PerFile.h"
#include "framework/File__Base.h"
#include "framework/Frame_Index.h"
#include "framework/Id_Set.h"
#include "framework/Stream_Tables.h"
#include "util/BitCursor.h"
#include "util/BitStream_LE.h"
#include "util/WideText.h"

namespace OrnLib {
struct Unsigned128;
} // namespace OrnLib

namespace QuorvintaLib {

using OrnLib::WideText;

class Nested_Analysis;

constexpr std::uint64_t All_Ones = ~std::uint64_t(0);

// Times of the frame being parsed, in nanoseconds; all ones when there is none.
struct Frame_Info {
    std::uint64_t Span_End = 0; // buffer offset up to which these times apply
    std::uint64_t Clock_Time = All_Ones;
    std::uint64_t Show_Time = All_Ones;
    std::uint64_t Decode_Time = All_Ones;
    std::uint64_t Frame_Duration = All_Ones;

    bool Has_Time() const { return Show_Time != All_Ones || Decode_Time != All_Ones; }
};

// One open level of the element stack.
struct Element_Stack_Entry {
    std::uint64_t Id = 0;
    std::uint64_t End = All_Ones; // input position where the element ends
    bool Waiting = false;         // needs more bytes than the buffer holds
    bool Untrusted = false;       // content found unusable
    bool Whole = false;           // all its bytes are in the buffer
};

// A variable-length code: rows compared MSB-first as the code grows; each row adds
// `Added_Bits` (0 to 8) to the code read so far; Added_Bits 255 marks the end row.
struct Vlc_Row {
    std::uint32_t Value;
    std::uint8_t Added_Bits;
};
struct Vlc_Table {
    const Vlc_Row* Rows = nullptr;
    std::uint8_t Lookup_Bits = 0;               // N
    std::vector<std::uint8_t> Lookup_Index;     // 2^N row indexes (Build_Vlc_Lookup)
    std::vector<std::uint8_t> Lookup_Length;    // 2^N code lengths, 255 for no code
};

// Status bits.
constexpr std::uint32_t Status_Recognised = 1u << 0;
constexpr std::uint32_t Status_Populated = 1u << 1;
constexpr std::uint32_t Status_Changed = 1u << 2;
constexpr std::uint32_t Status_Done = 1u << 3;
constexpr std::uint32_t Status_Kind_Changed_Mask = 0xFFFF0000u;

// Seek methods of Serve_Seek_Request.
constexpr std::uint64_t Seek_Byte_Offset = 0;
constexpr std::uint64_t Seek_Permyriad = 1;
constexpr std::uint64_t Seek_Time_Ns = 2;
constexpr std::uint64_t Seek_Frame_Number = 3;

// The state of a parse that the pass and the readers use at every element, with the small
// operations on it, in a base without virtual functions. A fuzzing build's
// UndefinedBehaviorSanitizer checks the dynamic type at each access to a member of a
// class with virtual functions, and at each call of one of its member functions: the
// pass touches these members some hundred times per element, and those checks cost more
// than the parse. The members are the parser's all the same (File__Analyze derives from
// this).
struct File__Analyze_State {
    static constexpr std::uint32_t Element_Stack_Size = 64;
    static constexpr std::uint32_t Level_Chain_Size = 16;

    bool Is_Recognised() const { return (Status & Status_Recognised) != 0; }
    bool Is_Populated() const { return (Status & Status_Populated) != 0; }
    bool Is_Done() const { return (Status & Status_Done) != 0; }
    bool Jump_Pending() const { return Wanted_Position != All_Ones; }
    // Input position of the next byte to parse.
    std::uint64_t Input_Position() const { return Sat_Add(Buffer_Start, Parse_Offset); }
    Element_Stack_Entry& Current_Entry() { return Element_Stack[Level]; }
    const Element_Stack_Entry& Current_Entry() const { return Element_Stack[Level]; }
    // Saturating 64-bit arithmetic for positions and sizes that come from the file.
    static std::uint64_t Sat_Add(std::uint64_t a, std::uint64_t b)
    {
        std::uint64_t sum;
        return __builtin_add_overflow(a, b, &sum) ? All_Ones : sum;
    }
    static std::uint64_t Sat_Sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

    // ---- Element stack (inline below) ----------------------------------------------------
    // Every element of the pass opens and closes two levels: these stay inline.
    void Push_Element();
    void Pop_Element();
    // From Read_Element_Header: the id of the element being opened (the level below the
    // header's).
    void Set_Element_Id(std::uint64_t id) { Element_Stack[Level > 0 ? Level - 1 : 0].Id = id; }
    bool Current_Element_Is_Whole() const { return Element_Stack[Level].Whole; }
    void Ask_More_Data() { Element_Stack[Level].Waiting = true; }
    bool Current_Element_Is_Sound() const
    {
        return !Element_Stack[Level].Waiting && !Element_Stack[Level].Untrusted;
    }

    // =====================================================================================
    // Data. Names follow the framework's vocabulary; where the format parsers' own texts use
    // another name for a member, that name is given in the comment.
    // =====================================================================================

    // Input and positions.
    std::uint64_t Input_Size = All_Ones;          // total size; all ones until given
    std::uint64_t Buffer_Start = 0;               // input position of Buffer[0] ("Buffer_File_Offset")
    // Where the pieces of a child's buffer lie in the top input: (buffer offset, input
    // position) where each piece starts, in offset order. Empty: Buffer[i] lies at
    // Buffer_Start + i. Kept only by a child that demuxes (Demux_Mask not 0).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Piece_Positions;
    // Buffer_Start as the pieces were placed: a parser that moves Buffer_Start itself
    // (bytes it made, said to lie at a position of its choosing) is taken at its word.
    std::uint64_t Pieces_Buffer_Start = 0;
    std::uint32_t Copy_Reads = 0; // inside Read_Copy_As_Element: the buffer is a copy at its own position
    std::uint64_t First_Sync_Position = All_Ones; // "First_Sync_Offset"
    std::uint64_t Wanted_Position = All_Ones;     // pending jump; all ones when none
    WideText Parser_Name;

    // Stream-id chain, one entry per nested stream level.
    std::uint32_t Level_Count = 1;
    std::array<std::uint64_t, Level_Chain_Size> Level_Ids{};
    std::array<std::uint8_t, Level_Chain_Size> Level_Id_Digits{};   // [0]: "Stream_Id_Width"
    std::array<std::uint8_t, Level_Chain_Size> Level_Source_Ids{};  // [0]: "Event_Parser_Code"
    std::uint8_t Demux_Level = 1;     // "Demux_Role": 1 frame, 2 container, 4 elementary
    std::uint8_t Frame_Mark = 0;
    bool Cut_Frames = false;
    bool Sequence_Restart = true;     // "Cut_Pending_Frame"; set again by every position reset
    std::uint64_t Cut_Point = 0;      // "Cut_Search_Offset"
    std::uint64_t Cut_Window_Start = 0;
    WideText Top_File_Name;

    // Frame information and counters.
    QuorvintaLib::Frame_Info Frame_Info;          // "Frame_Times"
    QuorvintaLib::Frame_Info Frame_Info_Next;
    QuorvintaLib::Frame_Info Frame_Info_Pending;  // "Previous_Frame_Times"
    std::uint64_t First_Show_Time = All_Ones;
    std::uint64_t Last_Show_Time = 0;             // video and caption bookkeeping; cleared by position resets
    std::uint64_t First_Decode_Time = All_Ones;   // video and caption bookkeeping
    std::uint64_t Highest_Decode_Time = 0;        // video and caption bookkeeping; cleared by position resets
    std::uint64_t Frame_Count = 0;                // "Frames_Parsed"
    std::uint64_t Frame_Count_This_Block = 0;     // "Frames_In_Block"; cleared by each Feed_Bytes
    std::uint64_t Field_Count = 0;                // "Fields_Parsed"
    std::uint64_t Field_Count_This_Block = 0;     // per-block companion of Field_Count (video parsers)
    std::uint64_t Frame_Number = All_Ones;
    bool In_Sync = false;                         // "Synchronised"
    bool Video_Parser_Flag = false;               // reserved for the MPEG video parsers
    bool Budget_Check_Done = false;               // "Budget_Checked"
    PendingFieldList Pending_Fields;
    // The parser's own Config member (File__Base), reached from here: the pass asks for
    // the next-packet flag at every element, and through this copy of its address it
    // does so without the sanitizer's check of the parser's dynamic type (File__Base has
    // virtual functions; this base has none). Set once at construction: a parser is
    // neither copied nor moved.
    Options_PerFile* const* Config_Slot = nullptr;

    // Settings copied at construction, and per-parser flags.
    float Parse_Speed = 0.5f;
    std::uint8_t Demux_Mask = 0;
    WideText Line_Separator;
    bool Is_Child = false;
    bool Is_Elementary = false;                   // "Is_Elementary_Stream"
    // Bytes of metadata tags a helper parsed around the stream: not the stream's bytes.
    std::uint64_t Tag_Bytes_Parsed = 0;
    // The "StreamSize" the framework wrote at its last conclusion; all ones when none.
    std::uint64_t Concluded_Stream_Size = All_Ones;
    bool Wait_For_Whole_Element = true;
    // A raw-buffer parser whose consumption does not depend on where the blocks were cut
    // (it stops at positions of its own choosing): the bytes of the pass in which it ends
    // the parse count as parsed, as those of an element pass do. Most raw-buffer parsers
    // take whatever buffer they hold when they conclude, and count none of it.
    bool Counts_Concluding_Raw_Pass = false;
    bool Level_Closed = false;                    // "Packet_Mode"
    bool Header_Pending = true;
    std::uint32_t Trust_Budget = 0xFFFFFFFF;
    std::uint32_t Trust_Multiplier = 1;
    // The distrusted elements a buffer of `bytes` may hold before an unrecognised format
    // is refused: about one per 8 KiB, at least two, times Trust_Multiplier.
    void Set_Trust_Budget(std::uint64_t bytes)
    {
        const std::uint64_t budget = (bytes > 16384 ? bytes / 8192 : 2) * std::uint64_t(Trust_Multiplier);
        Trust_Budget = std::uint32_t(budget < 0xFFFFFFFF ? budget : 0xFFFFFFFF);
    }
    std::uint32_t Level = 0;
    bool Stay_In_Element = false;                 // "Element_Has_Children"
    std::uint64_t Element_Id = 0;
    std::uint64_t Element_Cursor = 0;             // read position inside the element
    std::uint64_t Element_Length = 0;             // bytes of the element inside the buffer window

    // Buffer. Lengths and offsets are 64-bit so that blocks up to the reader's cap are safe.
    const std::uint8_t* Buffer = nullptr;
    std::uint64_t Buffer_Length = 0;
    std::uint64_t Bytes_Parsed = 0;
    std::uint64_t Bytes_Before_Sync = 0;          // "Bytes_Skipped_Before_Sync"
    std::uint64_t Padding_Bytes = 0;              // fill data skipped (MPEG-4, DV, MXF)
    double Container_Bit_Rate = 0;                // bits per second a container gives its sub-parser; 0 none
    std::unique_ptr<std::uint8_t[]> Growth_Buffer;
    std::uint64_t Held_Count = 0;
    std::uint64_t Growth_Capacity = 0;
    std::uint64_t Parse_Offset = 0;               // "Buffer_Position"
    std::uint64_t Scan_Offset = 0;                // "Element_Search_Offset"
    std::uint64_t Minimum_Pass_Bytes = 0;
    std::uint64_t Maximum_Held_Bytes = 0x100000;  // "Hold_Limit", "Buffer_Limit"
    std::uint64_t Scan_Limit = 0x100000;
    std::uint64_t Give_Up_Limit = 0x4100000;      // "Population_Limit", "Give_Up_Offset"
    // The bit readers live in the parser (the detector builds some ninety parsers for
    // each input); they are used through -> and *.
    template <class Reader>
    struct Held_Reader {
        Reader Held;
        Reader* operator->() { return &Held; }
        const Reader* operator->() const { return &Held; }
        Reader& operator*() { return Held; }
        const Reader& operator*() const { return Held; }
    };
    Held_Reader<OrnLib::BitCursor> Bits;
    Held_Reader<OrnLib::BitStream_LE> Bits_LE;
    std::uint64_t Header_Length = 0;              // "Element_Header_Bytes"
    std::array<Element_Stack_Entry, Element_Stack_Size> Element_Stack{};
    Id_Set Known_Ids;                             // "Listed_Ids"
    std::uint32_t Resume_Level = 0;
    std::uint64_t Resume_Position = 0;
    std::vector<std::uint64_t> Resume_Ids;
    std::vector<std::uint64_t> Resume_Ends;
    std::uint32_t Status = 0;
    bool Keep_Parsing = false;
    bool Needs_Sync = false;                      // "Sync_Required"
    bool Mpeg_Parser_Flag = false;                // reserved for the MPEG parsers
    bool No_Pause_On_Accept = false;
    // The overall bit rate says nothing of the video's: a container that knows it spends
    // more than the estimate allows for sets this.
    bool No_Video_Bit_Rate_Estimate = false;
    bool Pes_Started = false;                     // program-stream demux flags, copied to children
    bool Pes_Has_Time = false;
    std::uint64_t Next_Frame_Number = All_Ones;   // "Frame_Number_After_Seek"
    bool Index_Loaded = false;
    bool Index_Create = false;
    bool Index_Closed = false;                    // Close_Index ran for this input
    std::uint64_t Index_Position = All_Ones;      // "Container_Position"
    Frame_Index_Stream* Index_Stream = nullptr;   // owned by a top parser; a child never deletes it

    // Flags and values that containers set on the parsers they create, or read back.
    std::uint64_t Bytes_Fed = 0;                  // bytes given to Feed_Bytes so far
    std::uint64_t Frame_Budget = All_Ones;        // frames to see before population; set by parsers
    std::uint8_t Takes_Container_Times = 0;       // the parent copies its frame times before each block
    std::uint8_t Encrypted_Payload = 0;           // conclude without parsing frames
    std::uint8_t Wants_Large_Reads = 0;
    bool Wants_Longer_Parse = false;              // captions or ancillary data found: read more
    bool Payload_Scrambled = false;
    bool Is_Scrambled = false;

    // ---- Internal state -----------------------------------------------------------------
    bool End_Sent = false;                        // End_Event already delivered for this input
    std::uint32_t Overflow_Depth = 0;             // pushes refused at the bottom of the stack
    bool Deep_Element_Skipped = false;            // the last header step skipped an element nested too deep
    bool Input_Started = false;                   // Feed_Start ran
    // The parse got to the end of the input: it was concluded there, or it waited for
    // more bytes when the last one was given. Not set by a buffer that merely holds the
    // last byte while the parse stopped before it.
    bool Input_End_Parsed = false;
    bool In_Pass = false;                         // inside a pass, before its Parse_Offset is counted
    bool Reading_Deferred = false;                // the last pass put a reading off (Defer_Reading)
    bool Deferral_Closed = false;                 // the conclusion has begun: nothing is put off
    // Bytes before this input position are dropped as they arrive, unparsed: a skip that
    // no reader serves (a child, a parser told to keep parsing, an input that cannot
    // seek). All ones when none.
    std::uint64_t Skip_Until = All_Ones;
    std::uint32_t Stack_Rebuilds = 0;             // times Return_To_Resume_Point rewrote the stack
    // (kind, position, field name) the completion leaves empty.
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::string>> Settle_Kept_Empty;


protected:
    bool Element_Fits(std::uint64_t n) const
    {
        return Element_Cursor <= Element_Length && n <= Element_Length - Element_Cursor;
    }
    const std::uint8_t* Read_Pointer() const { return Buffer + Parse_Offset + Element_Cursor; }
    // Bytes consumed so far: inside a pass the parse offset is not yet in Bytes_Parsed.
    std::uint64_t Bytes_Reached() const { return In_Pass ? Sat_Add(Bytes_Parsed, Parse_Offset) : Bytes_Parsed; }

private:
    // Cold path of Push_Element.
    [[gnu::noinline, gnu::cold]] void Push_Past_Stack_End();
};

class File__Analyze : public File__Base, public File__Analyze_State {
public:
    // Largest block the framework asks a reader for, whatever the file says.
    static constexpr std::uint64_t Buffer_Size_Hint_Cap = 256u * 1024 * 1024;

    File__Analyze();
    ~File__Analyze() override;

    // ---- Virtual operations declared here, in slot order -------------------------------
    virtual void On_Format_Confirmed();
    virtual void On_Populate_Streams();
    virtual void On_Refresh_Streams();
    virtual void On_Conclude();
    virtual bool Find_Sync_Point();
    virtual bool Verify_Sync_Point();
    virtual void On_First_Sync();
    virtual void On_Pass_Done();
    virtual int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id);
    virtual bool Check_File_Header();
    virtual void Read_File_Header();
    virtual bool Check_Element_Header();
    virtual void Read_Element_Header();
    virtual void Read_Element_Body();
    virtual void Check_Parse_Budget();
    virtual bool Return_After_End();
    virtual bool Cut_Demux_Frame();
    // The parse reached the end of the input with the format still unrecognised, right
    // before the conclusion: a parser whose own rule waits for more signs than a short or
    // damaged input holds may recognise it on what it read soundly. Does nothing by
    // default.
    virtual void On_Input_End();
    // True when a pass over the buffer as it stands, before the input end, would do
    // nothing but wait again for the element it waits for (its end not yet in the
    // buffer): Feed_Bytes then keeps the bytes without running it. False by default.
    virtual bool Pass_Would_Wait();
    // For a parser that reads an element again from its start whenever it waited (a
    // header cut by the block end): puts that reading off until more bytes are held. It
    // asks for more data, and the reading is made over the held bytes before a conclusion
    // short of the input end (Make_Deferred_Reading), so that what is read does not
    // depend on where the blocks were cut. False, and nothing done, once the conclusion
    // has begun and in a parser that delivers frames (a reading made at the conclusion
    // would deliver them out of their place).
    bool Defer_Reading();

    // ---- Feeding (File__Analyze_Feed.cpp) ----------------------------------------------
    void Feed_Start(std::uint64_t total_size);
    void Feed_Bytes(const std::uint8_t* bytes, std::size_t length);
    // Where a caller may put the next block, of at most `length` bytes, so that
    // Feed_Bytes takes it where it lies instead of copying it: right after the bytes held
    // from earlier blocks. Null when nothing is held (a block is then parsed in place
    // wherever it is) and when the next block is not simply appended (done, or a jump
    // pending). Valid until the next call that feeds, starts or discards.
    std::uint8_t* Feed_Bytes_Space(std::size_t length);
    void Feed_End();
    // The reading a parser put off, made over the bytes it holds: before every conclusion
    // (Feed_End, Conclude_Child and Conclude_Parsing call it). Nothing is put off after it.
    void Make_Deferred_Reading();
    void Discard_Buffer();
    // A new total size for an input already started (a growing file): levels that ran to
    // the old end run to the new one; nothing else is started again.
    void Update_Input_Size(std::uint64_t total_size);

    // Internal steps of the pass, in the order the pass uses them (File__Analyze_Pass.cpp).
    bool Run_Buffer_Pass();
    bool File_Header_Step();
    bool Parse_Next_Element();
    bool Element_Header_Step();
    bool Element_Body_Step();

    // ---- Element stack and synchronisation (inline below; File__Analyze_Elements.cpp) ---
    // Every element of the pass opens and closes two levels: these stay inline.
    void Set_Element_Total_Size(std::uint64_t size);
    bool Sync_Step();        // File__Analyze_Pass.cpp, with the pass
    // Sync_Step for a parser's own operations (On_Raw_Buffer), outside the pass's unit.
    bool Synchronise_Now();
    bool Sync_Verify_Step();
    bool Search_Sync_Step();
    bool Sync_On_Start_Code();
    void Save_Resume_Point();
    void Return_To_Resume_Point();
    bool Refuse_Foreign_Containers();
    // Loads the whole input into an XML document (a tinyxml2::XMLDocument, passed as
    // void* so that this header does not pull tinyxml2 into every parser).
    bool Load_Whole_Xml_File(void* xml_document);

    std::uint64_t Id_Of_Element_At_Depth(std::uint32_t depth) const;
    bool Bits_Left_In_Element() const;

    // ---- Untrusted data and refusal (File__Analyze_Elements.cpp) -----------------------
    void Distrust_Current_Element();
    void Distrust_Whole_Element();
    bool Distrust_If_Id_Unlisted();

    // ---- Child parsers (File__Analyze_Child.cpp) ---------------------------------------
    static void Feed_Start_Child(File__Analyze* child, File__Analyze* parent, std::uint64_t size);
    static void Feed_Start_Child_Full_Size(File__Analyze* child, File__Analyze* parent);
    // With `own_positions`, the child counts positions in its own bytes (bytes the parent
    // made, not a slice of its input) and keeps the size it was started with.
    static void Feed_Bytes_Child(File__Analyze* child, File__Analyze* parent, const std::uint8_t* bytes,
                                 std::size_t length, bool own_positions = false);
    // The frame times, flags and the feed of Feed_Bytes_Child, after the positions.
    static void Feed_Child_Times(File__Analyze* child, File__Analyze* parent, const std::uint8_t* bytes,
                                 std::size_t length);
    void Feed_Child_Rest_Of_Element(File__Analyze* child);
    void Feed_Child_Bytes(File__Analyze* child, std::uint64_t n);
    static void Conclude_Child(File__Analyze* parent, File__Analyze* child);

    // ---- Demux events (File__Analyze_Demux.cpp) ----------------------------------------
    void Emit_Demux_Event(std::uint64_t length, const std::uint8_t* bytes, std::uint8_t kind);
    void Emit_Cut_Frame(std::uint8_t mark);
    void Reset_Demux_Span();
    bool Cut_Frame_From_File_Sequence();
    // This parser cuts its input into frames and delivers them itself.
    void Cut_Own_Frames()
    {
        Demux_Level = 2;
        Cut_Frames = true;
    }
    // Frame cutting handed to `child`: it delivers the frames, and this parser becomes the
    // elementary level that delivers none of its own.
    void Hand_Frame_Cutting_To(File__Analyze& child)
    {
        Demux_Level = 4;
        Cut_Frames = false;
        child.Cut_Own_Frames();
    }

    // ---- Jumps, seeks and the frame index (File__Analyze_Seek.cpp) ---------------------
    void Jump_To_Offset(std::uint64_t position);
    void Jump_To_Offset_From_End(std::uint64_t distance);
    void Jump_To_Offset_Forwarder(std::uint32_t low, std::uint32_t high);
    void Reset_Position();
    int Seek_By_Index(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id);
    int Seek_In_File_Sequence(std::uint64_t method, std::uint64_t value);
    void Frame_Info_From_File_Sequence();
    void Frame_Info_From_Index();
    void Add_Index_Entry();
    void Set_Index_Frequency(std::uint64_t numerator, std::uint64_t denominator);
    void Close_Index();

    // ---- Recognition, population, conclusion (File__Analyze_Status.cpp) ----------------
    void Confirm_Format();
    void Refuse_Format();
    void Populate_Streams();
    void Refresh_Streams();
    void Enough_Seen();
    void Conclude_Parsing();
    void Remove_All_Streams();

    // ---- Byte readers (inline below; File__Analyze_Readers.cpp) ------------------------
    void Take_U8(std::uint8_t& out);
    void Take_U16_BE(std::uint16_t& out);
    void Take_U24_BE(std::uint32_t& out);
    void Take_U32_BE(std::uint32_t& out);
    void Take_U40_BE(std::uint64_t& out);
    void Take_U48_BE(std::uint64_t& out);
    void Take_U56_BE(std::uint64_t& out);
    void Take_U64_BE(std::uint64_t& out);
    void Take_U16_LE(std::uint16_t& out);
    void Take_U24_LE(std::uint32_t& out);
    void Take_U32_LE(std::uint32_t& out);
    void Take_U64_LE(std::uint64_t& out);
    void Look_U8(std::uint8_t& out);
    void Look_U16_BE(std::uint16_t& out);
    void Look_U24_BE(std::uint32_t& out);
    void Look_U32_BE(std::uint32_t& out);
    void Look_U40_BE(std::uint64_t& out);
    void Look_U48_BE(std::uint64_t& out);
    void Look_U56_BE(std::uint64_t& out);
    void Look_U64_BE(std::uint64_t& out);
    void Look_U32_LE(std::uint32_t& out);
    void Take_U128_BE(OrnLib::Unsigned128& out);
    void Take_U128_LE(OrnLib::Unsigned128& out);
    void Take_Guid(OrnLib::Unsigned128& out);
    void Take_U32_Dual_Order(std::uint32_t& out);
    void Take_F32_BE(float& out);
    void Take_F64_BE(double& out);
    void Take_F80_BE(double& out);
    void Take_Fixed_32(std::uint8_t integer_bits, float& out);

    // Text readers: `length` bytes at the read position; the text ends at the first zero
    // byte (zero unit for UTF-16) among them; empty when the element is too short.
    void Take_Text_Local(std::uint64_t length, WideText& out);
    void Look_Text_Local(std::uint64_t length, WideText& out);
    void Take_Text_Latin1(std::uint64_t length, WideText& out);
    void Take_Text_Latin2(std::uint64_t length, WideText& out);
    void Take_Text_Utf8(std::uint64_t length, WideText& out);
    void Take_Text_Utf16(std::uint64_t length, WideText& out);
    void Take_Text_Utf16_BE(std::uint64_t length, WideText& out);
    void Take_Text_Utf16_LE(std::uint64_t length, WideText& out);
    void Take_Bytes_Narrow(std::uint64_t length, std::string& out);

    // Skips.
    void Pass_Bytes(std::uint64_t n)
    {
        if (Element_Fits(n)) [[likely]]
            Element_Cursor += n;
        else
            Pass_Bytes_Beyond_Window(n);
    }
    void Pass_Bytes_Strict(std::uint64_t n);
    void Pass_4_Bytes() { Pass_Bytes_Strict(4); }
    void Pass_Whole_Element() { Pass_Bytes(Element_Length); }
    void Pass_Whole_Element_And_Conclude();
    void Pass_Rest_Of_Element() { Element_Cursor = Element_Length; }
    void Pass_Element_As_Text();
    void Pass_Counted_Text_Even();

    // The element readers over a copy of the current element's bytes (escapes removed,
    // unsynchronised, held back): `read` runs with the copy as the buffer and as the
    // element, its first byte at input position `position`, the read position moved back
    // by `skipped` (the element bytes before the copy starts). On return the input's
    // buffer, element and end are back, the read position as it was; the result is the
    // position `read` reached in the copy.
    // The bytes from `from` to `to` without those at the `dropped` offsets (ascending),
    // into `out`: the copy such a reading takes.
    static void Copy_Without(const std::uint8_t* bytes, std::uint64_t from, std::uint64_t to,
                             const std::vector<std::uint64_t>& dropped, std::vector<std::uint8_t>& out);
    template <typename Read>
    std::uint64_t Read_Copy_As_Element(const std::vector<std::uint8_t>& copy, std::uint64_t position,
                                       std::uint64_t skipped, Read&& read)
    {
        const Copy_Read_Saved saved = Enter_Copy(copy, position, skipped);
        read();
        return Leave_Copy(saved);
    }

    // Variable-length numbers.
    void Take_Ebml_Size(std::uint64_t& out);
    // Skips the payload of an EBML unsigned-integer element (File__Analyze_Ebml.cpp).
    void Pass_Ebml_Unsigned();
    void Take_Ebml_Signed(std::int64_t& out);
    void Take_Var_U64_7Bit(std::uint64_t& out);
    void Pass_Var_U64_7Bit();

    // ---- Bit readers (File__Analyze_Bits.cpp) ------------------------------------------
    void Bits_Start();
    void Bits_Start_LE();
    void Bits_Stop();
    void Bits_Stop_LE();
    void Take_Bit(bool& out);
    void Take_Bits_U8(std::uint8_t n, std::uint8_t& out);
    void Take_Bits_U16(std::uint8_t n, std::uint16_t& out);
    void Take_Bits_U32(std::uint8_t n, std::uint32_t& out);
    void Look_Bit(bool& out);
    void Look_Bit_Quiet(bool& out);
    void Pass_Bit();
    void Pass_Bits(std::uint8_t n);
    void Pass_Bits_Long(std::uint32_t n);
    void Expect_Bit_Zero();
    void Expect_Bit_One();
    static bool Flag_From_Bit(std::uint8_t n, std::uint64_t value) { return n < 64 && ((value >> n) & 1); }
    void Take_Bit_LE(bool& out);
    void Take_Bits_LE_U8(std::uint8_t n, std::uint8_t& out);
    void Pass_Bits_LE(std::uint8_t n);
    void Take_ExpGolomb_Unsigned(std::uint32_t& out);
    void Take_ExpGolomb_Signed(std::int32_t& out);
    void Pass_ExpGolomb_Unsigned();
    void Take_ExpGolomb_Interleaved(std::uint32_t& out);
    void Take_Vlc_Bitwise(const Vlc_Table& table, std::uint32_t& out);
    static void Build_Vlc_Lookup(Vlc_Table& table);
    void Take_Vlc(std::uint32_t& out, const Vlc_Table& table);
    void Pass_Vlc(const Vlc_Table& table);
    void Pass_Vlc_Bitwise(const Vlc_Table& table);

    // ---- Typed field setters (File__Analyze_Setters.cpp) -------------------------------
    void Put_Field_U8(StreamCategory kind, std::uint32_t position, std::int32_t field, std::uint8_t value,
                      std::uint8_t radix = 10, bool replace = false);
    void Put_Field_U16(StreamCategory kind, std::uint32_t position, std::int32_t field, std::uint16_t value,
                       std::uint8_t radix = 10, bool replace = false);
    void Put_Field_U32(StreamCategory kind, std::uint32_t position, std::int32_t field, std::uint32_t value,
                       std::uint8_t radix = 10, bool replace = false);
    void Put_Field_U64(StreamCategory kind, std::uint32_t position, std::int32_t field, std::uint64_t value,
                       std::uint8_t radix = 10, bool replace = false);
    void Put_Field_S32(StreamCategory kind, std::uint32_t position, std::int32_t field, std::int32_t value,
                       std::uint8_t radix = 10, bool replace = false);
    void Put_Field_S64(StreamCategory kind, std::uint32_t position, std::int32_t field, std::int64_t value,
                       bool replace = false);
    void Put_Field_F32(StreamCategory kind, std::uint32_t position, std::int32_t field, float value,
                       std::uint8_t digits = 3, bool replace = false);
    void Put_Field_F64(StreamCategory kind, std::uint32_t position, std::int32_t field, double value,
                       std::uint8_t digits = 3, bool replace = false);
    void Put_Field_Chars(StreamCategory kind, std::uint32_t position, std::int32_t field, const char* bytes,
                         std::size_t length, bool utf8 = true, bool replace = false);
    void Put_Field_Std_Text(StreamCategory kind, std::uint32_t position, std::int32_t field,
                            const std::string& text, bool utf8 = true, bool replace = false);
    void Put_Field_Wide_Chars(StreamCategory kind, std::uint32_t position, std::int32_t field,
                              const char16_t* text, bool replace = false);
    void Put_Field_Named_U8(StreamCategory kind, std::uint32_t position, const char* name, std::uint8_t value);
    void Put_Field_Named_U16(StreamCategory kind, std::uint32_t position, const char* name, std::uint16_t value,
                             std::uint8_t radix = 10);
    void Put_Field_Named_U32(StreamCategory kind, std::uint32_t position, const char* name, std::uint32_t value,
                             bool replace = false);
    void Put_Field_Named_S32(StreamCategory kind, std::uint32_t position, const char* name, std::int32_t value,
                             bool replace = false);
    void Put_Field_Named_U64(StreamCategory kind, std::uint32_t position, const char* name, std::uint64_t value,
                             bool replace = false);
    void Put_Field_Named_F32(StreamCategory kind, std::uint32_t position, const char* name, float value,
                             std::uint8_t digits = 3);
    void Put_Field_Named_F64(StreamCategory kind, std::uint32_t position, const char* name, double value,
                             std::uint8_t digits = 3);
    void Put_Field_Named_Utf8(StreamCategory kind, std::uint32_t position, const char* name, const char* text,
                              bool replace = false);
    void Put_Field_Named_Std_Text(StreamCategory kind, std::uint32_t position, const char* name,
                                  const std::string& text, bool replace = false);
    void Put_Field_Named_Wide_Chars(StreamCategory kind, std::uint32_t position, const char* name,
                                    const char16_t* text, bool replace = false);

    // ---- Stream tables and fields: implemented with the stream tables -------------------
    // Stream creation and removal.
    std::int32_t Create_Stream(StreamCategory kind, std::uint32_t position = 0xFFFFFFFF);
    std::int32_t Remove_Stream(StreamCategory kind, std::uint32_t position);
    void Forget_Last_Stream();
    // Writing, reading and erasing fields.
    void Put_Field(StreamCategory kind, std::uint32_t position, std::int32_t field, const WideText& value,
                   bool replace = false);
    void Put_Field_Named(StreamCategory kind, std::uint32_t position, const char* name, const WideText& value,
                         bool replace = false);
    WideText Read_Field(StreamCategory kind, std::uint32_t position, std::int32_t field,
                        std::int32_t column = 1) const;
    WideText Read_Field_Named(StreamCategory kind, std::uint32_t position, const char* name) const;
    void Erase_Field(StreamCategory kind, std::uint32_t position, std::int32_t field);
    void Erase_Field_Named(StreamCategory kind, std::uint32_t position, const char* name);
    // Readable forms.
    void Derive_Duration_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field);
    void Derive_Size_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field);
    void Derive_Kilo_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field);
    void Derive_Translated_Text(StreamCategory kind, std::uint32_t position, std::int32_t field);
    void Derive_Unit_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field);
    void Snap_Frame_Rate(std::uint32_t position, std::int32_t field);
    void Snap_Avc_Bit_Rate(std::uint32_t position, std::int32_t field);
    void Snap_Audio_Bit_Rate(std::uint32_t position, std::int32_t field);
    void Settle_Title_Fields();
    // Merging streams of sub-parsers and nested analyses.
    std::uint32_t Absorb_Instance_Streams(Nested_Analysis* nested);
    std::uint32_t Absorb_Instance_Stream(Nested_Analysis* nested, StreamCategory kind,
                                         std::uint32_t nested_position, std::uint32_t own_position);
    std::uint32_t Absorb_Parser_Streams(File__Analyze* sub);
    std::uint32_t Absorb_Parser_Stream(std::uint32_t sub_position, File__Analyze* sub, StreamCategory kind,
                                       std::uint32_t own_position, bool overwrite = true);
    // The Audio and Text streams a video parser found inside its video (sound in DV,
    // captions in the picture data) become streams of this parser, after the others:
    // "MuxingMode" is the video's format before their own, "MuxingMode_MoreInfo" names
    // the video stream, "ID" is the video's, "-" and their own. `each`, when given, adds
    // to every stream made. The video stream is the last-created stream afterwards.
    void Absorb_Streams_Carried_In_Video(File__Analyze& sub, std::uint32_t video_position,
                                         const std::function<void(StreamCategory, std::uint32_t)>& each = nullptr);
    // Codec identifiers and common fields.
    static std::int32_t Locate_Common_Field(CommonField identity, StreamCategory kind);
    void Expand_Codec_Id(StreamCategory kind, std::uint32_t position, CodecIdFamily family,
                         const WideText& codec_id);
    // End-of-parse completion.
    void Settle_Streams_Global();
    void Settle_Each_Stream();
    // A field the completion leaves empty: a parser that erased a value it does not
    // believe names it, so that no rule makes it again from the other fields.
    void Keep_Empty_At_Settle(StreamCategory kind, std::uint32_t position, const char* name);
    bool Kept_Empty_At_Settle(StreamCategory kind, std::uint32_t position, const char* name) const;

    // ---- Small helpers ------------------------------------------------------------------
    // The position in the top input of the byte at `offset` in the buffer. In a child the
    // buffer may join pieces that do not follow one another there (a tail held from an
    // earlier slice, then a slice from further on in the parent): a frame is placed where
    // its first byte lies, however the parent cut its slices.
    std::uint64_t Top_Position_Of(std::uint64_t offset) const;
    // A time, duration or count computed in floating point, rounded half up to an unsigned
    // 64-bit number: 0 below zero (and for NaN), all ones at and above 2^64.
    static std::uint64_t Round_Half_Up(double value);


private:
    struct Copy_Read_Saved {
        const std::uint8_t* Buffer;
        std::uint64_t Buffer_Length, Buffer_Start, Parse_Offset, Element_Cursor, Element_Length, Element_End;
    };
    Copy_Read_Saved Enter_Copy(const std::vector<std::uint8_t>& copy, std::uint64_t position, std::uint64_t skipped);
    std::uint64_t Leave_Copy(const Copy_Read_Saved& saved);
    // Cold path of every short read: distrusts and zeroes the result.
    [[gnu::noinline, gnu::cold]] void Short_Read();
    // Pass_Bytes past the window: to the element's end, which need not be in the buffer,
    // or a short read.
    void Pass_Bytes_Beyond_Window(std::uint64_t n);
    static std::uint32_t Be32(const std::uint8_t* p)
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return __builtin_bswap32(v);
    }
    static std::uint64_t Be64(const std::uint8_t* p)
    {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return __builtin_bswap64(v);
    }
    static std::uint64_t Be_N(const std::uint8_t* p, unsigned n)
    {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = v << 8 | p[i];
        return v;
    }
    static std::uint64_t Le_N(const std::uint8_t* p, unsigned n)
    {
        std::uint64_t v = 0;
        for (unsigned i = n; i > 0; --i)
            v = v << 8 | p[i - 1];
        return v;
    }
    template <typename T> void Take_Be(T& out, unsigned n, bool advance)
    {
        if (Element_Fits(n)) [[likely]] {
            out = static_cast<T>(Be_N(Read_Pointer(), n));
            if (advance)
                Element_Cursor += n;
        } else {
            Short_Read();
            out = 0;
        }
    }
    template <typename T> void Take_Le(T& out, unsigned n, bool advance)
    {
        if (Element_Fits(n)) [[likely]] {
            out = static_cast<T>(Le_N(Read_Pointer(), n));
            if (advance)
                Element_Cursor += n;
        } else {
            Short_Read();
            out = 0;
        }
    }
    void Take_Text(std::uint64_t length, WideText& out, int encoding, bool advance);
    void Check_Held_Limit();
    // The per-file flag of next-packet mode: a frame was delivered, the pass pauses.
    bool Frame_Pending() const
    {
        const Options_PerFile* const config = *Config_Slot;
        return config && config->Frame_Pending;
    }
    void Set_Frame_Pending(bool value)
    {
        if (Config)
            Config->Frame_Pending = value;
    }
    // Cold paths of the inline stack operations.
    [[gnu::noinline, gnu::cold]] void Distrust_Empty_Element();
    void Push_Element_And_Header();
    void Refuse_Inline();
    void Budget_Check_After(std::uint64_t position);
    void Roll_Frame_Info();
    void Close_All_Levels();
    void Keep_Tail(std::uint64_t from);
    // Room for `length` more bytes after the held ones.
    void Grow_Held_Buffer(std::uint64_t length);
    void Rebase_Frame_Spans(std::uint64_t dropped);
    // Feed_Bytes_Child: where the slice `bytes` (`length` bytes, at `from` in the parent's
    // buffer when taken from it) lies, after the bytes the child still holds.
    static void Note_Piece_Positions(File__Analyze* child, const File__Analyze* parent, const std::uint8_t* bytes,
                                     std::uint64_t from, std::uint64_t length);
    bool Cut_Window_Step();
    void Jump_Over(std::uint64_t end);
};

// ---- Inline element stack ---------------------------------------------------------------

inline void File__Analyze_State::Push_Element()
{
    if (Level + 1 >= Element_Stack_Size || Overflow_Depth > 0) [[unlikely]] {
        Push_Past_Stack_End();
        return;
    }
    const Element_Stack_Entry& parent = Element_Stack[Level];
    Element_Stack_Entry& entry = Element_Stack[Level + 1];
    entry.Id = 0;
    entry.End = parent.End;
    entry.Waiting = parent.Waiting;
    entry.Untrusted = parent.Untrusted;
    entry.Whole = parent.Whole;
    ++Level;
}

inline void File__Analyze_State::Pop_Element()
{
    if (Overflow_Depth > 0) [[unlikely]] {
        --Overflow_Depth; // the push it matches was absorbed
        return;
    }
    if (Level == 0)
        return;
    const Element_Stack_Entry& closed = Element_Stack[Level];
    --Level;
    // The parent takes the closed level's flags. Written only when set: the next push
    // reads these bytes back at once, and a load that spans fresh byte stores stalls.
    if (closed.Waiting) [[unlikely]]
        Element_Stack[Level].Waiting = true;
    if (closed.Untrusted) [[unlikely]]
        Element_Stack[Level].Untrusted = true;
}

inline void File__Analyze::Set_Element_Total_Size(std::uint64_t size)
{
    if (size == 0) [[unlikely]]
        Distrust_Empty_Element();
    if (Element_Stack[Level].Untrusted || Overflow_Depth > 0)
        return;
    if (size < Element_Cursor)
        size = Element_Cursor;
    // Saturating: a size near 2^64 ends at "all ones", never before the position.
    const std::uint64_t end = Sat_Add(Input_Position(), size);
    if (Level <= 1) {
        Element_Stack[0].End = end; // the file header gives the extent of the input
        Element_Stack[0].Whole = true;
        return;
    }
    Element_Stack_Entry& element = Element_Stack[Level - 1];
    element.End = end < Element_Stack[Level - 2].End ? end : Element_Stack[Level - 2].End;
    element.Whole = true;
}

// ---- Inline byte readers ---------------------------------------------------------------

inline void File__Analyze::Take_U8(std::uint8_t& out)
{
    if (Element_Fits(1)) [[likely]] {
        out = *Read_Pointer();
        Element_Cursor += 1;
    } else {
        Short_Read();
        out = 0;
    }
}
inline void File__Analyze::Look_U8(std::uint8_t& out)
{
    if (Element_Fits(1)) [[likely]] {
        out = *Read_Pointer();
    } else {
        Short_Read();
        out = 0;
    }
}
inline void File__Analyze::Take_U16_BE(std::uint16_t& out) { Take_Be(out, 2, true); }
inline void File__Analyze::Take_U24_BE(std::uint32_t& out) { Take_Be(out, 3, true); }
inline void File__Analyze::Take_U32_BE(std::uint32_t& out)
{
    if (Element_Fits(4)) [[likely]] {
        out = Be32(Read_Pointer());
        Element_Cursor += 4;
    } else {
        Short_Read();
        out = 0;
    }
}
inline void File__Analyze::Take_U40_BE(std::uint64_t& out) { Take_Be(out, 5, true); }
inline void File__Analyze::Take_U48_BE(std::uint64_t& out) { Take_Be(out, 6, true); }
inline void File__Analyze::Take_U56_BE(std::uint64_t& out) { Take_Be(out, 7, true); }
inline void File__Analyze::Take_U64_BE(std::uint64_t& out)
{
    if (Element_Fits(8)) [[likely]] {
        out = Be64(Read_Pointer());
        Element_Cursor += 8;
    } else {
        Short_Read();
        out = 0;
    }
}
inline void File__Analyze::Take_U16_LE(std::uint16_t& out) { Take_Le(out, 2, true); }
inline void File__Analyze::Take_U24_LE(std::uint32_t& out) { Take_Le(out, 3, true); }
inline void File__Analyze::Take_U32_LE(std::uint32_t& out) { Take_Le(out, 4, true); }
inline void File__Analyze::Take_U64_LE(std::uint64_t& out) { Take_Le(out, 8, true); }
inline void File__Analyze::Look_U16_BE(std::uint16_t& out) { Take_Be(out, 2, false); }
inline void File__Analyze::Look_U24_BE(std::uint32_t& out) { Take_Be(out, 3, false); }
inline void File__Analyze::Look_U32_BE(std::uint32_t& out) { Take_Be(out, 4, false); }
inline void File__Analyze::Look_U40_BE(std::uint64_t& out) { Take_Be(out, 5, false); }
inline void File__Analyze::Look_U48_BE(std::uint64_t& out) { Take_Be(out, 6, false); }
inline void File__Analyze::Look_U56_BE(std::uint64_t& out) { Take_Be(out, 7, false); }
inline void File__Analyze::Look_U64_BE(std::uint64_t& out) { Take_Be(out, 8, false); }
inline void File__Analyze::Look_U32_LE(std::uint32_t& out) { Take_Le(out, 4, false); }

} // namespace QuorvintaLib
