// Child parsers: a parser fed by another parser with slices of its elements.
#include <algorithm>

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

void File__Analyze::Feed_Start_Child(File__Analyze* child, File__Analyze* parent, std::uint64_t size)
{
    if (!child || !parent)
        return;
    if (!child->Config)
        child->Attach_Stream_Tables(nullptr, parent->Config, nullptr);

    // The chain holds 16 levels: a parent deeper than 15 levels gives its child its 15
    // outermost ones.
    const std::uint32_t p = std::min<std::uint32_t>(parent->Level_Count, Level_Chain_Size - 1);
    child->Level_Source_Ids[p] = child->Level_Source_Ids[0];
    child->Level_Id_Digits[p] = child->Level_Id_Digits[0];
    for (std::uint32_t i = 0; i < p; ++i) {
        child->Level_Ids[i] = parent->Level_Ids[i];
        child->Level_Id_Digits[i] = parent->Level_Id_Digits[i];
        child->Level_Source_Ids[i] = parent->Level_Source_Ids[i];
    }
    if (p > 0)
        child->Level_Ids[p - 1] = parent->Element_Id; // the stream the child is made for
    child->Level_Count = p + 1;
    child->Is_Child = true;
    child->Top_File_Name = parent->Is_Child ? parent->Top_File_Name : parent->File_Name;
    child->Feed_Start(size);
}

void File__Analyze::Feed_Start_Child_Full_Size(File__Analyze* child, File__Analyze* parent)
{
    if (parent)
        Feed_Start_Child(child, parent, parent->Input_Size);
}

// Inlined into Feed_Bytes_Child: the call would cost a good part of what a child fed
// packet by packet spends on a packet it only appends.
inline void File__Analyze::Feed_Child_Times(File__Analyze* child, File__Analyze* parent,
                                            const std::uint8_t* bytes, std::size_t length)
{
    child->Pes_Started = parent->Pes_Started;
    child->Pes_Has_Time = parent->Pes_Has_Time;

    if (child->Frame_Info_Next.Decode_Time != All_Ones) {
        if (child->Buffer_Length > 0) {
            // The held bytes keep the times that applied to them; the times given for
            // this slice take over once parsing passes them.
            child->Frame_Info.Span_End = child->Buffer_Length;
            child->Frame_Info_Pending = child->Frame_Info_Next;
        } else {
            // Nothing held: the new times apply at once, and nothing rolls back.
            child->Frame_Info = child->Frame_Info_Next;
            child->Frame_Info_Pending = QuorvintaLib::Frame_Info{};
        }
        child->Frame_Info_Next = QuorvintaLib::Frame_Info{};
    }
    if (parent->Frame_Number != All_Ones)
        child->Frame_Number = parent->Frame_Number;

    // A frame delivered by the parent does not stop the child from parsing its slice.
    Options_PerFile* config = child->Config;
    const bool pending = config && config->Frame_Pending;
    if (config)
        config->Frame_Pending = false;
    child->Feed_Bytes(bytes, length);
    if (config && pending)
        config->Frame_Pending = true;
}

void File__Analyze::Feed_Bytes_Child(File__Analyze* child, File__Analyze* parent, const std::uint8_t* bytes,
                                     std::size_t length, bool own_positions)
{
    if (!child || !parent)
        return;
    child->Wanted_Position = All_Ones; // the parent decides what the child sees
    if (own_positions) {
        Feed_Child_Times(child, parent, bytes, length);
        return;
    }
    // A skip the child is making counts in its own bytes, which need not lie side by
    // side in the parent's input: it moves with the slice's position.
    const std::uint64_t skip_left =
        child->Skip_Until != All_Ones ? Sat_Sub(child->Skip_Until, child->Buffer_Start) : 0;
    const std::uint64_t from = Sat_Add(parent->Parse_Offset, parent->Element_Cursor);
    // Only demux events read where the pieces lie: a child that emits none (nor do the
    // children it makes, which take its settings) keeps no list of them.
    if (child != parent && child->Demux_Mask != 0)
        Note_Piece_Positions(child, parent, bytes, from, length);
    child->Buffer_Start = Sat_Add(parent->Buffer_Start, from);

    if (child->Input_Size != parent->Input_Size)
        child->Update_Input_Size(parent->Input_Size);

    // Bytes held from earlier slices precede the new one.
    if (child != parent && child->Buffer_Length > 0 && child->Buffer_Start >= child->Buffer_Length)
        child->Buffer_Start -= child->Buffer_Length;
    if (child->Skip_Until != All_Ones)
        child->Skip_Until = Sat_Add(child->Buffer_Start, skip_left);
    child->Pieces_Buffer_Start = child->Buffer_Start;

    Feed_Child_Times(child, parent, bytes, length);
}

