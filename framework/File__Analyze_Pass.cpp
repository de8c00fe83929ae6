// The parse pass: one pass walks the buffer element by element through the parser's
// virtual operations (synchronisation, element header, element body, frame cutting).
// Every element of every parser goes through these steps, so they live together here
// where the compiler can fold them into one loop. The steps of an element are forced
// inline into that loop: left to itself the compiler keeps the larger ones apart, and
// then each element pays their calls and register saves, which cost as much as the
// checks inside them.
#include <algorithm>

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

// ---- The pass ----------------------------------------------------------------------------

// Push_Element twice, the element's level and its header's above it, both copies of the
// level that holds them. Written from the values held, not read back from the entry
// just written: the load of fresh byte stores would stall every element.
[[gnu::always_inline]] inline void File__Analyze::Push_Element_And_Header()
{
    if (Level + 2 >= Element_Stack_Size || Overflow_Depth > 0) [[unlikely]] {
        Push_Element();
        Push_Element();
        return;
    }
    const Element_Stack_Entry& parent = Element_Stack[Level];
    const std::uint64_t end = parent.End;
    const bool waiting = parent.Waiting;
    const bool untrusted = parent.Untrusted;
    const bool whole = parent.Whole;
    for (std::uint32_t i = 1; i <= 2; ++i) {
        Element_Stack_Entry& entry = Element_Stack[Level + i];
        entry.Id = 0;
        entry.End = end;
        entry.Waiting = waiting;
        entry.Untrusted = untrusted;
        entry.Whole = whole;
    }
    Level += 2;
}

void File__Analyze::Close_All_Levels()
{
    while (Level > 0 || Overflow_Depth > 0)
        Pop_Element();
}

void File__Analyze::Budget_Check_After(std::uint64_t position)
{
    Element_Stack[Level].Waiting = false;
    Check_Parse_Budget();
    if ((Jump_Pending() && Wanted_Position > position) || (Is_Done() && !Keep_Parsing))
        Budget_Check_Done = true;
}

inline bool File__Analyze::Cut_Window_Step()
{
    // Most parses have no cut window: its start is then 0, which no count is below.
    if (Cut_Window_Start != 0 && Sat_Add(Bytes_Parsed, Parse_Offset) < Cut_Window_Start)
        return true;
    if (Cut_Frames && !Cut_Demux_Frame()) {
        // The kept tail of the buffer starts at Parse_Offset.
        Cut_Point = Cut_Point >= Parse_Offset ? Cut_Point - Parse_Offset : 0;
        return false;
    }
    return !Frame_Pending();
}

// ---- Synchronisation ---------------------------------------------------------------------

// The search for a sync point; at the first one found, the first-sync bookkeeping. False
// when none was found (the search may have refused the format or ended the parse).
inline bool File__Analyze::Search_Sync_Step()
{
    if (!Find_Sync_Point()) {
        if (Is_Done())
            Enough_Seen();
        if (Is_Child || First_Sync_Position != All_Ones)
            return false;
        if (Sat_Add(Bytes_Parsed, Parse_Offset) >= Scan_Limit)
            Refuse_Format();
        return false;
    }
    // A top parser that never synchronised is refused at a first sync point at or past
    // the scan limit, as a search that fails there is: the limit must not depend on how
    // much of the input one block holds.
    if (First_Sync_Position == All_Ones && !Is_Child && Sat_Add(Bytes_Parsed, Parse_Offset) >= Scan_Limit) {
        Refuse_Format();
        return false;
    }
    In_Sync = true;
    if (First_Sync_Position == All_Ones) {
        On_First_Sync();
        Bytes_Before_Sync = Sat_Add(Bytes_Before_Sync, Sat_Add(Bytes_Parsed, Parse_Offset));
        First_Sync_Position = Input_Position();
    }
    return true;
}

[[gnu::always_inline]] inline bool File__Analyze::Sync_Step()
{
    if (In_Sync) {
        if (!Sync_Verify_Step())
            return false;
        if (In_Sync)
            return true;
    }
    if (!Is_Populated() && Bytes_Reached() >= Give_Up_Limit) {
        Refuse_Inline();
        return false;
    }
    if (!Search_Sync_Step())
        return false;
    if (Frame_Pending())
        return false;
    return Sync_Verify_Step();
}

bool File__Analyze::Synchronise_Now() { return Sync_Step(); }

