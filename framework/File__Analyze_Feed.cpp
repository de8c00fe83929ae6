// Feeding input: how blocks become a buffer, when passes run over it, and what is kept
// between blocks. The pass itself is in File__Analyze_Pass.cpp.
#include <algorithm>

#include "config/Event_Records.h"
#include "config/Instance_Settings.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "util/BitCursor.h"
#include "util/TextGrid.h"

namespace QuorvintaLib {

namespace {

// The smallest held-bytes space: a child fed packet by packet mostly holds a few bytes,
// and a space that must grow at least doubles.
constexpr std::uint64_t Growth_Floor = 4096;
// The largest held-bytes space kept for reuse once its bytes are discarded.
constexpr std::uint64_t Growth_Kept_Limit = 1 << 20;

// Consecutive in-buffer jumps that land on the same buffer start before the pass gives
// up on the block: a parser that keeps jumping to where it already is must not hang.
constexpr int Stuck_Jump_Limit = 64;

// Held tails up to this long are moved to the front of their space; longer ones stay.
constexpr std::uint64_t Tail_Moved_At_Most = 4096;

// Long held bytes stay where they are in Growth_Buffer when the bytes before them are
// done with: the buffer then starts at them, and this is how far into the space they
// begin. A parser that holds a long tail of nearly every block (an element cut by each
// block end) would otherwise move it to the front every time.
std::uint64_t Offset_In_Growth(const File__Analyze& p)
{
    if (!p.Buffer || !p.Growth_Buffer)
        return All_Ones;
    const auto begin = reinterpret_cast<std::uintptr_t>(p.Growth_Buffer.get());
    const auto at = reinterpret_cast<std::uintptr_t>(p.Buffer);
    return at >= begin && at - begin < p.Growth_Capacity ? at - begin : All_Ones;
}

std::uint64_t Held_Offset(const File__Analyze& p)
{
    const std::uint64_t offset = Offset_In_Growth(p);
    return p.Held_Count != 0 && offset != All_Ones ? offset : 0;
}

// Rebase_Frame_Spans for the pieces' positions: the piece the new first byte lies in
// starts there.
void Rebase_Piece_Positions(File__Analyze& p, std::uint64_t dropped)
{
    auto& pieces = p.Piece_Positions;
    auto first = std::upper_bound(pieces.begin(), pieces.end(), dropped,
                                  [](std::uint64_t offset, const auto& piece) { return offset < piece.first; });
    if (first != pieces.begin())
        --first;
    pieces.erase(pieces.begin(), first);
    auto& [offset, position] = pieces.front();
    if (offset <= dropped) {
        position = File__Analyze::Sat_Add(position, dropped - offset);
        offset = 0;
    } else {
        offset -= dropped;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i)
        pieces[i].first -= dropped;
    p.Pieces_Buffer_Start = p.Buffer_Start; // every caller has moved it past the dropped bytes
}

} // namespace

// ---- Feed_Start --------------------------------------------------------------------------

void File__Analyze::Feed_Start(std::uint64_t total_size)
{
    Input_Size = total_size;
    Element_Stack[0].End = total_size;
    End_Sent = false;
    Input_End_Parsed = false;
    Deferral_Closed = false; // a new input may put readings off again

    On_Input_Start();

    if (Input_Size != All_Ones && Buffer_Start > Input_Size) {
        Refuse_Inline();
        return;
    }
    if (Jump_Pending()) {
        Reset_Position();
        Wanted_Position = All_Ones;
    }

    const std::uint64_t maximum_offset = Effective_Detection_Limit();
    if (maximum_offset)
        Scan_Limit = maximum_offset; // Give_Up_Limit keeps its value from construction

    if (Config && Config->Read_IsSub())
        Is_Child = true;

    if (Demux_Level == 1 && !Is_Child && Config && Config->Read_Demux_Unpacketize())
        Cut_Own_Frames();

    if (Level_Count != 0 && Is_Elementary)
        Level_Ids[Level_Count - 1] = All_Ones;

    if (!Is_Child) {
        // One row per enclosing stream level: "id,digits,parser id". Most inputs have
        // none (format detection starts every candidate here).
        const WideText text = Config ? Config->Read_SubFile_IDs() : WideText();
        if (!text.empty()) {
            OrnLib::TextGrid rows;
            rows.Use_Separator(0, u"\r\n");
            rows.Use_Separator(1, u",");
            rows.Split(text);
            // The chain holds 16 levels, the parser's own included: further rows are ignored.
            std::size_t row_count = std::min<std::size_t>(rows.size(), Level_Chain_Size - 1);
            if (row_count > 0) {
                const std::uint32_t own = std::uint32_t(row_count);
                Level_Count = own + 1;
                Level_Ids[own] = Is_Elementary ? All_Ones : Level_Ids[0];
                Level_Id_Digits[own] = Level_Id_Digits[0];
                Level_Source_Ids[own] = Level_Source_Ids[0];
                for (std::size_t i = 0; i < row_count; ++i) {
                    Level_Ids[i] = rows.Cell(i, 0).Parse_U64();
                    Level_Id_Digits[i] = std::uint8_t(rows.Cell(i, 1).Parse_U64());
                    Level_Source_Ids[i] = std::uint8_t(rows.Cell(i, 2).Parse_U64());
                }
            }
        }
        delete Index_Stream;
        Index_Stream = new Frame_Index_Stream;
    }

    Index_Create = Config && Config->Read_Ibi_Create() && Parse_Speed == 1.0f;
    Index_Closed = false;
    Skip_Until = All_Ones;
    Input_Started = true;
}

void File__Analyze::Update_Input_Size(std::uint64_t total_size)
{
    for (std::uint32_t i = 0; i <= Level && i < Element_Stack_Size; ++i)
        if (Element_Stack[i].End == Input_Size)
            Element_Stack[i].End = total_size;
    Input_Size = total_size;
}

// ---- Feed_Bytes --------------------------------------------------------------------------

void File__Analyze::Feed_Bytes(const std::uint8_t* bytes, std::size_t length)
{
    Frame_Count_This_Block = 0;
    Bytes_Fed = Sat_Add(Bytes_Fed, length);
    if (!bytes)
        length = 0;
    if (Is_Done())
        return;
    // The caller's block as given: only that, from its first byte, can be given again.
    const std::uint8_t* const block = bytes;
    const std::size_t block_length = length;

    // A skip no reader serves: the bytes before its end are dropped as they arrive. A
    // pending jump decides by itself where the input goes on.
    if (Skip_Until != All_Ones) {
        if (Jump_Pending() || Held_Count > 0 || Skip_Until <= Buffer_Start) {
            Skip_Until = All_Ones;
        } else {
            const std::uint64_t gap = Skip_Until - Buffer_Start;
            if (gap >= length) {
                Buffer_Start = Sat_Add(Buffer_Start, length);
                Rebase_Frame_Spans(length);
                if (gap == length)
                    Skip_Until = All_Ones;
                return;
            }
            bytes += gap;
            length -= std::size_t(gap);
            Buffer_Start = Skip_Until;
            Skip_Until = All_Ones;
            Rebase_Frame_Spans(gap);
        }
    }

    // A block that arrives while a jump is pending: it either holds the target or is
    // counted and dropped.
    if (Jump_Pending()) {
        if (Wanted_Position < Buffer_Start)
            return;
        if (Wanted_Position >= Sat_Add(Buffer_Start, length)) {
            Buffer_Start = Sat_Add(Buffer_Start, length);
            return;
        }
    }

    // Assemble the buffer: parsed in place unless bytes are held from earlier blocks.
    if (Held_Count > 0) {
        std::uint64_t offset = Held_Offset(*this);
        // Read into Feed_Bytes_Space: the block already follows the held bytes.
        const bool appended = bytes == Growth_Buffer.get() + offset + Held_Count;
        // (A block in Feed_Bytes_Space fits: the space was made for it.)
        if (!appended && offset + Held_Count + length > Growth_Capacity) {
            Grow_Held_Buffer(length);
            offset = Held_Offset(*this);
        }
        if (length && !appended)
            std::memcpy(Growth_Buffer.get() + offset + Held_Count, bytes, length);
        Buffer = Growth_Buffer.get() + offset;
        Held_Count += length;
        Buffer_Length = Held_Count;
    } else {
        Buffer = bytes;
        Buffer_Length = length;
    }

    Set_Trust_Budget(Buffer_Length);

    if (Jump_Pending()) {
        // The target lies in this block: the bytes before it are dropped, so that they
        // are neither parsed nor counted (the count must not depend on block sizes).
        const std::uint64_t skip = Wanted_Position - Buffer_Start;
        if (Held_Count > 0)
            Held_Count -= skip;
        Buffer += skip;
        Buffer_Length -= skip;
        Buffer_Start = Wanted_Position;
        Wanted_Position = All_Ones;
        Rebase_Frame_Spans(skip);
    }

    if (!Is_Child && Config && Config->Total_Size != 0 && Config->Total_Size != All_Ones)
        Config->Write_Progress(float(double(Bytes_Parsed) / double(Config->Total_Size)));

    const bool reaches_end = Sat_Add(Buffer_Start, Buffer_Length) == Input_Size;
    if ((Buffer_Length < Minimum_Pass_Bytes && !reaches_end) || (!reaches_end && Pass_Would_Wait())) {
        // No pass over held bytes short of the input end: nothing was parsed, so nothing
        // but the bytes changed, and they all stay. (A child fed packet by packet waits
        // so for most of its packets.)
        if (Held_Count > 0 && Parse_Offset == 0 && Input_Position() < Input_Size) {
            // Keeping them moves only a short tail that is not at the front of its space.
            if (Held_Count <= Tail_Moved_At_Most && Buffer != Growth_Buffer.get())
                Keep_Tail(0);
            Check_Held_Limit();
            return;
        }
    } else {
        Reading_Deferred = false; // a reading put off is made again, or put off again, by this pass
        std::uint64_t last_start = Buffer_Start;
        int stuck = 0;
        while (Run_Buffer_Pass()) {
            if (Buffer_Start == last_start) {
                if (++stuck >= Stuck_Jump_Limit)
                    break;
            } else {
                stuck = 0;
                last_start = Buffer_Start;
            }
        }
    }

    // End of input.
    const bool input_known = Input_Size != All_Ones;
    // A jump back that the parser asked for in the input's last block (its position reset
    // moved the buffer start to the end) is served, not taken for the end.
    bool ended = (input_known && Wanted_Position == Input_Size)
                 || (Input_Position() >= Input_Size && !(Jump_Pending() && Wanted_Position < Input_Size));
    if (ended && !Frame_Pending()) {
        bool resumed = false;
        if (!Resume_Ids.empty()) {
            Return_To_Resume_Point();
            resumed = Jump_Pending() && Wanted_Position < Input_Size;
        }
        if (!resumed) {
            Close_All_Levels();
            Discard_Buffer();
            Buffer_Start = Input_Size;
            Input_End_Parsed = input_known;
            Conclude_Parsing();
            return;
        }
    }

    if (Jump_Pending()) {
        if (!Config || Config->Read_IsSeekable()) {
            if (Wanted_Position > Input_Size)
                Wanted_Position = Input_Size;
            Discard_Buffer();
            return;
        }
        // Not seekable: the analysis instance drops the jump. A forward target is
        // skipped here, as the blocks arrive, so that the bytes before it are not taken
        // for elements; from a backward one parsing goes on where the parser stands.
        const std::uint64_t target = std::min(Wanted_Position, Input_Size);
        if (target >= Input_Position()) {
            if (target <= Sat_Add(Buffer_Start, Buffer_Length)) {
                Keep_Tail(target - Buffer_Start);
                Wanted_Position = All_Ones;
                Check_Held_Limit();
                return;
            }
            Skip_Until = target;
            Discard_Buffer();
            return;
        }
    } else {
        if (Skip_Until != All_Ones) {
            // The rest of an element lies past the buffer and no jump could be recorded.
            Discard_Buffer();
            return;
        }
        if (Parse_Offset > Buffer_Length) {
            // A body skipped past the buffer: continue there. A child's jumps are
            // dropped by its parent, so it skips the bytes itself.
            if (Is_Child)
                Skip_Until = Input_Position();
            else
                Wanted_Position = Input_Position();
            Discard_Buffer();
            return;
        }
        if (Parse_Offset == Buffer_Length) {
            Discard_Buffer();
            return;
        }
        // A parser that ended inside the buffer parsed nothing more of it: what it
        // counts must not depend on whether the input end was in the same block.
        if (Is_Done() && !Keep_Parsing) {
            Discard_Buffer();
            return;
        }
        if (Sat_Add(Buffer_Start, Buffer_Length) == Input_Size && !Frame_Pending()) {
            Bytes_Parsed += Buffer_Length - Parse_Offset;
            Input_End_Parsed = true;
            Conclude_Parsing();
            return;
        }
    }
    if (Parse_Offset >= Buffer_Length) {
        Discard_Buffer();
        return;
    }

    // Keep the unconsumed tail for the next block.
    if (Held_Count == 0 && Buffer == block && Buffer_Length == block_length && Parse_Offset == 0 && !Is_Child
        && Frame_Pending() && Config && Config->Buffer_Refeedable) {
        // Nothing of the caller's block was used, not even dropped before a jump
        // target: the reader gives the same block again and nothing needs copying.
        Config->Refeed_Buffer = true;
        Buffer = nullptr;
        Buffer_Length = 0;
        return;
    }
    Keep_Tail(Parse_Offset);
    Check_Held_Limit();
}

void File__Analyze::Grow_Held_Buffer(std::uint64_t length)
{
    // Room after the held bytes for a block of `length`, and for several, so that the
    // tails the blocks that follow leave move to the front only now and then (a space
    // kept between inputs is never made larger for that alone). A space of twice what
    // is needed has its held bytes moved to the front; a smaller one grows to four
    // times, so that a need that creeps up does not make it again and again (each new
    // space costs its pages once more), or at least doubles, with a floor: appending
    // block after block stays linear.
    const std::uint64_t needed = Held_Count + length;
    const std::uint64_t enough = needed * 2 <= Growth_Kept_Limit ? needed * 2 : needed;
    const std::uint64_t roomy = needed * 4 <= Growth_Kept_Limit ? needed * 4 : enough;
    const std::uint64_t offset = Held_Offset(*this);
    if (Growth_Buffer && Growth_Capacity >= enough) {
        if (offset && Held_Count)
            std::memmove(Growth_Buffer.get(), Growth_Buffer.get() + offset, Held_Count);
    } else {
        const std::uint64_t capacity =
            Growth_Buffer && Growth_Capacity >= needed
                ? roomy
                : std::max(roomy, Growth_Capacity + std::max<std::uint64_t>({length, Growth_Floor, Growth_Capacity}));
        // Not cleared: only the held bytes, copied in, are ever read.
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (Held_Count)
            std::memcpy(grown.get(), Growth_Buffer.get() + offset, Held_Count);
        Growth_Buffer = std::move(grown);
        Growth_Capacity = capacity;
    }
    if (Held_Count)
        Buffer = Growth_Buffer.get();
}

std::uint8_t* File__Analyze::Feed_Bytes_Space(std::size_t length)
{
    if (Held_Count == 0 || !Growth_Buffer || Is_Done() || Jump_Pending())
        return nullptr;
    if (Held_Offset(*this) + Held_Count + length > Growth_Capacity)
        Grow_Held_Buffer(length);
    return Growth_Buffer.get() + Held_Offset(*this) + Held_Count;
}

void File__Analyze::Keep_Tail(std::uint64_t from)
{
    const std::uint64_t tail = Buffer_Length - from;
    const bool in_growth = Offset_In_Growth(*this) != All_Ones;
    if (in_growth && tail > Tail_Moved_At_Most) {
        // A long tail stays where it is: the buffer starts at it.
        Buffer += from;
    } else if (in_growth) {
        // A short one goes to the front, which costs little and leaves the whole space
        // after it for the bytes to come.
        if (tail && Buffer + from != Growth_Buffer.get())
            std::memmove(Growth_Buffer.get(), Buffer + from, tail);
        Buffer = Growth_Buffer.get();
    } else {
        if (Growth_Buffer && Growth_Capacity < tail)
            Growth_Buffer.reset();
        if (!Growth_Buffer) {
            Growth_Capacity = std::max<std::uint64_t>({tail, Growth_Floor, Growth_Capacity});
            Growth_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(Growth_Capacity); // see Grow_Held_Buffer
        }
        if (tail)
            std::memcpy(Growth_Buffer.get(), Buffer + from, tail);
        Buffer = Growth_Buffer.get();
    }
    Held_Count = tail;
    Buffer_Length = tail;
    if (from == 0) {
        Parse_Offset = 0; // nothing dropped: positions, scan and spans stay
        return;
    }
    Buffer_Start = Sat_Add(Buffer_Start, from);
    // A scan position before the kept tail has nothing left to point at.
    Scan_Offset = Scan_Offset >= from ? Scan_Offset - from : 0;
    Rebase_Frame_Spans(from);
    Parse_Offset = 0;
}

inline void File__Analyze::Rebase_Frame_Spans(std::uint64_t dropped)
{
    // The spans count in buffer offsets: times that applied up to a point before the
    // new first byte apply no longer.
    Frame_Info.Span_End = Sat_Sub(Frame_Info.Span_End, dropped);
    Frame_Info_Pending.Span_End = Sat_Sub(Frame_Info_Pending.Span_End, dropped);
    // So do the pieces' positions, which only a parser that emits demux events keeps.
    if (dropped != 0 && !Piece_Positions.empty())
        Rebase_Piece_Positions(*this, dropped);
}

std::uint64_t File__Analyze::Top_Position_Of(std::uint64_t offset) const
{
    if (Piece_Positions.empty() || Copy_Reads != 0 || Buffer_Start != Pieces_Buffer_Start)
        return Sat_Add(Buffer_Start, offset);
    auto after = std::upper_bound(Piece_Positions.begin(), Piece_Positions.end(), offset,
                                  [](std::uint64_t value, const auto& piece) { return value < piece.first; });
    if (after == Piece_Positions.begin())
        return Sat_Add(Buffer_Start, offset);
    --after;
    return Sat_Add(after->second, offset - after->first);
}

void File__Analyze::Check_Held_Limit()
{
    if (Held_Count <= Maximum_Held_Bytes)
        return;
    // Bytes held because the parse paused after a frame in next-packet mode are no sign
    // of a parser that cannot go on: it has not looked at them yet, and does so when the
    // caller resumes it. The limit applies again at the end of the first feed that is
    // not paused.
    if (Frame_Pending())
        return;
    // A parser that never consumes its buffer cannot grow memory without bound. Say so:
    // a stream damaged over a long stretch ends the parse here, which must not go unseen.
    WideText message = Parser_Name.empty() ? WideText(u"Parser") : Parser_Name;
    message += u": more than ";
    message += WideText::Text_Of_U64(Maximum_Held_Bytes);
    message += u" bytes held waiting for an element to complete at position ";
    message += WideText::Text_Of_U64(Buffer_Start);
    message += u", parsing ends";
    Global_Options().Deliver_Log_Text(message, Log_Code_Held_Limit);
    Conclude_Parsing();
}

void File__Analyze::Discard_Buffer()
{
    Bits->Bind_Buffer(nullptr, 0);
    // A child fed packet by packet holds a few bytes after nearly every one: its space
    // is kept for the next tail rather than made again each time. A large one goes.
    if (Growth_Capacity > Growth_Kept_Limit) {
        Growth_Buffer.reset();
        Growth_Capacity = 0;
    }
    Rebase_Frame_Spans(Buffer_Length);
    Piece_Positions.clear();
    Buffer_Start = Is_Done() ? Input_Size : Sat_Add(Buffer_Start, Buffer_Length);
    Buffer = nullptr;
    Buffer_Length = 0;
    Held_Count = 0;
    Parse_Offset = 0;
    Scan_Offset = 0;
    Minimum_Pass_Bytes = 0;
}

// ---- Feed_End ----------------------------------------------------------------------------

bool File__Analyze::Defer_Reading()
{
    if (Deferral_Closed || Cut_Frames || (Demux_Mask & Demux_Level) != 0)
        return false;
    Reading_Deferred = true;
    Ask_More_Data();
    return true;
}

void File__Analyze::Make_Deferred_Reading()
{
    Deferral_Closed = true;
    if (!Reading_Deferred)
        return;
    Reading_Deferred = false;
    if (Is_Done() || Held_Count == 0 || Frame_Pending())
        return;
    Feed_Bytes(nullptr, 0); // a pass over the held bytes as they stand
}

void File__Analyze::Feed_End()
{
    // In next-packet mode the parse may stand paused after a delivered frame (or right
    // after the recognition) with bytes it holds still unparsed. Ending now would close
    // the element levels in the middle of the input and describe the streams from the
    // part seen so far; the caller first resumes the parse and then ends the input
    // again, so nothing is done until then.
    if (Frame_Pending())
        return;
    // A reading put off is made first; its pass over the held bytes may pause the same way.
    Make_Deferred_Reading();
    if (Frame_Pending())
        return;
    if (Input_Size == All_Ones) {
        const std::uint64_t size = Sat_Add(Buffer_Start, Buffer_Length);
        // Levels that ran to the unknown end now end where the input does.
        for (std::uint32_t i = 0; i <= Level && i < Element_Stack_Size; ++i)
            if (Element_Stack[i].End == All_Ones)
                Element_Stack[i].End = size;
        Input_Size = size;
        Feed_Bytes(nullptr, 0);
        // The held bytes' last pass delivered a frame: the same pause.
        if (Frame_Pending())
            return;
    }
    // Ended with every byte given and the parse still going: it waited for more.
    if (!Is_Done() && Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) == Input_Size)
        Input_End_Parsed = true;
    Close_All_Levels();
    Populate_Streams();
    Conclude_Parsing();
    if (Frame_Pending())
        return;
    Discard_Buffer();
    // One End_Event per input, however often the end is signalled.
    if (Is_Recognised() && !End_Sent && Config) {
        End_Sent = true;
        End_Event event{};
        event.Event_Word = End_Event_Word;
        event.End_Position = Bytes_Parsed;
        Config->Deliver_Event(&event, sizeof event);
    }
}

} // namespace QuorvintaLib