void File__Analyze::Note_Piece_Positions(File__Analyze* child, const File__Analyze* parent,
                                         const std::uint8_t* bytes, std::uint64_t from, std::uint64_t length)
{
    // The slice goes after the bytes the child holds (Feed_Bytes appends it there).
    auto& pieces = child->Piece_Positions;
    const std::uint64_t held = child->Held_Count;
    if (held == 0)
        pieces.clear();
    else if (pieces.empty() || child->Buffer_Start != child->Pieces_Buffer_Start)
        pieces.assign(1, {0, child->Buffer_Start}); // the held bytes follow one another
    if (!bytes || length == 0)
        return;
    // A piece is at least a byte and a child holds a bounded tail; past this many, the
    // last piece is taken to run on (positions only, never a read, depend on it).
    constexpr std::size_t Most_Pieces = 65536;
    auto add = [&](std::uint64_t offset, std::uint64_t position) {
        if (!pieces.empty()) {
            const auto& [last_offset, last_position] = pieces.back();
            if (offset >= last_offset && Sat_Add(last_position, offset - last_offset) == position)
                return; // goes on from the piece before
        }
        if (pieces.size() < Most_Pieces)
            pieces.emplace_back(offset, position);
    };
    add(held, parent->Top_Position_Of(from));
    // A slice of the parent's own buffer: where that buffer joins pieces, so does the
    // slice. (Bytes the parent made itself lie where it says they begin.)
    if (parent->Copy_Reads != 0 || parent->Piece_Positions.empty() || !parent->Buffer || bytes != parent->Buffer + from)
        return;
    const auto& theirs = parent->Piece_Positions;
    auto at = std::upper_bound(theirs.begin(), theirs.end(), from,
                               [](std::uint64_t offset, const auto& piece) { return offset < piece.first; });
    for (; at != theirs.end() && at->first - from < length; ++at)
        add(held + (at->first - from), at->second);
}

void File__Analyze::Feed_Child_Rest_Of_Element(File__Analyze* child)
{
    if (Element_Cursor <= Element_Length)
        Feed_Bytes_Child(child, this, Buffer ? Buffer + Parse_Offset + Element_Cursor : nullptr,
                         std::size_t(Element_Length - Element_Cursor));
    Element_Cursor = Element_Length;
}

void File__Analyze::Feed_Child_Bytes(File__Analyze* child, std::uint64_t n)
{
    if (Element_Cursor <= Element_Length && n <= Element_Length - Element_Cursor)
        Feed_Bytes_Child(child, this, Buffer ? Buffer + Parse_Offset + Element_Cursor : nullptr, std::size_t(n));
    Element_Cursor = Sat_Add(Element_Cursor, n);
}

void File__Analyze::Conclude_Child(File__Analyze* parent, File__Analyze* child)
{
    if (!child)
        return;
    child->Make_Deferred_Reading(); // over the bytes it holds, before it is moved to its end
    if (parent && Sat_Add(parent->Input_Position(), parent->Element_Length) >= parent->Input_Size) {
        parent->Element_Length = 0;
        child->Parse_Offset = Sat_Sub(child->Input_Size, child->Buffer_Start); // the child stands at its input end
    }
    child->Conclude_Parsing();
}

} // namespace QuorvintaLib