inline void File__Analyze::Roll_Frame_Info()
{
    // The times given with a slice apply from the first byte of that slice on: a frame
    // that lies wholly in the bytes held from before keeps the times it came with.
    if (!Frame_Info_Pending.Has_Time() || Sat_Add(Parse_Offset, Element_Cursor) < Frame_Info.Span_End)
        return;
    Frame_Info = Frame_Info_Pending;
    Frame_Info_Pending = QuorvintaLib::Frame_Info{};
}

[[gnu::always_inline]] inline bool File__Analyze::Sync_Verify_Step()
{
    if (In_Sync) {
        if (!Verify_Sync_Point())
            return false;
        if (In_Sync && !Cut_Window_Step())
            return false;
        Roll_Frame_Info();
        if (In_Sync)
            return true;
        // Sync was lost inside the check: that costs trust.
        Element_Stack[Level].Whole = true;
        Distrust_Current_Element();
        if (In_Sync)
            return true;
    }
    if (!Search_Sync_Step())
        return false;
    if (!Verify_Sync_Point())
        return false;
    if (In_Sync && !Cut_Window_Step())
        return false;
    return true;
}

[[gnu::always_inline]] inline bool File__Analyze::Parse_Next_Element()
{
    // Closing levels does not move the position.
    const std::uint64_t position = Input_Position();
    if (position >= Element_Stack[Level].End) {
        while (Level > 0 && position >= Element_Stack[Level].End)
            Pop_Element();
        if (position == Input_Size)
            return false;
        Level_Closed = false;
    }

    if (Needs_Sync) {
        std::uint64_t last_offset = All_Ones;
        do {
            if (!Sync_Step())
                return false;
            if (Is_Done() && !Keep_Parsing)
                return false;
            if (!In_Sync) {
                // A search that found sync where the check then lost it, without moving:
                // step one byte on rather than asking the same question forever.
                if (Parse_Offset == last_offset) {
                    Parse_Offset = Sat_Add(Parse_Offset, 1);
                    if (Parse_Offset >= Buffer_Length)
                        return false;
                }
                last_offset = Parse_Offset;
            }
        } while (!In_Sync);
    } else if (!Cut_Window_Step()) {
        return false;
    }

    Deep_Element_Skipped = false;
    if (!Element_Header_Step())
        return Deep_Element_Skipped && Parse_Offset < Buffer_Length && !(Is_Done() && !Keep_Parsing);
    return Element_Body_Step() && Parse_Offset != Buffer_Length;
}

