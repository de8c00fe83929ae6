// File_Mxf: clip-wrapped essence (SMPTE 379M), one KLV value holding a whole track. Its
// header is read like any other; its value is then cut into pieces before each element
// header and every piece goes through the essence reader as an element of its own. When
// frames are delivered, a piece is one edit unit, from the PCM byte rate or the index
// table; otherwise a piece is a fixed 64 KiB.
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

std::uint64_t File_Mxf::Buffered_Piece(std::uint64_t position, std::uint64_t left) const
{
    const std::uint64_t to_end = Partial_End - position;
    return to_end <= left ? to_end : left;
}

void File_Mxf::Raise_Size_Hint(std::uint64_t piece, std::uint64_t left)
{
    if (!Buffer_Size_Hint)
        return;
    // The caller is asked for 24 bytes beyond the piece's end.
    const std::uint64_t wanted = Sat_Sub(Sat_Add(piece, 24), left);
    const std::uint32_t capped = std::uint32_t(std::min<std::uint64_t>(wanted, Buffer_Size_Hint_Cap));
    if (*Buffer_Size_Hint < capped)
        *Buffer_Size_Hint = capped;
}

bool File_Mxf::Fixed_Piece(std::uint64_t position, std::uint64_t left, std::uint64_t& size)
{
    // Pieces of a fixed size, each waiting for its bytes: how far the sub-parser has got
    // when a piece ends (and so when the body is left below parse speed 1) does not
    // depend on how the input comes.
    size = std::min<std::uint64_t>(Partial_End - position, Clip_Piece_Size);
    if (size > left) {
        Raise_Size_Hint(size, left);
        return false;
    }
    return true;
}

bool File_Mxf::Choose_Piece_Size(std::uint64_t position, std::uint64_t left, std::uint64_t& size)
{
    const std::uint64_t p = position;
    const std::uint64_t to_end = Partial_End - p;
    if (!Cut_Frames)
        return Fixed_Piece(p, left, size);

    // PCM: edit units of Byte_Rate / SampleRate bytes, whole sample frames.
    const Descriptor* pcm = Pcm_Like_Descriptor();
    if (pcm && pcm->BlockAlign != 0 && pcm->BlockAlign != 0xFFFF) {
        const double unit = double(pcm->Byte_Rate) / pcm->SampleRate;
        const std::uint64_t align = pcm->BlockAlign;
        const std::uint64_t read = p - Partial_Begin;
        const std::uint64_t n = Round_Half_Up(double(read) / unit);
        std::uint64_t end = Round_Half_Up(double(Sat_Add(n, 1)) * unit);
        end -= end % align;
        size = end > read ? end - read : 0;
        if (size > to_end) {
            // Whole sample frames are taken off until the piece ends in the value; an
            // edit unit far larger than the value takes that many steps: one division.
            const std::uint64_t steps = (size - to_end) / align + ((size - to_end) % align != 0);
            size = steps < size / align + 1 && steps * align < size ? size - steps * align : 0;
        }
        if (size == 0) {
            // Fewer bytes than a sample frame are left: they make the last piece. (The
            // edit units reckoned on can also round to nothing: the buffer then serves.)
            if (to_end < align)
                size = to_end;
            else {
                size = Buffered_Piece(p, left);
                return true;
            }
        }
        return size <= left;
    }

    if (Index_Segments.empty())
        return Fixed_Piece(p, left, size);
    const std::uint64_t origin = Body_Origin_At(p);

    // Constant-size index.
    if (Index_Segments.front().EditUnitByteCount != 0) {
        std::uint64_t before = 0;
        std::uint64_t units = 0;
        const std::size_t i = Find_Constant_Segment(p, Sat_Add(Partial_Header_Size, origin), false, before, units);
        const Index_Segment* at = i < Index_Segments.size() ? &Index_Segments[i] : nullptr;
        if (at && at->EditUnitByteCount != 0) {
            // The last piece of the value is cut at its end; like every other, it waits
            // for its bytes, so that the pieces do not depend on how the input comes.
            size = std::min<std::uint64_t>(at->EditUnitByteCount, to_end);
            if (size > left) {
                Raise_Size_Hint(size, left);
                return false;
            }
        } else {
            // Past the indexed edit units (or a segment without a size): what is left.
            size = at ? Buffered_Piece(p, left) : Sat_Sub(Input_Size, p);
        }
        size = std::min(size, left);
        return true;
    }

    // Index entries: a piece runs to the start of the next edit unit.
    if (Index_Segments.front().Entries.empty() || p < origin)
        return Fixed_Piece(p, left, size);
    Entry_Hit hit;
    if (Find_Index_Entry(p - origin, hit)) {
        const std::uint64_t next = Sat_Add(Sat_Add(origin, hit.Next), Partial_Header_Size);
        if (next <= p) {
            size = Buffered_Piece(p, left); // an entry behind the position: no piece from it
            return true;
        }
        size = std::min(next - p, to_end);
        if (size > left) {
            Raise_Size_Hint(size, left);
            return false;
        }
    } else {
        size = std::min(left, Sat_Sub(Input_Size, p));
    }
    return true;
}