[[gnu::always_inline]] inline bool File__Analyze::Element_Header_Step()
{
    // The members are read into locals between the parser's calls, which may change any
    // of them: stores into the element stack could otherwise alias them, and each would
    // be read again.
    const std::uint64_t checked_at = Parse_Offset;
    if (checked_at >= Buffer_Length)
        return false;

    std::uint64_t position = Sat_Add(Buffer_Start, checked_at);
    std::uint64_t in_buffer = Buffer_Length - checked_at;
    std::uint64_t level_left = Sat_Sub(Element_Stack[Level].End, position);
    // The readers never see past the buffer, not even before the element is sized.
    Element_Length = std::min(level_left, in_buffer);
    Element_Cursor = 0;
    if (!Check_Element_Header()) [[unlikely]] {
        if (!Budget_Check_Done && Parse_Speed < 1.0f && !Jump_Pending())
            Budget_Check_After(Input_Position());
        return false;
    }
    if (Parse_Offset != checked_at) [[unlikely]] {
        // The check consumed bytes itself (the pieces of an element whose header was
        // read before): the element starts where it stopped.
        if (Parse_Offset >= Buffer_Length)
            return false;
        position = Input_Position();
        in_buffer = Buffer_Length - Parse_Offset;
        level_left = Sat_Sub(Element_Stack[Level].End, position);
        Element_Cursor = 0;
    }

    const std::uint32_t level = Level;
    Element_Stack_Entry& container = Element_Stack[level];
    container.Untrusted = false;
    std::uint64_t element_length = Sat_Sub(level_left, Element_Cursor);
    const bool whole = element_length <= in_buffer;
    container.Whole = whole;
    if (!whole)
        element_length = in_buffer;
    Element_Length = element_length;
    if (element_length == 0)
        return false;

    if (level + 2 >= Element_Stack_Size) [[unlikely]] {
        // Nested deeper than the element stack holds (a crafted file can nest without
        // end): the element is untrusted and skipped like one whose header failed.
        container.Whole = true;
        Distrust_Current_Element();
        container.Untrusted = false;
        Element_Cursor = 0;
        Element_Length = 0;
        if (Needs_Sync) {
            In_Sync = false;
            Parse_Offset = Sat_Add(Parse_Offset, 1);
        } else {
            Parse_Offset = Sat_Add(Parse_Offset, Sat_Sub(container.End, position));
        }
        Deep_Element_Skipped = true;
        return false;
    }

    Element_Cursor = 0;
    const std::uint32_t rebuilds = Stack_Rebuilds;
    Push_Element_And_Header();
    Read_Element_Header();
    if (Stack_Rebuilds != rebuilds) [[unlikely]] {
        // The header returned to the resume point (a jump to the input end): the stack
        // holds the resumed levels, not this element's; the pass goes on from there.
        Element_Cursor = 0;
        Element_Length = 0;
        return false;
    }

    Element_Stack_Entry& header = Element_Stack[Level];
    Element_Stack_Entry& element = Element_Stack[Level - 1];
    std::uint64_t cursor = Element_Cursor;
    if (header.Untrusted) {
        header.Untrusted = false;
        element.Id = 0;
        if (Needs_Sync) {
            // Resynchronise one byte later.
            cursor = 1;
            element.End = Sat_Add(position, 1);
            In_Sync = false;
        } else {
            const std::uint64_t parent_end = Element_Stack[Level - 2].End;
            cursor = Sat_Sub(parent_end, position);
            element.End = parent_end;
        }
        Element_Cursor = cursor;
    }

    std::uint64_t element_end = element.End;
    const std::uint64_t buffer_start = Buffer_Start;
    const std::uint64_t buffer_length = Buffer_Length;
    if (header.Waiting || (Wait_For_Whole_Element && element_end > Sat_Add(buffer_start, buffer_length))
        || Jump_Pending() || Frame_Pending()) {
        header.Waiting = true;
        Pop_Element();
        Pop_Element();
        return false; // the header is read again on the next pass
    }

    header.Waiting = false;
    header.Whole = true;
    const std::uint64_t after_header = Sat_Add(position, cursor);
    if (element_end < after_header) {
        element_end = after_header;
        element.End = after_header;
    }
    Header_Length = cursor;
    const std::uint64_t body_offset = Sat_Add(Parse_Offset, cursor);
    Parse_Offset = body_offset;
    Element_Cursor = 0;
    std::uint64_t body_length = Sat_Sub(element_end, Sat_Add(buffer_start, body_offset));
    const std::uint64_t left = body_offset < buffer_length ? buffer_length - body_offset : 0;
    if (body_length > left) {
        body_length = left;
        element.Whole = false;
    }
    Element_Length = body_length;
    Pop_Element(); // the header level
    return true;
}

void File__Analyze::Jump_Over(std::uint64_t end)
{
    // The skipped rest of an element counts as parsed, as it does when the element lies
    // in the buffer: the count must not depend on where the blocks were cut. Bytes past
    // the input end, which a damaged size can claim, do not exist.
    const std::uint64_t target = std::min(end, Input_Size);
    Bytes_Parsed = Sat_Add(Bytes_Parsed, Sat_Sub(target, Input_Position()));
    if (!Is_Done())
        Jump_To_Offset(end);
    // A child, or a parser told to keep parsing, records no jump: it drops the rest of
    // the element itself as the bytes arrive, instead of reading the element again.
    if (!Jump_Pending() && (!Is_Done() || Keep_Parsing))
        Skip_Until = target;
}