void File_Mxf::Read_Piece(std::uint64_t size)
{
    const std::uint32_t level = Level;
    Push_Element();
    Element_Stack_Entry& piece = Element_Stack[Level];
    piece.End = Sat_Add(Input_Position(), size);
    piece.Whole = true;
    piece.Waiting = false;
    piece.Untrusted = false;
    Element_Cursor = 0;
    Element_Length = size;
    Header_Length = 0;
    Read_Element_Body();
    if (Level > level)
        Pop_Element();
    // What the piece's reading marked stays with the piece: the next element starts
    // clean.
    Element_Stack[Level].Waiting = false;
    Element_Stack[Level].Untrusted = false;
    if (Buffer)
        Parse_Offset = Sat_Add(Parse_Offset, size);
    Element_Cursor = 0;
    Element_Length = 0;
}

bool File_Mxf::Check_Element_Header()
{
    while (Partial_End != 0) {
        if (!Buffer || Parse_Offset >= Buffer_Length)
            return false;
        const std::uint64_t position = Input_Position();
        if (position >= Partial_End) {
            Stop_Piecewise_Reading(); // a piece that ran past the value's end
            break;
        }
        const std::uint64_t left = Buffer_Length - Parse_Offset;
        std::uint64_t size = 0;
        if (!Choose_Piece_Size(position, left, size))
            return false;
        if (size == 0 || size > left)
            size = Buffered_Piece(position, left); // never a piece without a byte, nor past the buffer
        Read_Piece(size);
        if (!Buffer || Is_Done() || Jump_Pending() || (Config && Config->Frame_Pending))
            return false;
    }
    return Buffer && Parse_Offset < Buffer_Length;
}

void File_Mxf::Stop_Piecewise_Reading()
{
    Partial_Begin = All_Ones;
    Partial_End = 0;
    Partial_Header_Size = 0;
    Needs_Sync = true;
}

void File_Mxf::End_Piecewise_Reading_If_Passed()
{
    if (Partial_End == 0 || Element_Stack[Level].End < Partial_End)
        return;
    End_Cutting_Sub_Parser_Input();
    Stop_Piecewise_Reading();
}

void File_Mxf::End_Cutting_Sub_Parser_Input()
{
    // A sub-parser that cuts the clip into frames ends a frame where the next begins: at
    // the clip's end nothing more comes, and its last frame would stay held. Its input
    // ends there.
    const auto record = Essences.find(Clip_Key[3]);
    if (record == Essences.end())
        return;
    File__Analyze* parser = record->second.Parser.get();
    if (!parser || !parser->Cut_Frames || parser->Is_Done() || !parser->Input_Started)
        return;
    parser->Update_Input_Size(Sat_Add(parser->Buffer_Start, parser->Buffer_Length));
    // As for any slice: a frame this parser delivered does not stop the sub-parser.
    const bool pending = Config && Config->Frame_Pending;
    if (Config)
        Config->Frame_Pending = false;
    parser->Feed_Bytes(nullptr, 0);
    if (Config && pending)
        Config->Frame_Pending = true;
}

} // namespace QuorvintaLib