[[gnu::always_inline]] inline bool File__Analyze::Element_Body_Step()
{
    Stay_In_Element = false;
    const std::uint32_t rebuilds = Stack_Rebuilds;

    Element_Stack_Entry* entry = &Element_Stack[Level];
    if (!entry->Untrusted) {
        Element_Id = entry->Id;
        Read_Element_Body();
        Bits->Bind_Buffer(nullptr, 0);
        if (Stack_Rebuilds != rebuilds) [[unlikely]]
            return false; // returned to the resume point: the element's level is gone
        entry = &Element_Stack[Level]; // the body may have opened or closed levels
        if (entry->Waiting) {
            // The body asked for more data: the header is read again next time, and the
            // times stay those of this element.
            Pop_Element();
            Parse_Offset = Parse_Offset >= Header_Length ? Parse_Offset - Header_Length : 0;
            return false;
        }
        Roll_Frame_Info();
        entry->Whole = true;
    }

    if (Jump_Pending() || (Is_Done() && !Keep_Parsing)) {
        if (!Stay_In_Element)
            Pop_Element();
        return false;
    }

    // Read once: nothing below calls the parser before these are stored again.
    const std::uint64_t buffer_start = Buffer_Start;
    const std::uint64_t parse_offset = Parse_Offset;
    const std::uint64_t position = Sat_Add(buffer_start, parse_offset);
    const std::uint64_t element_end = entry->End;
    const bool stay = Stay_In_Element;
    std::uint64_t cursor = Element_Cursor;
    if (!stay) {
        if (element_end > Sat_Add(buffer_start, Buffer_Length)) {
            Jump_Over(element_end);
            if (Stack_Rebuilds == rebuilds)
                Pop_Element();
            return false;
        }
        if (Sat_Add(position, cursor) < element_end) {
            cursor = element_end - position; // the rest is skipped
            Element_Cursor = cursor;
        }
    }
    const std::uint64_t after = Sat_Add(parse_offset, cursor);
    if (after > Buffer_Length && buffer_start != Input_Size) {
        Jump_Over(Sat_Add(buffer_start, after));
        if (!Stay_In_Element && Stack_Rebuilds == rebuilds)
            Pop_Element();
        return false;
    }
    Parse_Offset = after;
    Header_Length = 0;
    Element_Length = 0;
    Element_Cursor = 0;
    if (Frame_Pending()) {
        if (!stay)
            Pop_Element();
        return false;
    }
    Pop_Element();
    if (stay && Level + 1 < Element_Stack_Size)
        ++Level; // step back into the element: what follows are its children
    Element_Stack[Level].Untrusted = false;
    if (!Budget_Check_Done && Parse_Speed < 1.0f && !Jump_Pending()) {
        Budget_Check_After(Sat_Add(buffer_start, after));
        if (Budget_Check_Done)
            return false;
    }
    return true;
}

// ---- One pass ----------------------------------------------------------------------------

bool File__Analyze::File_Header_Step()
{
    Element_Cursor = 0;
    Element_Length = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    if (!Is_Recognised()) {
        if (!Check_File_Header()) {
            if (Is_Done() || Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size)
                Refuse_Inline();
            return false;
        }
    }
    if (Frame_Pending())
        return false;

    Element_Cursor = 0;
    Element_Length = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    // A header that waited for bytes before is read again from its start: the wait must
    // not carry over into the new attempt, or it would never be sound.
    Element_Stack[Level].Waiting = false;
    const std::uint32_t rebuilds = Stack_Rebuilds;
    Push_Element();
    Read_File_Header();
    // A return to the resume point replaced the stack: the header's level is gone.
    if (Stack_Rebuilds == rebuilds)
        Pop_Element();

    if (Is_Done()) {
        Enough_Seen();
        return false;
    }
    if (Element_Stack[Level].Waiting || Element_Stack[Level].Untrusted)
        return false;

    Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
    Element_Cursor = 0;
    Header_Pending = false;
    return true;
}

bool File__Analyze::Run_Buffer_Pass()
{
    // Until the pass counts its parse offset, a conclusion inside it counts that too.
    struct Pass_Scope {
        bool& Flag;
        ~Pass_Scope() { Flag = false; }
    } scope{In_Pass};
    In_Pass = true;

    if (Header_Pending) {
        if (!File_Header_Step() || Is_Done() || Jump_Pending())
            return false;
    }

    // The whole unparsed buffer is the current element.
    Element_Cursor = 0;
    Element_Length = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    Element_Stack[Level].Waiting = false;

    On_Raw_Buffer();
    if (Element_Stack[Level].Waiting)
        return false;
    Parse_Offset = Sat_Add(Parse_Offset, Element_Cursor);
    Element_Cursor = 0;
    Element_Length = 0;

    if (Is_Done() && !Keep_Parsing && Counts_Concluding_Raw_Pass) {
        // The parse ended here, a jump pending or not: what the pass consumed counts.
        In_Pass = false;
        Bytes_Parsed = Sat_Add(Bytes_Parsed, Parse_Offset);
        return false;
    }
    if ((Is_Done() && !Keep_Parsing) || Parse_Offset > Buffer_Length || Jump_Pending() || Frame_Pending())
        return false;

    while (Parse_Next_Element()) {
    }

    In_Pass = false;
    Bytes_Parsed = Sat_Add(Bytes_Parsed, Parse_Offset);
    if (Frame_Pending())
        return false;

    On_Pass_Done();

    // A jump inside the buffer (its end included) is served here.
    if (Jump_Pending() && Wanted_Position >= Buffer_Start && Wanted_Position <= Sat_Add(Buffer_Start, Buffer_Length)) {
        Keep_Tail(Wanted_Position - Buffer_Start);
        Wanted_Position = All_Ones;
        return true;
    }

    if (!Is_Child && !Budget_Check_Done && Parse_Speed < 1.0f && Count_Items(Stream_General) > 0)
        Budget_Check_After(Input_Position());
    return false;
}

} // namespace QuorvintaLib
